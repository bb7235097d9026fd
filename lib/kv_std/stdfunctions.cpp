#include "lib/kv_std/stdfunctions.h"

#include <QDebug>
#include <QFileInfo>
#include <QApplication>
#include <QProcess>
#include <malloc.h>

#include "platform/shell/shell.h"
#include "platform/winpath/winpath.h"

int StartExtern(const QString& program, const QString& folder, const QString& arguments) {
  QString native = winpath::toNative(program.trimmed());
  if (!QFileInfo(native).isFile() && native.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
    native = winpath::resolveCase(native.chopped(4));
  if (native.isEmpty() || !QFileInfo(native).isFile()) return 2;
  QString dir = folder.trimmed().isEmpty() ? QString() : winpath::toNative(folder.trimmed());
  return shell::startProgram(native, QProcess::splitCommand(arguments), dir) ? 33 : 0;
}

QString MakeFullPathName(const QString& folder, const QString& file) {
  QString f = folder.trimmed();
  if (!f.isEmpty() && !f.endsWith(QLatin1Char('\\')) && !f.endsWith(QLatin1Char('/'))) f += QLatin1Char('\\');
  return f + file.trimmed();
}

void MessageBeep(int) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void FreeMemory(int) { malloc_trim(0); }

// Messages below "info" are off unless a rule switches them on.
Q_LOGGING_CATEGORY(lcTrace, "civitect.trace", QtInfoMsg)

void debug(const QVariant& value) { qCDebug(lcTrace).noquote() << value.toString(); }

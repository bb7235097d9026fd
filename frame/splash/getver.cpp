#include "frame/splash/getver.h"

#include <QCoreApplication>
#include <QFile>

#include "platform/codepage/cp1252.h"
#include "platform/winpath/winpath.h"

QString readVersionFile(const QString& nativePath) {
  QFile file(nativePath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.read(50);
  return QString::fromStdString(codepage::cp1252ToUtf8(std::string_view(bytes.constData(), bytes.size()))).trimmed();
}

QString GETVER(const QString& programFolder) {
  QString folder = winpath::toWindows(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  folder.replace(QStringLiteral("DBK"), QStringLiteral("SYS"));
  return readVersionFile(winpath::toNative(folder + QStringLiteral("VERSION.DAT")));
}

#include "frame/help/lawtext.h"

#include <QFile>

#include "frame/globals/globals.h"
#include "platform/help/helpviewer.h"
#include "platform/shell/shell.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

namespace {

bool existsIn(const QString& folder, const QString& name) {
  return QFile::exists(winpath::toNative(folder + name));
}

} // namespace

bool OPENLAWTEXT(const QString& nameIn) {
  if (const QString why = winpath::lengthRefusal(nameIn); !why.isEmpty()) {
    LOGGING(QStringLiteral("Gesetzestext nicht geöffnet: ") + why);
    return false;
  }
  const QString sys = gcSYSPath;
  QString name = nameIn;
  while (name.endsWith(QLatin1Char(' '))) name.chop(1);
  // nothing that leads out of the SYS folder
  if (!winpath::isPlainName(name)) {
    LOGGING(QStringLiteral("Gesetzestext nicht geöffnet, kein einfacher Dateiname: ") + nameIn);
    return false;
  }
  if (name.size() < 4 || name.at(name.size() - 4) != QLatin1Char('.')) {
    if (existsIn(sys, name + QStringLiteral(".CHM")))
      name += QStringLiteral(".CHM");
    else if (existsIn(sys, name + QStringLiteral(".HLP")))
      name += QStringLiteral(".HLP");
  }
  const QString path = winpath::toNative(sys + name);
  if (name.toUpper().endsWith(QLatin1String(".CHM"))) {
    if (!QFile::exists(path)) return false;
    return help::openFile(path, nullptr);
  }
  return shell::openPath(path);
}

int STARTWINHELP(const QString& folder, const QString& helpName) {
  ui::infoBox(nullptr, QStringLiteral("WinHelp"),
              QStringLiteral("WinHelp-Dateien lassen sich auf diesem System nicht anzeigen:\r\n") + folder + helpName +
                  QStringLiteral(".HLP"));
  return 0;
}

#include "frame/globals/paths.h"

#include <QDir>
#include <QFileInfo>
#include <unistd.h>

#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/winpath/winpath.h"

QString MAKEABSOLUTEPATH(const QString& folder) {
  QString path = folder;
  if (path.startsWith(QLatin1String("\\\\"))) {
    // a network path keeps its server and share
  } else if (path.mid(1, 2) != QLatin1String(":\\")) {
    const QString drive = winpath::currentDrive();
    path = path.startsWith(QLatin1Char('\\')) ? drive + QLatin1Char(':') + path
                                              : drive + QStringLiteral(":\\") + path;
  }
  if (!path.endsWith(QLatin1Char('\\'))) path += QLatin1Char('\\');
  return path;
}

bool DIREXISTS(const QString& folder) {
  if (folder.trimmed().isEmpty()) return false;
  const QString native = winpath::toNative(folder);
  return !native.isEmpty() && QFileInfo(native).isDir() &&
         ::access(QFile::encodeName(native).constData(), X_OK) == 0;
}

bool RESTOREWORKPATH() {
  return winpath::setCurrentDir(gcStartDrive.left(1) + QLatin1Char(':') + gcStartDir);
}

QString folderChoiceStart(const QString& current) {
  for (const QString& folder :
       {current, RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("PROJEKT_PFAD"))}) {
    if (folder.trimmed().isEmpty()) continue;
    const QString native = winpath::resolveCase(winpath::toNative(folder.trimmed()));
    if (QFileInfo(native).isDir()) return native;
  }
  return QDir::homePath();
}

#include "objects/pickers/blockfiles.h"

#include <QFileInfo>

#include "frame/globals/paths.h"
#include "platform/winpath/winpath.h"

QString FINDFILEINPATH(const QStringList& folders, const QString& file, const QString& extension) {
  const QString ending = QLatin1Char('.') + extension;
  const QString name = file.right(ending.size()) == ending ? file : file + ending;
  for (const QString& folder : folders) {
    const QString native = winpath::toNative(MAKEABSOLUTEPATH(folder) + name);
    if (!native.isEmpty() && QFileInfo(native).isFile()) return folder;
  }
  return QString();
}

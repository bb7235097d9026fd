#include "objects/pickers/blockfiles.h"

#include <QFileInfo>

#include "frame/globals/paths.h"
#include "platform/winpath/winpath.h"

QString FINDFILEINPATH(const QStringList& folders, const QString& file, const QString& extension) {
  const QString ending = QLatin1Char('.') + extension;
  const QString name = file.right(ending.size()) == ending ? file : file + ending;
  for (const QString& folder : folders) {
    if (folder.trimmed().isEmpty()) continue;
    const QString absolute = MAKEABSOLUTEPATH(folder);
    const QString native = winpath::toNative(absolute + name);
    if (!native.isEmpty() && QFileInfo(native).isFile()) return absolute;
  }
  return QString();
}

QString findBlockDrawing(const QStringList& folders, const QString& name) {
  QString block = name;
  while (block.endsWith(QLatin1Char(' '))) block.chop(1);
  if (block.isEmpty()) return QString();
  const QString file = block + QStringLiteral(".DWG");
  const QString folder = FINDFILEINPATH(folders, file, QStringLiteral("DWG"));
  return folder.isEmpty() ? QString() : folder + file;
}

#include "resources/resourceimages.h"

#include <QDir>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#ifdef CIVITECT_HAVE_SVG
#include <QSvgRenderer>
#endif

namespace {

// Resource names without case → the file in the resource folder.
const QHash<QString, QString>& files() {
  static const QHash<QString, QString> map = [] {
    QHash<QString, QString> m;
    const QDir dir(QStringLiteral(":/icons"));
    for (const QString& f : dir.entryList(QDir::Files))
      m.insert(QFileInfo(f).completeBaseName().toUpper(), dir.filePath(f));
    return m;
  }();
  return map;
}

QString fileOf(const QString& name) { return files().value(name.trimmed().toUpper()); }

} // namespace

bool HasResource(const QString& name) { return !fileOf(name).isEmpty(); }

QPixmap ResourceBitmap(const QString& name, QSize size) {
  const QString file = fileOf(name);
  if (file.isEmpty()) return {};
#ifdef CIVITECT_HAVE_SVG
  QSvgRenderer renderer(file);
  if (!size.isValid()) size = renderer.defaultSize();
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  return pixmap;
#else
  Q_UNUSED(size);
  return {};
#endif
}

QIcon ResourceIcon(const QString& name) {
  // Rendered at the sizes the program shows, so the icon does not depend on
  // an image-format plug-in.
  QIcon icon;
  if (fileOf(name).isEmpty()) return icon;
  for (int side : {16, 24, 32, 48, 64}) icon.addPixmap(ResourceBitmap(name, QSize(side, side)));
  return icon;
}

QPixmap ResourceStripImage(const QString& strip, int number, int side) {
  const QPixmap whole = ResourceBitmap(strip);
  if (whole.isNull() || number < 1 || number * side > whole.width()) return {};
  return whole.copy((number - 1) * side, 0, side, side);
}

#include "resources/resourceimages.h"

#include <QDir>
#include <QHash>
#include <QIconEngine>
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

namespace {

// Renders the drawing at the size asked for, when it is asked for (a menu
// shows most icons never), and keeps what it rendered. No image-format
// plug-in is needed.
class ResourceIconEngine : public QIconEngine {
public:
  explicit ResourceIconEngine(QString name) : m_name(std::move(name)) {}
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    auto it = m_rendered.find(size.width() * 100000 + size.height());
    if (it == m_rendered.end()) it = m_rendered.insert(size.width() * 100000 + size.height(), ResourceBitmap(m_name, size));
    if (mode == QIcon::Disabled) {
      QImage gray = it->toImage().convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x) {
          const QColor c = gray.pixelColor(x, y);
          const int v = qGray(c.rgb());
          gray.setPixelColor(x, y, QColor(v, v, v, c.alpha() / 2));
        }
      return QPixmap::fromImage(gray);
    }
    return *it;
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  QIconEngine* clone() const override { return new ResourceIconEngine(m_name); }

private:
  QString m_name;
  QHash<int, QPixmap> m_rendered;
};

} // namespace

QIcon ResourceIcon(const QString& name) {
  if (fileOf(name).isEmpty()) return QIcon();
  return QIcon(new ResourceIconEngine(name.trimmed().toUpper()));
}

QPixmap ResourceStripImage(const QString& strip, int number, int side) {
  // The strip is drawn once and cut for every button.
  static QHash<QString, QPixmap> strips;
  auto it = strips.find(strip.trimmed().toUpper());
  if (it == strips.end()) it = strips.insert(strip.trimmed().toUpper(), ResourceBitmap(strip));
  const QPixmap& whole = *it;
  if (whole.isNull() || number < 1 || number * side > whole.width()) return {};
  return whole.copy((number - 1) * side, 0, side, side);
}

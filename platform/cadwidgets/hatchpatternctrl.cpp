#include "platform/cadwidgets/hatchpatternctrl.h"

#include <QFile>
#include <QPainter>
#include <cmath>

#include "platform/winpath/winpath.h"

namespace cadwidgets {

namespace {

constexpr double kPixelsPerMillimetre = 8.0;
// Pattern files are a few kilobytes; a file beyond this is no pattern file.
constexpr qint64 kMaxPatternFileSize = 16 * 1024 * 1024;

} // namespace

std::optional<QByteArray> readPatternFileBytes(const QString& path) {
  if (path.trimmed().isEmpty()) return std::nullopt;
  QFile file(winpath::toNative(path));
  if (file.size() > kMaxPatternFileSize || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.read(kMaxPatternFileSize);
}

HatchPatternCtrl::HatchPatternCtrl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(8, 8);
}

void HatchPatternCtrl::setMetric(bool on) {
  m_metric = on;
  update();
}

void HatchPatternCtrl::setZoomFactor(double zoom) {
  m_zoom = zoom;
  update();
}

bool HatchPatternCtrl::splitPattern(const QString& pattern, QString* file, QString* name) {
  const QString text = pattern.trimmed();
  const qsizetype open = text.lastIndexOf(QLatin1Char('('));
  if (open < 0 || !text.endsWith(QLatin1Char(')'))) return false;
  if (file) *file = text.left(open).trimmed();
  if (name) *name = text.mid(open + 1, text.size() - open - 2);
  return true;
}

void HatchPatternCtrl::setPattern(const QString& pattern) {
  m_pattern = pattern;
  m_shown.reset();
  QString file, name;
  if (splitPattern(pattern, &file, &name) && !name.trimmed().isEmpty())
    if (const auto bytes = readPatternFileBytes(file)) m_shown = findPattern(*bytes, name);
  update();
}

double HatchPatternCtrl::pixelsPerUnit() const {
  return kPixelsPerMillimetre * m_zoom * (m_metric ? 1.0 : 25.4);
}

QImage HatchPatternCtrl::rendered() const {
  QImage image(size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  if (m_shown) {
    QPainter painter(&image);
    drawHatchPattern(painter, width(), height(), *m_shown, pixelsPerUnit());
  }
  return image;
}

void HatchPatternCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, rendered());
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace cadwidgets

/*
 * Shows the preview picture of a drawing file, scaled and centred on a background colour.
 * m_preview keeps the picture as read, and rebuild() derives m_shown from it with the background
 * recoloured; rendered() then composes the widget's image from m_shown for each paint. A setter
 * that alters the picture must therefore go through rebuild(), while one that alters just its
 * surroundings needs only update().
 */
#include "platform/cadwidgets/dwgthumbnail.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "platform/cadwidgets/dwgpreview.h"
#include "platform/winpath/winpath.h"

namespace cadwidgets {

DwgThumbnail::DwgThumbnail(QWidget* parent) : QWidget(parent) {
  // Qt then does not clear the widget before painting, which holds because rendered() fills its
  // whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(8, 8);
}

QColor DwgThumbnail::oleColor(qint64 color) {
  // Keeps the low 32 bits, so a system colour may come signed or unsigned: -2147483633 and
  // 0x8000000F both mean number 15. Plain colours have red in the lowest byte: 0x0000FF is red,
  // 0xFF0000 blue.
  const quint32 c = quint32(color);
  if (c & 0x80000000u) {
    // The system colours the controls are given in practice.
    switch (c & 0xFF) {
    case 5: return QApplication::palette().color(QPalette::Base);       // COLOR_WINDOW
    case 15: return QApplication::palette().color(QPalette::Button);    // COLOR_BTNFACE
    case 8: return QApplication::palette().color(QPalette::Text);       // COLOR_WINDOWTEXT
    default: return QApplication::palette().color(QPalette::Window);
    }
  }
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void DwgThumbnail::setDwgFileName(const QString& fileName) {
  if (fileName.trimmed().isEmpty()) {
    m_fileName.clear();
    m_preview = QImage();
    rebuild();
    return;
  }
  // previewOf() throws when there is no picture to show. It runs before any member is changed, so
  // the former name and picture then stay.
  const QImage image = previewOf(fileName);
  m_fileName = fileName;
  m_preview = image;
  rebuild();
}

QImage DwgThumbnail::previewOf(const QString& fileName) {
  QString error;
  const QImage image = readDwgPreview(winpath::toNative(fileName.trimmed()), &error);
  if (image.isNull()) throw ControlError(QStringLiteral("DWGTHUMBNAIL"), error, 0, fileName.trimmed());
  return image;
}

void DwgThumbnail::setBackColor(qint64 color) {
  m_backColor = color;
  update();
}

void DwgThumbnail::setBitmapBackColor(qint64 color) {
  m_bitmapBackColor = color;
  rebuild();
}

void DwgThumbnail::setNoMagnify(bool on) {
  m_noMagnify = on;
  update();
}

void DwgThumbnail::rebuild() {
  // Starting from m_preview again each time lets the colour be changed repeatedly; the recoloured
  // copy no longer tells background from drawing.
  m_shown = m_preview.isNull() ? QImage() : m_preview.convertToFormat(QImage::Format_RGB32);
  if (!m_shown.isNull() && m_bitmapBackColor >= 0) {
    // The top left pixel stands for the background, and every pixel of exactly that colour is
    // replaced, inside the drawing too. A negative m_bitmapBackColor keeps the picture's own
    // colours.
    const QRgb background = m_shown.pixel(0, 0);
    const QRgb wanted = oleColor(m_bitmapBackColor).rgb();
    for (int y = 0; y < m_shown.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(m_shown.scanLine(y));
      for (int x = 0; x < m_shown.width(); ++x)
        if (line[x] == background) line[x] = wanted;
    }
  }
  update();
}

QImage DwgThumbnail::rendered() const {
  QImage image(size(), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), oleColor(m_backColor));
  if (!m_shown.isNull()) {
    QSize target = m_shown.size().scaled(size(), Qt::KeepAspectRatio);
    // Comparing widths is enough because the aspect ratio is kept. A 100 x 50 picture in a 200 x
    // 200 widget would grow to 200 x 100; here it keeps its size and is placed at (50, 75).
    if (m_noMagnify && target.width() > m_shown.width()) target = m_shown.size();
    const QRect place(QPoint((width() - target.width()) / 2, (height() - target.height()) / 2), target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, m_shown);
  }
  return image;
}

void DwgThumbnail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, rendered());
}

void DwgThumbnail::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that was pressed even when the pointer has left it, so
  // dragging off cancels the click. A double click raises Click, DblClick and Click again.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Click();
  QWidget::mouseReleaseEvent(event);
}

void DwgThumbnail::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit DblClick();
  QWidget::mouseDoubleClickEvent(event);
}

} // namespace cadwidgets

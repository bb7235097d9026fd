/*
 * Paints a palette of numbered colour swatches and lets the user pick one by mouse or arrow key.
 * layout() alone decides which swatches exist and where, in abstract units; painting, swatchRect()
 * and indexAt() walk that list and turn it into pixels through place(), so drawing and hit testing
 * stay in step. offers() says which indexes may be selected and has to agree with layout(). User
 * input ends in choose(), which emits SelChange, while the setters change m_selected without a
 * signal.
 */
#include "platform/cadwidgets/acicolorctrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace cadwidgets {

namespace {

// The colours 10 to 249: hue (index / 10 - 1) * 15 degrees; the even
// indexes of a group are the full colour at five values, the odd ones the
// same halfway to white.
constexpr int kValues[] = {255, 204, 153, 127, 76};

// Takes 10 to 249 only. The tens digit group picks the hue, the last digit the shade: index 34 has
// hue 30, so f = 0.5 and rgb = (1, 0.5, 0), and shade 4 takes the value 153, giving (153, 76, 0).
// Index 35 shares that value but goes halfway to white first: (1, 0.75, 0.5) becomes (153, 114,
// 76).
QColor hueColor(int index) {
  const int hue = (index / 10 - 1) * 15;
  const int shade = index % 10;
  const double f = (hue % 60) / 60.0;
  double rgb[3];
  switch (hue / 60) {
  case 0: rgb[0] = 1, rgb[1] = f, rgb[2] = 0; break;
  case 1: rgb[0] = 1 - f, rgb[1] = 1, rgb[2] = 0; break;
  case 2: rgb[0] = 0, rgb[1] = 1, rgb[2] = f; break;
  case 3: rgb[0] = 0, rgb[1] = 1 - f, rgb[2] = 1; break;
  case 4: rgb[0] = f, rgb[1] = 0, rgb[2] = 1; break;
  default: rgb[0] = 1, rgb[1] = 0, rgb[2] = 1 - f; break;
  }
  const double value = kValues[shade / 2];
  int out[3];
  for (int i = 0; i < 3; ++i) {
    const double c = shade % 2 ? rgb[i] + (1 - rgb[i]) / 2 : rgb[i];
    out[i] = int(std::floor(c * value));
  }
  return QColor(out[0], out[1], out[2]);
}

// Expects one of the two meta indexes: anything other than ByLayer is named as the block colour.
QString metaName(int index) { return index == AcadColorCtrl::ByLayer ? QStringLiteral("VonLayer") : QStringLiteral("VonBlock"); }

constexpr int kColumns = 24;

} // namespace

// paintEvent() relies on the invalid colour returned for 0 and 256 to tell a meta swatch, drawn
// with its name, from a plain one.
QColor aciColor(int index) {
  static const QRgb standard[] = {qRgb(255, 0, 0),     qRgb(255, 255, 0), qRgb(0, 255, 0),
                                  qRgb(0, 255, 255),   qRgb(0, 0, 255),   qRgb(255, 0, 255),
                                  qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(192, 192, 192)};
  static const int greys[] = {51, 80, 105, 130, 190, 255};
  if (index >= 1 && index <= 9) return QColor(standard[index - 1]);
  if (index >= 10 && index <= 249) return hueColor(index);
  if (index >= 250 && index <= 255) return QColor(greys[index - 250], greys[index - 250], greys[index - 250]);
  return {};
}

AcadColorCtrl::AcadColorCtrl(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(minimumSizeHint());
}

void AcadColorCtrl::setAllowMetaColor(bool allow) {
  m_allowMeta = allow;
  // offers() reads m_allowMeta, so the flag must be set first. A selected meta colour survives
  // switching the flag off if AddColorIndex() had added it.
  if (!offers(m_selected)) m_selected = -1;
  update();
}

void AcadColorCtrl::AddColorIndex(int index) {
  // offers() is true for 1 to 255, so just 0 and 256 can get past this test, and each is stored
  // once.
  if (index < 0 || index > 256 || offers(index)) return;
  m_added.append(index);
  update();
}

void AcadColorCtrl::SetSelColorIndex(int index) {
  m_selected = offers(index) ? index : -1;
  update();
}

bool AcadColorCtrl::offers(int index) const {
  if (index >= 1 && index <= 255) return true;
  if (index == ByBlock || index == ByLayer) return m_allowMeta || m_added.contains(index);
  return false;
}

QList<AcadColorCtrl::Swatch> AcadColorCtrl::layout() const {
  QList<Swatch> out;
  // the hue grid: column c holds the group 10 * (c + 1); rows 0 to 4 the
  // full shades (x0, x2 … x8), rows 5 to 9 the pale ones (x9, x7 … x1)
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < 10; ++r) {
      // Column 0, for example, runs 10, 12, 14, 16, 18 and then 19, 17, 15, 13, 11 from top to
      // bottom.
      const int shade = r < 5 ? 2 * r : 2 * (9 - r) + 1;
      out.append({10 * (c + 1) + shade, QRectF(c, r, 1, 1)});
    }
  // the standard colours and the greys, each swatch twice as wide
  for (int i = 1; i <= 9; ++i) out.append({i, QRectF(2 * (i - 1), 10.6, 2, 1.6)});
  for (int i = 250; i <= 255; ++i) out.append({i, QRectF(2 * (i - 250) + 12, 12.6, 2, 1.6)});
  // the meta colours and the colours added
  double x = 0;
  // A meta colour added while the flag was off is still in m_added once the flag is on; the
  // contains() test keeps it from getting a second swatch.
  QList<int> extra;
  if (m_allowMeta) extra << ByLayer << ByBlock;
  for (int index : m_added)
    if (!extra.contains(index)) extra << index;
  for (int index : std::as_const(extra)) {
    const double width = index == ByBlock || index == ByLayer ? 5 : 2;
    out.append({index, QRectF(x, 14.6, width, 1.6)});
    x += width + 0.4;
  }
  return out;
}

double AcadColorCtrl::unit() const {
  // 16.4 units is the height of all rows with the last one ending at 16.2, so that row has room
  // even while it is empty. Change it together with the rows in layout() and the size hints. Below
  // 4 pixels a unit the palette is cut off rather than shrunk.
  return std::max(4.0, std::min(width() / double(kColumns), height() / 16.4));
}

QRectF AcadColorCtrl::place(const QRectF& units) const {
  // the palette centred across the control
  const double u = unit();
  const double left = std::max(0.0, (width() - kColumns * u) / 2);
  return QRectF(left + units.x() * u, units.y() * u, units.width() * u, units.height() * u);
}

QRect AcadColorCtrl::swatchRect(int index) const {
  for (const Swatch& s : layout())
    if (s.index == index) return place(s.rect).toAlignedRect();
  return {};
}

int AcadColorCtrl::indexAt(const QPoint& point) const {
  // Edges count as inside a QRectF, so a point on the border of two swatches goes to the one
  // earlier in the list; the gaps between the rows answer -1.
  for (const Swatch& s : layout())
    if (place(s.rect).contains(point)) return s.index;
  return -1;
}

QSize AcadColorCtrl::sizeHint() const { return QSize(kColumns * 14, int(16.4 * 14)); }
QSize AcadColorCtrl::minimumSizeHint() const { return QSize(kColumns * 6, int(16.4 * 6)); }

void AcadColorCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  const double u = unit();
  QFont small = font();
  small.setPixelSize(std::max(6, int(u * 0.9)));
  p.setFont(small);
  for (const Swatch& s : layout()) {
    // The inset of one pixel leaves a gap between neighbours, in which the selection's outline is
    // drawn.
    const QRectF r = place(s.rect).adjusted(1, 1, -1, -1);
    const QColor colour = aciColor(s.index);
    if (colour.isValid()) {
      p.fillRect(r, colour);
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(r);
    } else {
      p.setPen(palette().color(QPalette::ButtonText));
      p.fillRect(r, palette().color(QPalette::Button));
      p.drawRect(r);
      p.drawText(r, Qt::AlignCenter, metaName(s.index));
    }
    if (s.index == m_selected) {
      p.setPen(QPen(palette().color(QPalette::WindowText), 2));
      p.drawRect(r.adjusted(-1, -1, 1, 1));
    }
  }
}

void AcadColorCtrl::choose(int index) {
  // A click beside the swatches arrives here as -1 and keeps the selection; choosing the current
  // colour again raises no signal.
  if (index < 0 || index == m_selected) return;
  m_selected = index;
  update();
  emit SelChange();
}

void AcadColorCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) choose(indexAt(event->position().toPoint()));
  QWidget::mousePressEvent(event);
}

void AcadColorCtrl::keyPressEvent(QKeyEvent* event) {
  // The arrows move through the indexes in their order.
  int step = 0;
  if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down) step = 1;
  else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up) step = -1;
  if (!step) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Without a selection any arrow starts at 1. The loop steps over indexes not offered: with no
  // meta colours, Right from 255 passes 256 and stops at 257, outside the range, so the selection
  // stays at 255.
  int next = m_selected < 0 ? 1 : m_selected + step;
  while (next >= 0 && next <= 256 && !offers(next)) next += step;
  if (next >= 0 && next <= 256) choose(next);
}

} // namespace cadwidgets

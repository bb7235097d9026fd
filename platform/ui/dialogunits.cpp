#include "platform/ui/dialogunits.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QWidget>
#include <cmath>

namespace ui {

QSizeF dialogBaseUnits(const QFont& font) {
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The height of a line as text is laid out in whole pixels.
  return {QFontMetricsF(font).horizontalAdvance(letters) / letters.size(), qreal(QFontMetrics(font).height())};
}

QRect dialogUnitsToPixels(const QRect& dlu, const QFont& font) {
  const QSizeF base = dialogBaseUnits(font);
  // Both edges are rounded, not the width: what meets in dialog units meets on the screen.
  const auto x = [&](int units) { return int(std::lround(units * base.width() / 4)); };
  const auto y = [&](int units) { return int(std::lround(units * base.height() / 8)); };
  const int left = x(dlu.x()), top = y(dlu.y());
  return {left, top, x(dlu.x() + dlu.width()) - left, y(dlu.y() + dlu.height()) - top};
}

void applyDialogUnits(QWidget* form) {
  const QFont font = form->font();
  const auto children = form->findChildren<QWidget*>();
  for (QWidget* child : children) {
    const QVariant dlu = child->property("dlu");
    if (dlu.canConvert<QRect>()) child->setGeometry(dialogUnitsToPixels(dlu.toRect(), font));
  }
  const QVariant own = form->property("dlu");
  if (own.canConvert<QRect>()) form->resize(dialogUnitsToPixels(own.toRect(), font).size());
}

} // namespace ui

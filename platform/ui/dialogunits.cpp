#include "platform/ui/dialogunits.h"

#include <QFontMetrics>
#include <QWidget>

namespace ui {

QSize dialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The dialog manager's average width: the letters A-Z and a-z over 52.
  const int letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect dialogUnitsToPixels(const QRect& dlu, const QFont& font) {
  const QSize base = dialogBaseUnits(font);
  return {dlu.x() * base.width() / 4, dlu.y() * base.height() / 8, dlu.width() * base.width() / 4,
          dlu.height() * base.height() / 8};
}

void applyDialogUnits(QWidget* form) {
  const auto children = form->findChildren<QWidget*>();
  for (QWidget* child : children) {
    const QVariant dlu = child->property("dlu");
    if (dlu.canConvert<QRect>()) child->setGeometry(dialogUnitsToPixels(dlu.toRect(), child->font()));
  }
  const QVariant own = form->property("dlu");
  if (own.canConvert<QRect>()) form->resize(dialogUnitsToPixels(own.toRect(), form->font()).size());
}

} // namespace ui

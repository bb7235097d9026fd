#include "platform/ui/radiogroup.h"

#include <QEvent>
#include <QRadioButton>

namespace ui {

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent) {}
RadioGroup::RadioGroup(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QString RadioGroup::valueOf(const QRadioButton* button) {
  const QVariant v = button->property("value");
  return v.isValid() ? v.toString() : button->objectName();
}

QList<QRadioButton*> RadioGroup::buttons() const {
  return findChildren<QRadioButton*>();
}

QRadioButton* RadioGroup::button(const QString& value) const {
  const QString wanted = value.trimmed();
  if (wanted.isEmpty()) return nullptr;
  for (QRadioButton* b : buttons())
    if (valueOf(b).trimmed() == wanted) return b;
  return nullptr;
}

QString RadioGroup::value() const {
  for (QRadioButton* b : buttons())
    if (b->isChecked()) return valueOf(b);
  return {};
}

void RadioGroup::setValue(const QString& value) {
  QRadioButton* target = button(value);
  // Auto-exclusive buttons cannot all be unchecked; switch it off meanwhile.
  for (QRadioButton* b : buttons()) {
    if (b == target) continue;
    const bool exclusive = b->autoExclusive();
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(exclusive);
  }
  if (target) target->setChecked(true);
}

bool RadioGroup::event(QEvent* event) {
  // Buttons may be added at any time before the group is shown; they are
  // watched when the group is polished and when a button is polished later.
  if (event->type() == QEvent::Polish || event->type() == QEvent::ChildPolished)
    for (QRadioButton* b : buttons()) watch(b);
  return QGroupBox::event(event);
}

void RadioGroup::watch(QRadioButton* b) {
  if (b->property("civitectRadioWatched").toBool()) return;
  b->setProperty("civitectRadioWatched", true);
  connect(b, &QRadioButton::clicked, this, [this, b] {
    if (b->isChecked()) emit valueSelected(valueOf(b));
  });
}

} // namespace ui

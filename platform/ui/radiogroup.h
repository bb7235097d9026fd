#pragma once
// A group of radio buttons addressed by value. Each button carries its value
// in the property "value" (the button's object name when it has none).
// Setting a value presses the button of that value, or none when no button
// has it; the group's value is that of the pressed button, empty when none is
// pressed. Values compare exactly, capitals counting ("ha" is not "HA": a
// stored code that no button has presses none, however it is spelled);
// only blanks around the value do not count.
#include <QGroupBox>
#include <QList>

class QRadioButton;

namespace ui {

class RadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QString value READ value WRITE setValue USER true)
public:
  explicit RadioGroup(QWidget* parent = nullptr);
  RadioGroup(const QString& title, QWidget* parent = nullptr);

  QString value() const;
  void setValue(const QString& value);
  // The buttons of the group: its radio-button children, in creation order.
  QList<QRadioButton*> buttons() const;
  QRadioButton* button(const QString& value) const;
  static QString valueOf(const QRadioButton* button);

signals:
  // A click of the user chose `value` (not emitted by setValue).
  void valueSelected(const QString& value);

protected:
  bool event(QEvent* event) override;

private:
  void watch(QRadioButton* button);
};

} // namespace ui

#pragma once
// The base of the six pages of the preferences dialog: a dialog window shown
// inside the dialog's tab control, with the dialog as its owner.
#include <QString>

#include "lib/kv_class/mydialogwindow.h"

class IniFileSpec;
class QAbstractButton;
class QLineEdit;
class RegistryClass;
class wdlgExtras;
namespace ui { class RadioGroup; }

class wdlgExtrasPage : public MyDialogWindow {
  Q_OBJECT
public:
  wdlgExtrasPage(wdlgExtras* owner, const QString& resourceName);

  // Writes the page's values to the store.
  Q_INVOKABLE virtual void Save() = 0;

  wdlgExtras* owner() const { return m_owner; }

protected:
  // Called after the form is set up: places it, connects the push buttons
  // to their handlers, then every button's click to ButtonClick and every
  // edit field's change to EditChange (handlers run before these).
  void connectEvents();
  virtual void ButtonClick(QAbstractButton* button);
  virtual void EditChange(QLineEdit* edit);
  void enableSave();

  RegistryClass& Registry() const;
  IniFileSpec& IniFile() const;
  // Writes a value of the page to the store; one the store refuses is
  // noted with the owner (wdlgExtras::noteUnsaved), which tells the user
  // after the save.
  void writeString(const QString& name, const QString& text);
  void writeInt(const QString& name, int value);
  // The store's text and integer values (missing: "" and 0).
  QString readString(const QString& name) const;
  int readInt(const QString& name) const;

  // A radio-button group keeps a value that none of its buttons carries
  // (it then shows none pressed) until the user presses one.
  static void setGroupValue(ui::RadioGroup* group, QString& kept, const QString& value);
  static QString groupValue(const ui::RadioGroup* group, const QString& kept);

  // Return and Escape belong to the dialog around the page (its OK and
  // Abbrechen), not to the page.
  void keyPressEvent(QKeyEvent* event) override;

private:
  wdlgExtras* m_owner;
};

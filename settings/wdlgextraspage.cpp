/*
 * Gives the dialog's pages their shared wiring: signals that enable saving, access to the owner's
 * store and INI file, and writes that report their outcome. The owner collects these notes during
 * a save and builds its message from them, so Save() in a page needs no error handling of its own.
 */
#include "settings/wdlgextraspage.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>

#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/inifilespec.h"
#include "platform/ui/radiogroup.h"
#include "settings/wdlgextras.h"

wdlgExtrasPage::wdlgExtrasPage(wdlgExtras* owner, const QString& resourceName)
    : MyDialogWindow(owner, resourceName, false), m_owner(owner) {}

// Must run after setupUi(), since it connects the children that exist at that moment. setChecked()
// emits no clicked, but setText() does emit textChanged, so loading a field can enable saving.
void wdlgExtrasPage::connectEvents() {
  prepareForm();
  const auto buttons = findChildren<QAbstractButton*>();
  for (QAbstractButton* button : buttons)
    connect(button, &QAbstractButton::clicked, this, [this, button] { ButtonClick(button); });
  const auto edits = findChildren<QLineEdit*>();
  for (QLineEdit* edit : edits)
    if (!edit->isReadOnly()) connect(edit, &QLineEdit::textChanged, this, [this, edit] { EditChange(edit); });
}

void wdlgExtrasPage::ButtonClick(QAbstractButton*) { enableSave(); }

void wdlgExtrasPage::EditChange(QLineEdit*) { enableSave(); }

void wdlgExtrasPage::enableSave() { m_owner->ChkSave(true); }

// Usable only until the dialog's done() drops the object; after that the owner's pointer is null.
RegistryClass& wdlgExtrasPage::Registry() const { return *m_owner->Registry(); }

IniFileSpec& wdlgExtrasPage::IniFile() const { return *m_owner->IniFile(); }

void wdlgExtrasPage::writeString(const QString& name, const QString& text) {
  // A write accepted here is still pending during a save: noteWritten() lets the owner report it
  // if the final commit fails.
  if (!Registry().WRITESTRING(kExtrasKey, name, text)) m_owner->noteUnsaved(this, name, RegistryLastError());
  else m_owner->noteWritten(this, name);
}

void wdlgExtrasPage::writeInt(const QString& name, int value) {
  if (!Registry().WRITEINT(kExtrasKey, name, value)) m_owner->noteUnsaved(this, name, RegistryLastError());
  else m_owner->noteWritten(this, name);
}

QString wdlgExtrasPage::readString(const QString& name) const { return Registry().GETSTRING(kExtrasKey, name); }

int wdlgExtrasPage::readInt(const QString& name) const { return Registry().GETINT(kExtrasKey, name); }

void wdlgExtrasPage::setGroupValue(ui::RadioGroup* group, QString& kept, const QString& value) {
  kept = value;
  group->setValue(value);
}

// With "3" kept and no value from the group the result is "3", so a save does not blank the entry.
QString wdlgExtrasPage::groupValue(const ui::RadioGroup* group, const QString& kept) {
  const QString pressed = group->value();
  return pressed.isEmpty() ? kept : pressed;
}

void wdlgExtrasPage::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_Escape:
  case Qt::Key_Return:
  // An ignored key event goes on to the parent widget, so these keys reach the dialog instead of
  // being handled by the page.
  case Qt::Key_Enter: event->ignore(); return;
  default: MyDialogWindow::keyPressEvent(event);
  }
}

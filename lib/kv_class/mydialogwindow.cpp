#include "lib/kv_class/mydialogwindow.h"

#include <QPointer>
#include <QPushButton>

#include "platform/ui/dialogunits.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/placement.h"
#include "platform/ui/syslink.h"

MyDialogWindow::MyDialogWindow(QWidget* owner, const QString& resourceName, bool modal)
    : QDialog(owner), m_resource(resourceName), m_modal(modal) {
  setObjectName(resourceName);
  setModal(modal);
}

void MyDialogWindow::prepareForm() {
  if (m_prepared) return;
  m_prepared = true;
  ui::applyDialogUnits(this);
  ui::connectButtonsByName(this, this);
  ui::connectLinks(this, this);
}

void MyDialogWindow::CENTER() {
  prepareForm();
  ui::centreOver(this, parentWidget());
}

int MyDialogWindow::SHOW() {
  prepareForm();
  m_ended = false;
  if (!m_modal) {
    show();
    return 0;
  }
  // A dialog that deletes itself on close is gone when exec() returns: its
  // result is handed out as it ends.
  int result = m_result;
  int* const outer = m_resultOut;
  m_resultOut = &result;
  const QPointer<MyDialogWindow> alive(this);
  exec();
  if (alive) m_resultOut = outer;
  return result;
}

void MyDialogWindow::ENDDIALOG(int result) {
  if (!m_ended) done(result);
}

void MyDialogWindow::done(int result) {
  m_ended = true;
  m_result = result;
  if (m_resultOut) *m_resultOut = result;
  QDialog::done(result);
}

QPushButton* MyDialogWindow::cancelButton() const {
  static const QStringList names{QStringLiteral("PBABBRUCH"), QStringLiteral("PB_ABBRUCH"), QStringLiteral("PBCANCEL")};
  const auto buttons = findChildren<QPushButton*>();
  for (QPushButton* button : buttons) {
    if (!names.contains(button->objectName().toUpper())) continue;
    // a button of a dialog placed inside this one belongs to that one
    QWidget* dialog = button->parentWidget();
    while (dialog && !qobject_cast<QDialog*>(dialog)) dialog = dialog->parentWidget();
    if (dialog == this) return button;
  }
  return nullptr;
}

void MyDialogWindow::reject() {
  prepareForm();
  QPushButton* cancel = cancelButton();
  // A cancel button that closes the window itself comes back here: the
  // second time the dialog just ends.
  if (cancel && cancel->isEnabled() && ui::hasMethod(this, cancel->objectName()) && !m_cancelling) {
    m_cancelling = true;
    cancel->click();
    m_cancelling = false;
    return;
  }
  QDialog::reject();
}

void MyDialogWindow::showEvent(QShowEvent* event) {
  prepareForm();
  QDialog::showEvent(event);
}

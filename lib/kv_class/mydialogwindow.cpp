#include "lib/kv_class/mydialogwindow.h"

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
  if (m_modal) {
    exec();
    return m_result;
  }
  show();
  return 0;
}

void MyDialogWindow::ENDDIALOG(int result) {
  if (!m_ended) done(result);
}

void MyDialogWindow::done(int result) {
  m_ended = true;
  m_result = result;
  QDialog::done(result);
}

void MyDialogWindow::showEvent(QShowEvent* event) {
  prepareForm();
  QDialog::showEvent(event);
}

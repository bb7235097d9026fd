#include "objects/display/objverwpage.h"

#include "platform/ui/dialogunits.h"

OBJVERWTABPAGE::OBJVERWTABPAGE(QWidget* owner, int /*id*/) : MYDATATABWINDOW(owner) {}

QVariant OBJVERWTABPAGE::ownerValue(const char* name) const {
  return OWNER() ? OWNER()->property(name) : QVariant();
}

void OBJVERWTABPAGE::prepareForm() {
  ui::applyDialogUnits(form());
  form()->setMinimumSize(form()->size());
  setDesignSize(form()->size());
  bindControls();
}

void OBJVERWTABPAGE::NOTIFY(int code, const QVariant& description) {
  switch (code) {
  case 3:
    MYDATATABWINDOW::NOTIFY(code, description);
    CHKCONTROLS();
    break;
  case 9999:
  case -1: CHKCONTROLS(); break;
  default: MYDATATABWINDOW::NOTIFY(code, description); break;
  }
}

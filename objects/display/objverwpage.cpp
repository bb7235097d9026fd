#include "objects/display/objverwpage.h"

#include "platform/ui/dialogunits.h"

OBJVERWTABPAGE::OBJVERWTABPAGE(QWidget* owner, int /*id*/) : MYDATATABWINDOW(owner) {}

QVariant OBJVERWTABPAGE::ownerValue(const char* name) const {
  return OWNER() ? OWNER()->property(name) : QVariant();
}

bool OBJVERWTABPAGE::isCurrentPage() const {
  const QList<QObject*> pages = ownerValue("ATABS").value<QList<QObject*>>();
  const int current = ownerValue("CURRENTTAB").toInt();
  return current >= 1 && pages.value(current - 1) == this;
}

void OBJVERWTABPAGE::prepareForm() {
  ui::applyDialogUnits(form());
  form()->setMinimumSize(form()->size());
  setDesignSize(form()->size());
  bindControls();
}

void OBJVERWTABPAGE::checkControls() {
  CHKCONTROLS();
  if (!SERVER() && isCurrentPage()) DisableControls();
}

void OBJVERWTABPAGE::NOTIFY(int code, const QVariant& description) {
  switch (code) {
  case 3:
    MYDATATABWINDOW::NOTIFY(code, description);
    checkControls();
    break;
  case 9999:
  case -1: checkControls(); break;
  default: MYDATATABWINDOW::NOTIFY(code, description); break;
  }
}


/*
 * Sets up the offset-polyline page and enables each version's group from the owner's kind and
 * flags.
 */
#include "objects/layers/wdtaobjverwvp.h"

#include "ui_WDTAOBJVERWVP_VO.h"

WDTAOBJVERWVP::WDTAOBJVERWVP(QWidget* owner, int id) : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWVP_VO) {
  m_ui->setupUi(form());
  prepareForm();
  m_ui->CHKDUMMY->setEnabled(false);
  m_ui->CHKDUMMY->hide();
}

WDTAOBJVERWVP::~WDTAOBJVERWVP() { delete m_ui; }

void WDTAOBJVERWVP::showEvent(QShowEvent* event) {
  OBJVERWTABPAGE::showEvent(event);
  m_ui->RS_VSZP2->setFocus();
}

void WDTAOBJVERWVP::CHKCONTROLS() {
  const int kind = ownerKind();
  if (kind == 99) DisableControls();
  // Either flag is enough, but only with kind 1; any other kind, 99 included, switches both groups
  // off.
  switchHalf(m_ui->GRB5, kind == 1 && (ownerFlag("LSWPO") || ownerFlag("LSWUS")));
  switchHalf(m_ui->GRB4, kind == 1 && (ownerFlag("LFARBPO") || ownerFlag("LFARBUS")));
}

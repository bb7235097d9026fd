/*
 * Sets up the form for the polyline edge signature, takes its side and line-type controls out of
 * use, and lets the owner's kind and flags decide which version's half can be edited.
 */
#include "objects/display/wdtaobjverwdarstrspoly.h"

#include "ui_WDTAOBJVERWDARSTRSPOLY_VO.h"

WDTAOBJVERWDARSTRSPOLY::WDTAOBJVERWDARSTRSPOLY(QWidget* owner, int id)
    : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWDARSTRSPOLY_VO) {
  m_ui->setupUi(form());
  prepareForm();
  // the side and the line type are not edited here
  for (QWidget* unused : std::initializer_list<QWidget*>{
           m_ui->CHKDUMMY, m_ui->FTRSSW, m_ui->RDBINNENSW, m_ui->RDBAUSSENSW, m_ui->FTLTYPSW, m_ui->RSPOLYLT,
           m_ui->PBLTYPSW, m_ui->FTRS_F, m_ui->RDBINNEN_F, m_ui->RDBAUSSEN_F, m_ui->FTLTYP_F, m_ui->RSPOLYLT_F,
           m_ui->PBLTYP_F}) {
    unused->hide();
    unused->setEnabled(false);
  }
}

WDTAOBJVERWDARSTRSPOLY::~WDTAOBJVERWDARSTRSPOLY() { delete m_ui; }

void WDTAOBJVERWDARSTRSPOLY::showEvent(QShowEvent* event) {
  OBJVERWTABPAGE::showEvent(event);
  m_ui->RS_VSZ->setFocus();
}

void WDTAOBJVERWDARSTRSPOLY::CHKCONTROLS() {
  const int kind = ownerKind();
  if (kind == 99) {
    DisableControls();
    return;
  }
  // Each half needs its own flag: kind 1 with LSWPS set and LFARBPS clear asks for the left half
  // only.
  switchHalf(m_ui->RBGSW, kind == 1 && ownerFlag("LSWPS"));
  switchHalf(m_ui->RBG_F, kind == 1 && ownerFlag("LFARBPS"));
}

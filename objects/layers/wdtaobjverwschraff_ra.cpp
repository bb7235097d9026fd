/*
 * Builds the edge-hatch form and displays a pattern handed to it, leaving the record untouched.
 */
#include "objects/layers/wdtaobjverwschraff_ra.h"

#include "ui_WDTAOBJVERWSCHRAFF_RA_VO.h"

WDTAOBJVERWSCHRAFF_RA::WDTAOBJVERWSCHRAFF_RA(MyDataWindow* owner, int placeholderId)
    : HATCHSUBPAGE(owner, placeholderId), m_ui(new Ui::WDTAOBJVERWSCHRAFF_RA_VO) {
  m_ui->setupUi(form());
  // Each pair names the black/white control first and the colour control second; setupUi must have
  // run, because it creates the controls listed here.
  finishForm(m_ui->OLEHATCHSW, m_ui->HPANG,
             {{m_ui->HPNAME, m_ui->HPNAME_F},
              {m_ui->RA_INTER, m_ui->RA_INTER_F},
              {m_ui->RA_AFAKT, m_ui->RA_AFAKT_F},
              {m_ui->RA_EFAKT, m_ui->RA_EFAKT_F},
              {m_ui->HPANG, m_ui->HPANG_F},
              {m_ui->RA_ABST, m_ui->RA_ABST_F}});
}

WDTAOBJVERWSCHRAFF_RA::~WDTAOBJVERWSCHRAFF_RA() { delete m_ui; }

void WDTAOBJVERWSCHRAFF_RA::SETSCHRAFFURNAME(const QString& name) {
  (colourShown() ? m_ui->HPNAME_F : m_ui->HPNAME)->setText(name);
  showPattern(name);
}

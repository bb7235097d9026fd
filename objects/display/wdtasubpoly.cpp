/*
 * Builds two sub-windows by the same steps: the form, the polishing of the side group, the offset
 * template, and last the place on the page.
 */
#include "objects/display/wdtasubpoly.h"

#include "lib/kv_class/slestandard.h"
#include "objects/display/subwindow.h"
#include "ui_WDTASUBDOPPOLY_VO.h"
#include "ui_WDTASUBDREIPOLY_VO.h"

void setOffsetPicture(sleStandard* edit) { edit->setPicture(QStringLiteral("999.99")); }

WDTASUBDOPPOLY::WDTASUBDOPPOLY(QWidget* owner, int id) : MySubDataWindow(owner), m_ui(new Ui::WDTASUBDOPPOLY_VO) {
  m_ui->setupUi(form());
  m_ui->RSFP1VSZ->ensurePolished(); // the group watches its buttons from now on
  setOffsetPicture(m_ui->RSFP1ABR);
  placeSubWindow(this, owner, id);
}

// Frees the struct of control pointers; the controls themselves are children of the form and go
// with it.
WDTASUBDOPPOLY::~WDTASUBDOPPOLY() { delete m_ui; }

WDTASUBDREIPOLY::WDTASUBDREIPOLY(QWidget* owner, int id) : MySubDataWindow(owner), m_ui(new Ui::WDTASUBDREIPOLY_VO) {
  m_ui->setupUi(form());
  m_ui->RSFP3VSZ->ensurePolished();
  setOffsetPicture(m_ui->RSFP3ABR);
  placeSubWindow(this, owner, id);
}

WDTASUBDREIPOLY::~WDTASUBDREIPOLY() { delete m_ui; }

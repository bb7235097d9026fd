/*
 * Lets the user pick a colour index in a hosted control and hands it back through GETACADCOLOR.
 * The constructor settles the start colour, creates the control and then connects its selection
 * signal. From there each change passes through CHKCOLORINDEX into m_colour, which FARBE returns.
 * If the control cannot be created, the dialog is ended while still being built, and SHOW reports
 * that result instead of running it.
 */
#include "objects/pickers/wdlgacadclrwahl.h"

#include <cmath>

#include "lib/kv_class/numbertext.h"

#include "platform/cadwidgets/acicolorctrl.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/ui/messagebox.h"
#include "ui_WDLGACADCLRWAHL_VO.h"

WDLGACADCLRWAHL::WDLGACADCLRWAHL(QWidget* owner, int startColour, bool byLayer, bool byBlock)
    : MyDialogWindow(owner, QStringLiteral("wdlgAcadClrWahl_VO"), true), m_ui(new Ui::WDLGACADCLRWAHL_VO),
      m_byLayer(byLayer), m_byBlock(byBlock) {
  m_ui->setupUi(this);
  prepareForm();
  // A start colour that could not be chosen opens as 7.
  const bool allowed = (startColour >= 1 && startColour <= 255) || (startColour == 256 && byLayer) ||
                       (startColour == 0 && byBlock);
  // With byLayer false a start of 256 becomes 7; with it true, 256 stays.
  m_colour = allowed ? startColour : 7;
  m_control = qobject_cast<cadwidgets::AcadColorCtrl*>(
      cadwidgets::createControl(QStringLiteral("AutoCAD.AcadColorCtrl"), m_ui->OCXACADCOLOR));
  if (m_control) {
    m_control->setAllowMetaColor(byLayer || byBlock);
    m_control->AddColorIndex(m_colour);
    m_control->SetSelColorIndex(m_colour);
    connect(m_control, &cadwidgets::AcadColorCtrl::SelChange, this, &WDLGACADCLRWAHL::OCXACADCOLORONSELCHANGE);
  } else {
    ui::messageBox({nullptr, QStringLiteral("Fehler"),
                    QStringLiteral("Ich konnte das Modul für die Farbauswahl nicht initialisieren!"),
                    ui::BoxIcon::Error, ui::BoxButtons::Ok, ui::IDOK});
    m_failed = true;
    ENDDIALOG(2);
  }
  showColour();
  CENTER();
}

WDLGACADCLRWAHL::~WDLGACADCLRWAHL() { delete m_ui; }

int WDLGACADCLRWAHL::SHOW() { return m_failed ? RESULT() : MyDialogWindow::SHOW(); }

void WDLGACADCLRWAHL::showColour() { m_ui->FTFARBNR->setText(QString::number(m_colour)); }

void WDLGACADCLRWAHL::PBOK() { ENDDIALOG(1); }
void WDLGACADCLRWAHL::PBCANCEL() { ENDDIALOG(2); }

void WDLGACADCLRWAHL::OCXACADCOLORONSELCHANGE() {
  const int index = CHKCOLORINDEX(m_control->GetSelColorIndex());
  // The checked index goes back into the control, so that after a refusal it shows 7 like the
  // number field does.
  m_control->SetSelColorIndex(index);
  m_colour = index;
  showColour();
}

int WDLGACADCLRWAHL::CHKCOLORINDEX(int index) {
  QString refused;
  if (index == 256 && !m_byLayer) refused = QStringLiteral("VonLayer");
  else if (index == 0 && !m_byBlock) refused = QStringLiteral("VonBlock");
  if (refused.isEmpty()) return index;
  ui::warningBox(this, QStringLiteral("Farbauswahl"),
                 refused + QStringLiteral(" ist keine gültige Auswahl!\r\nIch setze den Farbwert statt dessen auf 7"));
  return 7;
}

int GETACADCOLOR(int startColour, QWidget* owner, bool byLayer, bool byBlock) {
  WDLGACADCLRWAHL dialog(owner, startColour, byLayer, byBlock);
  // Any result but 1 gives -1, because 0 is itself a colour index (by-block).
  return dialog.SHOW() == 1 ? dialog.FARBE() : -1;
}

int colourOfText(const QString& text) {
  // The fraction is cut before the range test, so a leading 256.9 counts as 256.
  const double colour = std::trunc(leadingNumber(text));
  return colour >= 0 && colour <= 256 ? int(colour) : -1;
}

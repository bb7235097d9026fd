/*
 * Runs the two-sided page for the block and line type of an area's wide and narrow display. A
 * record notification goes through the window's own handling, then both thumbnails are redrawn
 * from the block edits, then the controls are checked. A block chooser takes the same thumbnail
 * path for its own side, but only when chooseBlock reports success. Which half can be used comes
 * from the owner's kind number and flags.
 */
#include "objects/display/wdtaobjverwdarstellungbs.h"

#include "frame/globals/services.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/dispatch.h"
#include "ui_WDTAOBJVERWDARSTELLUNGBS_VO.h"

WDTAOBJVERWDARSTELLUNGBS::WDTAOBJVERWDARSTELLUNGBS(QWidget* owner, int id)
    : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWDARSTELLUNGBS_VO) {
  m_ui->setupUi(form());
  prepareForm();
  m_ui->CHKDUMMY->setEnabled(false);
  m_ui->CHKDUMMY->hide();
  // the black/white thumbnail with its second try and warning; the colour
  // one only when that one could be had
  m_previewSw = CREATEDWGTHUMBNAIL(m_ui->OCXSW, this);
  // Without the black/white control the colour one is not tried: m_previewF stays null and both
  // placeholders are disabled.
  if (m_previewSw) {
    m_previewF = qobject_cast<cadwidgets::DwgThumbnail*>(
        embedControl(QStringLiteral("OCXF"), QStringLiteral("AutoCAD.DWGThumbnailCTRL.1")));
  } else {
    m_ui->OCXSW->setEnabled(false);
    m_ui->OCXF->setEnabled(false);
  }
  ui::connectButtonsByName(form(), this);
}

WDTAOBJVERWDARSTELLUNGBS::~WDTAOBJVERWDARSTELLUNGBS() { delete m_ui; }

cadwidgets::DwgThumbnail* WDTAOBJVERWDARSTELLUNGBS::preview(const QString& version) const {
  return version == QLatin1String("F") ? m_previewF : m_previewSw;
}

void WDTAOBJVERWDARSTELLUNGBS::NOTIFY(int code, const QVariant& description) {
  if (code == 3) {
    MYDATATABWINDOW::NOTIFY(code, description);
    if (SERVER()) {
      SHOWVORANSICHT(QStringLiteral("SW"));
      SHOWVORANSICHT(QStringLiteral("F"));
    }
    checkControls();
    return;
  }
  OBJVERWTABPAGE::NOTIFY(code, description);
}

void WDTAOBJVERWDARSTELLUNGBS::SHOWVORANSICHT(const QString& version) {
  // Any version other than "F" counts as black/white, the same rule as in preview(), so thumbnail
  // and edit belong to one side.
  const bool colour = version == QLatin1String("F");
  showBlockPreview(preview(version), (colour ? m_ui->RS_BLK_F : m_ui->RS_BLK)->text());
  m_ui->RS_BLK->setFocus();
}

void WDTAOBJVERWDARSTELLUNGBS::PBSUCHESW() {
  if (chooseBlock(QStringLiteral("RS_BLK"), m_ui->RS_BLK)) SHOWVORANSICHT(QStringLiteral("SW"));
}

void WDTAOBJVERWDARSTELLUNGBS::PBSUCHEF() {
  if (chooseBlock(QStringLiteral("RS_BLK_F"), m_ui->RS_BLK_F)) SHOWVORANSICHT(QStringLiteral("F"));
}

void WDTAOBJVERWDARSTELLUNGBS::PBSUCHELTP_SW() { chooseLineType(QStringLiteral("BS_LIN_SW"), m_ui->BS_LIN_SW); }
void WDTAOBJVERWDARSTELLUNGBS::PBSUCHELTP_F() { chooseLineType(QStringLiteral("BS_LIN_F"), m_ui->BS_LIN_F); }

void WDTAOBJVERWDARSTELLUNGBS::CHKCONTROLS() {
  const int kind = ownerKind();
  if (kind == 99) {
    DisableControls();
    return;
  }
  // Kind 1 with LSWBS set and LFARBBS clear asks for the left half only.
  switchHalfOnce(m_ui->GRBSW, m_ui->RS_BLK, kind == 1 && ownerFlag("LSWBS"));
  switchHalfOnce(m_ui->GRBF, m_ui->RS_BLK_F, kind == 1 && ownerFlag("LFARBBS"));
}

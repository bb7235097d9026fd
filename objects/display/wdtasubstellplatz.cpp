/*
 * Edits the parking-space settings and handles two things that the field binding leaves open: the
 * block preview and which width edits are usable. A record change renews both, and a click on a
 * variant button stores the variant and switches the widths at once. Choosing blocks and finding
 * the drawing are left to the owning page, so under another kind of owner those calls do nothing.
 */
#include "objects/display/wdtasubstellplatz.h"

#include "objects/display/subwindow.h"
#include "objects/display/wdtaobjverwdarstellunglin.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "ui_WDTASUBSTELLPLATZ_VO.h"

WDTASUBSTELLPLATZ::WDTASUBSTELLPLATZ(QWidget* owner, int id)
    : MyDataWindow(owner, serverOfOwner(owner)), m_ui(new Ui::WDTASUBSTELLPLATZ_VO) {
  m_ui->setupUi(form());
  m_ui->ST_ANPASS->ensurePolished(); // the group watches its buttons from now on
  placeSubWindow(this, owner, id);
  // without the control the preview stays empty; nothing is reported
  m_preview = qobject_cast<cadwidgets::DwgThumbnail*>(
      cadwidgets::createControl(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), m_ui->OCXPREVIEW));
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(m_ui->RDBOPTIMAL), static_cast<QAbstractButton*>(m_ui->RDBIDEAL)})
    connect(b, &QAbstractButton::clicked, this, [this, b] { BUTTONCLICK(b); });
}

WDTASUBSTELLPLATZ::~WDTASUBSTELLPLATZ() { delete m_ui; }

void WDTASUBSTELLPLATZ::enableWidths(bool fitted) {
  m_ui->ST_IDLBR->setEnabled(!fitted);
  m_ui->ST_MINBR->setEnabled(fitted);
  m_ui->ST_MAXBR->setEnabled(fitted);
}

void WDTASUBSTELLPLATZ::NOTIFY(int code, const QVariant& description) {
  // The bound controls are served first because SHOWVORANSICHT reads the block name from the
  // ST_BLK edit, not from the field.
  MyDataWindow::NOTIFY(code, description);
  if (!SERVER() || !isRecordChange(code)) return;
  SHOWVORANSICHT();
  const QString variant = SERVER()->FIELDGET(QStringLiteral("ST_ANPASS")).toString();
  if (variant == QLatin1String("1")) enableWidths(true);
  else if (variant == QLatin1String("0")) enableWidths(false);
}

void WDTASUBSTELLPLATZ::BUTTONCLICK(QAbstractButton* button) {
  MyDataWindow::BUTTONCLICK(button);
  if (button != m_ui->RDBOPTIMAL && button != m_ui->RDBIDEAL) return;
  const bool fitted = button == m_ui->RDBOPTIMAL;
  if (SERVER()) FIELDPUT(QStringLiteral("ST_ANPASS"), fitted ? QStringLiteral("1") : QStringLiteral("0"));
  enableWidths(fitted);
}

void WDTASUBSTELLPLATZ::PBSUCHEDWG() {
  auto* page = qobject_cast<WDTAOBJVERWDARSTELLUNGLIN*>(OWNER());
  // The preview is renewed when chooseBlock returns true; otherwise the former picture stays.
  if (page && page->chooseBlock(QStringLiteral("ST_BLK"), m_ui->ST_BLK)) SHOWVORANSICHT();
}

void WDTASUBSTELLPLATZ::PBSUCHEDWGBAUM() {
  if (auto* page = qobject_cast<WDTAOBJVERWDARSTELLUNGLIN*>(OWNER()))
    page->chooseBlock(QStringLiteral("ST_BAUMBLK"), m_ui->ST_BAUMBLK);
}

void WDTASUBSTELLPLATZ::SHOWVORANSICHT() {
  auto* page = qobject_cast<WDTAOBJVERWDARSTELLUNGLIN*>(OWNER());
  if (!page || !m_preview) return;
  page->showBlockPreview(m_preview, m_ui->ST_BLK->text());
  // The edit takes the focus when the preview holds a file; with an empty file name the focus
  // stays where it is.
  if (!m_preview->DwgFileName().isEmpty()) m_ui->ST_BLK->setFocus();
}

/*
 * Keeps the unbound start-block edit in step with the record, and leaves choosing a block to the
 * owning page. NOTIFY fills the edit, and what the user types or copies goes back through the
 * field writes here.
 */
#include "objects/display/wdtasubaeblock.h"

#include "objects/display/subwindow.h"
#include "objects/display/wdtaobjverwdarstellunglin.h"
#include "objects/pickers/blockfiles.h"
#include "resources/resourceimages.h"
#include "ui_WDTASUBAEBLOCK_VO.h"

WDTASUBAEBLOCK::WDTASUBAEBLOCK(QWidget* owner, int id) : MySubDataWindow(owner), m_ui(new Ui::WDTASUBAEBLOCK_VO) {
  m_ui->setupUi(form());
  m_ui->PBNEHMEABLOCK->setIcon(ResourceIcon(QStringLiteral("BMPARROWDOWN")));
  placeSubWindow(this, owner, id);
  // textEdited fires for typing but not for setText, so the text NOTIFY puts into the edit is not
  // written back to SYMB.
  connect(m_ui->SLESWABLOCK, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (SERVER()) putTypedText(m_ui->SLESWABLOCK, QStringLiteral("SYMB"), text);
  });
}

WDTASUBAEBLOCK::~WDTASUBAEBLOCK() { delete m_ui; }

void WDTASUBAEBLOCK::NOTIFY(int code, const QVariant& description) {
  if (SERVER() && isRecordChange(code)) {
    const bool line = SERVER()->FIELDGET(QStringLiteral("FLAECHE")).toInt() == 2;
    m_ui->SLESWABLOCK->setText(line ? SERVER()->FieldGetTrim(QStringLiteral("SYMB")) : QString());
  }
  MySubDataWindow::NOTIFY(code, description);
}

void WDTASUBAEBLOCK::PBSWABLOCK() {
  if (auto* page = qobject_cast<WDTAOBJVERWDARSTELLUNGLIN*>(OWNER()))
    page->chooseBlock(QStringLiteral("SYMB"), m_ui->SLESWABLOCK);
}

void WDTASUBAEBLOCK::PBSWEBLOCK() {
  if (auto* page = qobject_cast<WDTAOBJVERWDARSTELLUNGLIN*>(OWNER())) page->chooseBlock(QStringLiteral("SYMB2"), m_ui->SYMB2);
}

void WDTASUBAEBLOCK::PBNEHMEABLOCK() {
  const QString block = m_ui->SLESWABLOCK->text();
  if (!acceptBlockName(this, block)) return;
  // The field is written before the edit, so a refused write leaves the shown end block as it was.
  // Without a server the edit alone changes.
  if (SERVER() && !FIELDPUT(QStringLiteral("SYMB2"), block)) return;
  m_ui->SYMB2->setText(block);
}

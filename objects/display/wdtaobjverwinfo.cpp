/*
 * Edits an object's legend entries and balance weights, where two switches decide whether the
 * statute text and the block controls can be used. A record notification raises m_loading, sets
 * the switches from the record, checks the controls, then refreshes block name and thumbnail in
 * that order. A click on a switch stores "1" or "0" and switches its dependent controls directly.
 * The thumbnail is drawn from the text of the block edit, so the edit must be filled before
 * SHOWVORANSICHT runs.
 */
#include "objects/display/wdtaobjverwinfo.h"

#include <QCheckBox>
#include <QLineEdit>

#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/dispatch.h"
#include "ui_WDTAOBJVERWINFO_VO.h"

WDTAOBJVERWINFO::WDTAOBJVERWINFO(QWidget* owner, int id) : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWINFO_VO) {
  m_ui->setupUi(form());
  prepareForm();
  m_ui->FTWERTE->setBuddy(m_ui->WERT1);
  m_ui->FTINFO->setBuddy(m_ui->BESCHR);
  m_ui->CHKDUMMY->setEnabled(false);
  m_ui->CHKDUMMY->hide();
  for (QWidget* hidden : std::initializer_list<QWidget*>{m_ui->TXT5, m_ui->TXT6, m_ui->FTINFO, m_ui->BESCHR}) hidden->hide();
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_ui->CHKSATZUNG, m_ui->CHKBLOCK})
    connect(b, &QAbstractButton::clicked, this, [this, b] { BUTTONCLICK(b); });
  ui::connectButtonsByName(form(), this);
  // a typed block name is the legend block, as on the symbol page
  connect(m_ui->SLEBLOCK, &QLineEdit::textEdited, this, [this](const QString& text) {
    // textEdited fires for typing only, not for setText, so showBlockName does not write the name
    // back; m_loading also holds off storing while a record notification is being handled.
    if (!m_loading && SERVER()) putTypedText(m_ui->SLEBLOCK, QStringLiteral("LEGBLOCK"), text.trimmed());
  });
  showBlockName();
  m_preview = qobject_cast<cadwidgets::DwgThumbnail*>(
      embedControl(QStringLiteral("OCXPREVIEW"), QStringLiteral("AutoCAD.DWGThumbnailCTRL.1")));
  TOGGLECONTROLS();
  SHOWVORANSICHT();
}

WDTAOBJVERWINFO::~WDTAOBJVERWINFO() { delete m_ui; }

void WDTAOBJVERWINFO::showEvent(QShowEvent* event) {
  OBJVERWTABPAGE::showEvent(event);
  m_ui->RECHT->setFocus();
}

void WDTAOBJVERWINFO::showBlockName() {
  // Only blanks at the end are cut, so "ABC  " becomes "ABC" while leading blanks stay; without a
  // record the edit is emptied.
  QString name = SERVER() ? SERVER()->FIELDGET(QStringLiteral("LEGBLOCK")).toString() : QString();
  while (name.endsWith(QLatin1Char(' '))) name.chop(1);
  m_ui->SLEBLOCK->setText(name);
}

void WDTAOBJVERWINFO::NOTIFY(int code, const QVariant& description) {
  if (code != 3) {
    OBJVERWTABPAGE::NOTIFY(code, description);
    return;
  }
  m_loading = true;
  MYDATATABWINDOW::NOTIFY(code, description);
  if (SERVER()) {
    // CHKCONTROLS asks the check boxes what to enable, so they must show the new record before the
    // controls are checked.
    TOGGLECONTROLS();
    checkControls();
    showBlockName();
    SHOWVORANSICHT();
  } else {
    checkControls();
  }
  m_loading = false;
}

void WDTAOBJVERWINFO::TOGGLECONTROLS() {
  auto flag = [this](const char* field) {
    // Only the exact text "1" means on; an empty field, "0" or a missing record all mean off.
    return SERVER() && SERVER()->FIELDGET(QLatin1String(field)).toString() == QLatin1String("1");
  };
  const bool statute = flag("LEGPUTSATZ"), block = flag("LEGPUTBLK");
  m_ui->CHKSATZUNG->setChecked(statute);
  m_ui->LEGSATZUNG->setEnabled(statute);
  m_ui->CHKBLOCK->setChecked(block);
  m_ui->SLEBLOCK->setEnabled(block);
  m_ui->PBBLOCK->setEnabled(block);
}

void WDTAOBJVERWINFO::CHKCONTROLS() {
  if (ownerKind() == 99) {
    DisableControls();
    return;
  }
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->TXTRECHT, m_ui->RECHT, m_ui->TXTRECHT2, m_ui->RECHT2,
                                                    m_ui->CHKSATZUNG, m_ui->CHKBLOCK, m_ui->FTWERTE, m_ui->FTWERT1,
                                                    m_ui->FTWERT2, m_ui->FTWERT3, m_ui->WERT1, m_ui->WERT2, m_ui->WERT3})
    w->setEnabled(true);
  // Past the group check this method only enables; turning LEGSATZUNG, SLEBLOCK and PBBLOCK off
  // for a cleared switch is left to TOGGLECONTROLS and BUTTONCLICK.
  if (m_ui->CHKSATZUNG->isChecked()) m_ui->LEGSATZUNG->setEnabled(true);
  if (m_ui->CHKBLOCK->isChecked())
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->SLEBLOCK, m_ui->PBBLOCK, m_ui->OCXPREVIEW}) w->setEnabled(true);
  if (m_preview && m_ui->CHKBLOCK->isChecked()) m_preview->setEnabled(true);
}

void WDTAOBJVERWINFO::BUTTONCLICK(QAbstractButton* button) {
  OBJVERWTABPAGE::BUTTONCLICK(button);
  if (!SERVER()) return;
  const bool on = button->isChecked();
  const QString value = on ? QStringLiteral("1") : QStringLiteral("0");
  if (button == m_ui->CHKSATZUNG) {
    FIELDPUT(QStringLiteral("LEGPUTSATZ"), value);
    m_ui->LEGSATZUNG->setEnabled(on);
  } else if (button == m_ui->CHKBLOCK) {
    FIELDPUT(QStringLiteral("LEGPUTBLK"), value);
    m_ui->SLEBLOCK->setEnabled(on);
    m_ui->PBBLOCK->setEnabled(on);
  }
}

void WDTAOBJVERWINFO::SHOWVORANSICHT() {
  if (!showBlockPreview(m_preview, m_ui->SLEBLOCK->text()).isEmpty()) m_ui->SLEBLOCK->setFocus();
}

void WDTAOBJVERWINFO::PBBLOCK() {
  if (chooseBlock(QStringLiteral("LEGBLOCK"), m_ui->SLEBLOCK)) SHOWVORANSICHT();
}

/*
 * Shows and edits the symbol block of a point or area object: name, thumbnail, insert options,
 * angle and scaling. A record notice (3) loads the fields first and calls checkControls
 * afterwards, because the enable rules in CHKCONTROLS read the angle and scaling buttons that
 * loading sets. The name, angle, options and scaling are written by handlers in this class as the
 * user changes them. The angle has two faces, a combo box and CHKGUMMI, which showAngle and
 * BUTTONCLICK keep opposed: checked means the box is empty and disabled.
 */
#include "objects/layers/wdtaobjverwsymbole.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/dispatch.h"
#include "ui_WDTAOBJVERWSYMBOLE_VO.h"

namespace {
// An angle determined on screen ("pause" in any case, blanks around it).
bool onScreen(const QString& angle) { return angle.trimmed().toUpper().contains(QLatin1String("PAU")); }
} // namespace

WDTAOBJVERWSYMBOLE::WDTAOBJVERWSYMBOLE(QWidget* owner, int id)
    : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWSYMBOLE_VO) {
  m_ui->setupUi(form());
  m_ui->M_SCAL->ensurePolished(); // the group watches its buttons from now on
  prepareForm();
  // The cast gives null when the control is missing or of another type, so m_preview has to be
  // tested before it is used directly.
  m_preview = qobject_cast<cadwidgets::DwgThumbnail*>(
      embedControl(QStringLiteral("OCXPREVIEW"), QStringLiteral("AutoCAD.DWGThumbnailCTRL.1")));
  m_ui->CHKSYMBOL->hide();
  m_ui->CHKSYMBOL->setEnabled(false);
  m_ui->FTBILD->hide();
  m_ui->FTBILD->setEnabled(false);
  m_ui->FT_TOPO->hide();
  m_ui->FT_SYMBOL->hide();
  // Without a server the empty text still gives a consistent start: the angle box enabled and
  // CHKGUMMI unchecked.
  showAngle(SERVER() ? SERVER()->FIELDGET(QStringLiteral("S_WIN")).toString() : QString());

  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           m_ui->CHKEINFUEGEN, m_ui->CHKTEXT, m_ui->CHKGUMMI, m_ui->RDBNUMERISCH, m_ui->RDBMASSSTAB, m_ui->RDBBILDSCHIRM})
    connect(b, &QAbstractButton::clicked, this, [this, b] { BUTTONCLICK(b); });
  ui::connectButtonsByName(form(), this);
  // the name and the angle are written by the page itself
  connect(m_ui->SLESYMB, &QLineEdit::textEdited, this, [this](const QString& text) {
    // textEdited comes from typing and not from setText, so filling the edit in load does not
    // write SYMB back.
    if (!m_loading && SERVER()) putTypedText(m_ui->SLESYMB, QStringLiteral("SYMB"), text.trimmed());
  });
  // activated is sent for a choice made by the user, not for text set by showAngle, so displaying
  // an angle does not store it.
  connect(m_ui->CMBWINKEL, &QComboBox::activated, this, [this](int index) {
    if (SERVER()) FIELDPUT(QStringLiteral("S_WIN"), m_ui->CMBWINKEL->itemText(index).trimmed());
  });
  connect(m_ui->CMBWINKEL->lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (SERVER()) putTypedText(m_ui->CMBWINKEL, QStringLiteral("S_WIN"), m_ui->CMBWINKEL->currentText().trimmed());
  });
}

WDTAOBJVERWSYMBOLE::~WDTAOBJVERWSYMBOLE() { delete m_ui; }

// " Pause " empties and disables the box and checks CHKGUMMI; "45 " enables it, shows "45" and
// unchecks CHKGUMMI.
void WDTAOBJVERWSYMBOLE::showAngle(const QString& angle) {
  const bool screen = onScreen(angle);
  m_ui->CMBWINKEL->setEnabled(!screen);
  m_ui->CMBWINKEL->setEditText(screen ? QString() : angle.trimmed());
  m_ui->CHKGUMMI->setChecked(screen);
}

void WDTAOBJVERWSYMBOLE::NOTIFY(int code, const QVariant& description) {
  m_loading = true;
  switch (code) {
  case 3:
    load();
    checkControls();
    break;
  case -1:
  case 9999: checkControls(); break;
  default: MYDATATABWINDOW::NOTIFY(code, description); break;
  }
  m_loading = false;
}

void WDTAOBJVERWSYMBOLE::load() {
  if (!SERVER()) return;
  refreshControls(); // the factors and the scaling group
  auto text = [this](const char* field) { return SERVER()->FIELDGET(QLatin1String(field)).toString(); };
  QString name = text("SYMB");
  while (name.endsWith(QLatin1Char(' '))) name.chop(1);
  m_ui->SLESYMB->setText(name);
  // The two options have opposite senses: "0" in MITDLG checks its box, but "1" in MITTBOX does.
  // Any other content, an empty field included, leaves the box unchecked.
  m_ui->CHKEINFUEGEN->setChecked(text("MITDLG") == QLatin1String("0"));
  m_ui->CHKTEXT->setChecked(text("MITTBOX") == QLatin1String("1"));
  showAngle(text("S_WIN"));
  SHOWVORANSICHT();
}

void WDTAOBJVERWSYMBOLE::SHOWVORANSICHT() {
  const QString path = showBlockPreview(m_preview, m_ui->SLESYMB->text());
  // An empty path clears the hidden label and leaves the focus where it is.
  m_ui->FTBILD->setText(path);
  if (!path.isEmpty()) m_ui->SLESYMB->setFocus();
}

void WDTAOBJVERWSYMBOLE::PBSUCHEDWG() {
  if (chooseBlock(QStringLiteral("SYMB"), m_ui->SLESYMB)) SHOWVORANSICHT();
}

void WDTAOBJVERWSYMBOLE::setFactorsEnabled(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->TXT1, m_ui->S_X_FACT, m_ui->TXTY, m_ui->S_Y_FACT})
    w->setEnabled(on);
}

void WDTAOBJVERWSYMBOLE::BUTTONCLICK(QAbstractButton* button) {
  OBJVERWTABPAGE::BUTTONCLICK(button);
  if (!SERVER()) return;
  // clicked arrives after a checkable button has changed, so this is the new state and not the one
  // before the click.
  const bool on = button->isChecked();
  if (button == m_ui->CHKEINFUEGEN) {
    FIELDPUT(QStringLiteral("MITDLG"), on ? QStringLiteral("0") : QStringLiteral("1"));
  } else if (button == m_ui->CHKTEXT) {
    FIELDPUT(QStringLiteral("MITTBOX"), on ? QStringLiteral("1") : QStringLiteral("0"));
  } else if (button == m_ui->CHKGUMMI) {
    // Unchecking stores the angle "0"; the angle entered before "pause" is not restored.
    FIELDPUT(QStringLiteral("S_WIN"), on ? QStringLiteral("pause") : QStringLiteral("0"));
    m_ui->CMBWINKEL->setEditText(on ? QString() : QStringLiteral("0"));
    m_ui->CMBWINKEL->setEnabled(!on);
    m_ui->TXTWINKEL->setEnabled(!on);
  } else if (auto* radio = qobject_cast<QRadioButton*>(button); radio && radio->parentWidget() == m_ui->M_SCAL) {
    const QString value = ui::RadioGroup::valueOf(radio);
    FIELDPUT(QStringLiteral("M_SCAL"), value);
    setFactorsEnabled(value == QLatin1String("0"));
  }
}

void WDTAOBJVERWSYMBOLE::CHKCONTROLS() {
  if (ownerClosing()) return;
  const int kind = ownerKind();
  // a page not on display is detached: then the owner's flag alone tells
  const bool symbol = (SERVER() && SERVER()->FIELDGET(QStringLiteral("MITSYMB")).toString() == QLatin1String("1")) ||
                      !ownerFlag("LNOSYMBOL");
  // Kind 1 needs the symbol: MITSYMB "1" suffices even if LNOSYMBOL is set, and otherwise
  // LNOSYMBOL must be clear. Kind 3 passes the next test without either.
  const bool area = kind == 1 && symbol;
  if (!area && kind != 3) {
    DisableControls();
    return;
  }
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->TXTSYMBOL, m_ui->SLESYMB, m_ui->PBSUCHEDWG, m_ui->OCXPREVIEW,
                                                    m_ui->GBWINKEL, m_ui->CHKGUMMI, m_ui->M_SCAL, m_ui->RDBNUMERISCH,
                                                    m_ui->RDBMASSSTAB, m_ui->RDBBILDSCHIRM})
    w->setEnabled(true);
  if (m_preview) m_preview->setEnabled(true);
  // For kind 3 area is false, so this line actively disables the insert options while the rest of
  // the page is enabled.
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->GBOPTION, m_ui->CHKEINFUEGEN, m_ui->CHKTEXT}) w->setEnabled(area);
  const bool angle = !m_ui->CHKGUMMI->isChecked();
  m_ui->TXTWINKEL->setEnabled(angle);
  m_ui->CMBWINKEL->setEnabled(angle);
  // Comes after the general enabling and takes the group's present value, so the factors follow
  // the same "0" rule as after a click on a scaling button.
  setFactorsEnabled(m_ui->M_SCAL->value() == QLatin1String("0"));
}

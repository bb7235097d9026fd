/*
 * Edits the display code of an area object through two button groups, one per version, each with a
 * picture and a neutral-layer switch. A record change reads MODE, splits it into its two codes and
 * sets the buttons from them. A click goes the other way: the two group values are joined into
 * MODE, the owner's display flags are set and the fields are written. The code members and
 * pictures follow whichever side changed last, and nothing is written back while the owner is
 * busy.
 */
#include "objects/display/wdtaobjverwdarstellung.h"

#include <QCheckBox>
#include <QRadioButton>

#include "objects/display/displaycodes.h"
#include "objects/display/myfixedbitmap.h"
#include "ui_WDTAOBJVERWDARSTELLUNG_VO.h"

namespace {
// With these kinds the neutral-layer switch of the version does not apply.
bool noNeutralLayer(const QString& code) { return code == QLatin1String("UM") || code == QLatin1String("HF"); }
} // namespace

WDTAOBJVERWDARSTELLUNG::WDTAOBJVERWDARSTELLUNG(QWidget* owner, int id)
    : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWDARSTELLUNG_VO) {
  m_ui->setupUi(form());
  m_ui->RBGSW->ensurePolished(); // the groups watch their buttons from now on
  m_ui->RBGFARBE->ensurePolished();
  prepareForm();
  readMode();
  for (QRadioButton* none : {m_ui->RDBSWKEINE, m_ui->RDBFKEINE}) {
    none->hide();
    none->setEnabled(false);
  }
  QList<QAbstractButton*> buttons{m_ui->CHKNEUTRAL_SW, m_ui->CHKNEUTRAL_F};
  for (QRadioButton* kind : m_ui->RBGSW->buttons() + m_ui->RBGFARBE->buttons()) buttons << kind;
  for (QAbstractButton* b : std::as_const(buttons))
    connect(b, &QAbstractButton::clicked, this, [this, b] { BUTTONCLICK(b); });
  // Until this is set, showEvent and NOTIFY leave the pictures alone; the call below then shows
  // them for the first time.
  m_built = true;
  showPictures();
}

WDTAOBJVERWDARSTELLUNG::~WDTAOBJVERWDARSTELLUNG() { delete m_ui; }

MYFIXEDBITMAP* WDTAOBJVERWDARSTELLUNG::pictureBox(const QString& version) const {
  // Any version text other than "F" gets the black/white box.
  return version == QLatin1String("F") ? m_ui->BMPF : m_ui->BMPSW;
}

void WDTAOBJVERWDARSTELLUNG::readMode() {
  // Without a server the mode is empty, both codes are empty, and their number 0 clears both
  // pictures.
  m_mode = SERVER() ? SERVER()->FIELDGET(QStringLiteral("MODE")).toString() : QString();
  m_sw = displaycodes::blackWhiteCode(m_mode);
  m_f = displaycodes::colourCode(m_mode);
}

void WDTAOBJVERWDARSTELLUNG::showPictures() {
  SHOWBMP(QStringLiteral("SW"), displaycodes::areaCodeNumber(m_sw));
  SHOWBMP(QStringLiteral("F"), displaycodes::areaCodeNumber(m_f));
}

void WDTAOBJVERWDARSTELLUNG::SHOWBMP(const QString& version, int number) {
  const QStringList& pictures = displaycodes::areaPictures();
  // Numbers count from 1: for "HF_RS" the black/white number 3 takes pictures[2] and the colour
  // number 4 takes pictures[3]. Number 0, an unknown code, gives an empty name and so a blank box.
  // The member keeps only the name set last, whichever version it was for.
  m_cbmp = number >= 1 && number <= pictures.size() ? pictures[number - 1] : QString();
  pictureBox(version)->setPicture(m_cbmp);
}

void WDTAOBJVERWDARSTELLUNG::showEvent(QShowEvent* event) {
  OBJVERWTABPAGE::showEvent(event);
  if (m_built) showPictures();
}

void WDTAOBJVERWDARSTELLUNG::NOTIFY(int code, const QVariant& description) {
  if (code == 3 && SERVER()) {
    readMode();
    // The groups take the codes themselves as values, so a button's value has to be spelled like
    // the code in MODE.
    m_ui->RBGSW->setValue(m_sw);
    m_ui->RBGFARBE->setValue(m_f);
    m_ui->CHKNEUTRAL_SW->setChecked(SERVER()->FIELDGET(QStringLiteral("DARST_N_SW")).toString() == QLatin1String("1"));
    m_ui->CHKNEUTRAL_F->setChecked(SERVER()->FIELDGET(QStringLiteral("DARST_N_F")).toString() == QLatin1String("1"));
    if (m_built) showPictures();
  }
  // Comes last because its re-check calls CHKCONTROLS, which reads the group values set above.
  OBJVERWTABPAGE::NOTIFY(code, description);
}

void WDTAOBJVERWDARSTELLUNG::CHKCONTROLS() {
  // The page applies to object kind 1 only; for any other kind all its controls go off.
  if (ownerKind() != 1) {
    DisableControls();
    return;
  }
  // Everything is enabled first and the neutral switches are then taken away, since the reverse
  // order would turn them on again.
  EnableControls();
  if (noNeutralLayer(m_ui->RBGSW->value())) m_ui->CHKNEUTRAL_SW->setEnabled(false);
  if (noNeutralLayer(m_ui->RBGFARBE->value())) m_ui->CHKNEUTRAL_F->setEnabled(false);
}

void WDTAOBJVERWDARSTELLUNG::BUTTONCLICK(QAbstractButton* button) {
  OBJVERWTABPAGE::BUTTONCLICK(button);
  // While the owner is busy only the base class handles the click; flags, pictures and MODE stay
  // as they are.
  if (ownerBusy()) return;
  const QString sw = m_ui->RBGSW->value(), f = m_ui->RBGFARBE->value();
  // "HA" and "FL" give "HA_FL". readMode takes the parts by position, so the first code has to be
  // two characters long.
  m_mode = sw + QLatin1Char('_') + f;
  m_sw = sw;
  m_f = f;
  QObject* owner = OWNER();
  auto setFlags = [owner](const char* prefix, const QString& code) {
    if (!owner) return;
    // All nine flags are written each time, which also clears those of the former choice: "HF"
    // sets LSWSCHRAFF to true and the other eight to false.
    for (int i = 0; i < displaycodes::kFlagCount; ++i)
      owner->setProperty((QByteArray(prefix) + displaycodes::kFlagNames[i]).constData(), displaycodes::areaFlag(i, code));
  };
  // The button's parent group tells the version, so a click changes the flags and the picture of
  // that version only.
  if (button->parentWidget() == m_ui->RBGSW && qobject_cast<QRadioButton*>(button)) {
    SHOWBMP(QStringLiteral("SW"), displaycodes::areaCodeNumber(sw));
    setFlags("LSW", sw);
    m_ui->CHKNEUTRAL_SW->setEnabled(!noNeutralLayer(sw));
  } else if (button->parentWidget() == m_ui->RBGFARBE && qobject_cast<QRadioButton*>(button)) {
    SHOWBMP(QStringLiteral("F"), displaycodes::areaCodeNumber(f));
    setFlags("LFARB", f);
    m_ui->CHKNEUTRAL_F->setEnabled(!noNeutralLayer(f));
  } else if (button == m_ui->CHKNEUTRAL_SW || button == m_ui->CHKNEUTRAL_F) {
    // This sw is a flag that hides the code text of the same name declared above; it picks the
    // field and the owner property of the version.
    const bool sw = button == m_ui->CHKNEUTRAL_SW;
    const bool on = static_cast<QCheckBox*>(button)->isChecked();
    if (SERVER()) FIELDPUT(sw ? QStringLiteral("DARST_N_SW") : QStringLiteral("DARST_N_F"), on ? QStringLiteral("1") : QStringLiteral("0"));
    if (owner) owner->setProperty(sw ? "LSWNEUTRAL" : "LFARBNEUTRAL", on);
  }
  // Reached by each click that gets past the busy check, the neutral switches included. The
  // position test skips tables without a MODE field.
  if (SERVER() && SERVER()->FIELDPOS(QStringLiteral("MODE")) > 0) FIELDPUT(QStringLiteral("MODE"), m_mode);
}

/*
 * Runs the four layer sets from one table: the constructor collects each set's controls and field
 * names in m_sets, and loading, clicks, name checks and choice buttons work from its rows. Line
 * weight and plot flag are carried by hand, loaded in NOTIFY and written back when the user
 * changes them. CHKCONTROLS then decides from the owner's object kind which sets can be used.
 */
#include "objects/layers/wdtaobjverwlayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include "acad/acadglobals.h"
#include "lib/kv_class/slestandard.h"
#include "objects/pickers/wdlgacadclrwahl.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "ui_WDTAOBJVERWLAYER_VO.h"

namespace {

// Indices into m_sets. Their order has to match the rows filled in the constructor and the literal
// numbers 0 to 3 that the ENABLE and DISABLE methods in the header pass to switchSet.
enum { G, S, F, N };

} // namespace

// The second value goes into the combo box as item data and from there into the field. Records
// therefore depend on the values, not on the position of a row.
const QList<std::pair<const char*, int>>& WDTAOBJVERWLAYER::lineWeights() {
  static const QList<std::pair<const char*, int>> weights{
      {"Vorgabe", -1},   {"0.00 mm", 0},    {"0.05 mm", 5},    {"0.09 mm", 9},    {"0.13 mm", 13},
      {"0.15 mm", 15},   {"0.18 mm", 18},   {"0.20 mm", 20},   {"0.25 mm", 25},   {"0.30 mm", 30},
      {"0.35 mm", 35},   {"0.40 mm", 40},   {"0.50 mm", 50},   {"0.53 mm", 53},   {"0.60 mm", 60},
      {"0.70 mm", 70},   {"0.80 mm", 80},   {"0.90 mm", 90},   {"1.00 mm", 100},  {"1.06 mm", 106},
      {"1.20 mm", 120},  {"1.40 mm", 140},  {"1.58 mm", 158},  {"2.00 mm", 200},  {"2.11 mm", 211},
  };
  return weights;
}

// The order decides which character is reported when a name holds several: for "a#b,c" it is the
// comma, since it stands before "#" here, although "#" comes first in the name.
const QString& WDTAOBJVERWLAYER::refusedCharacters() {
  static const QString refused =
      QString::fromUtf8(" äöüÄÖÜß<>|,;.:#'+*~`´^°!§$%&/()=²³{[]}\\@") + QChar(0x20AC) + QLatin1Char('"');
  return refused;
}

WDTAOBJVERWLAYER::WDTAOBJVERWLAYER(QWidget* owner, int id)
    : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWLAYER_VO) {
  m_ui->setupUi(form());
  prepareForm();
  m_sets = {
      {m_ui->GRBGRENZEN, m_ui->L_G_NAM, m_ui->L_G_FAR, m_ui->L_G_LTP, m_ui->CMBL_G_LSTARK, m_ui->CHKPLOT_G, "L_G_FAR",
       "L_G_LTP", "L_G_LSTARK", "L_G_PLOT"},
      {m_ui->GRBSW, m_ui->L_S_NAM, m_ui->L_S_FAR, m_ui->L_S_LTP, m_ui->CMBL_S_LSTARK, m_ui->CHKPLOT_S, "L_S_FAR",
       "L_S_LTP", "L_S_LSTARK", "L_S_PLOT"},
      {m_ui->GRBFARBE, m_ui->L_F_NAM, m_ui->L_F_FAR, m_ui->L_F_LTP, m_ui->CMBL_F_LSTARK, m_ui->CHKPLOT_F, "L_F_FAR",
       "L_F_LTP", "L_F_LSTARK", "L_F_PLOT"},
      {m_ui->GRBNEUTRAL, m_ui->L_N_NAM, m_ui->L_N_FAR, m_ui->L_N_LTP, m_ui->CMBL_N_LSTARK, m_ui->CHKPLOT_N, "L_N_FAR",
       "L_N_LTP", "L_N_LSTARK", "L_N_PLOT"},
  };
  for (sleStandard* factor : {m_ui->LTSCALE, m_ui->LTSCALE_S, m_ui->LTSCALE_F, m_ui->LTSCALE_N})
    factor->setPicture(QStringLiteral("9.99"));
  const bool release14 = acadRelease("14");
  for (const Set& set : std::as_const(m_sets)) {
    for (const auto& [text, value] : lineWeights()) set.weight->addItem(QLatin1String(text), value);
    // activated fires for a user's choice, not for setCurrentIndex, so loading a record writes
    // nothing back. The row is captured by value, which keeps the handler independent of the list.
    connect(set.weight, &QComboBox::activated, this, [this, set](int index) {
      if (SERVER() && index >= 0) FIELDPUT(QLatin1String(set.weightField), set.weight->itemData(index).toInt());
    });
    connect(set.plot, &QCheckBox::clicked, this, [this, box = set.plot] { BUTTONCLICK(box); });
    if (release14) {
      set.weight->hide();
      set.plot->hide();
    }
  }
  ui::connectButtonsByName(form(), this);
}

WDTAOBJVERWLAYER::~WDTAOBJVERWLAYER() { delete m_ui; }

void WDTAOBJVERWLAYER::showEvent(QShowEvent* event) {
  OBJVERWTABPAGE::showEvent(event);
  m_ui->L_G_NAM->setFocus();
}

void WDTAOBJVERWLAYER::NOTIFY(int code, const QVariant& description) {
  // This code goes straight to MYDATATABWINDOW, past the handler of OBJVERWTABPAGE. Weights and
  // plot flags are loaded next, and the controls are checked last. Without a server the base
  // handler takes this code too.
  if (code == 3 && SERVER()) {
    MYDATATABWINDOW::NOTIFY(code, description);
    loadWeightsAndPlots();
    checkControls();
    return;
  }
  OBJVERWTABPAGE::NOTIFY(code, description);
}

void WDTAOBJVERWLAYER::loadWeightsAndPlots() {
  for (const Set& set : std::as_const(m_sets)) {
    int weight = SERVER()->FIELDGET(QLatin1String(set.weightField)).toInt();
    if (weight == 210) weight = 211; // "2.11 mm" as older records hold it
    // A weight that is not in the list gives index -1, so the box shows no choice: 33 would appear
    // empty. An empty field reads as 0 and shows "0.00 mm". The field itself is not changed here,
    // so a stored 210 stays until the user chooses a weight.
    set.weight->setCurrentIndex(set.weight->findData(weight));
    set.plot->setChecked(SERVER()->FIELDGET(QLatin1String(set.plotField)).toInt() == 1);
  }
}

void WDTAOBJVERWLAYER::BUTTONCLICK(QAbstractButton* button) {
  OBJVERWTABPAGE::BUTTONCLICK(button);
  if (!SERVER()) return;
  for (const Set& set : std::as_const(m_sets))
    if (button == set.plot) FIELDPUT(QLatin1String(set.plotField), set.plot->isChecked() ? 1 : 0);
}

void WDTAOBJVERWLAYER::EDITCHANGE(QWidget* control) {
  // A corrected name ends the handling here, because checkLayerName has already written the field.
  for (const Set& set : std::as_const(m_sets))
    if (control == set.name && checkLayerName(set.name)) return;
  OBJVERWTABPAGE::EDITCHANGE(control);
}

bool WDTAOBJVERWLAYER::checkLayerName(QLineEdit* edit) {
  // Outer blanks are cut before the search, so they raise no box by themselves, whereas a blank
  // inside the name is refused.
  const QString text = edit->text().trimmed();
  for (const QChar c : refusedCharacters()) {
    if (!text.contains(c)) continue;
    ui::warningBox(this, QStringLiteral("Layername"),
                   QStringLiteral("Das Zeichen '") + c + QStringLiteral("' ist nicht zulässig!"));
    QString corrected = text;
    // One call removes every occurrence of one character and then returns; other refused
    // characters are left for a later check.
    corrected.remove(c);
    edit->setText(corrected);
    edit->setCursorPosition(int(corrected.size()));
    edit->setFocus();
    // The name edits carry the names of their fields, so the object name serves as the field name.
    if (SERVER()) FIELDPUT(edit->objectName(), corrected);
    return true;
  }
  return false;
}

void WDTAOBJVERWLAYER::chooseColour(const Set& set) {
  const int colour = GETACADCOLOR(colourOfText(set.colour->text()), this, false, false);
  // A negative result leaves both the field and the edit untouched.
  if (colour < 0) return;
  // Colour 7 is stored as "  7" and colour 30 as " 30", while the edit shows the bare number.
  if (SERVER()) FIELDPUT(QLatin1String(set.colourField), QStringLiteral("%1").arg(colour, 3));
  set.colour->setText(QString::number(colour));
}

// Each button method picks one row of m_sets, so the field and the edit it changes belong to the
// same set.
void WDTAOBJVERWLAYER::PBSUCHELTPGRENZEN() { chooseLineType(QLatin1String(m_sets[G].lineTypeField), m_sets[G].lineType); }
void WDTAOBJVERWLAYER::PBSUCHELTPSW() { chooseLineType(QLatin1String(m_sets[S].lineTypeField), m_sets[S].lineType); }
void WDTAOBJVERWLAYER::PBSUCHELTPFARBE() { chooseLineType(QLatin1String(m_sets[F].lineTypeField), m_sets[F].lineType); }
void WDTAOBJVERWLAYER::PBSUCHELTPNEUTRAL() { chooseLineType(QLatin1String(m_sets[N].lineTypeField), m_sets[N].lineType); }
void WDTAOBJVERWLAYER::PBLAYERCLRGRENZEN() { chooseColour(m_sets[G]); }
void WDTAOBJVERWLAYER::PBLAYERCLRSW() { chooseColour(m_sets[S]); }
void WDTAOBJVERWLAYER::PBLAYERCLRFARBE() { chooseColour(m_sets[F]); }
void WDTAOBJVERWLAYER::PBLAYERCLRNEUTRAL() { chooseColour(m_sets[N]); }

void WDTAOBJVERWLAYER::switchSet(int set, bool enabled) {
  switchHalfOnce(m_sets[set].group, m_sets[set].name, enabled);
}

// Kind 1 is decided by the owner's flags and kind 2 by its line type, while kind 3 uses the
// neutral set alone. With any other kind the whole page is disabled.
void WDTAOBJVERWLAYER::CHKCONTROLS() {
  const int kind = ownerKind();
  auto set = [this](int which, bool on) { switchSet(which, on); };
  switch (kind) {
  case 1: {
    // The neutral set goes off only when LNOSYMBOL is set and either both UM flags are set or
    // neither NEUTRAL flag is. With LNOSYMBOL, LSWNEUTRAL and LFARBKO, sets S and F are off and N
    // stays on; with LSWKO in place of LSWNEUTRAL, N goes off too and only G remains.
    const bool swUM = ownerFlag("LSWUM"), fUM = ownerFlag("LFARBUM");
    const bool swNeutral = ownerFlag("LSWNEUTRAL"), fNeutral = ownerFlag("LFARBNEUTRAL");
    set(S, !(ownerFlag("LSWKO") || swUM || swNeutral));
    set(F, !(ownerFlag("LFARBKO") || fUM || fNeutral));
    set(N, !(ownerFlag("LNOSYMBOL") && ((swUM && fUM) || !(swNeutral || fNeutral))));
    set(G, true);
    break;
  }
  // Line type 2 gives F and N, 4 gives G and N, and 5 gives G, F and N; any other value, including
  // an empty one read as 0, leaves N alone.
  case 2: {
    // by the line kind: 1 MARKI … 5 MARKI9; MARK10 and unknown codes use
    // only the neutral layer, as MARKI does
    const int line = ownerValue("LINIENTYP").toInt();
    set(G, line == 4 || line == 5);
    set(S, false);
    set(F, line == 2 || line == 5);
    set(N, true);
    break;
  }
  case 3:
    set(G, false);
    set(S, false);
    set(F, false);
    set(N, true);
    break;
  default: DisableControls(); break;
  }
}

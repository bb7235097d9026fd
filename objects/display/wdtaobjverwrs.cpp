/*
 * Handles the edge blocks of both versions with one set of methods, each working on a Half that
 * bundles a version's controls and field names. The corner choice is stored in two fields, which
 * readCorner turns into a button and BUTTONCLICK turns back into fields. Enabling goes in layers:
 * CHKCONTROLS decides whether a half is active, readCorner switches the minimum distance, and
 * CHKECKCONTROLS the corner controls. A loaded record runs CHKRADIO before the controls are
 * checked, so that an inactive half can still close what readCorner opened.
 */
#include "objects/display/wdtaobjverwrs.h"

#include <QCheckBox>
#include <QRadioButton>

#include "objects/pickers/blockfiles.h"
#include "resources/resourceimages.h"
#include "ui_WDTAOBJVERWRS_VO.h"

// The controls and fields of one version.
struct WDTAOBJVERWRS::Half {
  ui::RadioGroup* group;
  QList<QWidget*> always;  // enabled with an active half
  QList<QWidget*> minimum; // label and edit of the minimum distance
  QList<QWidget*> corner;  // the corner controls, the rotation box among them
  QLineEdit* edgeBlock;
  QLineEdit* cornerBlock;
  QCheckBox* rotation;
  // abst0 names the field that holds "T" for a closed contour and "F" otherwise; the one named by
  // nb1Ecke is read only with "F" and tells the two open forms apart. eckDreh names the rotation
  // field, eblk the corner block's.
  const char* abst0;
  const char* nb1Ecke;
  const char* eckDreh;
  const char* eblk;
};

// The values are listed in the order of the struct's members, so a new member has to take the same
// place in both lists. The result only points to the form's widgets and is built afresh on each
// call.
WDTAOBJVERWRS::Half WDTAOBJVERWRS::half(bool sw) const {
  const auto* u = m_ui;
  if (sw)
    return {u->RDBSW,
            {u->FTNAMESW, u->RS_BLK, u->PBSUCHEDWGSW, u->FTIDEALSW, u->RS_EINH, u->FTABSTRANDSW, u->RS_VSZ,
             u->FTDARSTELLUNGSW, u->FTLINIEDARSTELLUNGSW, u->FTGESCHLOSSENSW, u->FTMITECKSW, u->FTOHNEECKSW,
             u->RDBKONTURGESCHLOSSENSW, u->RDBKONTUROFFENSW, u->RDBOHNEECKELEMENTSW},
            {u->FTABSTZWISW, u->RS_MIN},
            {u->FTDARSTELLUNGECKELEMENTSW, u->FTECKBLOCKSW, u->RS_EBLK_SW, u->PBNEHMEEBLKSW, u->PBSUCHEEBLKSW, u->CHKDREHSW},
            u->RS_BLK,
            u->RS_EBLK_SW,
            u->CHKDREHSW,
            "RS_ABST0",
            "RSNB1ECKE",
            "RSECKDREH",
            "RS_EBLK_SW"};
  return {u->RDBF,
          {u->TXTBLOCK, u->RS_BLK_F, u->PBSUCHEDWGF, u->TXTABSTAND, u->RS_EINH_F, u->TXTABSTRAND, u->RS_VSZ_F,
           u->FTDARSTELLUNG, u->FTLINIEDARSTELLUNG, u->FTGESCHLOSSEN, u->FTMITECK, u->FTOHNEECK,
           u->RDBKONTURGESCHLOSSENF, u->RDBKONTUROFFENF, u->RDBOHNEECKELEMENTF},
          {u->TXTABSTZWI, u->RS_MIN_F},
          {u->FTDARSTELLUNGECKELEMENTF, u->FTECKBLOCKF, u->RS_EBLK_F, u->PBNEHMEEBLKF, u->PBSUCHEEBLKF, u->CHKDREHF},
          u->RS_BLK_F,
          u->RS_EBLK_F,
          u->CHKDREHF,
          "RS_ABST0_F",
          "RSNB1ECKEF",
          "RSECKDREHF",
          "RS_EBLK_F"};
}

WDTAOBJVERWRS::WDTAOBJVERWRS(QWidget* owner, int id) : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWRS_VO) {
  m_ui->setupUi(form());
  prepareForm();
  // the corner pictures: push-like buttons showing the program's bitmaps
  const std::pair<const char*, QList<QRadioButton*>> pictures[] = {
      {"BMPOVSYMGESCHL", {m_ui->RDBKONTURGESCHLOSSENSW, m_ui->RDBKONTURGESCHLOSSENF}},
      {"BMPOVSYMOFFECK", {m_ui->RDBKONTUROFFENSW, m_ui->RDBKONTUROFFENF}},
      {"BMPOVSYMOFFOHNEECK", {m_ui->RDBOHNEECKELEMENTSW, m_ui->RDBOHNEECKELEMENTF}}};
  for (const auto& [bitmap, buttons] : pictures) {
    for (QRadioButton* b : buttons) {
      b->setIcon(ResourceIcon(QLatin1String(bitmap)));
      b->setIconSize(b->size() - QSize(8, 8));
      b->setStyleSheet(QStringLiteral(
          "QRadioButton { border: 2px outset palette(mid); background: palette(button); padding-left: 2px; }"
          "QRadioButton:checked { border: 2px inset palette(dark); background: palette(midlight); }"
          "QRadioButton { spacing: 0px; } QRadioButton::indicator { width: 0px; height: 0px; border: none; margin: 0px; }"));
      connect(b, &QAbstractButton::clicked, this, [this, b] { BUTTONCLICK(b); });
    }
  }
  for (QPushButton* copy : {m_ui->PBNEHMEEBLKSW, m_ui->PBNEHMEEBLKF}) copy->setIcon(ResourceIcon(QStringLiteral("BMPARROWDOWN")));
  for (QCheckBox* rotation : {m_ui->CHKDREHSW, m_ui->CHKDREHF})
    connect(rotation, &QAbstractButton::clicked, this, [this, rotation] { BUTTONCLICK(rotation); });
  m_ui->CHKDUMMY->setEnabled(false);
  m_ui->CHKDUMMY->hide();
  CHKRADIO();
  CHKECKCONTROLS();
}

WDTAOBJVERWRS::~WDTAOBJVERWRS() { delete m_ui; }

void WDTAOBJVERWRS::showEvent(QShowEvent* event) {
  OBJVERWTABPAGE::showEvent(event);
  m_ui->RS_BLK->setFocus();
}

void WDTAOBJVERWRS::NOTIFY(int code, const QVariant& description) {
  if (code == 3) {
    MYDATATABWINDOW::NOTIFY(code, description);
    CHKRADIO();
    for (const bool sw : {true, false}) {
      const Half h = half(sw);
      // CHKRADIO does not touch the rotation box, so it is set here; only "T" checks it, a blank
      // or a missing record clears it.
      h.rotation->setChecked(SERVER() && SERVER()->FieldGetTrim(QLatin1String(h.eckDreh)).trimmed() == QLatin1String("T"));
    }
    checkControls();
    return;
  }
  OBJVERWTABPAGE::NOTIFY(code, description);
}

void WDTAOBJVERWRS::setHalf(const Half& h, bool active) {
  if (active) {
    // the minimum distance follows the corner pictures, the rotation box the
    // corner rule
    h.group->setEnabled(true);
    for (QWidget* w : h.always) w->setEnabled(true);
  } else {
    h.group->setEnabled(false);
    for (QWidget* w : h.always + h.minimum + h.corner) w->setEnabled(false);
  }
}

void WDTAOBJVERWRS::CHKCONTROLS() {
  const int kind = ownerKind();
  const bool area = kind == 1;
  // An area opens the left half with one of three flags, a line only with LSWRS: kind 2 with just
  // LSWBS set stays closed.
  m_swActive = (area && (ownerFlag("LSWRS") || ownerFlag("LSWUS") || ownerFlag("LSWBS"))) || (kind == 2 && ownerFlag("LSWRS"));
  setHalf(half(true), m_swActive);
  CHKECKCONTROLS();
  // a line has no colour edge signature
  m_fActive = area && (ownerFlag("LFARBRS") || ownerFlag("LFARBUS") || ownerFlag("LFARBBS"));
  setHalf(half(false), m_fActive);
  CHKECKCONTROLS();
}

// "T" selects button 1 and enables the minimum distance. "F" disables it and selects button 2 for
// a corner field of 1 or button 3 for 0. With any other content, or a null corner field, the group
// keeps its button.
void WDTAOBJVERWRS::readCorner(const Half& h) {
  if (!SERVER()) return;
  const QString closed = SERVER()->FieldGetTrim(QLatin1String(h.abst0)).trimmed();
  if (closed == QLatin1String("T")) {
    h.group->setValue(QStringLiteral("1"));
    for (QWidget* w : h.minimum) w->setEnabled(true);
  } else if (closed == QLatin1String("F")) {
    for (QWidget* w : h.minimum) w->setEnabled(false);
    const QVariant element = SERVER()->FIELDGET(QLatin1String(h.nb1Ecke));
    const double n = element.toDouble();
    if (element.isValid() && n == 1) h.group->setValue(QStringLiteral("2"));
    else if (element.isValid() && n == 0) h.group->setValue(QStringLiteral("3"));
  }
}

void WDTAOBJVERWRS::CHKRADIO() {
  readCorner(half(true));
  readCorner(half(false));
}

void WDTAOBJVERWRS::CHKECKCONTROLS() {
  for (const bool sw : {true, false}) {
    const Half h = half(sw);
    // Corner controls need both an active half and button 2, the open contour with a corner
    // element.
    const bool on = (sw ? m_swActive : m_fActive) && h.group->value() == QLatin1String("2");
    for (QWidget* w : h.corner) w->setEnabled(on);
  }
}

void WDTAOBJVERWRS::BUTTONCLICK(QAbstractButton* button) {
  OBJVERWTABPAGE::BUTTONCLICK(button);
  for (const bool sw : {true, false}) {
    const Half h = half(sw);
    // The button's parent tells which half was clicked, so one pass of the loop stores the choice
    // and the other leaves its fields alone.
    if (SERVER() && qobject_cast<QRadioButton*>(button) && button->parentWidget() == h.group) {
      const QString value = ui::RadioGroup::valueOf(static_cast<QRadioButton*>(button));
      // Button 1 is stored as "T" and 0, button 2 as "F" and 1, button 3 as "F" and 0, the pairs
      // readCorner tells apart.
      FIELDPUT(QLatin1String(h.abst0), value == QLatin1String("1") ? QStringLiteral("T") : QStringLiteral("F"));
      FIELDPUT(QLatin1String(h.nb1Ecke), value == QLatin1String("2") ? 1 : 0);
    } else if (SERVER() && button == h.rotation) {
      FIELDPUT(QLatin1String(h.eckDreh), h.rotation->isChecked() ? QStringLiteral("T") : QStringLiteral(" "));
    }
  }
  // Both halves are read back from the record after the write, and the corner controls then follow
  // the button shown.
  CHKRADIO();
  CHKECKCONTROLS();
}

void WDTAOBJVERWRS::PBSUCHEDWGSW() { chooseBlock(QStringLiteral("RS_BLK"), m_ui->RS_BLK); }
void WDTAOBJVERWRS::PBSUCHEDWGF() { chooseBlock(QStringLiteral("RS_BLK_F"), m_ui->RS_BLK_F); }
void WDTAOBJVERWRS::PBSUCHEEBLKSW() { chooseBlock(QStringLiteral("RS_EBLK_SW"), m_ui->RS_EBLK_SW); }
void WDTAOBJVERWRS::PBSUCHEEBLKF() { chooseBlock(QStringLiteral("RS_EBLK_F"), m_ui->RS_EBLK_F); }

void WDTAOBJVERWRS::PBNEHMEEBLKSW() { copyEdgeBlock(half(true)); }
void WDTAOBJVERWRS::PBNEHMEEBLKF() { copyEdgeBlock(half(false)); }

void WDTAOBJVERWRS::copyEdgeBlock(const Half& h) {
  // unchanged, an empty block too
  const QString block = h.edgeBlock->text();
  // A refused name stops the copy before anything changes, and a failed write leaves the corner
  // edit as it was. Without a record the name is only shown.
  if (!acceptBlockName(this, block)) return;
  if (SERVER() && !FIELDPUT(QLatin1String(h.eblk), block)) return;
  h.cornerBlock->setText(block);
}

/*
 * Shows and edits the kind of the current object and four on/off switches of its record. NOTIFY
 * carries data from the table into the controls, and clicked() carries each user change back at
 * once, field by field. The kind also lives in the owner window's NTOPO property, which decides
 * whether a click counts as a change and whether the controls are usable at all. What can be
 * ticked follows from the kind chosen, so the controls are enabled anew after loading.
 */
#include "objects/tree/wdtaobjverwart.h"

#include <QCheckBox>
#include <QRadioButton>

#include "resources/resourceimages.h"
#include "ui_WDTAOBJVERWART_VO.h"

WDTAOBJVERWART::WDTAOBJVERWART(QWidget* owner, int id) : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWART_VO) {
  m_ui->setupUi(form());
  m_ui->FLAECHE->ensurePolished(); // the group watches its buttons from now on
  m_ui->RDBFLAECHE->setIcon(ResourceIcon(QStringLiteral("BMPOVFLAECHE1")));
  m_ui->RDBLINIE->setIcon(ResourceIcon(QStringLiteral("BMPOBJVERWLINIE")));
  m_ui->RDBPUNKT->setIcon(ResourceIcon(QStringLiteral("ICOOBJVERWPUNKT")));
  for (QRadioButton* b : {m_ui->RDBFLAECHE, m_ui->RDBLINIE, m_ui->RDBPUNKT}) b->setIconSize(QSize(32, 32));
  prepareForm();
  // the check boxes are not bound (their names are not the fields'): the
  // page loads and writes them itself
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           m_ui->CHKSYMB, m_ui->CHKINSEL, m_ui->CHKUEBERLAGERUNG, m_ui->CHKBEFEHL, m_ui->RDBFLAECHE,
           m_ui->RDBLINIE, m_ui->RDBPUNKT})
    connect(b, &QAbstractButton::clicked, this, [this, b] { clicked(b); });
  m_ui->CHKUEBERLAGERUNG->setChecked(SERVER() && SERVER()->FieldGetTrim(QStringLiteral("UEBERL")) == QLatin1String("1"));
  CHKCMDCONTROLS();
}

// The generated Ui object is no QObject, so no parent frees it.
WDTAOBJVERWART::~WDTAOBJVERWART() { delete m_ui; }

QCheckBox* WDTAOBJVERWART::checkBox(const QString& name) const { return form()->findChild<QCheckBox*>(name); }

// A value that is no number becomes 0, which matches none of the kinds 1, 2 and 3.
int WDTAOBJVERWART::groupValue() const { return m_ui->FLAECHE->value().toInt(); }

void WDTAOBJVERWART::NOTIFY(int code, const QVariant& description) {
  if (code == 9999) {
    checkControls();
    return;
  }
  // Only code 3 loads the boxes; other codes go straight to the base class, except 9999, which
  // ends above after the control check.
  if (code != 3) {
    MYDATATABWINDOW::NOTIFY(code, description);
    return;
  }
  DataSource* server = SERVER();
  if (!server || !server->FCOUNT()) {
    checkControls();
    return;
  }
  auto ticked = [&](const char* field) { return server->FieldGetTrim(QLatin1String(field)) == QLatin1String("1"); };
  // setChecked() does not emit clicked, so loading a record here writes nothing back to it.
  m_ui->CHKSYMB->setChecked(ticked("MITSYMB"));
  m_ui->CHKINSEL->setChecked(ticked("INSEL_KENN"));
  m_ui->CHKUEBERLAGERUNG->setChecked(ticked("UEBERL"));
  m_ui->CHKBEFEHL->setChecked(ticked("OBJBEF"));
  // the data window loads the bound group first, so that it shows the record
  MYDATATABWINDOW::NOTIFY(code, description);
  // Both the stored field and the group must say 1; with FLAECHE at 2 the two boxes stay disabled.
  const bool area = server->FIELDGET(QStringLiteral("FLAECHE")).toInt() == 1 && groupValue() == 1;
  m_ui->CHKSYMB->setEnabled(area);
  m_ui->CHKINSEL->setEnabled(area);
  checkControls();
}

void WDTAOBJVERWART::CHKCONTROLS() {
  // Kind 99 locks the whole page, whatever the group shows.
  if (ownerValue("NTOPO").toInt() == 99) {
    DisableControls();
    return;
  }
  EnableControls();
  const bool area = groupValue() == 1;
  for (QWidget* w : {static_cast<QWidget*>(m_ui->CHKSYMB), static_cast<QWidget*>(m_ui->CHKINSEL),
                     static_cast<QWidget*>(m_ui->CHKUEBERLAGERUNG)})
    w->setEnabled(area);
  // Comes after EnableControls() so that the command field again follows its own switch.
  CHKCMDCONTROLS();
}

void WDTAOBJVERWART::CHKCMDCONTROLS() {
  const bool own = m_ui->CHKBEFEHL->isChecked();
  m_ui->FTBEFEHL->setEnabled(own);
  m_ui->BEFEHL->setEnabled(own);
}

// Stores the text that NOTIFY compares with: "1" is on, and anything else, even an empty field,
// reads as off.
void WDTAOBJVERWART::putSwitch(const char* field, bool on) {
  if (SERVER()) SERVER()->FIELDPUT(QLatin1String(field), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void WDTAOBJVERWART::clicked(QAbstractButton* button) {
  if (!SERVER()) return;
  if (button == m_ui->CHKSYMB) {
    const bool on = m_ui->CHKSYMB->isChecked();
    putSwitch("MITSYMB", on);
    // The window's property has the opposite sense: ticking stores MITSYMB "1" and sets LNOSYMBOL
    // to false.
    if (OWNER()) OWNER()->setProperty("LNOSYMBOL", !on);
    // the symbol page offers its symbol only with the switch on
    const QList<QObject*> pages = ownerValue("ATABS").value<QList<QObject*>>();
    // Index 3 is the fourth page; value() gives null for a shorter list, and the cast then skips
    // the call.
    if (auto* symbols = qobject_cast<MyDataWindow*>(pages.value(3))) symbols->NOTIFY(-1);
  } else if (button == m_ui->CHKINSEL) {
    putSwitch("INSEL_KENN", m_ui->CHKINSEL->isChecked());
  } else if (button == m_ui->CHKUEBERLAGERUNG) {
    putSwitch("UEBERL", m_ui->CHKUEBERLAGERUNG->isChecked());
  } else if (button == m_ui->CHKBEFEHL) {
    putSwitch("OBJBEF", m_ui->CHKBEFEHL->isChecked());
    CHKCMDCONTROLS();
  } else if (button == m_ui->RDBFLAECHE) {
    if (!m_ui->CHKSYMB->isEnabled()) {
      m_ui->CHKSYMB->setEnabled(true);
      m_ui->CHKINSEL->setEnabled(true);
    }
    changeKind(1, QStringLiteral("HA_FL"));
  } else if (button == m_ui->RDBLINIE || button == m_ui->RDBPUNKT) {
    m_ui->CHKSYMB->setEnabled(false);
    m_ui->CHKINSEL->setEnabled(false);
    if (button == m_ui->RDBLINIE) changeKind(2, QStringLiteral("MARKI"));
    else changeKind(3, QStringLiteral("PUNKT"));
  }
}

// For example, a click on the line button while NTOPO is 1 sets NTOPO to 2 and MODE to "MARKI"; a
// second click changes nothing. Needs a table, which clicked() has checked.
void WDTAOBJVERWART::changeKind(int kind, const QString& mode) {
  // The bound group has written FLAECHE; a click on the kind the object
  // has already keeps the display code chosen on the display pages.
  if (ownerValue("NTOPO").toInt() == kind) return;
  if (OWNER()) OWNER()->setProperty("NTOPO", kind);
  SERVER()->FIELDPUT(QStringLiteral("MODE"), mode);
}

/*
 * Lets the user pick one of six line display kinds and keeps record, owner window, picture and
 * sub-windows in step with it. A click writes MODE, sets the owner's LSWRS, notifies the edge
 * blocks page, then renews picture, sub-windows and LINIENTYP. A record notification goes the
 * other way, from the stored MODE to the owner's properties, m_code and the buttons. The picture
 * follows m_code while the sub-windows follow the value of the button group, so both have to be
 * set whenever the kind changes.
 */
#include "objects/display/wdtaobjverwdarstellunglin.h"

#include <QRadioButton>

#include "objects/display/myfixedbitmap.h"
#include "objects/display/wdtasubaeblock.h"
#include "objects/display/wdtasubpoly.h"
#include "objects/display/wdtasubstellplatz.h"
#include "ui_WDTAOBJVERWDARSTELLUNGLIN_VO.h"

namespace {

// The page "Randsignaturen", sixth in the window's page list.
constexpr int kEdgeBlocksPage = 6;

// Only "MARKI2" looks at the side: a valid value of 1 gives the first of its two pictures, a null
// or any other value the second. Codes are compared whole, so "MARKI2" with a trailing blank finds
// no picture.
QString pictureOf(const QString& code, const QVariant& side) {
  if (code == QLatin1String("MARKI")) return QStringLiteral("OVDARSTLINIE.BMP");
  if (code == QLatin1String("MARKI2"))
    return side.isValid() && side.toDouble() == 1 ? QStringLiteral("OVDARSTDOPPPOLY.BMP") : QStringLiteral("OVDARSTDOPPPOLYLI.BMP");
  if (code == QLatin1String("MARKI3")) return QStringLiteral("OVDARSTPOLYBLOCK.BMP");
  if (code == QLatin1String("MARKI6")) return QStringLiteral("OVDARSTLINIEBLOCK.BMP");
  if (code == QLatin1String("MARKI9")) return QStringLiteral("OVDARSTDreiPOLYLI.BMP");
  if (code == QLatin1String("MARK10")) return QStringLiteral("OVDARSTLINIEStp.BMP");
  return {};
}

} // namespace

const QStringList& WDTAOBJVERWDARSTELLUNGLIN::lineCodes() {
  static const QStringList codes{QStringLiteral("MARKI"),  QStringLiteral("MARKI2"), QStringLiteral("MARKI3"),
                                 QStringLiteral("MARKI6"), QStringLiteral("MARKI9"), QStringLiteral("MARK10")};
  return codes;
}

// The list entry has to begin with the argument, not the other way round: "MARKI6" gives 4,
// "MARK1" gives 6, but "MARKI6" with a trailing blank gives 0. An empty argument matches the first
// entry and gives 1, so NOTIFY has to skip an empty stored code.
int WDTAOBJVERWDARSTELLUNGLIN::lineKindNumber(const QString& code) {
  for (int i = 0; i < lineCodes().size(); ++i)
    if (lineCodes()[i].startsWith(code)) return i + 1;
  return 0;
}

WDTAOBJVERWDARSTELLUNGLIN::WDTAOBJVERWDARSTELLUNGLIN(QWidget* owner, int id)
    : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWDARSTELLUNGLIN_VO) {
  m_ui->setupUi(form());
  prepareForm();
  // the sub-windows on their placeholders, which take no part themselves
  m_stellplatz = new WDTASUBSTELLPLATZ(this, 126);
  m_aeBlock = new WDTASUBAEBLOCK(this, 127);
  m_dopPoly = new WDTASUBDOPPOLY(this, 128);
  m_dreiPoly = new WDTASUBDREIPOLY(this, 129);
  for (QWidget* sub : std::initializer_list<QWidget*>{m_stellplatz, m_aeBlock, m_dopPoly, m_dreiPoly}) sub->show();
  for (QWidget* placeholder : std::initializer_list<QWidget*>{m_ui->PLATZHALTERSTELLPLATZ, m_ui->PLATZHALTERAEBLOCK,
                                                              m_ui->PLATZHALTERDOPPOLY, m_ui->PLATZHALTERDREIPOLY})
    placeholder->setEnabled(false);
  // the side of the double polyline shows in the picture of "MARKI2" at once
  connect(m_dopPoly, &MyDataWindow::controlEdited, this, [this] {
    // "MARKI9" shows the double polyline window too, but its picture does not depend on the side,
    // so only "MARKI2" needs a redraw.
    if (m_code == QLatin1String("MARKI2")) showCurrentPicture();
  });
  for (QRadioButton* kind : m_ui->RBGSW->buttons())
    connect(kind, &QAbstractButton::clicked, this, [this, kind] { BUTTONCLICK(kind); });

  const QString mode = SERVER() ? SERVER()->FIELDGET(QStringLiteral("MODE")).toString() : QString();
  m_ui->RBGSW->setValue(mode);
  m_code = mode; // as stored, trailing blanks and all, until the first record notification
  showCurrentPicture();
}

WDTAOBJVERWDARSTELLUNGLIN::~WDTAOBJVERWDARSTELLUNGLIN() { delete m_ui; }

MYFIXEDBITMAP* WDTAOBJVERWDARSTELLUNGLIN::pictureBox() const { return m_ui->BMPSW; }

QVariant WDTAOBJVERWDARSTELLUNGLIN::side() const {
  return SERVER() ? SERVER()->FIELDGET(QStringLiteral("RSFP1VSZ")) : QVariant();
}

void WDTAOBJVERWDARSTELLUNGLIN::showCurrentPicture() { SHOWBMP(QStringLiteral("SW"), m_code, side()); }

void WDTAOBJVERWDARSTELLUNGLIN::SHOWBMP(const QString& version, const QString& code, const QVariant& side) {
  if (version != QLatin1String("SW")) return;
  m_cbmp = pictureOf(code, side);
  m_ui->BMPSW->setPicture(m_cbmp);
}

void WDTAOBJVERWDARSTELLUNGLIN::showEvent(QShowEvent* event) {
  OBJVERWTABPAGE::showEvent(event);
  showCurrentPicture();
}

void WDTAOBJVERWDARSTELLUNGLIN::NOTIFY(int code, const QVariant& description) {
  // Code 9999 is kept from the base handling; it renews the owner's properties and, unless this
  // page is the current one, its controls.
  if (code != 9999) MYDATATABWINDOW::NOTIFY(code, description);
  // the window's kind number and edge-block flag follow the stored code,
  // whichever page is on display
  if (DataSource* table = serverOfOwner(OWNER())) {
    const QString stored = table->FieldGetTrim(QStringLiteral("MODE")).trimmed();
    if (QObject* owner = OWNER()) {
      if (stored == QLatin1String("MARKI6") && ownerKind() == 2) owner->setProperty("LSWRS", true);
      if (!stored.isEmpty()) owner->setProperty("LINIENTYP", lineKindNumber(stored));
    }
  }
  if (code == 3) {
    const QString mode = SERVER() ? SERVER()->FieldGetTrim(QStringLiteral("MODE")).trimmed() : QString();
    m_code = mode.contains(QLatin1String("MARK")) ? mode : QStringLiteral("MARKI");
    SHOWBMP(QStringLiteral("SW"), m_code, m_code == QLatin1String("MARKI2") ? side() : QVariant());
    // CHKSUBSTELLPLATZ takes the kind from the buttons, so they are set before the controls are
    // checked.
    m_ui->RBGSW->setValue(mode.toUpper());
    checkControls();
  } else if (code == 9999 && !isCurrentPage()) {
    checkControls();
  }
}

void WDTAOBJVERWDARSTELLUNGLIN::CHKCONTROLS() {
  const int kind = ownerKind();
  if (kind == 99) {
    DisableControls();
    return;
  }
  // the group with its buttons, and the picture
  const bool line = kind == 2;
  // The group and the picture are switched only when the group's state has to change, whereas the
  // sub-windows below are settled on every call.
  if (m_ui->RBGSW->isEnabled() != line) {
    switchHalf(m_ui->RBGSW, line);
    m_ui->BMPSW->setEnabled(line);
  }
  if (line) {
    CHKSUBSTELLPLATZ();
    return;
  }
  // an area or a point has no line parameters, whatever kind the buttons
  // stood on when the page was last loaded
  for (QWidget* sub : std::initializer_list<QWidget*>{m_stellplatz, m_aeBlock, m_dopPoly, m_dreiPoly}) {
    sub->hide();
    sub->setEnabled(false);
  }
}

void WDTAOBJVERWDARSTELLUNGLIN::CHKSUBSTELLPLATZ() {
  const QString code = m_ui->RBGSW->value().toUpper();
  // "MARKI9" opens two sub-windows, the double and the triple polyline, so changing from it to
  // "MARKI2" hides only the triple one.
  const bool doublePoly = code == QLatin1String("MARKI2") || code == QLatin1String("MARKI9");
  const std::pair<QWidget*, bool> shown[] = {{m_stellplatz, code == QLatin1String("MARK10")},
                                             {m_aeBlock, code == QLatin1String("MARKI3")},
                                             {m_dopPoly, doublePoly},
                                             {m_dreiPoly, code == QLatin1String("MARKI9")}};
  // a hidden sub-window is disabled too, so the tab of a page without
  // usable controls turns red
  for (const auto& [sub, on] : shown) {
    sub->setVisible(on);
    sub->setEnabled(on);
  }
}

void WDTAOBJVERWDARSTELLUNGLIN::BUTTONCLICK(QAbstractButton* button) {
  OBJVERWTABPAGE::BUTTONCLICK(button);
  const QString value = m_ui->RBGSW->value();
  // Only a radio button lying directly in the group stores a kind; for other buttons the steps
  // after this block just settle m_code, sub-windows and LINIENTYP on the group's present value.
  if (qobject_cast<QRadioButton*>(button) && button->parentWidget() == m_ui->RBGSW) {
    if (SERVER()) FIELDPUT(QStringLiteral("MODE"), value);
    // the flag first, so the page "Randsignaturen" checks against the new kind
    if (QObject* owner = OWNER()) owner->setProperty("LSWRS", button == m_ui->RDBSWPOLYRS);
    const QList<QObject*> pages = ownerValue("ATABS").value<QList<QObject*>>();
    // The page constant counts from 1, so page 6 is list index 5. A list that is too short yields
    // a null pointer and the notification is skipped.
    if (auto* edgeBlocks = qobject_cast<MyDataWindow*>(pages.value(kEdgeBlocksPage - 1))) edgeBlocks->NOTIFY(-1);
    m_code = value;
    showCurrentPicture();
  }
  m_code = value;
  CHKSUBSTELLPLATZ();
  if (QObject* owner = OWNER()) owner->setProperty("LINIENTYP", lineKindNumber(m_code));
}

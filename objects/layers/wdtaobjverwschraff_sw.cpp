/*
 * Keeps the pattern name, its island code, the style buttons and the colour fields of a hatched
 * area in step. versionShown derives the pressed button from the shown name, BUTTONCLICK goes the
 * other way and rewrites the code in the name, and SETSCHRAFFURNAME joins a picked pattern to the
 * pressed style. When a server is attached, a name reaches its edit only after FIELDPUT has
 * accepted it; without a server the edit alone changes.
 */
#include "objects/layers/wdtaobjverwschraff_sw.h"

#include <QRadioButton>

#include "objects/pickers/wdlgacadclrwahl.h"
#include "ui_WDTAOBJVERWSCHRAFF_SW_VO.h"

WDTAOBJVERWSCHRAFF_SW::WDTAOBJVERWSCHRAFF_SW(MyDataWindow* owner, int placeholderId)
    : HATCHSUBPAGE(owner, placeholderId), m_ui(new Ui::WDTAOBJVERWSCHRAFF_SW_VO) {
  m_ui->setupUi(form());
  m_ui->RDBGINSEL->ensurePolished(); // the group watches its buttons from now on
  finishForm(m_ui->OLEHATCHSW, m_ui->HPANG,
             {{m_ui->HPNAME, m_ui->HPNAME_F},
              {m_ui->HPCOLOR, m_ui->HPCOLOR_F},
              {m_ui->HPSCALE, m_ui->HPSCALE_F},
              {m_ui->HPANG, m_ui->HPANG_F},
              {m_ui->PBCOLOR, m_ui->PBCOLOR_F}});
  for (QRadioButton* style : m_ui->RDBGINSEL->buttons())
    connect(style, &QAbstractButton::clicked, this, [this, style] { BUTTONCLICK(style); });
}

WDTAOBJVERWSCHRAFF_SW::~WDTAOBJVERWSCHRAFF_SW() { delete m_ui; }

int WDTAOBJVERWSCHRAFF_SW::islandStyle(const QString& value) {
  const QString upper = value.toUpper();
  // The older codes come first and the current ones second, both in style order, so i % 3 is the
  // style: "ansi31,_o" matches at index 4 and gives 1.
  static const char* const kSearch[] = {",I", ",A", ",N", ",_I", ",_O", ",_N"};
  for (int i = 0; i < 6; ++i)
    if (upper.contains(QLatin1String(kSearch[i]))) return i % 3;
  return -1;
}

QString WDTAOBJVERWSCHRAFF_SW::islandCode(int style) {
  static const char* const kCodes[] = {",_I", ",_O", ",_N"};
  return style >= 0 && style < 3 ? QLatin1String(kCodes[style]) : QString();
}

QAbstractButton* WDTAOBJVERWSCHRAFF_SW::styleButton(int style) const {
  switch (style) {
  case 0: return m_ui->RDBIGNORE;
  case 1: return m_ui->RDBAUSSEN;
  case 2: return m_ui->RDBNORMAL;
  default: return nullptr;
  }
}

int WDTAOBJVERWSCHRAFF_SW::pressedStyle() const {
  for (int style = 0; style < 3; ++style)
    if (styleButton(style)->isChecked()) return style;
  return -1;
}

void WDTAOBJVERWSCHRAFF_SW::versionShown() {
  const QLineEdit* name = colourShown() ? m_ui->HPNAME_F : m_ui->HPNAME;
  const int style = islandStyle(name->text());
  // styleButton returns null for -1, so a name without a code must not reach valueOf; it sets the
  // group to an empty value instead.
  m_ui->RDBGINSEL->setValue(style < 0 ? QString() : ui::RadioGroup::valueOf(static_cast<QRadioButton*>(styleButton(style))));
  HATCHSUBPAGE::versionShown();
}

void WDTAOBJVERWSCHRAFF_SW::BUTTONCLICK(QAbstractButton* button) {
  for (int style = 0; style < 3; ++style) {
    if (button != styleButton(style)) continue;
    QLineEdit* edit = colourShown() ? m_ui->HPNAME_F : m_ui->HPNAME;
    const QString value = patternPart(edit->text()) + islandCode(style);
    if (!SERVER() || FIELDPUT(versionField(QStringLiteral("HPNAME")), value)) edit->setText(value);
  }
  HATCHSUBPAGE::BUTTONCLICK(button);
}

void WDTAOBJVERWSCHRAFF_SW::SETSCHRAFFURNAME(const QString& name) {
  QLineEdit* edit = colourShown() ? m_ui->HPNAME_F : m_ui->HPNAME;
  const int pressed = pressedStyle();
  const int style = pressed < 0 ? 1 : pressed;
  // Shown, the edit carries the island code and the record what it shows;
  // hidden, both keep the bare name.
  const QString value = isHidden() ? name : name + islandCode(style);
  // a pattern name its field cannot hold is refused (FIELDPUT tells)
  if (SERVER() && !FIELDPUT(versionField(QStringLiteral("HPNAME")), value)) return;
  // Pressed only once the name is accepted, so a refusal leaves the group alone. setChecked does
  // not emit clicked, hence BUTTONCLICK does not write the name a second time.
  if (pressed < 0) m_ui->RDBAUSSEN->setChecked(true);
  edit->setText(value);
  showPattern(name);
  if (!SERVER()) return;
  for (const auto& [field, colourEdit] : {std::pair{QStringLiteral("HPCOLOR"), m_ui->HPCOLOR},
                                          std::pair{QStringLiteral("HPCOLOR_F"), m_ui->HPCOLOR_F}}) {
    // Both versions are looked at, whichever is shown; a field of blanks counts as empty, and a
    // colour already set stays.
    if (!SERVER()->FIELDGET(field).toString().trimmed().isEmpty()) continue;
    FIELDPUT(field, QStringLiteral("255"));
    colourEdit->setText(QStringLiteral("255"));
  }
}

void WDTAOBJVERWSCHRAFF_SW::PBCOLOR() { chooseColour(false); }
void WDTAOBJVERWSCHRAFF_SW::PBCOLOR_F() { chooseColour(true); }

void WDTAOBJVERWSCHRAFF_SW::chooseColour(bool colour) {
  QLineEdit* edit = colour ? m_ui->HPCOLOR_F : m_ui->HPCOLOR;
  const int chosen = GETACADCOLOR(colourOfText(edit->text()), this, true, false);
  if (chosen < 0) return;
  // The field width of 3 pads on the left: colour 7 is stored as "  7", while the edit shows "7".
  if (SERVER()) FIELDPUT(colour ? QStringLiteral("HPCOLOR_F") : QStringLiteral("HPCOLOR"), QStringLiteral("%1").arg(chosen, 3));
  edit->setText(QString::number(chosen));
}

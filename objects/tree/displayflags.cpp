// The object kind and the display flags of the current record: computed by
// the window's NOTIFY whenever the table moves, read and set by the pages.
#include <QPushButton>

#include "lib/cv_server/dbobjverw.h"
#include "objects/display/displaycodes.h"
#include "objects/tree/wdtaobjverw.h"
#include "ui_WDTAOBJVERW_VO.h"

void WDTAOBJVERW::NOTIFY(int code, const QVariant& description) {
  MyDataWindow::NOTIFY(code, description);
  if (code == -1) CHKPBSAVE();
  if (code == 3) {
    recomputeFlags();
    NOTIFYALLTABS(9999);
  }
  const QString key = m_table && m_table->USED() ? m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed() : QString();
  m_ui->PBDRAW->setEnabled(!isGroupCode(key));
}

void WDTAOBJVERW::recomputeFlags() {
  const bool open = m_table && m_table->USED();
  const QString key = open ? m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed() : QString();
  m_ntopo = open ? m_table->FIELDGET(QStringLiteral("FLAECHE")).toInt() : 0;
  if (m_ntopo == 0 && isGroupCode(key)) m_ntopo = 99;
  if (!open || m_table->Eof() || m_table->Bof()) m_ntopo = 99;

  const QString mode = open ? m_table->FIELDGET(QStringLiteral("MODE")).toString() : QString();
  const QString sw = displaycodes::blackWhiteCode(mode), colour = displaycodes::colourCode(mode);
  // the flags come in pairs, black/white and colour, in the codes' order
  for (int i = 0; i < displaycodes::kFlagCount; ++i) {
    m_flags[2 * i] = displaycodes::areaFlag(i, sw);
    m_flags[2 * i + 1] = displaycodes::areaFlag(i, colour);
  }
  // a line drawn with blocks along it has its edge blocks too
  if (mode.trimmed() == QLatin1String("MARKI6")) m_flags[fLSWRS] = true;
  // the position in the list of line kinds; an entry matches when it
  // begins with the value, so an empty code gives the first
  const QString line = mode.trimmed().toUpper();
  const char* const lines[] = {"MARKI", "MARKI2", "MARKI3", "MARKI6", "MARKI9"};
  m_linienTyp = 0;
  for (int i = 0; i < 5 && m_linienTyp == 0; ++i)
    if (QLatin1String(lines[i]).startsWith(line)) m_linienTyp = i + 1;
  m_flags[fLSWNEUTRAL] = open && m_table->FIELDGET(QStringLiteral("DARST_N_SW")).toString().trimmed() == QLatin1String("1");
  m_flags[fLFARBNEUTRAL] = open && m_table->FIELDGET(QStringLiteral("DARST_N_F")).toString().trimmed() == QLatin1String("1");
  m_noSymbol = !open || m_table->FIELDGET(QStringLiteral("MITSYMB")).toString().trimmed() != QLatin1String("1");
}

void WDTAOBJVERW::setCFASSUNG(const QString& command) {
  if (m_fassung.isEmpty()) m_fassung = QStringLiteral("XY");
  if (command.size() < 2) return;
  const QChar sign = command[0], letter = command[1];
  if (sign == QLatin1Char('+') && letter == QLatin1Char('S')) m_fassung[0] = QLatin1Char('S');
  else if (sign == QLatin1Char('+') && letter == QLatin1Char('F')) m_fassung[1] = QLatin1Char('F');
  else if (sign == QLatin1Char('-') && letter == QLatin1Char('S')) m_fassung[0] = QLatin1Char('X');
  else if (sign == QLatin1Char('-') && letter == QLatin1Char('F')) m_fassung[1] = QLatin1Char('Y');
}

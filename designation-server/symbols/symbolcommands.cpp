/*
 * Builds the AutoLISP lines for inserting and creating symbols, along with the scale text and the
 * block-name check they go with. The functions share no state: they return the finished line, or
 * nothing plus a reason when lispString refuses a text.
 */
#include "designation-server/symbols/symbolcommands.h"

#include "lib/cv_acad/cv_acad.h"
#include "platform/winpath/winpath.h"

namespace symbols {

std::optional<QString> insertCommand(const QString& key, const QString& scale, bool repeatedly, QString* refusal) {
  const std::optional<QString> quoted = lispString(key, refusal);
  if (!quoted) return std::nullopt;
  return QStringLiteral("(c:6_cv-punkt2 ") + *quoted + QLatin1Char(' ') + scale +
         (repeatedly ? QStringLiteral(" 1") : QStringLiteral(" 0")) + QStringLiteral(") ");
}

std::optional<QString> userSymbolCommand(const QString& key, const QString& blockName, QString* refusal) {
  const std::optional<QString> quotedKey = lispString(key, refusal);
  // The block name is quoted only once the key has passed, so `refusal` keeps the reason for the
  // first text that failed.
  const std::optional<QString> quotedBlock = quotedKey ? lispString(blockName, refusal) : std::nullopt;
  if (!quotedBlock) return std::nullopt;
  return QStringLiteral("(F:CV_UserSymbol ") + *quotedKey + QLatin1Char(' ') + *quotedBlock + QStringLiteral(") ");
}

QString scaleText(double size, double divisor) {
  if (divisor == 0.0) divisor = 1.0;
  // Size 5 with divisor 2 gives "2.50", and size 1 with divisor 3 gives "0.33".
  QString text = QString::number(size / divisor, 'f', 2).trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

bool isPlainBlockName(const QString& name) {
  if (name.trimmed().isEmpty() || !winpath::isPlainName(name)) return false;
  // what AutoCAD's block names and Windows' file names refuse besides
  static const QString refused = QStringLiteral("<>\";?*|,=`");
  for (const QChar c : name)
    if (refused.contains(c)) return false;
  return true;
}

} // namespace symbols

#include "designation-server/symbols/symbolcommands.h"


#include "lib/cv_acad/cv_acad.h"
#include "platform/winpath/winpath.h"

namespace symbols {

namespace {
QString quoted(const QString& text) { return QLatin1Char('"') + lispEscaped(text) + QLatin1Char('"'); }
} // namespace

QString insertCommand(const QString& key, const QString& scale, bool repeatedly) {
  return QStringLiteral("(c:6_cv-punkt2 ") + quoted(key) + QLatin1Char(' ') + scale +
         (repeatedly ? QStringLiteral(" 1") : QStringLiteral(" 0")) + QStringLiteral(") ");
}

QString ownFunctionCommand(const QString& function, const QString& key) {
  return QLatin1Char('(') + function + QLatin1Char(' ') + quoted(key) + QStringLiteral(") ");
}

QString userSymbolCommand(const QString& key, const QString& blockName) {
  return QStringLiteral("(F:CV_UserSymbol ") + quoted(key) + QLatin1Char(' ') + quoted(blockName) + QStringLiteral(") ");
}

QString scaleText(double size, double divisor) {
  if (divisor == 0.0) divisor = 1.0;
  QString text = QString::number(size / divisor, 'f', 2).trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

bool isPlainBlockName(const QString& name) {
  if (name.trimmed().isEmpty() || name == QLatin1String(".") || !winpath::isPlainName(name)) return false;
  static const QString refused = QStringLiteral("<>/\\\":;?*|,=`");
  for (const QChar c : name)
    if (c.unicode() < 32 || refused.contains(c)) return false;
  return true;
}

} // namespace symbols

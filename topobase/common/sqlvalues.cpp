#include "topobase/common/sqlvalues.h"

#include <cmath>

QString SqlNumber::text() const {
  // "nan" and "inf" would be read as names of columns
  if (!std::isfinite(value)) return QStringLiteral("NULL");
  // no "-0" for a zero that was computed from a negative factor
  const double v = value == 0 ? 0.0 : value;
  return QString::number(v, 'f', decimals);
}

QString decimalText(double value) {
  QString text = SqlNumber::computed(value).text();
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

qint64 wholeValue(const QString& text) {
  const double value = std::trunc(leadingNumber(text));
  // a colour number far beyond any colour is none
  return std::fabs(value) < 1e15 ? static_cast<qint64>(value) : 0;
}

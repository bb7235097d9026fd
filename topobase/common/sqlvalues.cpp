#include "topobase/common/sqlvalues.h"

#include <cmath>

QString SqlNumber::text() const {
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

double numericValue(const QString& text) {
  const QString t = text.trimmed();
  qsizetype end = 0;
  if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) ++end;
  const qsizetype digits = end;
  while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) ++end;
  if (end < t.size() && t[end] == QLatin1Char('.')) {
    ++end;
    while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) ++end;
  }
  if (end == digits || (end == digits + 1 && t[digits] == QLatin1Char('.'))) return 0;
  return t.left(end).toDouble();
}

qint64 wholeValue(const QString& text) { return static_cast<qint64>(std::trunc(numericValue(text))); }

#include "lib/kv_class/numbertext.h"

#include <QRegularExpression>
#include <cmath>

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isMark(QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('.'); }

// Reads the number `t` begins with: a sign, digits, a mark and decimals.
// `end` gets where it stops. Whether there were digits (before or after the
// mark) and the value is finite.
bool scanNumber(QStringView t, qsizetype* end, NumberText* number) {
  qsizetype i = 0;
  NumberText n;
  if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
    n.hasSign = true;
    ++i;
  }
  const qsizetype wholeStart = i;
  while (i < t.size() && isDigit(t[i])) ++i;
  QStringView whole = t.mid(wholeStart, i - wholeStart);
  QStringView places;
  if (i < t.size() && isMark(t[i])) {
    const qsizetype placesStart = ++i;
    while (i < t.size() && isDigit(t[i])) ++i;
    places = t.mid(placesStart, i - placesStart);
  }
  *end = i;
  if (whole.isEmpty() && places.isEmpty()) return false;
  while (!whole.isEmpty() && whole.front() == QLatin1Char('0')) whole = whole.mid(1);
  while (!places.isEmpty() && places.back() == QLatin1Char('0')) places.chop(1);
  n.wholeDigits = int(whole.size());
  n.decimals = int(places.size());
  // the value in the C form every reader of numbers takes
  QString plain = t.left(n.hasSign ? 1 : 0).toString();
  plain += whole.isEmpty() ? QStringLiteral("0") : whole.toString();
  if (!places.isEmpty()) plain += QLatin1Char('.') + places.toString();
  bool ok = false;
  n.value = plain.toDouble(&ok);
  if (!ok || !std::isfinite(n.value)) return false;
  if (number) *number = n;
  return true;
}

} // namespace

bool readNumber(const QString& text, NumberText* number) {
  const QString t = text.trimmed();
  qsizetype end = 0;
  NumberText n;
  if (!scanNumber(t, &end, &n) || end != t.size()) return false;
  if (number) *number = n;
  return true;
}

bool parseNumber(const QString& text, double* value, int* decimals) {
  NumberText n;
  if (!readNumber(text, &n)) return false;
  if (value) *value = n.value;
  if (decimals) *decimals = n.decimals;
  return true;
}

bool isNumberBeginning(const QString& text) {
  static const QRegularExpression beginning(QStringLiteral("^[+-]?[.,]?$"));
  const QString t = text.trimmed();
  return !t.isEmpty() && beginning.match(t).hasMatch();
}

double leadingNumber(const QString& text) {
  const QString t = text.trimmed();
  qsizetype end = 0;
  NumberText n;
  return scanNumber(t, &end, &n) ? n.value : 0;
}

qint64 readScale(const QString& text) {
  // "1:" before the denominator, blanks around the colon allowed; the
  // denominator's digits plain or grouped by points in threes
  static const QRegularExpression scale(
      QStringLiteral("^(?:1\\s*:\\s*)?([0-9]+|[0-9]{1,3}(?:\\.[0-9]{3})+)$"));
  const QRegularExpressionMatch m = scale.match(text.trimmed());
  if (!m.hasMatch()) return 0;
  QString digits = m.captured(1).remove(QLatin1Char('.'));
  while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  if (digits.isEmpty() || digits.size() > 9) return 0;
  return digits.toLongLong();
}

#include "lib/kv_server/valueconvert.h"

#include <QLocale>
#include <cmath>

#include "lib/kv_class/fieldedit.h"
#include "platform/codepage/cp1252.h"
#include "platform/xbase/expression.h"

QVariant toVariant(const xbase::Value& value) {
  switch (value.type()) {
  case xbase::ValueType::Nil: return {};
  case xbase::ValueType::Text:
  case xbase::ValueType::Memo: return QString::fromStdString(value.asText());
  case xbase::ValueType::Logical: return value.asLogical();
  case xbase::ValueType::Date: {
    const std::string& d = value.asText();
    return d.empty() ? QDate() : QDate::fromString(QString::fromStdString(d), QStringLiteral("yyyyMMdd"));
  }
  case xbase::ValueType::Number: {
    const double n = value.asNumber();
    if (value.decimals() == 0 && std::fabs(n) < 9e15 && n == std::floor(n)) return static_cast<qlonglong>(n);
    return n;
  }
  }
  return {};
}

QString withCrLf(const QString& text) {
  if (!text.contains(QLatin1Char('\n'))) return text;
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

xbase::Value toValue(const xbase::FieldDef& field, const QVariant& value) {
  switch (field.type) {
  case 'N': {
    double n = 0;
    if (value.typeId() != QMetaType::QString) n = value.toDouble();
    else if (!parseNumber(value.toString(), &n)) n = 0;
    return xbase::Value::number(n, field.length, field.decimals);
  }
  case 'D': {
    const QDate d = value.typeId() == QMetaType::QDate ? value.toDate() : parseDate(value.toString());
    return xbase::Value::date(d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toStdString() : std::string());
  }
  case 'L': {
    if (value.typeId() == QMetaType::QString) {
      const QString t = value.toString().trimmed().toUpper();
      return xbase::Value::logical(t == QLatin1String("T") || t == QLatin1String("J") || t == QLatin1String("Y") ||
                                   t == QLatin1String("1") || t == QLatin1String(".T.") ||
                                   t == QLatin1String("TRUE"));
    }
    return xbase::Value::logical(value.toBool());
  }
  case 'M': return xbase::Value::memo(withCrLf(value.toString()).toStdString());
  default: return xbase::Value::text(value.toString().toStdString());
  }
}

QString fieldRefusal(const xbase::FieldDef& field, const QVariant& value) {
  const bool text = value.typeId() == QMetaType::QString;
  bool fits = true;
  switch (field.type) {
  case 'C':
  case 'M':
    return textRefusal(QString::fromStdString(field.name), field.type == 'C' ? field.length : 0, value.toString());
  case 'N': {
    double n = 0;
    int places = 0;
    if (!text) n = value.toDouble();
    else if (value.toString().trimmed().isEmpty()) n = 0;
    else if (!parseNumber(value.toString(), &n, &places) || places > field.decimals) fits = false;
    fits = fits && std::isfinite(n) && xbase::formatNumber(n, field.length, field.decimals)[0] != '*';
    break;
  }
  case 'D':
    if (value.typeId() != QMetaType::QDate && !isEmptyDateText(value.toString()))
      fits = parseDate(value.toString()).isValid();
    break;
  default: break;
  }
  if (fits) return {};
  // the value as the user gave it; a number as a planner writes it, not in exponent form
  QString shown = value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest)
                                                      : value.toString();
  if (text) shown = shown.trimmed();
  return DataSource::refusalText(QString::fromStdString(field.name), shown);
}

xbase::Value toKeyValue(const QVariant& key) {
  switch (key.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Double: return xbase::Value::number(key.toDouble());
  case QMetaType::QDate:
    return xbase::Value::date(key.toDate().isValid() ? key.toDate().toString(QStringLiteral("yyyyMMdd")).toStdString()
                                                     : std::string());
  case QMetaType::Bool: return xbase::Value::logical(key.toBool());
  default: return xbase::Value::text(key.toString().toStdString());
  }
}

std::string toRawKey(const QString& key) { return codepage::utf8ToCp1252(key.toStdString()); }

QString fromRawKey(const std::string& bytes) { return QString::fromStdString(codepage::cp1252ToUtf8(bytes)); }

QString dbUpper(const QString& text) {
  const std::string utf8 = text.toStdString();
  if (codepage::firstOutside1252(utf8) == std::string::npos) return fromRawKey(xbase::upperCp1252(toRawKey(text)));
  // A letter the code page lacks stays itself (in upper case): no table
  // holds it, and two names that differ in it keep apart (as "?" they would
  // meet).
  QString upper;
  for (const char32_t letter : text.toUcs4()) {
    const QString one = QString::fromUcs4(&letter, 1);
    if (!lettersOutsideCodePage(one).isEmpty()) {
      const char32_t up = QChar::toUpper(letter);
      upper += QString::fromUcs4(&up, 1);
    } else {
      upper += fromRawKey(xbase::upperCp1252(toRawKey(one)));
    }
  }
  return upper;
}

QString dbKey(const QString& name) { return dbUpper(name.trimmed()); }

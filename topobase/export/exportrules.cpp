/*
 * Turns what was read from a drawing element into the names, keys, angles and value texts the
 * Topobase statements need. keyValue() comes first; for a text its result goes on to
 * textClassFor(), which picks the class and the key stored there, while orientationGon() and
 * GetWinkel() give directions. The functions keep no state between calls, so their order is free.
 */
#include "topobase/export/exportrules.h"

#include <cmath>

#include "lib/kv_server/valueconvert.h"
#include "platform/topobase/sqltext.h"
#include "topobase/common/sqlvalues.h"

namespace tbexport {

namespace {

constexpr double kPi = 3.141592653589793;

// The value at `position` (counted from 1, the application's name first) as text.
QString valueAt(const QVariantList& values, int position) {
  // QList::value() answers an invalid QVariant outside the list, so a missing position gives an
  // empty text.
  const QVariant v = values.value(position - 1);
  if (v.typeId() == QMetaType::Double) return decimalText(v.toDouble());
  return v.toString();
}

bool isNumber(const QVariant& value) {
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Double:
  case QMetaType::Float: return true;
  default: return false;
  }
}

} // namespace

QString layerClassName(const QString& layer) { return QStringLiteral("CV_") + QString(layer).replace(QLatin1Char('-'), QLatin1Char('_')); }

QString keyValue(const ElementData& e) {
  const QString cls = e.layerClass.toUpper();
  const bool frame = cls.contains(QLatin1String("CV_LEG_SYMBOLRAHMEN"));
  const bool roof = cls.contains(QLatin1String("2DDACH"));
  const bool house = cls.contains(QLatin1String("2DHAUS"));
  const bool text = e.kind == QLatin1String("ACDBTEXT") || e.kind == QLatin1String("ACDBMTEXT");
  // The nt key wins except for roofs, houses, texts, legend frames and elements with legend data;
  // those are decided below by tb and leg.
  if (e.nt.size() > 1 && !roof && !house && e.leg.isEmpty() && !text && !frame) return valueAt(e.nt, 2);
  if (!e.tb.isEmpty() && !frame && e.leg.isEmpty()) {
    QString key = valueAt(e.tb, 2);
    if (key.toUpper() == QLatin1String("CIVITECT_TB")) key = QStringLiteral("CV_TB");
    if (roof) {
      // A roof without a third value becomes CV_DS_ROT. Otherwise the value is rounded to a whole
      // number: 1 gives CV_DS_1, a key ExportRun::polyline() tests for.
      if (e.tb.size() < 3) return QStringLiteral("CV_DS_ROT");
      const QVariant third = e.tb.value(2);
      const double number = isNumber(third) ? third.toDouble() : leadingNumber(third.toString());
      return QStringLiteral("CV_DS_") + QString::number(std::llround(number));
    }
    return house ? QStringLiteral("CV_HAUS") : key;
  }
  if (!e.leg.isEmpty()) {
    const QString key = valueAt(e.leg, 2);
    return key.toUpper() == QLatin1String("CIVITECT_LEG") ? QStringLiteral("CV_LEG") : key;
  }
  return {};
}

const QStringList& textCategories() {
  static const QStringList categories = {QStringLiteral("leg_ueber"), QStringLiteral("leg_text"),
                                         QStringLiteral("bem_text"),  QStringLiteral("nutz_text"),
                                         QStringLiteral("fs_text"),   QStringLiteral("flgr_text"),
                                         QStringLiteral("flnum_text"), QStringLiteral("NUR_TEXT")};
  return categories;
}

TextClass textClassFor(const QString& key) {
  static const std::pair<const char*, const char*> classes[] = {
      {"LEG_1", "leg_ueber"}, {"LEG_2", "leg_text"},       {"BEM", "bem_text"},          {"NS", "nutz_text"},
      {"FS", "fs_text"},      {"FLGR_TEXT", "flgr_text"}, {"FLNUM_TEXT", "flnum_text"}};
  const QString upper = dbUpper(key);
  for (const auto& [value, category] : classes)
    if (upper == QLatin1String(value)) return {QStringLiteral("CV_T_") + QLatin1String(category), upper};
  return {QStringLiteral("CV_T_nur_text"), QStringLiteral("NUR_TEXT")};
}

// The result is not brought into a range of 0 to 400: 45° gives 315 ÷ 9 × 10 − 300 = 50, and 180°
// gives −100.
double orientationGon(double degrees) { return (360 - degrees) / 9 * 10 - 300; }

double GetWinkel(const QList<double>& c) {
  if (c.size() < 4) return 0;
  const double dx = c[2] - c[0];
  const double dy = c[3] - c[1];
  // The axis cases come first, dy == 0 because dy is the divisor. The sense of travel does not
  // count: (0,0) to (1,1) and back both give 90 − 45 = 45, while (0,0) to (−1,1) gives 135.
  if (dy == 0) return 0;
  if (dx == 0) return 90;
  return 90 - std::atan(dx / dy) / kPi * 180;
}

AttributeDefinition attributeDefinition(int fieldType) {
  switch (fieldType) {
  case 1: return {4, 10, 0};
  case 2: return {1, 20, 8};
  case 3: return {2, 250, 0};
  // Points and unknown types become a text of length 25.
  default: return {2, 25, 0};
  }
}

QString objectDataValueText(const QVariant& value, topobase::Dialect dialect) {
  if (isNumber(value)) return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
                                  ? decimalText(value.toDouble())
                                  : QString::number(value.toLongLong());
  if (value.typeId() == QMetaType::QVariantList) {
    QStringList parts;
    // A point's coordinates are joined by commas into one quoted text, so the statement gets a
    // single value.
    for (const QVariant& v : value.toList()) parts << (isNumber(v) ? decimalText(v.toDouble()) : v.toString());
    return topobase::sqlQuoted(parts.join(QLatin1Char(',')), dialect);
  }
  return topobase::sqlQuoted(value.toString(), dialect);
}

} // namespace tbexport

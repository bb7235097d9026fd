#pragma once
// The rules of the drawing export that need neither AutoCAD nor Topobase:
// the class names an element's layer and text category give, its key value
// from its extended data, the orientations in gon, the text form of numbers
// and object-data values in the statements, and GetWinkel.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/topobase/sqltext.h"

namespace tbexport {

inline const QString kTopic = QStringLiteral("TB_Civitect");

// An element as the export reads it from the drawing.
struct ElementData {
  QString kind;       // the upper-cased object name: "ACDBPOLYLINE", ...
  QString layerClass; // "CV_" and the layer, every "-" an "_"
  // The values of the extended data of "Civitect_NT", "Civitect_TB" and
  // "Civitect_LEG": the application's name first, then what it stored.
  QVariantList nt, tb, leg;

  bool carriesData() const { return !nt.isEmpty() || !tb.isEmpty() || !leg.isEmpty(); }
};

// "CV_" followed by `layer`, every "-" an "_".
QString layerClassName(const QString& layer);
// The key value of an element: the text written into "schluesselnummer".
QString keyValue(const ElementData& element);

// The text categories in their order ("leg_ueber" … "NUR_TEXT").
const QStringList& textCategories();
struct TextClass {
  QString featureClass; // "CV_T_fs_text"
  QString keyValue;     // the upper-cased key, "NUR_TEXT" for any other
};
// The text class of an upper-cased key value.
TextClass textClassFor(const QString& keyValue);

// Legend frames: the layer class of the layer "LEG_SYMBOLRAHMEN" and the
// two classes of the display model its frames are written into.
inline const QString kLegendFrameLayerClass = QStringLiteral("CV_LEG_SYMBOLRAHMEN");
inline const QString kLegendFrameBlackWhite = QStringLiteral("CV_L_LEG_SYMBOLRAHMEN_SW");
inline const QString kLegendFrameColour = QStringLiteral("CV_L_LEG_SYMBOLRAHMEN_F");

// A counter-clockwise angle in degrees from the x axis as the database's
// direction in gon: (360 − a) ÷ 9 × 10 − 300, so 0° gives 100 and 90° 0.
double orientationGon(double degrees);
// The direction of the first segment of a polyline (x1, y1, x2, y2, ...)
// in degrees, between 0 and 180; 0 for fewer than two vertices.
double GetWinkel(const QList<double>& coordinates);

// One field of an object-data record of an element.
struct ObjectDataEntry {
  QString table;
  QString field;
  int type = 0; // 1 integer, 2 real, 3 character, 4 point (as AutoCAD Map reports it)
  QVariant value;

  // The attribute standing for the field: table, "_", field.
  QString attribute() const { return table + QLatin1Char('_') + field; }
};
// Topobase's data type, length and precision of the attribute of a field type.
struct AttributeDefinition {
  int dataType, length, precision;
};
AttributeDefinition attributeDefinition(int fieldType);
// The value of an object-data field in an update statement of `dialect`: a
// text as sqlQuoted writes it, a number as decimalText (sqlvalues.h) writes
// it, anything else (a point) as a text.
QString objectDataValueText(const QVariant& value, topobase::Dialect dialect);

} // namespace tbexport

// The export's rules that need neither AutoCAD nor Topobase: GetWinkel, the
// key value an element's extended data give, the text classes, the
// orientations and the object-data values of the statements.
#include <gtest/gtest.h>

#include "tests/support/printto.h"
#include "topobase/common/sqlvalues.h"
#include "topobase/export/exportrules.h"

using namespace tbexport;

// Checks the export's rules by calling each function with literal input and comparing the result,
// so no database or drawing has to be open. The tests mostly walk tables of cases and name the
// failing case in the message. GetWinkel's degrees feed orientationGon, and decimalText writes the
// number. keyValue draws an element's key from its type, layer and extended data, while
// textClassFor sorts a text's key into a feature class.
TEST(ExportRules, GetWinkelIsTheFirstSegmentsDirectionBetweenZeroAndOneEighty) {
  struct Case {
    QList<double> coordinates;
    double degrees;
  };
  const QList<Case> cases = {
      {{0, 0, 10, 0, 10, 10}, 0},   // along x
      {{0, 0, -10, 0}, 0},          // against x: no dy, 0 too
      {{5, 5, 5, 9}, 90},           // along y
      {{5, 9, 5, 5}, 90},           // against y
      {{0, 0, 1, 1}, 45},           {{0, 0, -1, 1}, 135}, {{0, 0, 1, -1}, 135}, {{0, 0, -1, -1}, 45},
      {{0, 0, 1, 1.7320508075688772}, 60},
      {{1, 2}, 0}, // one vertex: no segment
  };
  // value(2) gives 0 when the list is shorter, so the one-vertex case can build its message
  // without reading past the end.
  for (const Case& c : cases) EXPECT_NEAR(GetWinkel(c.coordinates), c.degrees, 1e-9) << QString::number(c.coordinates.value(2)).toStdString();
}

TEST(ExportRules, OrientationsTurnDegreesIntoGon) {
  EXPECT_DOUBLE_EQ(orientationGon(0), 100);
  EXPECT_DOUBLE_EQ(orientationGon(90), 0);
  // Each degree takes 10/9 gon away from 100, so 180 gives 100 - 200 = -100; the result is not
  // wrapped into a positive range.
  EXPECT_DOUBLE_EQ(orientationGon(180), -100);
  EXPECT_DOUBLE_EQ(orientationGon(GetWinkel({0, 0, 10, 0})) + 100, 200) << "a roof along x";
  EXPECT_DOUBLE_EQ(orientationGon(GetWinkel({0, 0, 0, 10})) + 100, 100) << "a roof along y";
  // 100 - 30 * 10 / 9 is 66.666..., written with ten decimals; a whole number is written without a
  // point.
  EXPECT_EQ(decimalText(orientationGon(30)), "66.6666666667");
  EXPECT_EQ(decimalText(100), "100");
  // A remainder too small for the ten decimals must come out as 0, not as -0.
  EXPECT_EQ(decimalText(-1e-12), "0");
}

TEST(ExportRules, TheKeyValueFollowsTheFirstRuleThatApplies) {
  const QString nt = "Civitect_NT", tb = "Civitect_TB", leg = "Civitect_LEG";
  struct Case {
    const char* what;
    // Filled by position: entity type, layer, then the lists of Civitect_NT, Civitect_TB and
    // Civitect_LEG. Each list starts with its application's name, so a list of one entry holds no
    // value.
    ElementData element;
    QString key;
  };
  // Layers match in either case. On a roof layer the third entry of Civitect_TB gives the kind,
  // 0.4 becoming CV_DS_0; two entries give CV_DS_ROT. Legend data win over the other two lists,
  // and a frame layer without them gives no key even when both others are filled.
  const QList<Case> cases = {
      {"a key number", {"ACDBPOLYLINE", "CV_Bau_Grenze", {nt, "0308000000"}, {}, {}}, "0308000000"},
      {"a key of Civitect_TB", {"ACDBBLOCKREFERENCE", "CV_Baum", {}, {tb, "Baum"}, {}}, "Baum"},
      {"the application's own name", {"ACDBBLOCKREFERENCE", "CV_Baum", {}, {tb, "civitect_tb"}, {}}, "CV_TB"},
      {"a text takes no key number", {"ACDBTEXT", "CV_Texte", {nt, "0308000000"}, {}, {}}, ""},
      {"a text of a category", {"ACDBMTEXT", "CV_Texte", {nt, "0308000000"}, {tb, "fs"}, {}}, "fs"},
      {"a roof with its kind", {"ACDBPOLYLINE", "CV_2ddach", {nt, "0101"}, {tb, "x", 1}, {}}, "CV_DS_1"},
      {"a roof of kind 0.4", {"ACDBPOLYLINE", "CV_2DDACH_A", {}, {tb, "x", 0.4}, {}}, "CV_DS_0"},
      {"a roof of two values", {"ACDBPOLYLINE", "CV_2DDACH", {}, {tb, "x"}, {}}, "CV_DS_ROT"},
      {"a house", {"ACDBPOLYLINE", "CV_2dhaus", {}, {tb, "x", 1}, {}}, "CV_HAUS"},
      {"a roof without Civitect_TB", {"ACDBPOLYLINE", "CV_2DDACH", {nt, "0101"}, {}, {}}, ""},
      {"a legend", {"ACDBPOLYLINE", "CV_Legende", {nt, "0101"}, {tb, "x"}, {leg, "0104000000"}}, "0104000000"},
      {"the legend's own name", {"ACDBPOLYLINE", "CV_Legende", {}, {}, {leg, "CIVITECT_LEG"}}, "CV_LEG"},
      {"a legend frame", {"ACDBPOLYLINE", "CV_LEG_SYMBOLRAHMEN", {nt, "0101"}, {tb, "x"}, {}}, ""},
      {"a frame's legend data", {"ACDBPOLYLINE", "CV_LEG_Symbolrahmen", {nt, "0101"}, {}, {leg, "0104000000"}}, "0104000000"},
      {"only the application's name", {"ACDBPOLYLINE", "CV_A", {nt}, {}, {}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(keyValue(c.element), c.key) << c.what;
  EXPECT_EQ(layerClassName("Bau-Grenze-Neu"), "CV_Bau_Grenze_Neu");
}

TEST(ExportRules, TextsGoToTheClassOfTheirCategory) {
  struct Case {
    QString key, featureClass, keyValue;
  };
  // Keys match in either case and the key value comes back in capitals: leg_2 gives LEG_2. An
  // empty key and a key number match no category and fall to NUR_TEXT.
  const QList<Case> cases = {{"LEG_1", "CV_T_leg_ueber", "LEG_1"},      {"leg_2", "CV_T_leg_text", "LEG_2"},
                             {"BEM", "CV_T_bem_text", "BEM"},            {"ns", "CV_T_nutz_text", "NS"},
                             {"fs", "CV_T_fs_text", "FS"},               {"FLGR_TEXT", "CV_T_flgr_text", "FLGR_TEXT"},
                             {"flnum_text", "CV_T_flnum_text", "FLNUM_TEXT"}, {"", "CV_T_nur_text", "NUR_TEXT"},
                             {"0308000000", "CV_T_nur_text", "NUR_TEXT"}};
  for (const Case& c : cases) {
    EXPECT_EQ(textClassFor(c.key).featureClass, c.featureClass) << c.key.toStdString();
    EXPECT_EQ(textClassFor(c.key).keyValue, c.keyValue) << c.key.toStdString();
  }
  EXPECT_EQ(textCategories().size(), 8);
}

TEST(ExportRules, ObjectDataValuesAndAttributesFollowTheirFieldType) {
  using topobase::Dialect;
  for (const Dialect dialect : {Dialect::SQLite, Dialect::PostgreSQL}) {
    EXPECT_EQ(objectDataValueText(QString("W'A"), dialect), "'W''A'");
    EXPECT_EQ(objectDataValueText(12, dialect), "12");
    // The cast comes before the shift, since 1 << 40 would overflow a 32-bit int.
    EXPECT_EQ(objectDataValueText(qint64(1) << 40, dialect), "1099511627776");
    EXPECT_EQ(objectDataValueText(1234.5, dialect), "1234.5");
    EXPECT_EQ(objectDataValueText(QVariantList{1.5, 2.0, 0.0}, dialect), "'1.5,2,0'");
    // A null value becomes an empty text, not the keyword NULL.
    EXPECT_EQ(objectDataValueText(QVariant(), dialect), "''");
  }
  // a backslash is a character of the text whatever the server's settings
  EXPECT_EQ(objectDataValueText(QString("C:\\Pl\\'a"), Dialect::PostgreSQL), "E'C:\\\\Pl\\\\''a'");
  struct Case {
    int fieldType, dataType, length, precision;
  };
  for (const Case& c : QList<Case>{{1, 4, 10, 0}, {2, 1, 20, 8}, {3, 2, 250, 0}, {4, 2, 25, 0}, {9, 2, 25, 0}}) {
    const AttributeDefinition d = attributeDefinition(c.fieldType);
    EXPECT_EQ(QList<int>({d.dataType, d.length, d.precision}), QList<int>({c.dataType, c.length, c.precision})) << c.fieldType;
  }
  // The outer parentheses keep the commas inside the braces from splitting the macro's argument.
  EXPECT_EQ((ObjectDataEntry{"Nutzung", "ART", 3, "WA"}.attribute()), "Nutzung_ART");
}

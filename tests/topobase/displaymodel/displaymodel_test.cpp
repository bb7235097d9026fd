// The display-model dialog and its generation, on a Topobase of either
// kind: the rows of every kind of planning object, the fixed and text
// classes, one priority row per feature class, one model per name however
// often it is generated, a run that fails half-way changing nothing, and a
// login that fails sending nothing.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/myserver.h"
#include "platform/disk/disk.h"
#include "platform/topobase/topobasecontrol.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "tests/platform/topobase/topobasefixture.h"
#include "tests/support/forked.h"
#include "tests/support/testhome.h"
#include "tests/support/unwritten.h"
#include "tests/topobase/dbfread.h"
#include "topobase/displaymodel/wdlgtbda.h"
#include "topobase/mapping/dbfeatureclass.h"
#include "topobase/options/textoptions.h"
#include "topobase/options/wdlgtboptions.h"
#include "ui_WDLGTBDA_VO.h"

using topobasetest::Backend;
using topobasetest::kPassword;
using topobasetest::kUser;
using topobasetest::TopobaseDatabase;

namespace {

using Record = QMap<QString, QVariant>;

// Rows as text, one a line, so that a failure shows which differ.
std::string lines(const QStringList& rows) { return rows.join(QLatin1Char('\n')).toStdString(); }

// An object table with the fields the generation reads.
QString writeProfile(const QString& folder, const QList<Record>& records) {
  // Creates OBJEKTE.DBF in the folder, appends the records in list order and returns the path in
  // its native form; callers turn it into a Windows path before they hand it to the dialog.
  const QString path = folder + QStringLiteral("/OBJEKTE.DBF");
  std::vector<xbase::FieldDef> fields = {{"CODE_NR", 'C', 10, 0}, {"FLAECHE", 'N', 2, 0}, {"MODE", 'C', 6, 0}};
  // Each of the four letters gives one group of fields, for N: L_N_NAM, L_N_FAR, L_N_LTP and
  // L_N_LSTARK. The last has ten characters, as many as a DBF field name can hold, so the prefix
  // has no room to grow.
  for (const char* g : {"N", "G", "S", "F"}) {
    const std::string p = std::string("L_") + g + "_";
    fields.push_back({p + "NAM", 'C', 40, 0});
    fields.push_back({p + "FAR", 'C', 3, 0});
    fields.push_back({p + "LTP", 'C', 30, 0});
    fields.push_back({p + "LSTARK", 'N', 4, 0});
  }
  for (const char* name : {"HPNAME", "HPNAME_F", "RS_BLK", "RS_BLK_F", "SYMB", "SYMB2"}) fields.push_back({name, 'C', 40, 0});
  for (const char* name : {"HPSCALE", "HPSCALE_F", "RS_PW_1", "RS_PW_2"}) fields.push_back({name, 'C', 10, 0});
  for (const char* name : {"DARST_N_SW", "DARST_N_F"}) fields.push_back({name, 'C', 1, 0});
  xbase::Table::create(QFile::encodeName(path).toStdString(), fields);
  MyServer table(path, false);
  // Only the keys a record holds are written; the other fields stay as APPEND leaves them. A test
  // can therefore leave a value out to try the case where the profile has none.
  for (const Record& r : records) {
    table.APPEND();
    for (auto it = r.begin(); it != r.end(); ++it) table.FIELDPUT(it.key(), it.value());
    table.COMMIT();
  }
  return path;
}

// The four layer groups of an object: name, line type, colour, weight.
Record layers(const QStringList& n, const QStringList& g = {}, const QStringList& s = {}, const QStringList& f = {}) {
  // Turns up to four lists into the fields L_N_…, L_G_…, L_S_… and L_F_…. The weight is stored as
  // a whole number of hundredths: "25" becomes 25 and shows up in the expected rows as the element
  // size 0.25.
  Record r;
  const std::pair<const char*, QStringList> groups[] = {{"N", n}, {"G", g}, {"S", s}, {"F", f}};
  for (const auto& [letter, values] : groups) {
    // An empty list adds no keys at all, so the object has no such layer group. Cases such as the
    // MARKI2 object, which has only N and F, depend on this.
    if (values.isEmpty()) continue;
    const QString p = QStringLiteral("L_%1_").arg(QLatin1String(letter));
    // value() gives an empty string past the end of the list, so a short list leaves the later
    // fields empty instead of failing.
    r[p + "NAM"] = values.value(0);
    r[p + "LTP"] = values.value(1);
    r[p + "FAR"] = values.value(2);
    r[p + "LSTARK"] = values.value(3).toInt();
  }
  return r;
}

// Adds the fields of more to r, and more wins where both hold a key. r is a copy, so a record kept
// in a variable, like area in the tests below, can be extended several times without changing.
Record with(Record r, const Record& more) {
  for (auto it = more.begin(); it != more.end(); ++it) r[it.key()] = it.value();
  return r;
}

// The fixture profile: every kind of object the generation tells apart.
QList<Record> fixtureObjects() {
  // The order counts: tests take the first one, two or three objects with mid(), and fixtureRows()
  // lists its rows in the same order. Apostrophes stand in layer, block and code values so that
  // each of these has to survive the way into an SQL literal. The layers a-b and a_b differ, yet
  // both lead to the class CV_L_A_B000.
  return {
      with(layers({"bn-fl", "continuous", "7", "25"}, {"grenze", "dashed", "1", "50"}, {"sw-fl", "sw-linie", "8", "18"},
                  {"f-fl", "continuous", "30", "35"}),
           {{"CODE_NR", "0101000001"}, {"FLAECHE", 1}, {"MODE", "HA_FL"}, {"HPNAME", "ANSI31,_I"}, {"HPSCALE", "2"},
            {"HPNAME_F", "EGAL"}, {"HPSCALE_F", "9"}, {"SYMB", "sy-baum"}}),
      with(layers({"rand-n", "continuous", "7", "25"}, {"rand-g", "continuous", "7", "25"},
                  {"rand-sw", "continuous", "7", "25"}, {"rand-f", "continuous", "2", "25"}),
           {{"CODE_NR", "0102000001"}, {"FLAECHE", 1}, {"MODE", "RS_RS"}, {"RS_BLK", "rand'blk"}, {"RS_BLK_F", "randf"},
            {"DARST_N_SW", "1"}, {"DARST_N_F", "0"}}),
      with(layers({"po-n", "continuous", "7", "25"}, {"po-g", "continuous", "7", "25"}, {"po-sw", "continuous", "7", "25"},
                  {"po-f", "continuous", "7", "25"}),
           {{"CODE_NR", "0103000001"}, {"FLAECHE", 1}, {"MODE", "PO_PS"}, {"RS_PW_2", "0.5"}, {"RS_PW_1", "0.7"}}),
      with(layers({"a-b", "dashed", "5", "35"}, {}, {}, {"a_b", "dashed", "5", "35"}),
           {{"CODE_NR", "0201000001"}, {"FLAECHE", 2}, {"MODE", "MARKI2"}}),
      with(layers({"mark10", "continuous", "7", "25"}), {{"CODE_NR", "0202000001"}, {"FLAECHE", 2}, {"MODE", "MARK10"}}),
      with(layers({"punkt'1", "continuous", "3", "25"}), {{"CODE_NR", "0301000001"}, {"FLAECHE", 3}}),
      {{"CODE_NR", "0000'00001"}, {"FLAECHE", 0}, {"SYMB", "sy-logo"}},
  };
}

// Many objects: 3 sections of 4 groups of 5, the objects of a group
// sharing their layers, so that most classes come again; the layer names
// of the fourth groups so long that their classes share the first 29
// characters and are told apart by the number behind them. Their classes
// fill several pages of TBFEATURE.DBF and its index.
QList<Record> manyObjects() {
  // Builds 3 * 4 * 5 = 60 objects from the loop counters alone, so each run gives the same
  // profile. The expected rows are kept in generated_model.txt, so a change to a formula here
  // makes that file wrong.
  const char* areaModes[] = {"HA_FL", "RS_RS", "PO_PS", "FL_HA"};
  const char* lineModes[] = {"MARKI", "MARKI2", "MARKI3", "MARKI6", "MARKI9"};
  QList<Record> objects;
  for (int s = 1; s <= 3; ++s)
    for (int g = 1; g <= 4; ++g)
      for (int o = 1; o <= 5; ++o) {
        // The group name leaves out o, so the five objects of a group name the same four layers
        // and differ only in looks, kind and code. For s = 2 and g = 3 the group is "s2-g3".
        const QString group = QStringLiteral("s%1-g%2").arg(s).arg(g);
        const QString stem = g == 4 ? QStringLiteral("flaeche-mit-sehr-langem-namen-") : QString();
        // Spreads the kinds 1 to 3 over the objects: for g = 1, o = 1 gives 1 + 2 % 3 = 3, o = 2
        // gives 1 + 3 % 3 = 1 and o = 3 gives 2. Each group thus holds objects of all three kinds.
        const int kind = 1 + (g + o) % 3;
        Record r = layers({stem + "bn-" + group, "continuous", QString::number(g), "25"},
                          {stem + "gr-" + group, "dashed", QString::number(s), "50"},
                          {stem + "sw-" + group, o % 2 ? "continuous" : "sw-linie", "7", QString::number(18 + o)},
                          {stem + "f-" + group, "continuous", QString::number(10 * g + o), "35"});
        // Two digits for the section, three for the group and five for the object fill the ten
        // characters of CODE_NR: s = 1, g = 4, o = 5 gives 0100400005. No two objects share a
        // code.
        r["CODE_NR"] = QStringLiteral("%1%2%3").arg(s, 2, 10, QLatin1Char('0')).arg(g, 3, 10, QLatin1Char('0')).arg(o, 5, 10, QLatin1Char('0'));
        r["FLAECHE"] = kind;
        // The remainders keep the index inside each array: for o = 5 an area takes areaModes[1],
        // RS_RS, and a line takes lineModes[0], MARKI. An object of kind 3 gets an empty mode.
        r["MODE"] = kind == 1 ? areaModes[o % 4] : kind == 2 ? lineModes[o % 5] : "";
        r["HPNAME"] = "ANSI31,_I";
        r["HPSCALE"] = QString::number(o);
        r["HPNAME_F"] = "SOLID";
        r["RS_BLK"] = QStringLiteral("rand-%1").arg(g);
        r["RS_BLK_F"] = QStringLiteral("randf-%1").arg(g);
        r["RS_PW_2"] = "0.5";
        r["RS_PW_1"] = "0.7";
        r["DARST_N_SW"] = o % 2 ? "1" : "0";
        // The third object of each group has no SYMB, so the generation also meets objects without
        // a start symbol, while SYMB2 is set in all of them.
        if (o % 3) r["SYMB"] = QStringLiteral("sy-%1").arg(s);
        r["SYMB2"] = "sy-ende";
        objects << r;
      }
  return objects;
}

// The two rows that draw the legend's symbol frames, with %1 as the place of the object's code.
// The columns are those definitions() selects; the hatch columns read empty, 0, empty, 0 because
// these frames carry no hatch.
const QString kFrames = QStringLiteral("CV_L_LEG_SYMBOLRAHMEN_SW000|continuous|7|0.1||0||0|%1||leg_symbolrahmen_sw\n"
                                       "CV_L_LEG_SYMBOLRAHMEN_F000|continuous|7|0.1||0||0|%1||leg_symbolrahmen_f");

// Gives the two frame rows for one code as separate list entries, black and white before colour,
// ready to be appended to an expected list.
QStringList frames(const QString& key) { return kFrames.arg(key).split('\n'); }

// F_TABLE_NAME … LAYER_NAME of each definition row of the fixture, all four variants ticked, 1:1000.
QStringList fixtureRows() {
  // The order is that of the ids, so a row moved here is a failure even if its text is right. The
  // first object shows the hatch rules: "ANSI31,_I" with scale 2 becomes ANSI31 and 2, while
  // "EGAL" with scale 9 becomes SOLID and 0. The third shows its widths 0.5 and 0.7 in place of
  // the layer weight 0.25. A block name has its apostrophe replaced, rand'blk becoming rand*blk.
  QStringList rows = {
      "CV_L_BN_FL000|continuous|7|0.25||0||0|0101000001||bn-fl",
      "CV_L_GRENZE000|dashed|1|0.5||0||0|0101000001||grenze",
      "CV_L_SW_FL000|sw-linie|8|0.18|ANSI31|2|sw-linie|8|0101000001||sw-fl",
      "CV_L_LEG_SYMBOLRAHMEN_SW000|continuous|7|0.1|ANSI31|2|sw-linie|8|0101000001||leg_symbolrahmen_sw",
      "CV_L_F_FL000|continuous|30|0.35|SOLID|0|continuous|30|0101000001||f-fl",
      "CV_L_LEG_SYMBOLRAHMEN_F000|continuous|7|0.1|SOLID|0|continuous|30|0101000001||leg_symbolrahmen_f",
      "CV_B_BN_FL000|sy-baum|7|1|SOLID|0|continuous|30|0101000001|SY-BAUM|",
      "CV_B_BN_SYMBOL000|sy-baum|7|1|SOLID|0|continuous|30|0101000001|SY-BAUM|",
      "CV_L_RAND_N000|continuous|7|0.25||0||0|0102000001||rand-n",
      "CV_L_RAND_G000|continuous|7|0.25||0||0|0102000001||rand-g",
      "CV_L_RAND_SW000|continuous|7|0.25||0||0|0102000001||rand-sw",
      "CV_L_LEG_SYMBOLRAHMEN_SW000|continuous|7|0.1||0||0|0102000001||leg_symbolrahmen_sw",
      "CV_L_RAND_F000|continuous|2|0.25||0||0|0102000001||rand-f",
      "CV_L_LEG_SYMBOLRAHMEN_F000|continuous|7|0.1||0||0|0102000001||leg_symbolrahmen_f",
      "CV_B_RAND_N000||7|1||0||0|0102000001||",
      "CV_B_RAND_N000|rand*blk|7|1||0||0|0102000001|RAND*BLK|",
      "CV_B_RAND_F000|randf|7|1||0||0|0102000001|RANDF|",
      "CV_L_PO_N000|continuous|7|0.25||0||0|0103000001||po-n",
      "CV_L_PO_G000|continuous|7|0.25||0||0|0103000001||po-g",
      "CV_L_PO_SW000|continuous|7|0.5||0||0|0103000001||po-sw",
      "CV_L_LEG_SYMBOLRAHMEN_SW000|continuous|7|0.1||0||0|0103000001||leg_symbolrahmen_sw",
      "CV_L_PO_F000|continuous|7|0.7||0||0|0103000001||po-f",
      "CV_L_LEG_SYMBOLRAHMEN_F000|continuous|7|0.1||0||0|0103000001||leg_symbolrahmen_f",
      "CV_B_PO_N000||7|1||0||0|0103000001||",
      "CV_L_A_B000|dashed|5|0.35||0||0|0201000001||a-b",
      "CV_L_A_B000|dashed|5|0.35||0||0|0201000001||a_b",
  };
  // Lines add their frame rows after their own rows. The MARK10 object has no rows but these two.
  rows << frames("0201000001") << frames("0202000001");
  // The point has no SYMB, so its block row has an empty element name and no VALUE_2. The
  // apostrophe of punkt'1 stays in the class name, unlike one in a block name.
  rows << "CV_B_PUNKT'1000||3|1||0||0|0301000001||punkt'1" << frames("0301000001");
  // The last object has FLAECHE 0 and no layers; its symbol alone still gives one row in the
  // shared class CV_B_BN_SYMBOL000.
  rows << "CV_B_BN_SYMBOL000|sy-logo|7|1||0||0|0000'00001|SY-LOGO|";
  // Rows that do not come from the profile: a model gets these four whatever its objects are, and
  // the three roof rows share one class and differ in VALUE_1 and hatch.
  rows << "CV_L_2DHAUS000|continuous|7|0.025||0||0|CV_HAUS||2dhaus"
       << "CV_L_2DDACH000|continuous|1|0.025|line|0.6||1|CV_DS_1||2ddach"
       << "CV_L_2DDACH000|continuous|1|0.025|line|0.3||1|CV_DS_0||2ddach"
       << "CV_L_2DDACH000|continuous|1|0.025||0||0|CV_DS_ROT||2ddach";
  // Each text reads VALUE_1, layer, block, text style, height. LEG_2 has the style Arial's and the
  // height 2.5 because the test that uses these rows stores them in the options first; the others
  // show the values used when nothing is stored.
  const QStringList texts = {"LEG_1|leg_ueber|cvtextpunkt|Standard|1", "LEG_2|leg_text|cvtextpunkt|Arial's|2.5",
                             "BEM|bem_text|cvtextpunkt|Standard|1",    "NS|nutz_text|cvtextpunkt|Standard|1",
                             "FS|fs_text|cvtextpunkt|Standard|1",      "FLGR_TEXT|flgr_text|cvtextpunkt|Standard|1",
                             "FLNUM_TEXT|flnum_text|cvpunkttext|Standard|1", "NUR_TEXT|nur_text|cvtextpunkt|Standard|1.5"};
  for (const QString& t : texts) {
    const QStringList p = t.split('|');
    const QString cls = "CV_T_" + p[1].toUpper();
    // Each text gives two rows. LEG_2 gives CV_T_LEG_TEXT000 with the block cvtextpunkt at size 1
    // and the block's name in capitals as VALUE_2, then CV_T_LEG_TEXT_TBL000 with the style
    // Arial's at size 2.5 and an empty VALUE_2. Eight texts make 16 rows, with the four fixed ones
    // 20 per model.
    rows << cls + QStringLiteral("000|%1|7|1||0||0|%2|%3|%4").arg(p[2], p[0], p[2].toUpper(), p[1])
         << cls + QStringLiteral("_TBL000|%1|7|%2||0||0|%3||%4").arg(p[3], p[4], p[0], p[1]);
  }
  return rows;
}

// Each feature class once, in the order of its first row, with its LAYER_COLOR.
QStringList priorityRowsOf(const QStringList& definitions) {
  // Derives the expected priority rows from the definition rows, so the two lists cannot drift
  // apart. The columns are class, priority, ORDER_BY and LAYER_COLOR.
  QStringList rows;
  QSet<QString> seen;
  for (const QString& d : definitions) {
    const QString feature = d.section('|', 0, 0);
    if (seen.contains(feature)) continue;
    seen.insert(feature);
    // Block classes get the layer colour 7 and the rest 0: CV_B_RAND_N000 gives
    // "CV_B_RAND_N000|1||7" though it has two definition rows, and CV_L_RAND_N000 gives
    // "CV_L_RAND_N000|1||0".
    rows << feature + (feature.startsWith("CV_B_") ? "|1||7" : "|1||0");
  }
  return rows;
}

// Gives each test its own database and work folder. generate() runs a whole dialog against them;
// the query helpers then read back what it left in the database, in the log and in TBDM.DBF. Runs
// within one test share the database and the folder, which is how the tests on repeated names and
// failed runs see the older model.
class DisplayModelTest : public ::testing::TestWithParam<Backend> {
protected:
  void SetUp() override {
    TOPOBASE_SET_UP(db);
    // The folder must be called DBK: the prototype's path is expected to be this one with DBK
    // replaced by GFK.
    work = testsupport::makeTempDir(QStringLiteral("inst")) + QStringLiteral("/DBK");
    ASSERT_TRUE(QDir().mkpath(work));
    // The work folder is handed over as the program knows it, a Windows path in capitals with a
    // closing backslash; the tests themselves go on using the native path in work.
    SetGlobal(QStringLiteral("CDBKPATH"), winpath::toWindows(work).toUpper() + QLatin1Char('\\'));
    // The generation logs in with this user and service, and the user also stands in TBDM.DBF as
    // TB_USER. Tests that need another service or user overwrite the values before they make a
    // dialog.
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-NAME"), kUser);
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-DIENST"), db.service());
  }

  // Runs one generation on `objects` the way the user does: the dialog,
  // its fields set by `prepare`, "Start". The boxes it showed are recorded.
  void generate(const QList<Record>& objects, const std::function<void(Ui::WDLGTBDA_VO*)>& prepare = {},
                const QString& password = kPassword, bool started = true) {
    // Each run writes its profile to a new temporary folder, so runs do not disturb each other's
    // object table, only the database and the work folder they are meant to share.
    const QString profile = writeProfile(testsupport::makeTempDir(QStringLiteral("profile")), objects);
    wdlgTBDA dialog(nullptr, winpath::toWindows(profile), password);
    // The fields are set after the constructor has filled in its defaults and before the start, so
    // a test names only what it changes. An empty function leaves the defaults alone.
    if (prepare) prepare(dialog.form());
    // The recorder has to exist before PBStart() so that the message boxes of the run are caught
    // as text.
    ui::MessageBoxRecorder recorder;
    dialog.PBStart();
    // Replaces the texts of the run before, so after several runs a check on boxes speaks of the
    // last one only.
    boxes = recorder.texts();
    // "Start" is disabled once a run has begun, even one that then fails. Pass started = false for
    // input refused beforehand, where the user may correct the field and press it again.
    EXPECT_EQ(dialog.form()->PBSTART->isEnabled(), !started);
    EXPECT_TRUE(dialog.form()->PBCANCEL->isEnabled());
  }
  // Ticking one box is enough, since a new dialog comes with the other three already ticked.
  static void allVariants(Ui::WDLGTBDA_VO* form) { form->CHKFARBE->setChecked(true); }

  // The definition rows of the models in the database, numbers as numbers.
  QStringList definitions(const QString& where = QStringLiteral("1=1")) {
    // The column order is the format of the expected rows in this test, and ordering by id shows
    // them as they were inserted. The condition goes into the statement as it is, so callers write
    // valid SQL, and the default takes the rows of all models.
    QStringList rows = db.rows("SELECT f_table_name, element_name, element_color, element_size, hatch_pattern_name, "
                               "hatch_pattern_space, hatch_pattern_linetype, hatch_pattern_color, value_1, value_2, "
                               "layer_name FROM tb_display_model_definition WHERE " + where + " ORDER BY id");
    for (QString& row : rows) {
      QStringList c = row.split('|');
      // Columns 3 and 5 are the element size and the hatch spacing. Going through double makes the
      // text independent of how a database prints a number: 0.1800000000 and 0.18 both become
      // 0.18. The split relies on no selected value holding a "|", which would shift the columns.
      for (const int numeric : {3, 5}) c[numeric] = QString::number(c[numeric].toDouble(), 'g', 12);
      row = c.join('|');
    }
    return rows;
  }
  QStringList priorities() {
    return db.rows("SELECT f_table_name, priority, order_by, layer_color FROM tb_display_model_priority ORDER BY id");
  }
  QStringList models() { return db.rows("SELECT id, name, scale, commentary, designer FROM tb_display_model ORDER BY id"); }
  QStringList logLines() {
    // Empty lines are dropped, so last() is the last line with text and an index counts only such
    // lines.
    return QString::fromUtf8(testsupport::readFile(work + "/CV2TBDM.LOG")).split('\n', Qt::SkipEmptyParts);
  }
  QStringList bookkeeping() { return topobasetest::dbfRecords(work + "/TBDM.DBF", {"MODEL_ID", "MODEL_NAME", "TB_USER"}); }

  // GetParam() can be used here because GoogleTest sets the parameter before it constructs the
  // fixture.
  TopobaseDatabase db{GetParam()};
  QString work;
  QStringList boxes;
};

} // namespace

TEST_P(DisplayModelTest, TheFixtureProfileGivesExactlyTheExpectedRows) {
  // Stored before the run so that it reaches the LEG_2 rows; together with the quoted name and
  // description it sends an apostrophe through the free texts as well.
  textoptions::write(QStringLiteral("Legendentext"), QStringLiteral("Arial's"), QStringLiteral("2.5"));
  generate(fixtureObjects(), [](Ui::WDLGTBDA_VO* form) {
    allVariants(form);
    form->SLENAME->setText("Plan 'Nord'");
    form->SLEBESCHREIBUNG->setText(QString::fromUtf8("Bürger's Plan"));
  });
  EXPECT_EQ(boxes, QStringList());
  EXPECT_EQ(models(), QStringList({QString::fromUtf8("1|Plan 'Nord'|1000|Bürger's Plan|CIVITECT-AUTOMATED")}));
  // The date is stored as text without leading zeros, so the fifth of March begins with "5.3." and
  // not with "05.03.".
  const QDate today = QDate::currentDate();
  EXPECT_EQ(db.rows("SELECT date_of_creation FROM tb_display_model"),
            QStringList({QStringLiteral("%1.%2.%3").arg(today.day()).arg(today.month()).arg(today.year())}));
  // The priority rows are computed from this same list, which ties their order to the first use of
  // each class.
  const QStringList expected = fixtureRows();
  EXPECT_EQ(lines(definitions()), lines(expected));
  EXPECT_EQ(lines(priorities()), lines(priorityRowsOf(expected)));
  const QString prototype = winpath::toWindows(work).toUpper().replace("DBK", "GFK") + "\\CVTOPOBASE.DWG";
  // DISTINCT over all definition rows giving a single row shows that each of them carries the same
  // model, file and attribute names.
  EXPECT_EQ(db.rows("SELECT DISTINCT model_id, file_name, attribute_1, attribute_2 FROM tb_display_model_definition"),
            QStringList({"1|" + prototype + "|schluesselnummer|blockname"}));
  EXPECT_EQ(db.rows("SELECT DISTINCT model_id FROM tb_display_model_priority"), QStringList({"1"}));
  EXPECT_EQ(bookkeeping(), QStringList({"1|Plan 'Nord'|" + kUser}));

  // every row is logged as sent, computed numbers with ten decimals; on
  // PostgreSQL the file name's backslashes make it an escape literal, read
  // as typed (above) whatever the server's standard_conforming_strings
  const QString fileName = GetParam() == Backend::PostgreSQL ? "E'" + QString(prototype).replace("\\", "\\\\") + "'"
                                                             : "'" + prototype + "'";
  const QStringList log = logLines();
  // The first line is written when the dialog opens the log, before "Start", so a run adds its
  // lines behind it.
  EXPECT_TRUE(log.first().startsWith("Export in Darstellungsmodell ")) << log.first().toStdString();
  EXPECT_TRUE(log.contains("cSQL: Schlüsselnummer: 0101000001"));
  // The id 3 belongs to the third row of fixtureRows(), the black and white area with its hatch.
  // VALUE_2 is sent as an empty literal, not left out.
  EXPECT_TRUE(log.contains(
      "display_model_definition - Sende: INSERT INTO TB_DISPLAY_MODEL_DEFINITION (ID,MODEL_ID,F_TABLE_NAME,FILE_NAME,"
      "ELEMENT_NAME,ELEMENT_COLOR,ELEMENT_SIZE,HATCH_PATTERN_NAME,HATCH_PATTERN_SPACE,HATCH_PATTERN_LINETYPE,"
      "HATCH_PATTERN_COLOR,ATTRIBUTE_1,VALUE_1,ATTRIBUTE_2,VALUE_2,LAYER_NAME) VALUES (3,1,'CV_L_SW_FL000'," +
      fileName + ",'sw-linie',8,0.1800000000,'ANSI31',2.0000000000,'sw-linie',8,'schluesselnummer','0101000001',"
                 "'blockname','','sw-fl')"));
  // Seven is the place of CV_B_BN_FL000 among the distinct classes: four before it are line
  // classes of the first object and two are the symbol frames. Its layer colour is 7 because it is
  // a block class.
  EXPECT_TRUE(log.contains("display_model_priority - Sende: INSERT INTO TB_DISPLAY_MODEL_PRIORITY (ID,MODEL_ID,"
                           "F_TABLE_NAME,PRIORITY,ORDER_BY,LAYER_COLOR) VALUES (7,1,'CV_B_BN_FL000',1,'',7)"));
  // The layers a-b and a_b of one object share this class. The first finds no priority row and
  // adds it, the second finds it there, which is why all three messages appear in one run.
  EXPECT_TRUE(log.contains("CV_L_A_B000    1 nicht vorhanden"));
  EXPECT_TRUE(log.contains("CV_L_A_B000    1 in DB aufgenommen"));
  EXPECT_TRUE(log.contains("CV_L_A_B000    1 schon vorhanden"));
}

// A model of many objects is generated as it always was: the rows, the
// priority rows, the classes TBFEATURE.DBF records and the dialog's
// priority bookkeeping are those kept in generated_model.txt beside this
// test, as the generation made them when they were checked by hand. When
// the run is reported done, no page of the tables it wrote is left for the
// system to write.
TEST_P(DisplayModelTest, AModelOfManyObjectsIsGeneratedAsItAlwaysWas) {
  // This test works the dialog itself instead of calling generate(), because it has to ask the
  // dialog for the path of its priority table and read that table while the dialog is still open.
  const QString profile = writeProfile(testsupport::makeTempDir(QStringLiteral("profile")), manyObjects());
  QStringList made;
  {
    wdlgTBDA dialog(nullptr, winpath::toWindows(profile), kPassword);
    allVariants(dialog.form());
    ui::MessageBoxRecorder recorder;
    dialog.PBStart();
    ASSERT_EQ(recorder.texts(), QStringList());
    // The headings make one list of four results, so a single comparison covers them and a wrong
    // line can be placed by the heading above it.
    made << "== definitions" << definitions() << "== priorities" << priorities() << "== TBFEATURE.DBF"
         << topobasetest::dbfRecords(work + "/TBFEATURE.DBF", {"CVLAYER", "TBFEATURE"}) << "== TBDSPLP.DBF"
         << topobasetest::dbfRecords(dialog.priorityTable(), {"FEATURECLS", "MODEL_ID"});
    // Where the system cannot tell which pages are still unwritten, the helper names a reason and
    // this part is passed over; the comparison with the kept rows below is made in either case.
    if (testsupport::whyUnwrittenPagesUnknown(work.toStdString()).empty()) {
      // Cuts ".DBF" off the path so that the index file beside the table, with the ending .CDX,
      // can be named too.
      const QString priorities = dialog.priorityTable().chopped(4);
      for (const QString& file : {work + "/TBFEATURE.DBF", work + "/TBFEATURE.CDX", priorities + ".DBF", priorities + ".CDX"})
        EXPECT_EQ(testsupport::unwrittenPages(file.toStdString()), 0) << file.toStdString();
    }
  }
  const QStringList expected = QString::fromUtf8(testsupport::readFile(testsupport::sourceDir() +
                                                                       "/topobase/displaymodel/generated_model.txt"))
                                   .split('\n', Qt::SkipEmptyParts);
  // The sizes are compared first so that the loop below can index both lists. On a mismatch the
  // whole result is printed, in the form in which the expected file holds it.
  ASSERT_EQ(made.size(), expected.size()) << lines(made);
  // Stops at the first differing line and names its number, counted without empty lines, since
  // those were dropped from the expected file.
  for (qsizetype i = 0; i < made.size(); ++i) ASSERT_EQ(made[i], expected[i]) << "line " << i + 1;
}

// Texts with backslashes (the prototype's Windows path, a name typed so)
// are stored as typed, also through a PostgreSQL session that reads a
// backslash in a literal as an escape (standard_conforming_strings off).
// A run is one operation: its tables wait for the disk at its end, and the
// rows' numbers come from the counter's reservations, which double in size.
// So a profile of twice the objects waits at most once more per counter,
// never once more per row or per block of rows.
TEST_P(DisplayModelTest, TwiceTheObjectsWaitForTheDiskAtMostOnceMorePerCounter) {
  // Runs one generation with the given number of objects and returns how often it waited for the
  // disk. The objects name the same four layers and differ only in CODE_NR, so a larger count
  // brings more rows but no further feature classes.
  const auto waitsOfRun = [&](int count) {
    QList<Record> objects;
    for (int i = 1; i <= count; ++i)
      objects << with(layers({"bn-a", "continuous", "1", "25"}, {"gr-a", "dashed", "2", "50"},
                             {"sw-a", "continuous", "7", "18"}, {"f-a", "continuous", "11", "35"}),
                      {{"CODE_NR", QStringLiteral("01001%1").arg(i, 5, 10, QLatin1Char('0'))},
                       {"FLAECHE", 1},
                       {"MODE", "HA_FL"},
                       {"HPNAME", "ANSI31,_I"},
                       {"HPNAME_F", "SOLID"}});
    const QString profile = writeProfile(testsupport::makeTempDir(QStringLiteral("profile")), objects);
    wdlgTBDA dialog(nullptr, winpath::toWindows(profile), kPassword);
    allVariants(dialog.form());
    ui::MessageBoxRecorder recorder;
    // Counted from here so that writing the profile and opening the dialog, which also touch
    // tables, stay out of the result.
    const std::uint64_t before = disk::syncCount();
    dialog.PBStart();
    const std::uint64_t waits = disk::syncCount() - before;
    EXPECT_EQ(recorder.texts(), QStringList());
    return waits;
  };
  waitsOfRun(100); // the first run makes the tables, the mappings and the counters
  const std::uint64_t some = waitsOfRun(100);
  // The earlier run's model has been replaced by now, so this counts the rows of one model of 100
  // objects.
  const qsizetype rows = definitions().size();
  const std::uint64_t twice = waitsOfRun(200);
  EXPECT_GT(rows, 4 * 64) << "rows enough for several of the counter's reservations";
  // Twenty rows, four fixed and two for each of the eight texts, do not depend on the objects.
  // With k rows per object the first count is 100k + 20, and twice that less 20 is 200k + 20, the
  // rows of a single model of 200 objects. Had the older model stayed, the number would be higher.
  EXPECT_EQ(definitions().size(), 2 * rows - 20) << "the second model replaced the first";
  // The allowance is fixed and does not depend on the number of rows, so one wait per row or per
  // block of rows would exceed it at once.
  EXPECT_LE(twice, some + 2) << "two counters: at most one more reservation each";
}

TEST_P(DisplayModelTest, BackslashesAreStoredAsTypedWhateverTheServerMakesOfThem) {
  // Replaces the service set by the fixture with one that turns the setting off for the session.
  // It must happen before generate(), and only for PostgreSQL, as SQLite knows no such setting.
  if (GetParam() == Backend::PostgreSQL)
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-DIENST"),
                  db.service() + QStringLiteral(" options='-c standard_conforming_strings=off'"));
  // Both texts contain a backslash directly before an apostrophe. Read as an escape, that pair
  // would stand for an apostrophe inside the literal, which would then end in another place; the
  // description goes on with "; --" to make such a slip visible.
  generate(fixtureObjects().mid(0, 1), [](Ui::WDLGTBDA_VO* form) {
    form->SLENAME->setText("Plan\\Nord\\'");
    form->SLEBESCHREIBUNG->setText("C:\\Plaene\\'; --");
  });
  EXPECT_EQ(boxes, QStringList());
  EXPECT_EQ(models(), QStringList({"1|Plan\\Nord\\'|1000|C:\\Plaene\\'; --|CIVITECT-AUTOMATED"}));
  const QString prototype = winpath::toWindows(work).toUpper().replace("DBK", "GFK") + "\\CVTOPOBASE.DWG";
  EXPECT_EQ(db.rows("SELECT DISTINCT file_name FROM tb_display_model_definition"), QStringList({prototype}));
}

TEST_P(DisplayModelTest, ThreeRunsOfOneNameLeaveOneModelAndNoOrphanRows) {
  const QList<Record> objects = fixtureObjects().mid(0, 2);
  // Each run takes a new number, so the three runs use 1, 2 and 3, and the last one is the model
  // that has to remain.
  for (int run = 0; run < 3; ++run) generate(objects);
  EXPECT_EQ(boxes, QStringList());
  EXPECT_EQ(models(), QStringList({"3|Civitect|1000|Civitect|CIVITECT-AUTOMATED"}));
  // A 1 or 2 in this list would be rows left behind by a model that is no longer in the header
  // table.
  EXPECT_EQ(db.rows("SELECT DISTINCT model_id FROM tb_display_model_definition"), QStringList({"3"}));
  EXPECT_EQ(db.rows("SELECT DISTINCT model_id FROM tb_display_model_priority"), QStringList({"3"}));
  EXPECT_EQ(bookkeeping(), QStringList({"3|Civitect|" + kUser}));
  // a model of another name stays
  generate(objects, [](Ui::WDLGTBDA_VO* form) { form->SLENAME->setText("Anders"); });
  EXPECT_EQ(models().size(), 2);
  EXPECT_EQ(db.rows("SELECT DISTINCT model_id FROM tb_display_model_definition ORDER BY model_id"),
            QStringList({"3", "4"}));
}

// A model's name counts trimmed and without case wherever it is stored (the
// header, TBDM.DBF), sought (TBDM.DBF) and removed (the header's delete): a
// second run under the same name written otherwise replaces the first
// model whole, header included.
TEST_P(DisplayModelTest, ASecondRunUnderTheSameNameWrittenOtherwiseReplacesTheFirstModel) {
  // The pairs differ in blanks at either end, in case, and in the case of umlauts, which a
  // comparison folding only ASCII letters would miss. The ß stays the same in both spellings.
  const struct {
    const char* first;
    const char* second;
  } runs[] = {{"Civitect", "Civitect "}, {"Straßen", " STRAßEN"}, {"Größe", "größe "},
              {"Grünfläche", "GRÜNFLÄCHE"}, {" Verkehr", "Verkehr "}, {"Root", "root"}};
  const QList<Record> objects = fixtureObjects().mid(0, 1);
  QStringList expectedModels, expectedIds, expectedRecords;
  int id = 0;
  for (const auto& run : runs) {
    for (const char* name : {run.first, run.second})
      generate(objects, [name](Ui::WDLGTBDA_VO* form) { form->SLENAME->setText(QString::fromUtf8(name)); });
    // Each pair makes two runs and uses two numbers, of which the second survives: after the six
    // pairs the models are 2, 4, 6, 8, 10 and 12.
    id += 2;
    EXPECT_EQ(boxes, QStringList()) << run.second;
    // The header carries the name as the second run wrote it, trimmed: " STRAßEN" is stored as
    // "STRAßEN" in model 4.
    expectedModels << QStringLiteral("%1|%2|1000|Civitect|CIVITECT-AUTOMATED").arg(id).arg(QString::fromUtf8(run.second).trimmed());
    expectedIds << QString::number(id);
    // TBDM.DBF keeps one record per name: it takes over the new number but keeps the spelling of
    // the first run, so the second pair leaves "4|Straßen" there beside "4|STRAßEN" in the header.
    expectedRecords << QStringLiteral("%1|%2|").arg(id).arg(QString::fromUtf8(run.first).trimmed()) + kUser;
  }
  EXPECT_EQ(lines(models()), lines(expectedModels));
  EXPECT_EQ(db.rows("SELECT DISTINCT model_id FROM tb_display_model_definition ORDER BY model_id"), expectedIds);
  EXPECT_EQ(db.rows("SELECT DISTINCT model_id FROM tb_display_model_priority ORDER BY model_id"), expectedIds);
  EXPECT_EQ(lines(bookkeeping()), lines(expectedRecords));
}

TEST_P(DisplayModelTest, AnErrorHalfWayLeavesTheOlderModelWhole) {
  generate(fixtureObjects().mid(0, 2));
  const QStringList before = definitions();
  ASSERT_FALSE(before.isEmpty());
  // every feature class of a new layer's stem is taken: its rows cannot be mapped
  const QString stem = "CV_L_VOLL_BELEGTE_EBENE_NUMME";
  {
    dbFeatureClass table;
    // Takes all numbers from 000 to 999 for other layers, so no class is left for the new one. The
    // table is closed at the end of the block, before the dialog works with it.
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(table.APPEND());
      table.FIELDPUT("CVLAYER", QStringLiteral("Belegt%1").arg(i));
      table.FIELDPUT("TBFEATURE", stem + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
      ASSERT_TRUE(table.COMMIT());
    }
  }
  QList<Record> objects = fixtureObjects().mid(0, 2);
  // The layer that cannot be mapped comes last, so the failure strikes when the two objects before
  // it have been dealt with, and their rows must not remain.
  objects << with(layers({"voll-belegte-ebene-nummer-1", "continuous", "7", "25"}),
                  {{"CODE_NR", "0501000001"}, {"FLAECHE", 2}, {"MODE", "MARKI"}});
  generate(objects);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.first().contains("wurde nicht erzeugt")) << boxes.first().toStdString();
  // The message names the whole range that is taken, from which the user can tell what fills the
  // mapping table.
  EXPECT_TRUE(boxes.first().contains(stem + "000 bis " + stem + "999")) << boxes.first().toStdString();
  EXPECT_EQ(models(), QStringList({"1|Civitect|1000|Civitect|CIVITECT-AUTOMATED"}));
  EXPECT_EQ(lines(definitions()), lines(before));
  EXPECT_EQ(db.rows("SELECT DISTINCT model_id FROM tb_display_model_priority"), QStringList({"1"}));
  EXPECT_EQ(bookkeeping(), QStringList({"1|Civitect|" + kUser}));
  // The last line of the log says that the run was taken back, so the INSERT lines above it are
  // not mistaken for rows in the database.
  EXPECT_TRUE(logLines().last().contains("zurückgenommen")) << logLines().last().toStdString();
}

// A row's feature class goes into F_TABLE_NAME as TBFEATURE.DBF maps it,
// a value between apostrophes, whatever it holds: a class with an
// apostrophe or a bracket ("CV_B_BN_BAUM'1000"), one with a statement in
// its layer's name, and one an earlier version recorded are written as any
// other, and the model is made whole. The mapping records them as it
// records every class, so that the export meets the model on one name.
TEST_P(DisplayModelTest, AClassThatIsNoSqlNameIsWrittenAsItIsMapped) {
  {
    // an earlier version recorded a class of that kind
    dbFeatureClass table;
    // Recorded before the run, so that the layer alt(1) below meets a class that is already mapped
    // and must use it instead of adding another.
    ASSERT_TRUE(table.APPEND());
    table.FIELDPUT("CVLAYER", "CV_L_ALT(1)");
    table.FIELDPUT("TBFEATURE", "CV_L_ALT(1)000");
    ASSERT_TRUE(table.COMMIT());
  }
  // As a class the text is written in capitals, with blanks and hyphens turned into underscores:
  // CV_L_X';_DROP_TABLE_TB_TOPIC;___. The first 29 characters end at the second semicolon, and the
  // number 000 follows. CVLAYER keeps the uncut form, and LAYER_NAME keeps the text as typed.
  const QString statement = "x'; drop table tb_topic; --";
  const QList<Record> objects = {
      with(layers({"bn_baum'1", "continuous", "3", "25"}), {{"CODE_NR", "0301000002"}, {"FLAECHE", 3}, {"SYMB", "baum'1"}}),
      with(layers({"flur(alt)", "continuous", "7", "25"}, {}, {statement, "continuous", "8", "18"},
                  {"alt(1)", "dashed", "5", "35"}),
           {{"CODE_NR", "0501000001"}, {"FLAECHE", 2}, {"MODE", "MARKI9"}}),
  };
  generate(objects);
  EXPECT_EQ(boxes, QStringList());
  EXPECT_EQ(models(), QStringList({"1|Civitect|1000|Civitect|CIVITECT-AUTOMATED"}));
  // VALUE_2 and the element name carry the block name with "*" for the apostrophe, while the class
  // and the layer name keep it.
  const QStringList expected = QStringList{"CV_B_BN_BAUM'1000|baum*1|3|1||0||0|0301000002|BAUM*1|bn_baum'1"}
                               << frames("0301000002")
                               << "CV_B_BN_SYMBOL000|baum*1|7|1||0||0|0301000002|BAUM*1|"
                               << "CV_L_FLUR(ALT)000|continuous|7|0.25||0||0|0501000001||flur(alt)"
                               << "CV_L_X';_DROP_TABLE_TB_TOPIC;000|continuous|8|0.18||0||0|0501000001||" + statement
                               << "CV_L_ALT(1)000|dashed|5|0.35||0||0|0501000001||alt(1)" << frames("0501000001");
  EXPECT_EQ(lines(definitions("value_1 IN ('0301000002','0501000001')")), lines(expected));
  const QStringList written = priorities();
  // The classes are counted rather than compared as a list, because the fixed and text classes
  // stand among the priority rows too.
  for (const QString& row : {"CV_B_BN_BAUM'1000|1||7", "CV_L_FLUR(ALT)000|1||0", "CV_L_X';_DROP_TABLE_TB_TOPIC;000|1||0",
                             "CV_L_ALT(1)000|1||0"})
    EXPECT_EQ(written.count(row), 1) << row.toStdString() << "\n" << lines(written);
  const QStringList recorded = topobasetest::dbfRecords(work + "/TBFEATURE.DBF", {"CVLAYER", "TBFEATURE"});
  // A count of one also shows that the mapping recorded beforehand for CV_L_ALT(1) was used again
  // and not doubled.
  for (const QString& record : {"CV_B_BN_BAUM'1|CV_B_BN_BAUM'1000", "CV_L_FLUR(ALT)|CV_L_FLUR(ALT)000",
                                "CV_L_X';_DROP_TABLE_TB_TOPIC;___|CV_L_X';_DROP_TABLE_TB_TOPIC;000",
                                "CV_L_ALT(1)|CV_L_ALT(1)000"})
    EXPECT_EQ(recorded.count(record), 1) << record.toStdString() << "\n" << lines(recorded);
}

// A model TBDM.DBF cannot record is not made: the next run of its name
// would not find it to remove it. Neither a model number wider than MODEL_ID
// (N 4: from 10000 on) nor TBDM.DBF held locked by another workstation
// leaves a model in Topobase, a record in TBDM.DBF or a lock; the older
// model stays whole and the user is told why, in German.
TEST_P(DisplayModelTest, AModelThatCannotBeRecordedIsNotMade) {
  const QList<Record> objects = fixtureObjects().mid(0, 2);
  generate(objects);
  ASSERT_EQ(boxes, QStringList());
  const QStringList before = definitions();
  const QStringList older = {"1|Civitect|1000|Civitect|CIVITECT-AUTOMATED"};
  ASSERT_EQ(models(), older);
  const QString tbdm = work + "/TBDM.DBF";
  // Tries to lock the whole table through a handle of its own, which fails as long as a run has
  // left a lock behind. It releases its lock again so that the check does not disturb the next
  // run.
  const auto nobodyHoldsALock = [&] {
    MyServer other(tbdm);
    const bool free = other.FLOCK();
    other.UNLOCK();
    return free;
  };

  // another workstation holds TBDM.DBF locked
  {
    // Plays the other workstation: the lock lasts as long as this object, that is for the whole
    // run, and ends with the block so that the later checks can lock the table themselves.
    MyServer other(tbdm);
    ASSERT_TRUE(other.FLOCK()) << other.lastError().toStdString();
    generate(objects);
  }
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains("wurde nicht erzeugt")) << boxes[0].toStdString();
  EXPECT_TRUE(boxes[0].contains("an einem anderen Arbeitsplatz gesperrt")) << boxes[0].toStdString();
  EXPECT_EQ(models(), older);
  EXPECT_EQ(lines(definitions()), lines(before));
  // The record still names model 1, so the next run of the name can find the older model and
  // remove it.
  EXPECT_EQ(bookkeeping(), QStringList({"1|Civitect|" + kUser}));
  EXPECT_TRUE(nobodyHoldsALock());

  // the counter hands out 10000 next
  ASSERT_TRUE(DBAUTOINC(work + "/AUTOINC.DBF").RAISECOUNTER("TB_DA", 10000));
  generate(objects);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith("Das Darstellungsmodell \"Civitect\" wurde nicht erzeugt:")) << boxes[0].toStdString();
  // Four digits end at 9999, so 10000 is the first number that does not fit. The message gives the
  // number, the counter and the field, which is what someone needs to put the counter right.
  EXPECT_TRUE(boxes[0].contains("Die Nummer 10000, die der Zähler TB_DA in AUTOINC.DBF für das neue Modell vergeben hat, "
                                "passt nicht in das Feld MODEL_ID von TBDM.DBF (4 Stellen)."))
      << boxes[0].toStdString();
  EXPECT_EQ(models(), older);
  EXPECT_EQ(lines(definitions()), lines(before));
  EXPECT_EQ(bookkeeping(), QStringList({"1|Civitect|" + kUser}));
  EXPECT_TRUE(nobodyHoldsALock());
}

TEST_P(DisplayModelTest, AWrongPasswordSendsNothingAndSaysSo) {
  // The default for started applies here: a login that fails counts as a started run, so "Start"
  // is disabled afterwards, unlike with input refused beforehand.
  generate(fixtureObjects(), {}, QStringLiteral("falsch"));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.first().startsWith("Ich konnte mich nicht an der Topobase anmelden")) << boxes.first().toStdString();
  EXPECT_TRUE(boxes.first().contains("Es wurde nichts an die Topobase gesendet."));
  EXPECT_EQ(models(), QStringList());
  EXPECT_EQ(definitions(), QStringList());
  EXPECT_TRUE(logLines().last().startsWith("Anmeldung an der Topobase fehlgeschlagen")) << logLines().last().toStdString();
  // The file does not exist because the login comes before the work on TBDM.DBF, so a failed login
  // leaves no bookkeeping to tidy up.
  EXPECT_FALSE(QFile::exists(work + "/TBDM.DBF"));
}

// Runs each DisplayModelTest once per database, with the name of the database in the test's name.
INSTANTIATE_TEST_SUITE_P(Databases, DisplayModelTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return topobasetest::backendName(info.param); });

namespace {

// The same on SQLite only, where the kind of database does not matter.
class DisplayModelRows : public DisplayModelTest {};

} // namespace

TEST_P(DisplayModelRows, VariantsScaleAndCodesChooseTheRows) {
  // One object, the changes to the dialog, and the rows expected for this object only; what is
  // shown on a failure.
  struct Case {
    const char* what;
    Record object;
    std::function<void(Ui::WDLGTBDA_VO*)> prepare;
    QStringList rows;
  };
  // An area with a plain layer in each group and a line type and colour of its own for black and
  // white, so a row tells which group it came from. The cases add code, mode and hatch to copies
  // of it.
  const Record area = layers({"n", "continuous", "7", "25"}, {"g", "continuous", "7", "25"}, {"s", "sl", "8", "25"},
                             {"f", "continuous", "9", "25"});
  // (the list is copied: an initializer_list's elements end with the call)
  const auto untick = [](std::initializer_list<QCheckBox* Ui::WDLGTBDA_VO::*> list) {
    // Returns a function that clears the given boxes once generate() calls it with a form.
    // Pointers to members are used because the form does not exist yet while the table of cases is
    // built.
    return [boxes = QList<QCheckBox* Ui::WDLGTBDA_VO::*>(list)](Ui::WDLGTBDA_VO* form) {
      for (auto box : boxes) (form->*box)->setChecked(false);
    };
  };
  // In the first case clearing CHKNEUTRAL is enough, since the colour box starts unticked; the
  // line rows vanish and only the frames stay. In the second the edge blocks move to the neutral
  // layer as no black and white variant is drawn.
  const QList<Case> cases = {
      {"MARKI2 with neither neutral nor colour",
       with(layers({"n", "continuous", "7", "25"}, {}, {}, {"f", "continuous", "7", "25"}),
            {{"CODE_NR", "0900000001"}, {"FLAECHE", 2}, {"MODE", "MARKI2"}}),
       untick({&Ui::WDLGTBDA_VO::CHKNEUTRAL}),
       frames("0900000001")},
      {"RS edge blocks on the neutral layer without black/white, none for colour",
       with(area, {{"CODE_NR", "0900000001"}, {"FLAECHE", 1}, {"MODE", "RS_RS"}, {"RS_BLK", "b"}, {"RS_BLK_F", "bf"},
                   {"DARST_N_SW", "1"}}),
       untick({&Ui::WDLGTBDA_VO::CHKSW, &Ui::WDLGTBDA_VO::CHKGRENZEN}),
       {"CV_L_N000|continuous|7|0.25||0||0|0900000001||n", "CV_B_N000||7|1||0||0|0900000001||", "CV_B_N000|b|7|1||0||0|0900000001|B|"}},
      {"a hatch name that begins with the comma, at 1:500",
       with(area, {{"CODE_NR", "0900000001"}, {"FLAECHE", 1}, {"MODE", "HA"}, {"HPNAME", ",_I"}, {"HPSCALE", "2"}, {"SYMB", "x"}}),
       [](Ui::WDLGTBDA_VO* form) {
         // Sizes grow with the scale as (denominator / 1000) to the power 0.75. For 500 that is
         // 0.5946035575, the size of the symbols, and the hatch scale 2 becomes 1.189207115. Line
         // weights such as 0.25 and 0.1 do not change. The hatch name ",_I" stays whole, whereas
         // "ANSI31,_I" is cut at the comma.
         form->SLEMASSSTAB->setText("500");
         form->CHKNEUTRAL->setChecked(false);
         form->CHKGRENZEN->setChecked(false);
       },
       {"CV_L_S000|sl|8|0.25|,_I|1.189207115|sl|8|0900000001||s", "CV_L_LEG_SYMBOLRAHMEN_SW000|continuous|7|0.1|,_I|1.189207115|sl|8|0900000001||leg_symbolrahmen_sw",
        "CV_B_N000|x|7|0.5946035575||0||0|0900000001|X|", "CV_B_BN_SYMBOL000|x|7|0.5946035575||0||0|0900000001|X|"}},
      {"MARKI: the neutral group's look in the colour layer's class",
       with(layers({"n", "dashed", "4", "50"}, {}, {}, {"f", "continuous", "9", "25"}),
            {{"CODE_NR", "0900000001"}, {"FLAECHE", 2}, {"MODE", "MARKI"}}),
       {},
       QStringList({"CV_L_N000|dashed|4|0.5||0||0|0900000001||n", "CV_L_F000|dashed|4|0.5||0||0|0900000001||f"}) + frames("0900000001")},
      {"MARKI3: start and end blocks in the neutral group's colour",
       with(layers({"n", "continuous", "4", "25"}), {{"CODE_NR", "0900000001"}, {"FLAECHE", 2}, {"MODE", "MARKI3"}, {"SYMB", "a"}, {"SYMB2", "e"}}),
       {},
       QStringList({"CV_L_N000|continuous|4|0.25||0||0|0900000001||n", "CV_B_N000|a|4|1||0||0|0900000001|A|", "CV_B_N000|e|4|1||0||0|0900000001|E|"}) +
           frames("0900000001") + QStringList({"CV_B_BN_SYMBOL000|a|7|1||0||0|0900000001|A|"})},
      {"MARKI6",
       with(layers({"n", "continuous", "4", "25"}, {"g", "continuous", "1", "25"}, {"s", "continuous", "2", "25"},
                   {"f", "continuous", "3", "25"}),
            {{"CODE_NR", "0900000001"}, {"FLAECHE", 2}, {"MODE", "MARKI6"}, {"SYMB", "a"}}),
       {},
       QStringList({"CV_L_G000|continuous|1|0.25||0||0|0900000001||g", "CV_B_N000|a|4|1||0||0|0900000001|A|n"}) + frames("0900000001") +
           QStringList({"CV_B_BN_SYMBOL000|a|7|1||0||0|0900000001|A|"})},
      {"MARKI9",
       with(layers({"n", "continuous", "4", "25"}, {"g", "continuous", "1", "25"}, {"s", "continuous", "2", "25"},
                   {"f", "continuous", "3", "25"}),
            {{"CODE_NR", "0900000001"}, {"FLAECHE", 2}, {"MODE", "MARKI9"}}),
       {},
       QStringList({"CV_L_N000|continuous|4|0.25||0||0|0900000001||n", "CV_L_S000|continuous|2|0.25||0||0|0900000001||s",
                    "CV_L_F000|continuous|3|0.25||0||0|0900000001||f"}) +
           frames("0900000001")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    generate({c.object}, c.prepare);
    EXPECT_EQ(boxes, QStringList());
    // The cases share one model name, so each replaces the model before it and the highest id is
    // the one just made.
    const QString model = db.rows("SELECT max(id) FROM tb_display_model").value(0);
    // The condition on VALUE_1 leaves out the fixed and text rows, which are the same in each
    // case.
    EXPECT_EQ(lines(definitions("model_id=" + model + " AND value_1='0900000001'")), lines(c.rows));
  }
}

TEST_P(DisplayModelRows, AStatementTheDatabaseRefusesEndsTheRunAndChangesNothing) {
  generate(fixtureObjects().mid(0, 2));
  const QStringList before = definitions();
  // Lets SQLite refuse the first priority row with a text of its own. It is created after the
  // first generation, which must succeed to give the older model, and by the time it strikes the
  // new model's definition rows may already have been sent.
  db.rows("CREATE TRIGGER refuse BEFORE INSERT ON tb_display_model_priority "
          "BEGIN SELECT RAISE(ABORT, 'Prioritaet gesperrt'); END");
  generate(fixtureObjects().mid(0, 2));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.first().contains("Prioritaet gesperrt")) << boxes.first().toStdString();
  EXPECT_EQ(models(), QStringList({"1|Civitect|1000|Civitect|CIVITECT-AUTOMATED"}));
  EXPECT_EQ(lines(definitions()), lines(before));
  const QStringList log = logLines();
  // Looks for the refused statement wherever it stands in the log; the database's own message must
  // follow on the next line, so both can be read together.
  const qsizetype refused = log.indexOf(QRegularExpression("^Von der Topobase abgewiesen: INSERT INTO TB_DISPLAY_MODEL_PRIORITY .*"));
  ASSERT_GE(refused, 0);
  EXPECT_EQ(log.value(refused + 1), "Meldung der Datenbank: Prioritaet gesperrt");
}

// The scale is a whole denominator as a German planner writes it, with
// points grouping thousands or after "1:"; a text that is none is refused
// before a model is drawn or anything is sent, and "Start" stays.
TEST_P(DisplayModelRows, TheScaleIsReadAsAWholeDenominatorOrRefused) {
  // The sizes are (scale / 1000) to the power 0.75: 1000 gives 1, 2500 gives 1.9881768219 and
  // 10000 gives 5.6234132519. In "1.5" the point does not group thousands, so the text is refused
  // instead of being read as 15.
  const struct {
    const char* typed;
    const char* scale; // the model's SCALE; null: refused
    const char* size;  // the element size of a symbol's block row
  } cases[] = {{"1.000", "1000", "1"},          {"1:500", "500", "0.5946035575"}, {"2.500", "2500", "1.9881768219"},
               {" 10000 ", "10000", "5.6234132519"}, {"abc", nullptr, nullptr},   {"", nullptr, nullptr},
               {"0", nullptr, nullptr},         {"1:0", nullptr, nullptr},      {"-500", nullptr, nullptr},
               {"2,5", nullptr, nullptr},       {"1.5", nullptr, nullptr}};
  const Record point = with(layers({"p", "continuous", "7", "25"}), {{"CODE_NR", "0900000001"}, {"FLAECHE", 3}, {"SYMB", "s"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const QStringList before = models();
    // Where no scale is expected, "Start" has to stay enabled, and generate() checks that through
    // its last argument.
    generate({point}, [&](Ui::WDLGTBDA_VO* form) { form->SLEMASSSTAB->setText(QString::fromUtf8(c.typed)); }, kPassword,
             /*started=*/c.scale != nullptr);
    if (!c.scale) {
      // The message quotes the text without the blanks around it and gives the accepted forms; the
      // unchanged list of models then shows that no number of an older model was touched.
      EXPECT_EQ(boxes, QStringList({QString::fromUtf8("Den Maßstab \"%1\" kann ich nicht lesen. Bitte geben Sie die "
                                                      "Maßstabszahl als ganze Zahl ein, etwa 1000, 1.000 oder 1:1000 für "
                                                      "den Maßstab 1:1000.\n\nEs wurde nichts erzeugt.")
                                        .arg(QString::fromUtf8(c.typed).trimmed())}));
      EXPECT_EQ(models(), before);
      continue;
    }
    EXPECT_EQ(boxes, QStringList());
    const QString model = db.rows("SELECT max(id) FROM tb_display_model").value(0);
    EXPECT_EQ(db.rows("SELECT scale FROM tb_display_model WHERE id=" + model), QStringList({c.scale}));
    // The class holds the block row alone, so the size can be compared without sorting out the
    // symbol frames.
    EXPECT_EQ(definitions("model_id=" + model + " AND f_table_name='CV_B_P000'"),
              QStringList({QStringLiteral("CV_B_P000|s|7|%1||0||0|0900000001|S|p").arg(QLatin1String(c.size))}));
  }
}

// Numbers stored as text with the German comma (a hatch scale and a width
// typed on the pages, text heights typed in the options) are read as
// written: "2,5" is 2.5, "0,8" is 0.8.
TEST_P(DisplayModelRows, StoredNumbersWithTheDecimalCommaAreReadAsWritten) {
  // The first setting leads to LEG_1 and the second to LEG_2, with the heights as a user types
  // them.
  textoptions::write(QStringLiteral("Legendenüberschriften"), QStringLiteral("Standard"), QStringLiteral("0,8"));
  textoptions::write(QStringLiteral("Legendentext"), QStringLiteral("Standard"), QStringLiteral("2,5"));
  // HA_PO takes a hatch for black and white and a width for colour, so one object covers both
  // stored numbers: "2,5" must come out as the spacing 2.5 and "0,5" as the line size 0.5. Read
  // only up to the comma they would be 2 and 0.
  const Record area = with(layers({"n", "continuous", "7", "25"}, {"g", "continuous", "7", "25"}, {"s", "sl", "8", "25"},
                                  {"f", "continuous", "9", "25"}),
                           {{"CODE_NR", "0900000001"}, {"FLAECHE", 1}, {"MODE", "HA_PO"}, {"HPNAME", "ANSI31"},
                            {"HPSCALE", "2,5"}, {"RS_PW_1", "0,5"}});
  generate({area}, [](Ui::WDLGTBDA_VO* form) {
    allVariants(form);
    form->CHKNEUTRAL->setChecked(false);
    form->CHKGRENZEN->setChecked(false);
  });
  EXPECT_EQ(boxes, QStringList());
  EXPECT_EQ(lines(definitions("value_1='0900000001'")),
            lines({"CV_L_S000|sl|8|0.25|ANSI31|2.5|sl|8|0900000001||s",
                   "CV_L_LEG_SYMBOLRAHMEN_SW000|continuous|7|0.1|ANSI31|2.5|sl|8|0900000001||leg_symbolrahmen_sw",
                   "CV_L_F000|continuous|9|0.5||0||0|0900000001||f",
                   "CV_L_LEG_SYMBOLRAHMEN_F000|continuous|7|0.1||0||0|0900000001||leg_symbolrahmen_f",
                   "CV_B_N000||7|1||0||0|0900000001||"}));
  // The condition on the style name picks the rows that carry the text height; the other row of
  // each text has a block as its element name and the size 1.
  EXPECT_EQ(lines(definitions("value_1 IN ('LEG_1','LEG_2') AND element_name='Standard'")),
            lines({"CV_T_LEG_UEBER_TBL000|Standard|7|0.8||0||0|LEG_1||leg_ueber",
                   "CV_T_LEG_TEXT_TBL000|Standard|7|2.5||0||0|LEG_2||leg_text"}));
}

// TBFEATURE.DBF held exclusively by another program: the dialog does not
// wait for it, neither when it opens nor at "Start", and the user reads in
// German why no model was made.
TEST_P(DisplayModelRows, ATableHeldElsewhereIsToldAtOnceInGerman) {
  { dbFeatureClass created; } // TBFEATURE.DBF with its index
  const std::string table = QFile::encodeName(work + "/TBFEATURE.DBF").toStdString();
  // Both signals are made before the fork so that parent and child share them: one says that the
  // table is open, the other that it may be given up.
  testsupport::Handoff held("the other program holding TBFEATURE.DBF"), done("the end of the test");
  const pid_t other = fork();
  if (other == 0) {
    // The signal is sent only after the table has been opened, so the parent cannot start its
    // dialog too early.
    xbase::Table exclusive(table, {false, false, "DBFCDX"});
    held.send();
    done.wait();
    // Ends the child at once, without running the test program's exit handlers or the remaining
    // tests a second time. The system closes the table along with the process.
    _exit(0);
  }
  ASSERT_TRUE(held.wait());
  QElapsedTimer clock;
  clock.start();
  // The time covers making the dialog as well as "Start", since a wait at either point would keep
  // the user waiting.
  generate(fixtureObjects().mid(0, 2));
  const qint64 ms = clock.elapsed();
  // Sent before the checks and before waiting for the child, which would otherwise hold the table
  // and never end.
  done.send();
  EXPECT_TRUE(testsupport::childSucceeds(other, "the other program"));
  EXPECT_LT(ms, 8000) << "the dialog waited for the table";
  EXPECT_EQ(boxes, QStringList({"Das Darstellungsmodell \"Civitect\" wurde nicht erzeugt:\nDie Tabelle TBFEATURE.DBF ist an "
                                "einem anderen Arbeitsplatz oder von einem anderen Programm exklusiv geöffnet.\n\nDie "
                                "Topobase ist unverändert; ein älteres Modell dieses Namens bleibt erhalten."}));
  EXPECT_EQ(models(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(SQLite, DisplayModelRows, ::testing::Values(Backend::SQLite),
                         [](const auto& info) { return topobasetest::backendName(info.param); });

namespace {

// For what the dialog does on its own: it has a work folder and a profile of three objects but
// sets up no database, so a test that needs one makes its own.
class DisplayModelDialog : public ::testing::Test {
protected:
  void SetUp() override {
    work = testsupport::makeTempDir(QStringLiteral("inst")) + QStringLiteral("/DBK");
    ASSERT_TRUE(QDir().mkpath(work));
    SetGlobal(QStringLiteral("CDBKPATH"), winpath::toWindows(work).toUpper() + QLatin1Char('\\'));
    // The three objects are the source of the "3" in FTANZAHL and of the steps in the progress
    // test.
    profile = winpath::toWindows(writeProfile(testsupport::makeTempDir(QStringLiteral("profile")), fixtureObjects().mid(0, 3)));
  }
  QString work;
  QString profile;
};

} // namespace

TEST_F(DisplayModelDialog, ANewDialogShowsItsDefaults) {
  wdlgTBDA dialog(nullptr, profile, kPassword);
  Ui::WDLGTBDA_VO* f = dialog.form();
  EXPECT_EQ(dialog.windowTitle(), "TB-Darstellungsmodell");
  EXPECT_EQ(f->SLENAME->text(), "Civitect");
  EXPECT_EQ(f->SLEBESCHREIBUNG->text(), "Civitect");
  EXPECT_EQ(f->SLEMASSSTAB->text(), "1000");
  EXPECT_TRUE(f->CHKNEUTRAL->isChecked());
  EXPECT_TRUE(f->CHKGRENZEN->isChecked());
  EXPECT_TRUE(f->CHKSW->isChecked());
  EXPECT_FALSE(f->CHKFARBE->isChecked());
  EXPECT_TRUE(f->PBSTART->isEnabled());
  EXPECT_FALSE(f->PBCANCEL->isEnabled());
  EXPECT_EQ(f->PBCANCEL->text(), "&Fertig");
  // The dialog is never shown here, so isVisible() would be false in any case; isVisibleTo() tells
  // whether the control would appear along with the dialog.
  EXPECT_FALSE(f->ocxTopobase->isVisibleTo(&dialog));
  EXPECT_EQ(f->SLENAME->toolTip(), "Name des zu erzeugenden Darstellungsmodells");
  // The comparison covers the whole file, so opening the dialog may write this one line and
  // nothing more.
  EXPECT_EQ(QString::fromUtf8(testsupport::readFile(work + "/CV2TBDM.LOG")),
            "Export in Darstellungsmodell " + profile + " Logdatei geöffnet\n");
  // the tables it uses are there, the mapping table in the work folder
  EXPECT_TRUE(QFile::exists(work + "/TBFEATURE.DBF"));
  EXPECT_TRUE(QFile::exists(work + "/AUTOINC.DBF"));
}

TEST_F(DisplayModelDialog, ThePrototypeFolderComesFromTheSettingsOrBesideTheWorkFolder) {
  struct Case {
    QString setting, folder;
  };
  const QString gfk = winpath::toWindows(work).toUpper().replace("DBK", "GFK") + "\\";
  // An empty setting falls back to the folder beside the work folder. A folder without a closing
  // backslash gets one, and a folder that has it does not get a second.
  for (const Case& c : {Case{"", gfk}, Case{"P:\\VORLAGEN", "P:\\VORLAGEN\\"}, Case{"P:\\VORLAGEN\\", "P:\\VORLAGEN\\"}}) {
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-PROTOTYP"), c.setting);
    EXPECT_EQ(wdlgTBDA(nullptr, profile, kPassword).prototypeFolder(), c.folder) << c.setting.toStdString();
  }
}

TEST_F(DisplayModelDialog, EachDialogKeepsItsPriorityBookkeepingToItself) {
  // an earlier version's file in the work folder is nobody's now
  testsupport::writeFile(work + "/TBDSPLP.DBF", "older");
  wdlgTBDA first(nullptr, profile, kPassword);
  wdlgTBDA second(nullptr, profile, kPassword);
  // Two dialogs open at the same time must not share a table, or the classes noted by one would
  // count as present in the other.
  EXPECT_NE(first.priorityTable(), second.priorityTable());
  EXPECT_TRUE(QFile::exists(first.priorityTable()));
  EXPECT_FALSE(first.priorityTable().startsWith(work));
  EXPECT_EQ(testsupport::readFile(work + "/TBDSPLP.DBF"), "older");
  EXPECT_EQ(topobasetest::dbfFields(first.priorityTable()), QStringList({"FEATURECLS C 100 0", "MODEL_ID N 5 0"}));
  // Kept before the dialog is closed, as the check that follows needs the path of a table that is
  // gone by then.
  const QString path = first.priorityTable();
  first.PBCancel();
  EXPECT_FALSE(QFile::exists(path));
}

// A model name (or Topobase user) TBDM.DBF cannot record, with a letter the
// tables' code page lacks or longer than its 100 characters, is refused
// before the counter counts, Topobase is called or anything is written; a
// letter pasted into the name is refused at once and the edit keeps what
// it had.
TEST_F(DisplayModelDialog, ANameTbdmCannotRecordIsRefusedBeforeAnythingIsMade) {
  const QString longName = QString(101, 'M');
  // The first name has letters outside the tables' code page, the second is one character longer
  // than the 100 allowed, and in the third case the name is fine but the user is not. The message
  // must name the field concerned each time.
  const struct {
    QString name;
    QString user;
    QString why;
  } cases[] = {{QString::fromUtf8("Civitect Łódź"), kUser, QString::fromUtf8("Feld MODEL_NAME: die Zeichen Ł und ź gibt es")},
               {longName, kUser, "Der Wert " + longName + " passt nicht in das Feld MODEL_NAME, Daten nicht gespeichert!"},
               {"Civitect", QString::fromUtf8("Dvořák"), QString::fromUtf8("Feld TB_USER: das Zeichen ř gibt es")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.left(20).toStdString());
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-NAME"), c.user);
    wdlgTBDA dialog(nullptr, profile, kPassword);
    // Read after the dialog has been made, because opening it creates AUTOINC.DBF; any difference
    // later on comes from PBStart().
    const QByteArray counter = testsupport::readFile(work + "/AUTOINC.DBF");
    // Set by code, the name is accepted by the edit, so the refusal has to come from "Start".
    // Pasting, tried at the end of this test, is refused in the edit itself.
    dialog.form()->SLENAME->setText(c.name);
    ui::MessageBoxRecorder recorder;
    dialog.PBStart();
    ASSERT_EQ(recorder.boxes().size(), 1);
    EXPECT_EQ(recorder.boxes()[0].caption, "TB-Darstellungsmodell");
    EXPECT_TRUE(recorder.texts()[0].startsWith("Das Darstellungsmodell \"" + c.name + "\" wurde nicht erzeugt:\n"))
        << recorder.texts()[0].toStdString();
    EXPECT_TRUE(recorder.texts()[0].contains(c.why)) << recorder.texts()[0].toStdString();
    EXPECT_TRUE(dialog.form()->PBSTART->isEnabled()) << "nothing was started";
    EXPECT_TRUE(dialog.form()->PBCANCEL->isEnabled());
    EXPECT_EQ(testsupport::readFile(work + "/AUTOINC.DBF"), counter) << "the counter did not count";
    EXPECT_FALSE(QFile::exists(work + "/TBDM.DBF"));
  }
  wdlgTBDA dialog(nullptr, profile, kPassword);
  ui::MessageBoxRecorder recorder;
  QApplication::clipboard()->setText(QString::fromUtf8("Plan Győr"));
  // With everything selected an accepted paste would replace the whole name, so the unchanged
  // "Civitect" shows that nothing of the pasted text got in, not even its plain letters.
  dialog.form()->SLENAME->selectAll();
  dialog.form()->SLENAME->paste();
  EXPECT_EQ(dialog.form()->SLENAME->text(), "Civitect");
  EXPECT_EQ(recorder.texts(), QStringList{QString::fromUtf8("Der Wert Plan Győr passt nicht in das Feld MODEL_NAME: das "
                                                            "Zeichen ő gibt es in seinem Zeichensatz Windows-1252 nicht, "
                                                            "Daten nicht gespeichert!")});
}

TEST_F(DisplayModelDialog, AMissingControlIsReportedAndNothingIsWritten) {
  topobase::setControlMissing(true);
  wdlgTBDA dialog(nullptr, profile, kPassword);
  ui::MessageBoxRecorder recorder;
  dialog.PBStart();
  // Reset before the first check: the switch is global, and an ASSERT that fails leaves the test
  // at once, which would let the control seem missing to the tests after it.
  topobase::setControlMissing(false);
  ASSERT_EQ(recorder.boxes().size(), 1);
  EXPECT_EQ(recorder.boxes().first().caption, "Fehler!");
  EXPECT_EQ(recorder.boxes().first().text, "Topobase.ocx konnte nicht initialisiert werden!");
  EXPECT_EQ(recorder.boxes().first().icon, ui::BoxIcon::Error);
  EXPECT_TRUE(dialog.form()->PBCANCEL->isEnabled());
  // The missing control is noticed once the run has begun, so "Start" is off and the number of
  // objects is already shown, yet the dialog can still be closed.
  EXPECT_FALSE(dialog.form()->PBSTART->isEnabled());
  EXPECT_EQ(dialog.form()->FTANZAHL->text(), "3");
}

TEST_F(DisplayModelDialog, TheProgressFollowsTheRecordsRead) {
  TopobaseDatabase db(Backend::SQLite);
  // The fixture sets neither user nor service, so this test stores both for the database it has
  // just made, before the dialog is opened.
  TOPOBASE_SET_UP(db);
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-NAME"), kUser);
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-DIENST"), db.service());
  wdlgTBDA dialog(nullptr, profile, kPassword);
  QList<int> shown;
  // Connected before the start so that no step is missed. The signal comes only when the value
  // changes, so a percentage set twice is seen once.
  QObject::connect(dialog.form()->PBELEMS, &QProgressBar::valueChanged, [&](int v) { shown << v; });
  ui::MessageBoxRecorder recorder;
  dialog.PBStart();
  EXPECT_EQ(recorder.texts(), QStringList());
  EXPECT_EQ(dialog.form()->FTANZAHL->text(), "3");
  // Three records give 100/3, 200/3 and 300/3 cut to whole numbers: 33, 66 and 100. The last step
  // must reach 100 exactly.
  EXPECT_EQ(shown, QList<int>({33, 66, 100}));
}

// With CIVITECT_SCREENSHOT_DIR set (run under Xvfb), pictures of both dialogs.
TEST_F(DisplayModelDialog, Screenshots) {
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  // Skips rather than passes when the variable is missing, so the report shows that no pictures
  // were made.
  if (dir.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  wdlgTBDA dialog(nullptr, profile, kPassword);
  dialog.show();
  dialog.form()->FTANZAHL->setText("3");
  dialog.form()->PBELEMS->setValue(66);
  EXPECT_TRUE(dialog.grab().save(dir + "/wdlgTBDA.png"));
  textoptions::write(QStringLiteral("Legendenüberschriften"), QStringLiteral("Arial"), QStringLiteral("2.5"));
  wdlgTBOptions options(&dialog);
  options.show();
  EXPECT_TRUE(options.grab().save(dir + "/wdlgTBOptions.png"));
}

// The balance window's schema view: totals at every depth, the info line,
// the tree order, a record's area found by its whole key number, the
// printout (pdftotext) from a print table of its own, sheet 4 of the Excel
// export (openpyxl) and the zoom on selection.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "acad/acadglobals.h"
#include "balance/window/wdtaflbil.h"
#include "balance/window/wdtaflbilschema.h"
#include "frame/globals/globals.h"
#include "frame/shell/mytabcontrol.h"
#include "lib/cv_server/dbflbil.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/automation/classregistry.h"
#include "platform/disk/disk.h"
#include "platform/home/civitecthome.h"
#include "platform/shell/shell.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "tests/balance/balancefixture.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "tests/support/workbook.h"

// Lists of texts in the failure messages (acadfixture.h prints a text).
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{';
  // Each text is quoted, so blanks at its ends show in a failure message; the separator also
  // follows the last text.
  for (const QString& s : list) *os << '"' << s.toStdString() << "\", ";
  *os << '}';
}

namespace {

// One row of a schema for writeSchema. The members are bare pointers, so text that is not a
// literal must stay alive until writeSchema has returned.
struct Element {
  const char* name;
  const char* code; // "" for the sum element and groups
  // "ROOT" marks the sum element. Otherwise this is the parent's key, its name in upper case:
  // "Bauflächen" is referred to as "BAUFLÄCHEN".
  const char* parent;
};

// The tree as text: "text(child,child)".
QString shape(const QTreeWidgetItem* item) {
  // Works depth first and keeps the order of the tree's children, so one string comparison checks
  // texts, nesting and order together.
  QString out = item->text(0);
  // An item without children gets no parentheses; a group and a row without children would
  // therefore look alike here.
  if (item->childCount() == 0) return out;
  QStringList children;
  for (int i = 0; i < item->childCount(); ++i) children << shape(item->child(i));
  return out + QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Common base of the schema tests: it writes schemas into the tables, opens balance windows and
// reads the tree back as text. Area tables come from the base fixture's writeTable. Schema and
// table have to be written before open(), as the tests expect the tree to be there once the window
// is constructed.
class SchemaView : public BalanceFixture {
protected:
  // The base goes first, since root is used right after it. QFile::copy does not overwrite, so a
  // report already present in DBK fails the set-up, and a fatal failure here skips the test body.
  void SetUp() override {
    BalanceFixture::SetUp();
    ASSERT_TRUE(QFile::copy(QStringLiteral(CIVITECT_SAMPLES "/workdir/DBK/FlBilSch.rpt"), root + "/DBK/FlBilSch.rpt"));
  }
  // The windows are destroyed before the base clears up, so that none of them outlives the
  // surroundings it was opened in.
  void TearDown() override {
    m_windows.clear();
    BalanceFixture::TearDown();
  }

  // A schema written as the manager writes it: the sum element first,
  // every parent before its children.
  void writeSchema(qlonglong number, const QString& name, std::initializer_list<Element> elements) {
    // The schema's own record comes first; its elements refer to it by BIL_NR. The ASSERT macros
    // need a function returning void, and a failure leaves this helper but not the test that
    // called it.
    dbFlBil schemas;
    ASSERT_TRUE(schemas.APPEND());
    schemas.FIELDPUT("BIL_NR", number);
    schemas.FIELDPUT("NAME", name);
    ASSERT_TRUE(schemas.COMMIT());
    dbFlBilDef table;
    for (const Element& e : elements) {
      // A code number makes the element an area (ART 1); an empty one makes it a group or the sum
      // (ART 0).
      const bool area = *e.code != 0;
      const bool sum = QLatin1String(e.parent) == QLatin1String("ROOT");
      ASSERT_TRUE(table.APPEND());
      table.FIELDPUT("BIL_NR", number);
      table.FIELDPUT("NAME", QString::fromUtf8(e.name));
      table.FIELDPUT("CODE_NR", QString::fromUtf8(e.code));
      table.FIELDPUT("PARENTNAME", QString::fromUtf8(e.parent));
      table.FIELDPUT("ART", area ? 1 : 0);
      // Every element but the sum gets 2, however deep it hangs: "Wohnen" under "BAUFLÄCHEN" also
      // has 2. The depths the tests expect can therefore come only from the PARENTNAME chain.
      table.FIELDPUT("EBENE", sum ? 1 : 2);
      ASSERT_TRUE(table.COMMIT());
    }
  }
  // S > A (1, 2), B (3)
  void writePartSchema() {
    // The group names are already in upper case, so name and key are the same text here. Several
    // tests rely on the keys 1 and 2 under A and 3 under B.
    writeSchema(7, "Plan", {{"S", "", "ROOT"}, {"A", "", "S"}, {"B", "", "S"}, {"1 Wohnen", "1", "A"},
                            {"2 Mischgebiet", "2", "A"}, {"3 Grün", "3", "B"}});
  }
  // Opens the area table `name` of the fixture. The window belongs to m_windows and lives until
  // TearDown, so a test may keep the plain pointer and may open several windows.
  WDTAFLBIL* open(const QString& name, bool onTop = true) {
    auto* window = new WDTAFLBIL(nullptr, areaPath(name), onTop);
    // Qt must not delete the window when it closes, because the unique_ptr in m_windows deletes
    // it; with the attribute set it could be deleted twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_windows.emplace_back(window);
    return window;
  }
  // Returns the window's first tab, checked by its symbol and its title. The result is null if
  // that tab is of another class; since the function returns a value, it can only use EXPECT, and
  // the caller has to stop on null.
  static WDTAFLBILSCHEMA* view(WDTAFLBIL* window) {
    EXPECT_EQ(window->TABFLBIL()->ANAMESYM().value(0), "TREE");
    EXPECT_EQ(window->TABFLBIL()->tabText(0), "Schematische Darstellung Flächen");
    return qobject_cast<WDTAFLBILSCHEMA*>(window->TABFLBIL()->ATABS().value(0));
  }
  // This member hides the free function of the same name, hence the `::` in the call. An empty
  // tree gives an empty text, and only the first top item is read, as a schema has one sum at the
  // top.
  static QString shape(WDTAFLBILSCHEMA* page) {
    QTreeWidget* tree = page->TRVSCHEMA();
    return tree->topLevelItemCount() ? ::shape(tree->topLevelItem(0)) : QString();
  }

  // Owner of all windows opened by a test; cleared in TearDown.
  std::vector<std::unique_ptr<WDTAFLBIL>> m_windows;
};

// A gets 10 + 20 = 30, B gets 5 and S 35. The two records of key number 1 stay separate rows and
// are not merged into one.
TEST_F(SchemaView, TotalsPerGroupAndSchema) {
  writePartSchema();
  writeTable("FL_", "PLAN", {{"1", "Wohnen", 10, "A1"}, {"3", "Grün", 5, "A2"}, {"1", "Wohnen", 20, "A3"}});
  WDTAFLBILSCHEMA* page = view(open("PLAN"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->CMBSCHEMA()->currentText(), "Plan");
  // the entries of one parent in the reverse order of the list
  EXPECT_EQ(shape(page), "S    (35.00 m²)(B    (5.00 m²)(Grün    (5.00 m²)),"
                         "A    (30.00 m²)(Wohnen    (20.00 m²),Wohnen    (10.00 m²)))");
  EXPECT_EQ(page->infoText(), "3 Flächen vorhanden");
  QTreeWidgetItem* top = page->TRVSCHEMA()->topLevelItem(0);
  EXPECT_TRUE(top->font(0).bold());
  EXPECT_FALSE(top->child(0)->font(0).bold());
  // child(1) is A, as B comes before it, and its first row is the 20 m² of A3, the later of the
  // two records. Both rows are named Wohnen, so the name alone would not tell them apart.
  EXPECT_EQ(page->itemOfKey("WohnenA3"), top->child(1)->child(0)) << "rows: name and object as key";
  // A group's key is its bare name, without an object appended.
  EXPECT_TRUE(page->itemOfKey("A")->isExpanded());
}

// WOHNEN lies inside BAUFLÄCHEN, so its 7 m² must enter BAUFLÄCHEN once (7 + 30 = 37) and SUMME
// once (37 + 3 = 40). The records come in the order 1, 6, 2, which puts another group's record
// between the two that share BAUFLÄCHEN.
TEST_F(SchemaView, ANestedGroupCountsOnceAtEveryDepthWhateverTheRecordOrder) {
  writeSchema(7, "Plan", {{"Summe", "", "ROOT"}, {"Bauflächen", "", "SUMME"}, {"Wohnen", "", "BAUFLÄCHEN"},
                          {"Verkehr", "", "SUMME"}, {"1 WA", "1", "WOHNEN"}, {"2 MI", "2", "BAUFLÄCHEN"},
                          {"6 Straße", "6", "VERKEHR"}, {"9 leer", "9", "LEERE GRUPPE"}});
  writeTable("FL_", "PLAN", {{"1", "WA", 7, "B1"}, {"6", "Straße", 3, "B2"}, {"2", "MI", 30, "B3"}});
  WDTAFLBILSCHEMA* page = view(open("PLAN"));
  EXPECT_EQ(shape(page), "SUMME    (40.00 m²)(VERKEHR    (3.00 m²)(Straße    (3.00 m²)),"
                         "BAUFLÄCHEN    (37.00 m²)(WOHNEN    (7.00 m²)(WA    (7.00 m²)),MI    (30.00 m²)))");
  // the entry list: rows in the table's (key-number) order, then the groups
  // in the order they were met, the sum last
  QStringList names;
  // The names are trimmed because this check is about the order of the entries, not about blanks
  // around them.
  for (const SchemaEntry& e : page->entries()) names << e.name.trimmed();
  EXPECT_EQ(names, (QStringList{"WA", "MI", "Straße", "WOHNEN", "BAUFLÄCHEN", "VERKEHR", "SUMME"}));

  // The print array lists the same entries depth first, each group ahead of its contents, unlike
  // entries(), where the rows precede the groups. WA has level 4: SUMME, BAUFLÄCHEN, WOHNEN and
  // then the row.
  const QList<SchemaLine> outline = page->GETPRINTARRAY();
  QStringList lines;
  for (const SchemaLine& l : outline) lines << QString::number(l.level) + " " + l.name.trimmed();
  EXPECT_EQ(lines, (QStringList{"1 SUMME", "2 VERKEHR", "3 Straße", "2 BAUFLÄCHEN", "3 WOHNEN", "4 WA", "3 MI"}));
}

// The tree line by line from the top, each line its depth (1 the top) and
// text: what the outline must show.
void walk(const QTreeWidgetItem* item, int level, QStringList& out) {
  // The item is added before its children, giving the order in which an expanded tree reads from
  // top to bottom. `out` is appended to, so the caller starts with an empty list.
  out << QString::number(level) + " " + item->text(0);
  for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), level + 1, out);
}

// Three levels of groups beside each other, a row straight under the sum,
// rows of many key numbers interleaved and records enough for several
// printed pages: the outline is the tree line by line (the sum, every group
// before what hangs under it, the entries of one parent in the reverse
// order of the list), and so it is printed.
TEST_F(SchemaView, TheOutlineOfManyGroupsIsTheTreeLineByLineOverSeveralPages) {
  // Six groups besides the sum. Key number 10 hangs straight under the sum, and 11 names the
  // parent GEBROCHEN, which no element defines, so its records can have no place in the tree.
  writeSchema(7, "Plan", {{"Summe", "", "ROOT"}, {"Bauflächen", "", "SUMME"}, {"Wohnen", "", "BAUFLÄCHEN"},
                          {"Gewerbe", "", "BAUFLÄCHEN"}, {"Verkehr", "", "SUMME"}, {"Grün", "", "SUMME"},
                          {"Spielplätze", "", "GRÜN"}, {"1 WA", "1", "WOHNEN"}, {"2 WR", "2", "WOHNEN"},
                          {"3 MI", "3", "BAUFLÄCHEN"}, {"4 GE", "4", "GEWERBE"}, {"5 GI", "5", "GEWERBE"},
                          {"6 Straße", "6", "VERKEHR"}, {"7 Weg", "7", "VERKEHR"}, {"8 Park", "8", "GRÜN"},
                          {"9 Spiel", "9", "SPIELPLÄTZE"}, {"10 Wasser", "10", "SUMME"},
                          {"11 Verwaist", "11", "GEBROCHEN"}});
  // 150 = 13 * 11 + 7, so seven of the eleven key numbers occur 14 times and four occur 13 times.
  // Key number 11 falls on i = 3, 14, ... 146, which is 14 records; this is the 14 taken off the
  // expected number of lines below. Another count changes that figure and the expected totals.
  constexpr int kRecords = 150;
  // Holds the bytes that the rows are built from by constData(). It is declared before the rows
  // and so outlives them.
  std::vector<QByteArray> texts;
  texts.reserve(3 * kRecords);
  std::vector<BalanceRow> rows;
  for (int i = 0; i < kRecords; ++i) {
    // 7 and 11 have no common factor, so eleven records in a row use each key number from 1 to 11
    // once, in the order 1, 8, 4, 11, 7, 3, 10, 6, 2, 9, 5. No two neighbouring records share a
    // key number.
    texts.push_back(QByteArray::number(i * 7 % 11 + 1));
    texts.push_back("Fläche " + QByteArray::number(i));
    texts.push_back("H" + QByteArray::number(i));
    // The areas run from 10 to 159 and differ for each record, so a row in the wrong place changes
    // a total or a line. Record 141 has 151 m² and is the last one with key number 9.
    rows.push_back({texts[3 * i].constData(), texts[3 * i + 1].constData(), 10.0 + i,
                    texts[3 * i + 2].constData()});
  }
  writeTable("FL_", "PLAN", rows);
  const QString pdfs = testsupport::makeTempDir(QStringLiteral("pdf"));
  WDTAFLBILSCHEMA* page = view(open("PLAN"));
  ASSERT_EQ(page->TRVSCHEMA()->topLevelItemCount(), 1);
  QStringList tree;
  // The expected lines are taken from the widget itself, starting at level 1, so outline and tree
  // are compared without a list written by hand.
  walk(page->TRVSCHEMA()->topLevelItem(0), 1, tree);
  const QList<SchemaLine> outline = page->GETPRINTARRAY();
  QStringList lines;
  for (const SchemaLine& l : outline) lines << QString::number(l.level) + " " + l.text;
  EXPECT_EQ(lines, tree);
  // the key number 11 hangs under no group of the schema
  EXPECT_EQ(lines.size(), 1 + 6 + kRecords - 14);
  // the groups, made after the rows, come first; the last record of a key
  // number first
  EXPECT_EQ(lines.mid(0, 4), (QStringList{"1 SUMME    (11492.00 m²)", "2 GRÜN    (2260.00 m²)",
                                          "3 SPIELPLÄTZE    (1105.00 m²)", "4 Fläche 141    (151.00 m²)"}));
  // `name` is the bare name, while `text`, compared above, also carries the total.
  EXPECT_EQ(outline[0].name, "SUMME");
  EXPECT_EQ(outline[1].name, "GRÜN");

  // The printout is looked for in this folder. The variable is set just around the print and
  // removed at once, so that it does not reach later tests in the same process.
  qputenv("CIVITECT_REPORT_FOLDER", pdfs.toUtf8());
  page->PBDRUCKEN();
  qunsetenv("CIVITECT_REPORT_FOLDER");
  QProcess p;
  // -layout keeps the columns of the page, and the final "-" sends the text to standard output.
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfs + "/Flächenbilanz.pdf", QStringLiteral("-")});
  ASSERT_TRUE(testsupport::waitForEnd(p, QStringLiteral("pdftotext")));
  const QString printed = QString::fromUtf8(p.readAllStandardOutput());
  // pdftotext ends a page with a form feed, so three of them mean at least three pages.
  EXPECT_GE(printed.count('\f'), 3) << "several pages";
  // every line of the outline, in its order (pdftotext gives runs of blanks
  // as one)
  qsizetype at = 0;
  for (const SchemaLine& l : outline) {
    // escape() writes a blank as backslash and blank, which is replaced by \s+ so that any run of
    // white space matches. The search starts at the previous hit: a line printed ahead of its
    // predecessor is not found and gives -1.
    at = printed.indexOf(QRegularExpression(QRegularExpression::escape(l.text.simplified()).replace("\\ ", "\\s+")), at);
    // Has to be fatal, because a negative start would make the next indexOf count from the end of
    // the text.
    ASSERT_GE(at, 0) << l.text.toStdString() << " not printed in its place";
  }
}

// One table against the fixed schema of the test below: its records, the info line expected and
// the tree expected, where "" stands for a tree without items.
struct InfoCase {
  const char* name;
  std::vector<BalanceRow> rows;
  const char* info;
  const char* shape;
};

// googletest finds this overload by the argument's namespace and prints the case's name instead of
// its raw bytes.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in ::testing::Test a
// second time beside the fixture's own.
class SchemaViewInfo : public SchemaView, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(SchemaViewInfo, CountsTheRecordsTheSchemaDoesNotCover) {
  // The key numbers 1, 10 and 1.1 begin alike, so a comparison by prefix would put a record under
  // the wrong group. Key number 20 is in the schema, but its parent WEG is not.
  writeSchema(7, "Plan", {{"S", "", "ROOT"}, {"A", "", "S"}, {"B", "", "S"}, {"1 Wohnen", "1", "A"},
                          {"10 Zehn", "10", "B"}, {"1.1 Teil", "1.1", "B"}, {"20 Verwaist", "20", "WEG"}});
  writeTable("FL_", "PLAN", GetParam().rows);
  WDTAFLBILSCHEMA* page = view(open("PLAN"));
  // The first number counts all records of the table, the second those without a place in the
  // tree; with none left over the second half is missing. The rows of the uncovered records must
  // not enter the totals either.
  EXPECT_EQ(page->infoText(), QString::fromUtf8(GetParam().info));
  EXPECT_EQ(shape(page), QString::fromUtf8(GetParam().shape));
}

// The case names become part of the test names, so they must be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    SchemaView, SchemaViewInfo,
    ::testing::Values(
        InfoCase{"AKeyOutsideTheSchema", {{"1", "Wohnen", 4, "C1"}, {"77", "Fremd", 2, "C2"}},
                 "2 Flächen vorhanden, 1 Flächen nicht im Schema enthalten!",
                 "S    (4.00 m²)(A    (4.00 m²)(Wohnen    (4.00 m²)))"},
        // key 1 is neither the element 10 nor 1.1
        InfoCase{"KeyOneBesideTenAndOnePointOne", {{"10", "Zehn", 8, "C1"}, {"1", "Wohnen", 4, "C2"}},
                 "2 Flächen vorhanden",
                 "S    (12.00 m²)(B    (8.00 m²)(Zehn    (8.00 m²)),A    (4.00 m²)(Wohnen    (4.00 m²)))"},
        InfoCase{"NoKeyNumber", {{"", "Ohne", 4, "C1"}}, "1 Flächen vorhanden, 1 Flächen nicht im Schema enthalten!", ""},
        // an area whose group is gone (its record stayed locked when the group
        // was deleted) cannot be placed: it is said, not dropped silently
        InfoCase{"AnAreaWhoseGroupIsGone", {{"1", "Wohnen", 4, "C1"}, {"20", "Verwaist", 3, "C2"}},
                 "2 Flächen vorhanden, 1 Flächen nicht im Schema enthalten!",
                 "S    (4.00 m²)(A    (4.00 m²)(Wohnen    (4.00 m²)))"}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

TEST_F(SchemaView, ChoosingAnotherSchemaBuildsItsTree) {
  writePartSchema();
  // Here key number 3 hangs straight under the sum, and key number 1 does not occur at all.
  writeSchema(8, "Anders", {{"Alles", "", "ROOT"}, {"3 Grün", "3", "ALLES"}});
  writeTable("FL_", "PLAN", {{"1", "Wohnen", 10, "A1"}, {"3", "Grün", 5, "A2"}});
  WDTAFLBILSCHEMA* page = view(open("PLAN"));
  ASSERT_EQ(page->CMBSCHEMA()->count(), 2);
  page->CMBSCHEMA()->setCurrentText("Plan");
  // The test calls the selection handler itself after changing the combo box, and looks at the
  // tree after that.
  page->LISTBOXSELECT(page->CMBSCHEMA());
  EXPECT_EQ(shape(page), "S    (15.00 m²)(B    (5.00 m²)(Grün    (5.00 m²)),A    (10.00 m²)(Wohnen    (10.00 m²)))");
  page->CMBSCHEMA()->setCurrentText("Anders");
  page->LISTBOXSELECT(page->CMBSCHEMA());
  // The tree is built anew, not added to: nothing of S, A or B is left. The 10 m² of key number 1
  // drop out of the total, and the info line reports that record instead.
  EXPECT_EQ(shape(page), "ALLES    (5.00 m²)(Grün    (5.00 m²))");
  EXPECT_EQ(page->infoText(), "2 Flächen vorhanden, 1 Flächen nicht im Schema enthalten!");
}

// Schemas and groups named as planners name them, written as the manager
// writes them (names trimmed, PARENTNAME the parent's key as the order NAME
// upper-cases it: "ß" stays): the schema is chosen and every row counts.
struct NameCase {
  // Becomes part of the test name and is therefore plain ASCII, unlike the name under test.
  const char* label;
  // The name as typed, possibly with blanks at its ends, which the test trims before writing it.
  const char* name;
  // The text by which children refer to the group and under which the tree shows it.
  const char* key;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class SchemaViewNames : public SchemaView, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SchemaViewNames, KeepEveryRowInTheTotals) {
  // Kept in a variable because the Element below points into these bytes while writeSchema runs.
  // After trimming, " Verkehr" and "Verkehr " are both written as "Verkehr".
  const QByteArray name = QString::fromUtf8(GetParam().name).trimmed().toUtf8();
  // A second schema, so that the one under test has to be picked by its name and is not simply the
  // sole entry.
  writeSchema(3, "Anders", {{"Alles", "", "ROOT"}});
  // The schema and its first group get the same name, so one case covers both the choice in the
  // combo box and the grouping.
  writeSchema(7, QString::fromUtf8(name),
              {{"Gesamtfläche Straßenbau", "", "ROOT"},
               {name.constData(), "", "GESAMTFLÄCHE STRAßENBAU"},
               {"1 Wohnen", "1", GetParam().key},
               {"6 Straßenverkehrsflächen", "6", "GESAMTFLÄCHE STRAßENBAU"}});
  writeTable("FL_", "PLAN", {{"1", "Wohnen", 10, "A1"}, {"6", "Straßenverkehrsflächen", 5, "A2"}});
  WDTAFLBILSCHEMA* page = view(open("PLAN"));
  page->CMBSCHEMA()->setCurrentText(QString::fromUtf8(name));
  page->LISTBOXSELECT(page->CMBSCHEMA());
  const QString key = QString::fromUtf8(GetParam().key);
  EXPECT_EQ(shape(page), "GESAMTFLÄCHE STRAßENBAU    (15.00 m²)(" + key +
                             "    (10.00 m²)(Wohnen    (10.00 m²)),Straßenverkehrsflächen    (5.00 m²))");
  EXPECT_EQ(page->infoText(), "2 Flächen vorhanden");
  QStringList lines;
  for (const SchemaLine& l : page->GETPRINTARRAY()) lines << QString::number(l.level) + " " + l.name.trimmed();
  // Key number 6 hangs straight under the sum and is at level 2 like the group; Wohnen is one
  // deeper. The row keeps its own spelling, while the groups appear in upper case.
  EXPECT_EQ(lines, (QStringList{"1 GESAMTFLÄCHE STRAßENBAU", "2 " + key, "3 Wohnen", "2 Straßenverkehrsflächen"}));
}

INSTANTIATE_TEST_SUITE_P(SchemaView, SchemaViewNames,
                         ::testing::Values(NameCase{"Strassen", "Straßen", "STRAßEN"},
                                           NameCase{"Groesse", "Größe", "GRÖßE"},
                                           NameCase{"Gruenflaeche", "Grünfläche", "GRÜNFLÄCHE"},
                                           NameCase{"LeadingBlank", " Verkehr", "VERKEHR"},
                                           NameCase{"TrailingBlank", "Verkehr ", "VERKEHR"}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// Without any schema the one record counts as uncovered, and the outline is empty, which leaves no
// lines to hand on.
TEST_F(SchemaView, WithoutSchemaTheTreeStaysEmptyAndNothingIsExported) {
  writeTable("FL_", "PLAN", {{"1", "Wohnen", 10, "A1"}});
  WDTAFLBILSCHEMA* page = view(open("PLAN"));
  EXPECT_EQ(page->TRVSCHEMA()->topLevelItemCount(), 0);
  EXPECT_EQ(page->CMBSCHEMA()->count(), 0);
  EXPECT_EQ(page->infoText(), "1 Flächen vorhanden, 1 Flächen nicht im Schema enthalten!");
  EXPECT_TRUE(page->GETPRINTARRAY().isEmpty());
}

TEST_F(SchemaView, APrintedThreeLevelSchemaIsIndentedAndItsTableIsTheProcesssOwn) {
  writeSchema(7, "Plan", {{"Summe", "", "ROOT"}, {"Bauflächen", "", "SUMME"}, {"1 WA", "1", "BAUFLÄCHEN"}});
  writeTable("FL_", "PLAN", {{"1", "Allgemeines Wohngebiet", 12.5, "D1"}});
  const QString pdfs = testsupport::makeTempDir(QStringLiteral("pdf"));
  qputenv("CIVITECT_REPORT_FOLDER", pdfs.toUtf8());
  WDTAFLBILSCHEMA* page = view(open("PLAN"));
  page->PBDRUCKEN();
  qunsetenv("CIVITECT_REPORT_FOLDER");
  // FLPR.DBF is the print table. Were it in the common DBK folder, two prints at the same time
  // would use the same file.
  EXPECT_FALSE(QFile::exists(root + "/DBK/FLPR.DBF")) << "nothing in the shared work folder";
  EXPECT_FALSE(page->lastPrintFolder().startsWith(root));
  // QDir takes an empty path as the current folder, which exists, so this also fails if no print
  // folder was recorded.
  EXPECT_FALSE(QDir(page->lastPrintFolder()).exists()) << "gone after the print";
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfs + "/Flächenbilanz.pdf", QStringLiteral("-")});
  ASSERT_TRUE(testsupport::waitForEnd(p, QStringLiteral("pdftotext")));
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
  // pdftotext gives runs of blanks as one
  const auto indent = [&](const QString& text) {
    for (const QString& line : lines)
      if (line.simplified() == text) return int(line.indexOf(QRegularExpression("\\S")));
    // Reports the whole printout and goes on, as a lambda returning a value cannot use ASSERT. The
    // -1 lies below every real column, so the check that the sum stands at 0 fails too if its line
    // is missing.
    ADD_FAILURE() << text.toStdString() << " not printed:\n" << lines.join('\n').toStdString();
    return -1;
  };
  // The texts have one blank before the bracket, since the printed lines are simplified before
  // they are compared. The result is the column of the first character that is not blank.
  const int sum = indent("SUMME (12.50 m²)"), group = indent("BAUFLÄCHEN (12.50 m²)"),
            row = indent("Allgemeines Wohngebiet (12.50 m²)");
  // Each level must start further right than the one above it; how far is left open.
  EXPECT_EQ(sum, 0);
  EXPECT_LT(sum, group);
  EXPECT_LT(group, row);
  EXPECT_GE(indent("Flächenbilanzschema"), 0);
}

// The print table is the print's own and goes with it: it is written
// without waiting for the disk, so a print of twice the lines waits no more
// often, and prints them all.
TEST_F(SchemaView, APrintOfTwiceTheLinesWaitsForTheDiskNoMoreOften) {
  writePartSchema();
  // Prints a table of its own with `records` rows and returns how often the print waited for the
  // disk. EXPECT is used throughout, because the lambda returns a value.
  const auto waitsOfPrint = [&](const QString& name, int records) {
    std::vector<QByteArray> texts;
    texts.reserve(2 * records);
    std::vector<BalanceRow> rows;
    for (int i = 0; i < records; ++i) {
      texts.push_back("Fläche " + QByteArray::number(i));
      texts.push_back("H" + QByteArray::number(i));
      // Even records go to key number 3 and odd ones to 1, so both groups are filled. Record i has
      // 1 + i m².
      rows.push_back({i % 2 ? "1" : "3", texts[2 * i].constData(), 1.0 + i, texts[2 * i + 1].constData()});
    }
    writeTable("FL_", name, rows);
    WDTAFLBILSCHEMA* page = view(open(name));
    const QString pdfs = testsupport::makeTempDir(QStringLiteral("pdf"));
    qputenv("CIVITECT_REPORT_FOLDER", pdfs.toUtf8());
    // The counter is read right before and after the print, so the waits for writing the table and
    // opening the window are not included.
    const std::uint64_t before = disk::syncCount();
    page->PBDRUCKEN();
    const std::uint64_t waits = disk::syncCount() - before;
    qunsetenv("CIVITECT_REPORT_FOLDER");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfs + "/Flächenbilanz.pdf", QStringLiteral("-")});
    EXPECT_TRUE(testsupport::waitForEnd(p, QStringLiteral("pdftotext")));
    const QString printed = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    // The last record has the number records - 1 and the area `records`: for 30 records this is
    // "Fläche 29 (30.00 m²)".
    EXPECT_TRUE(printed.contains(QStringLiteral("Fläche %1 (%2.00 m²)").arg(records - 1).arg(records)))
        << name.toStdString() << ": the last line is printed";
    return waits;
  };
  // Declarators are evaluated from left to right, so the 30 records are printed before the 60.
  // Schema and folder are the same for both; only the number of rows differs.
  const std::uint64_t some = waitsOfPrint("EINFACH", 30), twice = waitsOfPrint("DOPPELT", 60);
  EXPECT_LE(twice, some) << "twice the lines wait no more often";
}

TEST_F(SchemaView, APrintTableThatCannotBeMadeEndsThePrintWithAMessage) {
  writePartSchema();
  writeTable("FL_", "PLAN", {{"1", "Wohnen", 10, "A1"}});
  const QString pdfs = testsupport::makeTempDir(QStringLiteral("pdf"));
  // PDF folder and window are made before TMPDIR is changed, so the unusable value is in force for
  // the print and not for the preparation.
  WDTAFLBILSCHEMA* page = view(open("PLAN"));
  const QByteArray tmp = qgetenv("TMPDIR");
  // TMPDIR will name a plain file, and no folder can be made below a file.
  testsupport::writeFile(root + "/eine-datei", "kein Ordner");
  qputenv("TMPDIR", (root + "/eine-datei").toUtf8());
  qputenv("CIVITECT_REPORT_FOLDER", pdfs.toUtf8());
  // Must exist before the print starts, so that it catches the message box.
  ui::MessageBoxRecorder boxes;
  page->PBDRUCKEN();
  qunsetenv("CIVITECT_REPORT_FOLDER");
  // qgetenv gives a null array for a variable that was not set and an empty one for a variable set
  // to nothing; each state is put back as it was.
  if (tmp.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", tmp);
  // Fatal, because the lines after it read the first entry of the recorder's lists.
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Flächenbilanz");
  EXPECT_TRUE(boxes.texts()[0].startsWith("Ich kann die Drucktabelle FLPR.DBF nicht anlegen!")) << boxes.texts()[0].toStdString();
  EXPECT_TRUE(QDir(pdfs).isEmpty()) << "nothing printed";
}

// A print table the disk lets grow by two lines only: the line that cannot
// be appended ends the print with the message, and is not written over the
// line before it.
TEST_F(SchemaView, APrintTableThatRunsOutOfRoomEndsThePrintWithAMessage) {
  writePartSchema();
  writeTable("FL_", "PLAN", {{"1", "Wohnen", 10, "A1"}});
  WDTAFLBILSCHEMA* page = view(open("PLAN"));
  // The outline has three lines: S, A and the row. With two or fewer the limit below would not be
  // reached.
  ASSERT_GT(page->GETPRINTARRAY().size(), 2);
  // an empty print table, and two of its lines (a blank, 250 characters)
  const QString probe = testsupport::makeTempDir(QStringLiteral("leer")) + "/FLPR.DBF";
  xbase::Table::create(QFile::encodeName(probe).toStdString(), {{"F", 'C', 250, 0}});
  // The size is measured on an empty table of the same layout, so the length of the header need
  // not be known here. A record takes one byte for the deletion mark and 250 for the field.
  const qint64 twoLines = QFileInfo(probe).size() + 2 * 251;
  const QString pdfs = testsupport::makeTempDir(QStringLiteral("pdf"));
  qputenv("CIVITECT_REPORT_FOLDER", pdfs.toUtf8());
  // The 100 spare bytes are fewer than the 251 of a further line: the first two lines fit and the
  // third cannot be appended.
  const testsupport::SaveOutcome outcome = testsupport::saveUnderFileSizeLimit(twoLines + 100, [&] {
    ui::MessageBoxRecorder boxes;
    page->PBDRUCKEN();
    // `ok` means that no box appeared. The captions and texts are joined by "|", which is why the
    // message expected below begins with the caption.
    return testsupport::SaveOutcome{boxes.boxes().isEmpty(), boxes.captions().join('|') + '|' + boxes.texts().join('|')};
  });
  qunsetenv("CIVITECT_REPORT_FOLDER");
  EXPECT_FALSE(outcome.ok) << "printed without a word";
  EXPECT_TRUE(outcome.message.startsWith("Flächenbilanz|Ich kann die Drucktabelle FLPR.DBF nicht anlegen!\r\n"))
      << outcome.message.toStdString();
  EXPECT_TRUE(QDir(pdfs).isEmpty()) << "nothing printed";
}

// Adds what the Excel export needs: a registered spreadsheet program and a runner that notes the
// files to be opened instead of starting anything.
class SchemaExcel : public SchemaView {
protected:
  void SetUp() override {
    SchemaView::SetUp();
    // Returning true tells the caller that the start succeeded. The lambda captures this fixture,
    // so it has to be taken out again before the fixture ends.
    m_previous = shell::setRunner([this](const QString& what, const QStringList& args) {
      if (what == QLatin1String("open")) opened << args.value(0);
      return true;
    });
    // An empty shell script is enough, since the runner above never starts it; it gives the
    // registration a real file to point to.
    const QString program = root + QStringLiteral("/PRG/calc");
    testsupport::writeFile(program, "#!/bin/sh\n");
    ASSERT_TRUE(automation::writeClassKeys(spreadsheet::registrationKeys(program)).ok);
  }
  void TearDown() override {
    // The earlier runner returns first, before the base takes the test's surroundings down.
    shell::setRunner(m_previous);
    SchemaView::TearDown();
  }
  // First argument of each "open" call, in the order of the calls.
  QStringList opened;

private:
  shell::Runner m_previous;
};

TEST_F(SchemaExcel, TheOutlineGoesIntoSheetFour) {
  writePartSchema();
  writeTable("FL_", "PLAN", {{"1", "Wohnen", 10, "A1"}, {"3", "Grün", 5, "A2"}});
  WDTAFLBIL* window = open("PLAN");
  window->PBEXCEL();
  const QString file = home::documentsDir() + "/Mappe1.xlsx";
  // Exactly one file was opened, the workbook just written. Fatal, as the rest of the test reads
  // that file.
  ASSERT_EQ(opened, QStringList{file});
  const testsupport::Workbook book = testsupport::readWorkbook(file);
  ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
  ASSERT_EQ(book.sheetCount(), 4) << "three of a new workbook, the fourth added";
  EXPECT_EQ(book.sheetName(1), "Flächenbilanz");
  EXPECT_EQ(book.sheetName(4), "Flächenbilanzschema");
  // remove() changes the string it is called on, so it works on a copy of the fixture's folder
  // name.
  EXPECT_EQ(book.cell(4, 1, 1).toString(), "Flächenbilanzschema für " + QString(folder).remove("FL_") + "PLAN");
  // The arguments are sheet, row and column. The outline starts in row 5, one line to a row, and
  // the column is the line's level: S in 1, B in 2, Grün in 3.
  EXPECT_EQ(book.cell(4, 5, 1).toString(), "S    (15.00 m²)");
  EXPECT_EQ(book.cell(4, 6, 2).toString(), "B    (5.00 m²)");
  EXPECT_EQ(book.cell(4, 7, 3).toString(), "Grün    (5.00 m²)");
  EXPECT_EQ(book.cell(4, 8, 2).toString(), "A    (10.00 m²)");
  EXPECT_EQ(book.cell(4, 9, 3).toString(), "Wohnen    (10.00 m²)");
  // The heading and the five outline lines, so there is no other filled cell on the sheet.
  EXPECT_EQ(book.cellCount(4), 6);
}

TEST_F(SchemaView, SelectingARowZoomsOnTopWithAutoZoomAGroupSendsNothing) {
  registerStandin(16);
  bindStandin();
  writePartSchema();
  // The first object name contains a quotation mark, to show that it reaches the drawing program
  // escaped.
  writeTable("FL_", "PLAN", {{"1", "Wohnen", 10, "2A\"1"}, {"3", "Grün", 5, "2A2"}});
  // The setting is written before the window is opened, so that it is there when the window is
  // built.
  RegistryWrite(HKEY_CURRENT_USER, kProductKey + QStringLiteral("\\Projekt"), "QuickZoom", "1");
  WDTAFLBIL* top = open("PLAN");
  WDTAFLBILSCHEMA* page = view(top);
  // Drops what opening the window may have sent, leaving only the effect of the selection.
  clearJournal();
  page->TRVSCHEMA()->setCurrentItem(page->itemOfKey("Wohnen2A\"1"));
  // The quotation mark in the name arrives as \" inside the quoted text, so it does not end the
  // text early. The blank after the bracket is part of what is sent.
  EXPECT_EQ(journal(), QStringList{"(C:OBJZEIG \"2A\\\"1\") "});
  clearJournal();
  // Groups stand for no single object of the drawing, so neither A nor the sum may send anything.
  page->TRVSCHEMA()->setCurrentItem(page->itemOfKey("A"));
  page->TRVSCHEMA()->setCurrentItem(page->itemOfKey("S"));
  EXPECT_TRUE(journal().isEmpty());
  // AutoZoom off, or a window not on top: a selection only selects
  top->CHKZOOM()->setChecked(false);
  // A row that was not selected before, so the current item really changes and silence is due to
  // the switch.
  page->TRVSCHEMA()->setCurrentItem(page->itemOfKey("Grün2A2"));
  WDTAFLBILSCHEMA* plain = view(open("PLAN", false));
  plain->TRVSCHEMA()->setCurrentItem(plain->itemOfKey("Grün2A2"));
  EXPECT_TRUE(journal().isEmpty());
}

TEST_F(SchemaView, TheDemoBalanceShowsItsTotalsOnTheDemoSchema) {
  QProcess demo;
  demo.start(DEMOPROJECTS_PROGRAM, {root + "/DBK"});
  // The demo program has to be finished before the window is opened, since it writes the tables
  // read here.
  ASSERT_TRUE(testsupport::waitForEnd(demo, "demoprojects"));
  ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
  // Built without open(), as the table lies in the demo project and not where areaPath points. The
  // window is handed to m_windows in the same way, with deletion on closing switched off.
  WDTAFLBIL* window = new WDTAFLBIL(
      nullptr, winpath::toWindows(root + "/PROJEKTE/Bebauungsplan Altstadt Nord/Sachdaten/FL_ENTWURF.DBF"), true);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  m_windows.emplace_back(window);
  WDTAFLBILSCHEMA* page = view(window);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->CMBSCHEMA()->currentText(), "Flächenbilanz Bebauungsplan");
  // Matches the rows of the tree below: one MI, three WA, two Grünflächen and one
  // Straßenverkehrsflächen. The totals add up to 15930.50 + 4120.00 + 2310.25 = 22360.75.
  EXPECT_EQ(page->infoText(), "7 Flächen vorhanden");
  EXPECT_EQ(shape(page),
            "FLÄCHENBILANZ BEBAUUNGSPLAN    (22360.75 m²)(BAUFLÄCHEN    (15930.50 m²)(MISCHGEBIETE    (3480.00 m²)"
            "(Mischgebiete (MI)    (3480.00 m²)),WOHNGEBIETE    (12450.50 m²)(Allgemeine Wohngebiete (WA)    (2084.25 m²),"
            "Allgemeine Wohngebiete (WA)    (4125.75 m²),Allgemeine Wohngebiete (WA)    (6240.50 m²))),"
            "GRÜNFLÄCHEN    (4120.00 m²)(Grünflächen    (1310.00 m²),Grünflächen    (2810.00 m²)),"
            "VERKEHRSFLÄCHEN    (2310.25 m²)(Straßenverkehrsflächen    (2310.25 m²)))");
}

// With CIVITECT_SCREENSHOT_DIR set (run under Xvfb), the schema tab's picture.
TEST_F(SchemaView, Picture) {
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  // Skipped, not passed, when no folder is given, so the report shows that no picture was made.
  if (dir.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(QDir().mkpath(dir));
  writeSchema(3, "Flächenbilanz Bebauungsplan",
              {{"Flächenbilanz Bebauungsplan", "", "ROOT"}, {"Bauflächen", "", "FLÄCHENBILANZ BEBAUUNGSPLAN"},
               {"Wohngebiete", "", "BAUFLÄCHEN"}, {"0104000000 Allgemeine Wohngebiete (WA)", "0104000000", "WOHNGEBIETE"},
               {"0109000000 Mischgebiete (MI)", "0109000000", "BAUFLÄCHEN"},
               {"Straßen und Wege", "", "FLÄCHENBILANZ BEBAUUNGSPLAN"},
               {"0601000000 Straßenverkehrsflächen", "0601000000", "STRAßEN UND WEGE"},
               {"Grünflächen", "", "FLÄCHENBILANZ BEBAUUNGSPLAN"},
               {"0901000000 Grünflächen", "0901000000", "GRÜNFLÄCHEN"}});
  // The last record's key number 9999000000 has no element in the schema, so the picture also
  // shows the info line with an uncovered area.
  writeTable("FL_", "PLAN", {{"0104000000", "Allgemeine Wohngebiete (WA)", 6240.5, "2A1"},
                             {"0901000000", "Grünflächen", 2810, "2A2"},
                             {"0104000000", "Allgemeine Wohngebiete (WA)", 4125.75, "2A3"},
                             {"0601000000", "Straßenverkehrsflächen", 2310.25, "2A4"},
                             {"0109000000", "Mischgebiete (MI)", 3480, "2A5"},
                             {"9999000000", "Unbekannt", 12, "2A6"}});
  WDTAFLBIL* window = open("PLAN");
  ASSERT_TRUE(view(window));
  window->SHOW();
  ASSERT_TRUE(testsupport::waitForExposed(window, "the balance window"));
  // Handles the events still waiting after the window has appeared, so that they take effect
  // before the picture is taken.
  QCoreApplication::processEvents();
  // save() returns false if the file cannot be written, which makes the test fail instead of
  // leaving no picture unnoticed.
  EXPECT_TRUE(window->grab().save(dir + "/bilanz-tree.png"));
}

} // namespace

// The local mapping tables: TBFEATURE's feature classes of logical names
// (also between workstations), TBATT's attributes, TBDM's models, and how
// the files and their indexes come to be.
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

#include "lib/kv_class/globalstore.h"
#include "platform/ui/dispatch.h"
#include "platform/xbase/table.h"
#include "tests/support/forked.h"
#include "tests/support/testhome.h"
#include "tests/topobase/dbfread.h"
#include "topobase/mapping/dbfeatureclass.h"
#include "topobase/mapping/dbtbatt.h"
#include "topobase/mapping/dbtbdm.h"
#include "topobase/topobaseerror.h"

using topobasetest::dbfFields;
using topobasetest::dbfRecords;

namespace {

// Exercises the mapping tables on real DBF files in a temporary folder. SetUp makes the folder and
// sets CDBKPATH, through which the tables, constructed without a path, find their files; a table
// must therefore not be constructed before it. The tests drive dbFeatureClass, dbTBAtt and dbTBDM
// through their own methods, close them, and then read the records from disk to compare what was
// stored with what was returned. Inner blocks end a first table's life before a second one opens
// the same files.
class MappingTables : public ::testing::Test {
protected:
  void SetUp() override {
    work = testsupport::makeTempDir(QStringLiteral("DBK"));
    // The global carries the trailing separator; `work` itself has none, so file() adds its own.
    SetGlobal(QStringLiteral("CDBKPATH"), work + QLatin1Char('/'));
  }
  QString file(const QString& name) const { return work + QLatin1Char('/') + name; }
  // Gives one "CVLAYER|TBFEATURE" string per record in the order of the file, not of an index, so
  // the tests also see which name was recorded first.
  QStringList features() const { return dbfRecords(file("TBFEATURE.DBF"), {"CVLAYER", "TBFEATURE"}); }
  QString work;
};

} // namespace

TEST_F(MappingTables, EachTableIsCreatedWithItsFieldsAndOrders) {
  struct Case {
    QString base;
    // The three tables are different classes; a function returning their common base MyServer lets
    // one loop open them all.
    std::function<std::unique_ptr<MyServer>()> open;
    // A field reads as name, type, length and decimals. The first order listed is the one that
    // must be active after opening.
    QStringList fields, orders;
  };
  const QList<Case> cases = {
      {"TBFEATURE", [] { return std::make_unique<dbFeatureClass>(); }, {"CVLAYER C 100 0", "TBFEATURE C 100 0"},
       {"LAYER", "FEATURE"}},
      {"TBDM", [] { return std::make_unique<dbTBDM>(); }, {"MODEL_ID N 4 0", "MODEL_NAME C 100 0", "TB_USER C 100 0"},
       {"TBDM"}},
      {"TBATT", [] { return std::make_unique<dbTBAtt>(); }, {"TBNAME C 80 0", "FCLASSNAME C 80 0", "ATTNAME C 80 0"},
       {"TBATT"}},
  };
  for (const Case& c : cases) {
    const auto table = c.open();
    ASSERT_TRUE(table->USED()) << c.base.toStdString() << ": " << table->lastError().toStdString();
    EXPECT_EQ(table->ORDERNAME(), c.orders.first()) << c.base.toStdString();
    for (int i = 0; i < c.orders.size(); ++i) {
      // Orders are numbered from 1, the list from 0.
      table->SETORDER(i + 1);
      EXPECT_EQ(table->ORDERNAME(), c.orders.at(i)) << c.base.toStdString();
    }
    // Closed before the file is read from outside and its index is removed.
    table->CLOSE();
    EXPECT_EQ(dbfFields(file(c.base + ".DBF")), c.fields);
    // an index file that went is built again
    ASSERT_TRUE(QFile::remove(file(c.base + ".CDX")));
    const auto again = c.open();
    EXPECT_TRUE(QFile::exists(file(c.base + ".CDX"))) << c.base.toStdString();
    EXPECT_EQ(again->ORDERNAME(), c.orders.first()) << c.base.toStdString();
  }
}

TEST_F(MappingTables, AnIndexLeftBesideANewTableIsBuiltAgain) {
  {
    dbFeatureClass table;
    EXPECT_EQ(table.GetUniqueFeatureClass("CV_L_Alt"), "CV_L_Alt000");
  }
  // the table goes, its index stays with the key of a record that is gone
  ASSERT_TRUE(QFile::remove(file("TBFEATURE.DBF")));
  dbFeatureClass table;
  EXPECT_EQ(table.LASTREC(), 0);
  // The new name takes record 1, the very place the old index key of CV_L_Alt pointed to.
  EXPECT_EQ(table.GetUniqueFeatureClass("CV_L_Neu"), "CV_L_Neu000");
  // With the stale key still in the index, this search could land on the record of CV_L_Neu. After
  // a rebuild the name is unknown and gets 000 afresh.
  EXPECT_EQ(table.GetUniqueFeatureClass("CV_L_Alt"), "CV_L_Alt000");
  table.CLOSE();
  EXPECT_EQ(features(), QStringList({"CV_L_Neu|CV_L_Neu000", "CV_L_Alt|CV_L_Alt000"}));
}

TEST_F(MappingTables, LogicalNamesGetFeatureClassesOfTwentyNineCharactersAndThreeDigits) {
  const QString long29 = "CV_L_Vierundzwanzig_Zeichen_A"; // 29 characters
  struct Call {
    QString name, feature;
  };
  // The order of the calls counts, as each sees the records of those before it. Umlauts, hyphens
  // and blanks are replaced first; the stem is then cut to 29 characters and numbered. A known
  // name is found in either case and keeps its first spelling. The last two names share the stem
  // of long29, where 000 is taken, so they get 001 and 002. CV_L_Bau gets a class of its own
  // although CV_L_Bau_Grenze begins with it.
  const QList<Call> calls = {
      {QString::fromUtf8("CV_L_Flächen-Größe"), "CV_L_Flaechen_Groesse000"},
      {"cv_l_flaechen_groesse", "CV_L_Flaechen_Groesse000"},
      {QString::fromUtf8("CV_L_Bau-Grenze Ökö Übel Ärger"), "CV_L_Bau_Grenze_Oekoe_Uebel_A000"},
      {"CV_L_Bau-Grenze", "CV_L_Bau_Grenze000"},
      {"CV_L_BAU_GRENZE", "CV_L_Bau_Grenze000"},
      {"CV_L_Bau", "CV_L_Bau000"},
      {long29, long29 + "000"},
      {long29 + "_und_mehr", long29 + "001"},
      {long29 + "_noch_mehr", long29 + "002"},
  };
  dbFeatureClass table;
  for (const Call& c : calls) {
    const QString feature = table.GetUniqueFeatureClass(c.name);
    EXPECT_EQ(feature, c.feature) << c.name.toStdString();
    // 29 characters of stem and three digits make 32.
    EXPECT_LE(feature.size(), 32);
    EXPECT_EQ(table.ORDERNAME(), "LAYER");
  }
  // reachable by name, as the library exports it
  QVariant byName;
  EXPECT_TRUE(ui::invokeMethod(&table, "getuniquefeatureclass", {"CV_L_BAU-GRENZE"}, &byName));
  EXPECT_EQ(byName.toString(), "CV_L_Bau_Grenze000");
  table.CLOSE();
  // CVLAYER keeps the whole converted name, not the cut stem; only so can two long names with one
  // stem be told apart later. The repeated names added no record.
  EXPECT_EQ(features(), QStringList({"CV_L_Flaechen_Groesse|CV_L_Flaechen_Groesse000",
                                     "CV_L_Bau_Grenze_Oekoe_Uebel_Aerger|CV_L_Bau_Grenze_Oekoe_Uebel_A000",
                                     "CV_L_Bau_Grenze|CV_L_Bau_Grenze000", "CV_L_Bau|CV_L_Bau000",
                                     long29 + "|" + long29 + "000", long29 + "_und_mehr|" + long29 + "001",
                                     long29 + "_noch_mehr|" + long29 + "002"}));
}

// Every logical name gets its feature class, whatever it holds: one that
// is no SQL name ("CV_B_BN_BAUM'1000") is recorded as any other, and one an
// earlier version recorded is found as recorded. Which statement may name
// it is for the statement's writer to tell.
TEST_F(MappingTables, ANameThatIsNoSqlNameIsMappedAsAnyOther) {
  {
    dbFeatureClass table;
    ASSERT_TRUE(table.APPEND());
    // Written straight into the fields, past GetUniqueFeatureClass, to stand for a record that is
    // already there.
    table.FIELDPUT("CVLAYER", "CV_L_Flur(alt)");
    table.FIELDPUT("TBFEATURE", "CV_L_Flur(alt)000");
    ASSERT_TRUE(table.COMMIT());
  }
  const QString long29 = "CV_L_Vierundzwanzig_Zeichen_A";
  // Only blanks change here: quote, brackets, dot, semicolon and é stay as they are. In the last
  // name the cut at 29 characters drops "(alt)", so the class ends up as the bare stem with 000.
  const struct {
    QString name, feature;
  } calls[] = {
      {"CV_B_BN_BAUM'1", "CV_B_BN_BAUM'1000"},
      {"cv_l_flur(ALT)", "CV_L_Flur(alt)000"},
      {"CV_L_Flur(neu)", "CV_L_Flur(neu)000"},
      {"CV_L_bf.wa", "CV_L_bf.wa000"},
      {"CV_L_x;drop table tb_topic", "CV_L_x;drop_table_tb_topic000"},
      {QString::fromUtf8("CV_L_Café"), QString::fromUtf8("CV_L_Café000")},
      {long29 + "(alt)", long29 + "000"},
  };
  dbFeatureClass table;
  for (const auto& c : calls) {
    EXPECT_EQ(table.GetUniqueFeatureClass(c.name), c.feature) << c.name.toStdString();
    EXPECT_EQ(table.ORDERNAME(), "LAYER") << c.name.toStdString();
  }
  table.CLOSE();
  EXPECT_EQ(features(), QStringList({"CV_L_Flur(alt)|CV_L_Flur(alt)000", "CV_B_BN_BAUM'1|CV_B_BN_BAUM'1000",
                                     "CV_L_Flur(neu)|CV_L_Flur(neu)000", "CV_L_bf.wa|CV_L_bf.wa000",
                                     "CV_L_x;drop_table_tb_topic|CV_L_x;drop_table_tb_topic000",
                                     QString::fromUtf8("CV_L_Café|CV_L_Café000"), long29 + "(alt)|" + long29 + "000"}));
}

TEST_F(MappingTables, AStemWhoseThousandClassesAreTakenIsAClearError) {
  // The stem is exactly 29 characters long, so whatever is appended to it falls off and each such
  // name competes for the same thousand numbers.
  const QString stem = "CV_L_Gruenflaeche_oeffentlich";
  {
    dbFeatureClass table;
    ASSERT_TRUE(table.USED());
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(table.APPEND());
      table.FIELDPUT("CVLAYER", stem + QString::number(i));
      // The class number is padded to three digits, the logical name's is not: record 7 maps the
      // stem with "7" to the stem with "007".
      table.FIELDPUT("TBFEATURE", stem + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
      ASSERT_TRUE(table.COMMIT());
    }
  }
  dbFeatureClass table;
  // A recorded name is still found when the stem is full, since no new number is needed.
  EXPECT_EQ(table.GetUniqueFeatureClass(stem + "7"), stem + "007");
  try {
    table.GetUniqueFeatureClass(stem + "_Park");
    ADD_FAILURE() << "a 1001st class of the stem was handed out";
  } catch (const TopobaseError& e) {
    EXPECT_TRUE(e.message().contains(stem + "000 bis " + stem + "999")) << e.message().toStdString();
  }
  // The refused call must leave no half-filled record behind.
  EXPECT_EQ(table.LASTREC(), 1000);
  // the table is not left locked
  EXPECT_EQ(table.GetUniqueFeatureClass("CV_L_Anders"), "CV_L_Anders000");
}

TEST_F(MappingTables, WorkstationsMappingTheSameNewNamesAtOnceGetTheSameClasses) {
  constexpr int kChildren = 3;
  constexpr int kNames = 25;
  dbFeatureClass created; // the table is there before they start
  // Closed before the fork, so that no child inherits an open table and shares its file position
  // or locks.
  created.CLOSE();
  QList<pid_t> children;
  for (int child = 0; child < kChildren; ++child) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        // The table, the file and the stream live inside the try block: their destructors flush
        // and close them before _exit, which would not.
        dbFeatureClass table;
        QFile out(file(QStringLiteral("child%1.txt").arg(child)));
        if (!table.USED() || !out.open(QIODevice::WriteOnly)) _exit(2);
        QTextStream lines(&out);
        // each workstation in an order of its own, every name twice
        for (int i = 0; i < 2 * kNames; ++i) {
          // The steps 1, 2 and 3 share no factor with 25, so 50 rounds bring each child past every
          // name twice. Child 1 starts with 7, 9, 11, child 2 with 14, 17, 20.
          const int n = (i * (child + 1) + child * 7) % kNames;
          // The text before the number is already 29 characters long, so all 25 names have one
          // stem and the children contend for the same numbers.
          lines << n << ' ' << table.GetUniqueFeatureClass(QStringLiteral("CV_L_Gemeinsame_Ebene_Nummer_%1").arg(n)) << '\n';
        }
      } catch (...) {
        status = 3;
      }
      // The child must not return into the test runner, or it would go on with the remaining tests
      // as a second process.
      _exit(status);
    }
    children << pid;
  }
  // All children are waited for before their files are read.
  for (const pid_t pid : children) EXPECT_TRUE(testsupport::childSucceeds(pid, "a workstation mapping names"));
  QMap<QString, QString> classes;
  for (int child = 0; child < kChildren; ++child) {
    QFile in(file(QStringLiteral("child%1.txt").arg(child)));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts)) {
      const QString n = line.section(' ', 0, 0), feature = line.section(' ', 1);
      // Compares the answers between children and also the two answers one child got for the same
      // name.
      if (classes.contains(n)) EXPECT_EQ(classes.value(n), feature) << "name " << n.toStdString();
      classes.insert(n, feature);
    }
  }
  EXPECT_EQ(classes.size(), kNames);
  const QStringList records = features();
  // More than 25 records would mean that two children each appended the same new name.
  EXPECT_EQ(records.size(), kNames);
  QSet<QString> distinct;
  // Compared in capitals, so that two classes differing only in case count as a clash.
  for (const QString& r : records) distinct.insert(r.section('|', 1).toUpper());
  EXPECT_EQ(distinct.size(), kNames);
}

TEST_F(MappingTables, AnAttributeIsRecordedOnceAndFoundOnlyWhole) {
  dbTBAtt table;
  struct Call {
    QString user, featureClass, attribute;
    bool recorded;
  };
  // CheckAttribute tells whether the attribute was there already and records it if not, so the
  // same call gives false, then true. All three parts must match in full length, though in either
  // case: A is not found through AB, nor CV_L_X through CV_L_X000.
  const QList<Call> calls = {{"planer", "CV_L_X000", "AB", false},  {"planer", "CV_L_X000", "AB", true},
                             {"PLANER", "cv_l_x000", "ab", true},   {"planer", "CV_L_X000", "A", false},
                             {"planer", "CV_L_X000", "A", true},    {"planer", "CV_L_X", "AB", false},
                             {"anderer", "CV_L_X000", "AB", false}};
  for (const Call& c : calls)
    EXPECT_EQ(table.CheckAttribute(c.user, c.featureClass, c.attribute), c.recorded)
        << c.user.toStdString() << " " << c.featureClass.toStdString() << " " << c.attribute.toStdString();
  table.CLOSE();
  EXPECT_EQ(dbfRecords(file("TBATT.DBF"), {"TBNAME", "FCLASSNAME", "ATTNAME"}),
            QStringList({"planer|CV_L_X000|AB", "planer|CV_L_X000|A", "planer|CV_L_X|AB", "anderer|CV_L_X000|AB"}));
}

TEST_F(MappingTables, AModelIsRecordedOncePerUserAndName) {
  {
    // an earlier version appended a record per run
    dbTBDM table;
    // Two records for one user and name, which recordModel itself would not leave behind.
    for (const int id : {5, 6}) {
      ASSERT_TRUE(table.APPEND());
      table.FIELDPUT("MODEL_ID", id);
      table.FIELDPUT("MODEL_NAME", "Alt");
      table.FIELDPUT("TB_USER", "planer");
      ASSERT_TRUE(table.COMMIT());
    }
  }
  dbTBDM table;
  EXPECT_EQ(table.modelIds("planer", "Civitect"), QList<qint64>());
  table.recordModel("planer", "Civitect", 1);
  // Same user and name but for the case: the id 2 replaces 1, and the record keeps its first
  // spelling.
  table.recordModel("Planer", "CIVITECT", 2);
  table.recordModel("planer", "Civitect 2", 3);
  table.recordModel("anderer", "Civitect", 4);
  EXPECT_EQ(table.modelIds("PLANER", "civitect"), QList<qint64>({2}));
  EXPECT_EQ(table.modelIds("planer", "Alt"), QList<qint64>({5, 6}));
  EXPECT_EQ(table.modelIds("planer", "Civitect 2"), QList<qint64>({3}));
  // Recording over the two old entries leaves a single one: 7 stands in the first record's place,
  // and 5 and 6 are gone.
  table.recordModel("planer", "Alt", 7);
  EXPECT_EQ(table.modelIds("planer", "Alt"), QList<qint64>({7}));
  table.CLOSE();
  EXPECT_EQ(dbfRecords(file("TBDM.DBF"), {"MODEL_ID", "MODEL_NAME", "TB_USER"}),
            QStringList({"7|Alt|planer", "2|Civitect|planer", "3|Civitect 2|planer", "4|Civitect|anderer"}));
}

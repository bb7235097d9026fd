#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "lib/kv_class/globalstore.h"
#include "lib/kv_server/dbstructure.h"
#include "lib/kv_server/dictionarysource.h"
#include "lib/kv_server/upgradeprogress.h"
#include "platform/disk/disk.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "tests/lib/kv_server/workerprocess.h"
#include "tests/support/forked.h"
#include "tests/support/testhome.h"

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {

const char kSource[] = R"(# test dictionary
table 7 ADRESSEN
  WERT     N   8  2 12.5
  NAME     C  20  0
  ORT      C  20  0 Berlin
  ORTSTEIL C  20  0 Mitte
  PLZ      N   5  0 10115
  SEIT     D   8  0 01.01.2000
  NOTIZ    M  10  0
  LEERWERT C  10  0
  index ADRESSEN NAME UPPER(NAME)
  index ADRESSEN ORT  UPPER(ORT)+STR(PLZ,5,0)
table 8 LEER
  A C 1 0
)";

struct RecordedProgress : StructureUpgradeProgress {
  QStringList* log;
  explicit RecordedProgress(QStringList* l) : log(l) {}
  void ANZAHLDATEIEN(int n) override { *log << QString("dateien %1").arg(n); }
  void ANZAHLSAETZE(int n) override { *log << QString("saetze %1").arg(n); }
  void show() override { *log << "show"; }
  void DATEI(const QString& t) override { *log << t; }
  void UPDATEBARDATEI(int) override {}
  void SATZ(const QString&) override {}
  void UPDATEBARSATZ(int) override {}
  void statusText(const QString& t) override { *log << t; }
  void ENDDIALOG() override { *log << "end"; }
};

class Dictionary : public ::testing::Test {
protected:
  void SetUp() override {
    dir = testsupport::makeTempDir("DBK");
    SetGlobal("CDBKPATH", dir + "/");
    QList<DictionaryTable> tables;
    QString error;
    ASSERT_TRUE(parseDictionarySource(kSource, tables, error)) << error.toStdString();
    ASSERT_TRUE(writeDictionary(tables, dir, error)) << error.toStdString();
    QDir::setCurrent(dir);
  }
  void TearDown() override {
    setStructureUpgradeProgressFactory({});
    AxitGlobal();
  }
  // An older ADRESSEN with NAME and NOTIZ, three records, the second deleted.
  void makeOldTable(std::vector<xbase::FieldDef> fields = {{"NAME", 'C', 20, 0}, {"NOTIZ", 'M', 10, 0}}) {
    xbase::Table::create((dir + "/ADRESSEN.DBF").toStdString(), fields);
    xbase::Table t((dir + "/ADRESSEN.DBF").toStdString(), {false, false, "DBFCDX"});
    for (const char* name : {"Müller", "Meier", "Schulz"}) {
      t.append();
      t.put("NAME", xbase::Value::text(name));
      t.put("NOTIZ", xbase::Value::memo(std::string("Notiz zu ") + name));
    }
    t.goTo(2);
    t.deleteRecord();
    t.createOrder("NAME", "UPPER(NAME)");
    t.close();
  }
  QString dir;
};

} // namespace

TEST_F(Dictionary, LookupsFollowTheDictionary) {
  DBSTRUCTURE dictionary;
  ASSERT_TRUE(dictionary.USED()) << dictionary.lastError().toStdString();
  const auto structure = dictionary.GETSTRUCTURE("adressen");
  QStringList names;
  for (const auto& f : structure) names << f[0].toString();
  EXPECT_EQ(names, (QStringList{"LEERWERT", "NAME", "NOTIZ", "ORT", "ORTSTEIL", "PLZ", "SEIT", "WERT"}))
      << "by upper-cased field name";
  EXPECT_EQ(structure.last(), (QVariantList{"WERT", "N", 8, 2}));
  EXPECT_EQ(dictionary.GETINDEX("ADRESSEN"),
            (QList<QVariantList>{{"ADRESSEN", "NAME", "UPPER(NAME)"}, {"ADRESSEN", "ORT", "UPPER(ORT)+STR(PLZ,5,0)"}}));
  EXPECT_EQ(dictionary.GETDEFAULTVALUE("Adressen", " ort "), "Berlin");
  EXPECT_EQ(dictionary.GETDEFAULTVALUE("ADRESSEN", "ORTSTEIL"), "Mitte");
  EXPECT_EQ(dictionary.GETDEFAULTVALUE("ADRESSEN", "OR"), "") << "the whole field name, not a prefix";
  EXPECT_EQ(dictionary.GETDEFAULTVALUE("ADRESSEN", "LEERWERT"), "");
  EXPECT_TRUE(dictionary.GETSTRUCTURE("ADRESS").isEmpty()) << "the whole table name, not a prefix";
  EXPECT_TRUE(dictionary.GETINDEX("LEER").isEmpty());
}

TEST_F(Dictionary, ADictionaryIndexThatIsGoneUnreadableOrShortIsBuiltAgain) {
  const auto structureFound = [] {
    DBSTRUCTURE dictionary;
    return dictionary.USED() && dictionary.GETSTRUCTURE("ADRESSEN").size() == 8 &&
           dictionary.GETDEFAULTVALUE("ADRESSEN", "ORT") == "Berlin" && dictionary.GETINDEX("ADRESSEN").size() == 2;
  };
  ASSERT_TRUE(structureFound());
  const std::map<std::string, std::function<void()>> losses{
      {"gone", [&] { QFile::remove(dir + "/DATABASE.CDX"); }},
      {"cut to nothing", [&] { testsupport::writeFile(dir + "/STRUCTURE.CDX", ""); }},
      {"without the order NAME",
       [&] {
         QFile::remove(dir + "/DATABASE.CDX");
         xbase::Table t((dir + "/DATABASE.DBF").toStdString(), {false, false, "DBFCDX"});
         t.createOrder("NR", "STR(NR)");
       }},
  };
  for (const auto& [loss, lose] : losses) {
    lose();
    EXPECT_TRUE(structureFound()) << loss;
    for (const char* table : {"DATABASE", "STRUCTURE", "INDEX"})
      EXPECT_NO_THROW(xbase::Table((dir + "/" + table + ".DBF").toStdString(), {true, true, "DBFCDX"}).verifyIndexes())
          << loss << ": " << table;
  }
}

TEST_F(Dictionary, MissingDictionaryWarnsAndFindsNothing) {
  QFile::remove(dir + "/DATABASE.DBF");
  ui::MessageBoxRecorder boxes;
  DBSTRUCTURE dictionary;
  EXPECT_FALSE(dictionary.USED());
  EXPECT_TRUE(dictionary.GETSTRUCTURE("ADRESSEN").isEmpty());
  EXPECT_EQ(dictionary.GETDEFAULTVALUE("ADRESSEN", "ORT"), "");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Dateninkonsistenz");
  EXPECT_EQ(boxes.texts()[0], "Ich konnte die Datenbanken nicht initialisieren!\r\nBitte installieren Sie das Programm neu!");
}

TEST_F(Dictionary, UpgradeAddsFieldsWithDefaultsAndKeepsEveryRecord) {
  makeOldTable();
  QStringList log;
  setStructureUpgradeProgressFactory([&] { return std::make_unique<RecordedProgress>(&log); });
  MyServer any(dir + "/DATABASE.DBF");
  bool added = false;
  ASSERT_TRUE(any.CHKSTRUCFROMDIC("ADRESSEN.DBF", "DBFCDX", QString(), &added)) << any.lastError().toStdString();
  EXPECT_TRUE(added);

  EXPECT_TRUE(QFile::exists(dir + "/ADRESSEN.BAK"));
  EXPECT_TRUE(QFile::exists(dir + "/ADRESSEN.BA1"));
  EXPECT_TRUE(QFile::exists(dir + "/ADRESSEN_New.DBF"));
  EXPECT_FALSE(QFile::exists(dir + "/ADRESSEN.CDX")) << "the index is built anew by the caller";

  xbase::Table::setDefaultShowDeleted(true);
  MyServer t(dir + "/ADRESSEN.DBF");
  xbase::Table::setDefaultShowDeleted(false);
  ASSERT_TRUE(t.USED()) << t.lastError().toStdString();
  EXPECT_EQ(t.FCOUNT(), 8);
  EXPECT_EQ(t.FIELDNAME(1), "LEERWERT");
  EXPECT_EQ(t.RECCOUNT(), 3);
  t.GOTO(2);
  EXPECT_TRUE(t.DELETED()) << "deleted records come along, still deleted";
  EXPECT_EQ(t.FieldGetTrim("NAME"), "Meier");
  t.GOTO(3);
  EXPECT_EQ(t.FieldGetTrim("NAME"), "Schulz");
  EXPECT_EQ(t.FIELDGET("NOTIZ").toString(), "Notiz zu Schulz");
  EXPECT_EQ(t.FieldGetTrim("ORT"), "Berlin");
  EXPECT_EQ(t.FIELDGET("PLZ").toInt(), 10115);
  EXPECT_DOUBLE_EQ(t.FIELDGET("WERT").toDouble(), 12.5);
  EXPECT_EQ(t.FIELDGET("SEIT").toDate(), QDate(2000, 1, 1));
  EXPECT_EQ(t.FieldGetTrim("LEERWERT"), "") << "no default, stays blank";

  EXPECT_EQ(log.mid(0, 3), (QStringList{"dateien 6", "saetze 3", "show"}));
  EXPECT_TRUE(log.contains("Ich füge das Feld ORT ein"));
  EXPECT_TRUE(log.contains("Ich aktualisiere Feld   2 von   6, Satz      3 von      3")) << log.join('|').toStdString();
  EXPECT_EQ(log.last(), "end");
}

// The copy and its defaults wait for the disk once: an upgrade of twice the
// records waits no more often than one of the records.
TEST_F(Dictionary, AnUpgradeOfTwiceTheRecordsWaitsForTheDiskNoMoreOften) {
  const auto waitsAt = [&](int records) {
    makeOldTable();
    {
      xbase::Table t((dir + "/ADRESSEN.DBF").toStdString(), {false, false, "DBFCDX"});
      for (int i = 3; i < records; ++i) {
        t.append();
        t.put("NAME", xbase::Value::text("Name " + std::to_string(i)));
        t.put("NOTIZ", xbase::Value::memo("Notiz " + std::to_string(i)));
      }
    }
    MyServer any(dir + "/DATABASE.DBF");
    const auto before = disk::syncCount();
    EXPECT_TRUE(any.CHKSTRUCFROMDIC("ADRESSEN")) << records;
    const auto waits = disk::syncCount() - before;
    for (const char* file : {"ADRESSEN.DBF", "ADRESSEN.FPT", "ADRESSEN_New.DBF", "ADRESSEN_New.FPT", "ADRESSEN.BAK",
                             "ADRESSEN.BA1"})
      QFile::remove(dir + "/" + file);
    return waits;
  };
  const auto atN = waitsAt(50);
  const auto at2N = waitsAt(100);
  EXPECT_LE(at2N, atN) << "waits at 50 records: " << atN;
  EXPECT_LT(atN, 40u) << "not once per record";
}

TEST_F(Dictionary, TableWithTheDictionarysFieldCountIsLeftAlone) {
  makeOldTable({{"A", 'C', 1, 0}, {"B", 'C', 1, 0}, {"C", 'C', 1, 0}, {"D", 'C', 1, 0},
                {"E", 'C', 1, 0}, {"F", 'C', 1, 0}, {"G", 'C', 1, 0}, {"NAME", 'C', 20, 0}, {"NOTIZ", 'M', 10, 0}});
  MyServer any(dir + "/DATABASE.DBF");
  // nine fields against eight: rebuilt with the dictionary's fields only
  ASSERT_TRUE(any.CHKSTRUCFROMDIC("ADRESSEN"));
  EXPECT_EQ(MyServer(dir + "/ADRESSEN.DBF").FCOUNT(), 8);
  EXPECT_EQ(MyServer(dir + "/ADRESSEN.BAK").FCOUNT(), 9) << "the dropped fields survive in the backup";

  // now eight against eight, whatever the names: nothing happens
  {
    MyServer t(dir + "/ADRESSEN.DBF", false);
    ASSERT_TRUE(t.CREATEORDER("NAME", "", "UPPER(NAME)"));
  }
  const QByteArray before = testsupport::readFile(dir + "/ADRESSEN.DBF");
  ASSERT_TRUE(any.CHKSTRUCFROMDIC("ADRESSEN"));
  EXPECT_EQ(testsupport::readFile(dir + "/ADRESSEN.DBF"), before);
  EXPECT_TRUE(QFile::exists(dir + "/ADRESSEN.CDX")) << "its index is kept";
}

TEST_F(Dictionary, TableInUseElsewhereKeepsItsFilesAndItsIndex) {
  makeOldTable();
  const QByteArray dbf = testsupport::readFile(dir + "/ADRESSEN.DBF");
  const QByteArray fpt = testsupport::readFile(dir + "/ADRESSEN.FPT");
  const QByteArray cdx = testsupport::readFile(dir + "/ADRESSEN.CDX");
  auto other = startWorker({"hold", dir + "/ADRESSEN.DBF"});
  ui::MessageBoxRecorder boxes;
  MyServer any(dir + "/DATABASE.DBF");
  EXPECT_FALSE(any.CHKSTRUCFROMDIC("ADRESSEN"));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Datenprüfung");
  EXPECT_EQ(boxes.texts()[0], "Ich konnte die Datei ADRESSEN nicht aktualisieren!");
  EXPECT_EQ(testsupport::readFile(dir + "/ADRESSEN.DBF"), dbf) << "table, memo and index file: all old";
  EXPECT_EQ(testsupport::readFile(dir + "/ADRESSEN.FPT"), fpt);
  EXPECT_EQ(testsupport::readFile(dir + "/ADRESSEN.CDX"), cdx);
  {
    MyServer opener(dir + "/ADRESSEN.DBF");
    EXPECT_TRUE(opener.SETORDER("NAME")) << "a new opener has the table's orders";
    EXPECT_TRUE(opener.SEEK("SCHULZ"));
  }
  stopWorker(*other);
}

// Another workstation waits to append to a table while the upgrade has it to
// itself. It gets in the moment the upgrade closes the table, before the
// upgrade puts its copy in place: its record must not vanish under that copy.
TEST_F(Dictionary, ARecordAppendedElsewhereAsTheUpgradeEndsIsKept) {
  const std::string path = (dir + "/LEER.DBF").toStdString();
  xbase::Table::create(path, {{"A", 'C', 1, 0}, {"B", 'C', 250, 0}});
  {
    // large enough that backing the table up takes a moment
    xbase::Table t(path, {false, false, "DBFCDX"});
    for (int i = 0; i < 20000; ++i) {
      t.append();
      t.put("A", xbase::Value::text("x"));
    }
  }
  testsupport::Handoff exclusive("the upgrade to have the table to itself");
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    if (!exclusive.wait()) _exit(3);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      try {
        xbase::Table t(path);
        t.append();
        t.put("A", xbase::Value::text("N"));
        t.unlock();
        t.close();
        _exit(0);
      } catch (const xbase::Error&) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
    _exit(4);
  }
  struct Signalling : StructureUpgradeProgress {
    testsupport::Handoff* handoff;
    explicit Signalling(testsupport::Handoff* h) : handoff(h) {}
    void show() override { handoff->send(); } // the table is held exclusively by now
  };
  setStructureUpgradeProgressFactory([&] { return std::make_unique<Signalling>(&exclusive); });
  ui::MessageBoxRecorder boxes;
  MyServer any(dir + "/DATABASE.DBF");
  const bool upgraded = any.CHKSTRUCFROMDIC("LEER");
  ASSERT_TRUE(testsupport::childSucceeds(other, "the other workstation's append"));
  xbase::Table t(path);
  int appended = 0;
  for (t.goTop(); !t.eof(); t.skip())
    if (t.get("A").asText() == "N") ++appended;
  EXPECT_EQ(appended, 1) << "upgraded: " << upgraded << ", records: " << t.recCount();
}

TEST_F(Dictionary, TableUnknownToTheDictionaryTouchesNothing) {
  xbase::Table::create((dir + "/FREMD.DBF").toStdString(), {{"X", 'C', 1, 0}});
  MyServer any(dir + "/DATABASE.DBF");
  EXPECT_FALSE(any.CHKSTRUCFROMDIC("FREMD"));
  EXPECT_FALSE(QFile::exists(dir + "/FREMD_New.DBF"));
  EXPECT_FALSE(QFile::exists(dir + "/FREMD.BAK"));
}

TEST_F(Dictionary, CreateFromDictionaryAndItsOrders) {
  MyServer any(dir + "/DATABASE.DBF");
  ASSERT_TRUE(any.CREATEFROMDIC("ADRESSEN_New"));
  MyServer created(dir + "/ADRESSEN_NEW.DBF", false);
  ASSERT_TRUE(created.USED());
  EXPECT_EQ(created.FCOUNT(), 8);
  EXPECT_TRUE(created.CHKINDEXFROMDIC("ADRESSEN"));
  ASSERT_TRUE(created.SETORDER("ORT"));
  EXPECT_EQ(created.ORDERKEY(), "UPPER(ORT)+STR(PLZ,5,0)");
  EXPECT_FALSE(created.CHKINDEXFROMDIC("LEER")) << "no orders listed";
  EXPECT_FALSE(any.CREATEFROMDIC("UNBEKANNT"));
}

TEST(GetNewFields, NamesCompareTrimmedWithoutCase) {
  const QList<QVariantList> wanted = {{"NAME", "C", 20, 0}, {"ORT ", "C", 20, 0}, {"PLZ", "N", 5, 0}};
  const QList<QVariantList> present = {{"name", "C", 10, 0}, {" plz", "C", 5, 0}};
  EXPECT_EQ(MyServer::GETNEWFIELDS(wanted, present), (QList<QVariantList>{{"ORT ", "C", 20, 0}}));
  EXPECT_EQ(MyServer::GETNEWFIELDS(wanted, {}), wanted);
  EXPECT_TRUE(MyServer::GETNEWFIELDS({}, present).isEmpty());
}

TEST(DictionarySource, MalformedLinesAreNamed) {
  QList<DictionaryTable> tables;
  QString error;
  EXPECT_FALSE(parseDictionarySource("table 1 A\n  X Q 1 0\n", tables, error));
  EXPECT_TRUE(error.startsWith("Zeile 2")) << error.toStdString();
  EXPECT_FALSE(parseDictionarySource("  X C 1 0\n", tables, error));
  EXPECT_FALSE(parseDictionarySource("table x A\n", tables, error));
}

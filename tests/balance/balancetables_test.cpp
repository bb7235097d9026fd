// The balance tables: their creation (structure, replacing, refusing) and
// their server's orders.
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <gtest/gtest.h>
#include <unistd.h>

#include "balance/createobjektdb.h"
#include "balance/flserver.h"
#include "lib/kv_class/globalstore.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/forked.h"

namespace {

// Keeps the table folder in both forms and a status bar of its own, so that a test can check what
// the creation reports as well as what it writes.
class BalanceTables : public ::testing::Test {
protected:
  void SetUp() override {
    QString dbk;
    makeDictionaryWorkFolder(dbk);
    // the attribute data beside the work folder; with a folder "FL_.." in
    // it, a name "..\\..\\..\\DBK\\…" behind "FL_" leads into the work folder
    folder = QFileInfo(dbk).absolutePath() + QStringLiteral("/S");
    QDir().mkpath(folder + QStringLiteral("/FL_.."));
    windowsFolder = winpath::toWindows(folder) + QLatin1Char('\\');
    // The store gets a bare pointer to the fixture's bar; the tests read the progress message from
    // the bar itself.
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(&bar));
  }
  // gtest calls this before the fixture's members are destroyed, so the globals go while the bar
  // they point to still exists.
  void TearDown() override { DESTROYGLOBALS(); }

  std::string file(const QString& name) const { return QFile::encodeName(folder + QLatin1Char('/') + name).toStdString(); }
  // A table of that name with one record, to be replaced or kept.
  void makeOld(const QString& name) const {
    xbase::Table::create(file(name), {{"OLD", 'C', 5, 0}});
    xbase::Table t(file(name));
    t.append();
    t.put("OLD", xbase::Value::text("alt"));
    t.commit();
  }
  // A new balance table fails both conditions: its first field is CODE_NR and it has no record.
  // Checking the record count as well shows that the content was kept, not just the structure.
  bool isOld(const QString& name) const {
    xbase::Table t(file(name));
    return t.fieldIndex("OLD") == 0 && t.recCount() == 1;
  }

  QStatusBar bar;
  QString folder, windowsFolder;
};

const char* const kFailureCaption = "Fehler beim Erzeugen der Sachdatenbank!";

} // namespace

TEST_F(BalanceTables, HaveElevenFieldsWithTheAreaWidthFromTheDecimals) {
  struct Case {
    const char* decimals;
    int width, dec;
  };
  // The width is 10 plus the decimals, so "2" gives 12 and "10" gives 20. Text without a number
  // counts as 0 decimals, and " 3 Stellen" yields its leading 3.
  for (const Case& c : {Case{"2", 12, 2}, Case{"", 10, 0}, Case{"abc", 10, 0}, Case{" 3 Stellen", 13, 3},
                        Case{"10", 20, 10}}) {
    SCOPED_TRACE(c.decimals);
    ui::MessageBoxRecorder boxes;
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN1", c.decimals, "FL", windowsFolder));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(bar.currentMessage(), "Ich erzeuge die Datenbank " + windowsFolder + "FL_PLAN1");
    xbase::Table t(file("FL_PLAN1.DBF"));
    const std::vector<xbase::FieldDef> expected = {
        {"CODE_NR", 'C', 20, 0}, {"BEZEICHN", 'C', 220, 0}, {"FLAECHE", 'N', c.width, c.dec},
        {"WERT1", 'N', 3, 0},    {"WERT2", 'N', 3, 0},      {"WERT3", 'N', 3, 0},
        {"OBJ_ID", 'C', 10, 0},  {"LFD_NUM", 'N', 4, 0},    {"LFD_NUM2", 'N', 4, 0},
        {"TYPUS", 'C', 30, 0},   {"ANZAHL", 'N', 10, 2}};
    // An assertion rather than an expectation, since the loop below indexes both lists by the
    // expected size.
    ASSERT_EQ(t.fields().size(), expected.size());
    // Starts at 1 for the deletion mark that precedes the fields of a dBASE record. The fields
    // other than FLAECHE add 307 and FLAECHE 10 plus its decimals, which makes 318 plus the
    // decimals, or 320 for "2".
    int length = 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(t.fields()[i].name, expected[i].name);
      EXPECT_EQ(t.fields()[i].type, expected[i].type);
      EXPECT_EQ(t.fields()[i].length, expected[i].length) << expected[i].name;
      EXPECT_EQ(t.fields()[i].decimals, expected[i].decimals) << expected[i].name;
      length += t.fields()[i].length;
    }
    EXPECT_EQ(length, 318 + c.dec);
    EXPECT_EQ(t.recCount(), 0u);
  }
}

TEST_F(BalanceTables, KindAndNameAreTrimmedAndTheKindUpperCased) {
  ui::MessageBoxRecorder boxes;
  ASSERT_TRUE(CREATEOBJEKTDB("  PLAN1 ", "2", "li ", windowsFolder));
  EXPECT_TRUE(QFile::exists(folder + "/LI_PLAN1.DBF"));
  // The path function trims and upper-cases by the same rule as the creation, and it leaves the
  // extension off.
  EXPECT_EQ(balanceTablePath(" PLAN1 ", "li", "C:\\S\\"), "C:\\S\\LI_PLAN1");
}

TEST_F(BalanceTables, AnExistingTableIsReplacedWithItsIndex) {
  makeOld("FL_PLAN1.DBF");
  // The text is no index at all. Were it left beside the new table, the server opened below would
  // meet it instead of building its own orders.
  testsupport::writeFile(folder + "/FL_PLAN1.CDX", "an index of the old table");
  ui::MessageBoxRecorder boxes;
  ASSERT_TRUE(CREATEOBJEKTDB("PLAN1", "2", "FL", windowsFolder));
  EXPECT_FALSE(isOld("FL_PLAN1.DBF"));
  FLSERVER table(windowsFolder + "FL_PLAN1");
  ASSERT_TRUE(table.USED()) << table.lastError().toStdString();
  EXPECT_EQ(table.LASTREC(), 0);
}

TEST_F(BalanceTables, RefusalsWarnAndKeepWhatIsThere) {
  // a table that another process has open stays, readable to it
  makeOld("FL_OFFEN.DBF");
  testsupport::Handoff opened("the other process opened the table"), done("the test is done");
  // A real second process holds the table. The child makes no gtest assertions but reports through
  // its exit code, and it leaves with _exit so that the parent's test and Qt clean-up does not run
  // twice.
  const pid_t child = fork();
  if (child == 0) {
    xbase::Table held(file("FL_OFFEN.DBF"));
    opened.send();
    done.wait();
    _exit(held.recCount() == 1 ? 0 : 1);
  }
  ASSERT_TRUE(opened.wait());
  // a folder outside the attribute data, and a table there
  const QString outside = QFileInfo(folder).absolutePath() + "/DBK";
  ASSERT_TRUE(QFile::exists(outside + "/DATABASE.DBF"));
  // The bytes are kept for comparison at the end, because a table that was replaced would still
  // exist under its name.
  const QByteArray database = testsupport::readFile(outside + "/DATABASE.DBF");

  struct Case {
    const char* name;
    const char* decimals;
    const char* kind;
  };
  // The first case fails on the table held open. The next three try to leave the folder, by
  // backslashes, by slashes and through the kind. The last two lie just outside the accepted
  // decimals: 10 is still taken in the test of the fields, while 11 and -1 are not.
  const Case cases[] = {
      {"OFFEN", "2", "FL"},
      {"..\\..\\..\\DBK\\DATABASE", "2", "FL"},
      {"../../../DBK/DATABASE", "2", "FL"},
      {"DATABASE", "2", "..\\..\\DBK\\"},
      {"NEU", "-1", "FL"},
      {"NEU", "11", "FL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::MessageBoxRecorder boxes;
    EXPECT_FALSE(CREATEOBJEKTDB(c.name, c.decimals, c.kind, windowsFolder));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.captions()[0], kFailureCaption);
    EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Warning);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Ich kann die Sachdatenbank nicht erzeugen.\r\n"
                                            "Bitte überprüfen Sie, ob Sie gerade die Flächenbilanz\r\n"
                                            "zur aktuellen Zeichnung geöffnet haben,\r\ndie Datei "))
        << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].endsWith(" mit einem\r\nanderen Datenbankprogramm bearbeiten oder\r\n"
                                          "keine Schreibrechte auf der Festplatte besitzen\r\n"
                                          "und exportieren Sie dann die Daten erneut.\r\n"
                                          "Die Daten sind inkonsistent!"));
    // The message names the path made from the same arguments, even where that path leads out of
    // the folder.
    EXPECT_TRUE(boxes.texts()[0].contains("die Datei " + balanceTablePath(c.name, c.kind, windowsFolder) + " mit einem"))
        << boxes.texts()[0].toStdString();
  }
  EXPECT_FALSE(QFile::exists(folder + "/FL_NEU.DBF"));
  EXPECT_EQ(testsupport::readFile(outside + "/DATABASE.DBF"), database);
  // Sent only after the last case, so the table was held during all of them. The child then counts
  // its records once more and exits with 0 only if the one record is still readable.
  done.send();
  EXPECT_TRUE(testsupport::childSucceeds(child, "the process that held the table"));
  EXPECT_TRUE(isOld("FL_OFFEN.DBF"));
}

TEST_F(BalanceTables, TheServerHasBothOrdersAndFindsAHandleAsAWhole) {
  ui::MessageBoxRecorder boxes;
  ASSERT_TRUE(CREATEOBJEKTDB("PLAN1", "2", "FL", windowsFolder));
  // The server lives only inside this lambda, so the table is closed again before the checks open
  // it.
  const auto fill = [&] {
    FLSERVER table(windowsFolder + "FL_PLAN1");
    ASSERT_TRUE(table.USED());
    // "2A3" is written ahead of "2a" on purpose: a search that accepted the beginning of a handle
    // would stop at the wrong record when asked for "2A".
    for (const char* handle : {"2A3", "2a", "1F"}) {
      ASSERT_TRUE(table.APPEND());
      table.FIELDPUT("OBJ_ID", handle);
      table.FIELDPUT("CODE_NR", QString("K") + handle);
      ASSERT_TRUE(table.COMMIT());
    }
  };
  fill();
  // Letter case does not matter in a search, but the length does: "2A" finds "2a", while "2",
  // which begins two of the handles, finds nothing.
  const auto check = [&](FLSERVER& table) {
    ASSERT_TRUE(table.USED());
    EXPECT_EQ(table.ORDERNAME().toUpper(), "CODE_NR");
    EXPECT_TRUE(table.seekHandle("2A"));
    EXPECT_EQ(table.FieldGetTrim("OBJ_ID"), "2a");
    EXPECT_EQ(table.ORDERNAME().toUpper(), "CODE_NR") << "the order stays CODE_NR";
    EXPECT_TRUE(table.seekHandle("2a3"));
    EXPECT_EQ(table.FieldGetTrim("OBJ_ID"), "2A3");
    EXPECT_FALSE(table.seekHandle("2"));
  };
  {
    FLSERVER table(windowsFolder + "FL_PLAN1");
    check(table);
    // Read through the table layer beneath the server, which shows the orders in the index file
    // itself and their sequence.
    xbase::Table t(file("FL_PLAN1.DBF"));
    ASSERT_EQ(t.orderCount(), 2u);
    EXPECT_EQ(t.orderName(1), "CODE_NR");
    EXPECT_EQ(t.orderName(2), "OBJ_ID");
  }
  // Without its index while another holds the table open, the orders
  // cannot be built: the handle is found all the same.
  QFile::remove(folder + "/FL_PLAN1.CDX");
  xbase::Table other(file("FL_PLAN1.DBF"));
  FLSERVER table(windowsFolder + "FL_PLAN1");
  ASSERT_TRUE(table.USED());
  // The same answers as with the index. Here "2A3" comes first in record order, so the search
  // without an order must compare whole handles too.
  EXPECT_TRUE(table.seekHandle("2A"));
  EXPECT_EQ(table.FieldGetTrim("OBJ_ID"), "2a");
  EXPECT_FALSE(table.seekHandle("2"));
}

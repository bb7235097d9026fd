// A table created anew, killed before each of its file-changing calls:
// its name holds no table, the earlier table or the whole new one with its
// memo file, never an empty or half-written table file, and every file put
// in place was on the disk before it took its name.
#include "platform/disk/disk.h"
#include "platform/xbase/table.h"
#include "tests/support/killharness.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace killtest = testsupport::killtest;

namespace {

std::string tablePath(const QString& folder) { return QFile::encodeName(folder + "/T.DBF").toStdString(); }

// The table, and the names of the folder's files. What a replacement
// stopped half-way left beside a name ("T.DBF~") is no table under it: the
// next open of the table drops or completes it, the next create of the
// name replaces it.
killtest::State look(const QString& folder) {
  killtest::State state;
  state["T"] = QFile::exists(folder + "/T.DBF") ? killtest::tableLines(folder + "/T.DBF")
                                                : QStringList{QStringLiteral("no table")};
  QStringList files = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  files.removeIf([](const QString& name) { return name.endsWith(QLatin1Char('~')); });
  state["files"] = files;
  return state;
}

void createTable(const QString& folder) {
  xbase::Table::create(tablePath(folder), {{"NAME", 'C', 30, 0}, {"BETRAG", 'N', 10, 2}, {"NOTIZ", 'M', 10, 0}});
}

// What any opener does with a table left half-way: a writable open.
void openTable(const QString& folder) {
  if (QFile::exists(folder + "/T.DBF")) xbase::Table t(tablePath(folder), {true});
}

TEST(CreateKilled, ANewNameHoldsNoTableOrTheWholeNewOne) {
  killtest::Case c;
  c.prepare = [](const QString&) {};
  c.operation = createTable;
  c.start = openTable;
  c.look = look;
  EXPECT_TRUE(killtest::underKills(c));
}

// Over an earlier table: its records and memos stay until the new table
// takes the name. The earlier table's index goes before (it would hold keys
// of records the new table does not have), so a kill just then leaves the
// earlier records without their orders.
TEST(CreateKilled, AnEarlierTableStaysWholeUntilTheNewOneTakesItsName) {
  killtest::Case c;
  c.prepare = [](const QString& folder) {
    xbase::Table::create(tablePath(folder), {{"ALT", 'C', 12, 0}, {"TEXT", 'M', 10, 0}});
    xbase::Table t(tablePath(folder), {false});
    t.createOrder("ALT", "UPPER(ALT)");
    for (int i = 1; i <= 30; ++i) {
      t.append();
      t.put("ALT", xbase::Value::text("alt " + std::to_string(i)));
      t.put("TEXT", xbase::Value::memo("memo of record " + std::to_string(i) + std::string(200, '.')));
    }
  };
  c.operation = createTable;
  c.start = openTable;
  c.look = look;
  c.accept = [](const killtest::State& before, const killtest::State& after, const killtest::State& got) {
    if (got == before || got == after) return ::testing::AssertionSuccess();
    killtest::State withoutIndex = before;
    withoutIndex["T"].removeIf([](const QString& line) { return line.startsWith(QLatin1String("order ")); });
    withoutIndex["files"].removeAll(QStringLiteral("T.CDX"));
    if (got == withoutIndex) return ::testing::AssertionSuccess();
    return killtest::allOldOrNew(before, after, got);
  };
  EXPECT_TRUE(killtest::underKills(c));
}

// What a create killed on its way left beside the name (its hidden build
// and what it had put beside the name) goes with the next create of the
// name, which finds nothing of its maker at work.
TEST(CreateKilled, TheNextCreateOfTheNameLeavesNothingOfAKilledOne) {
  killtest::Case c;
  c.prepare = [](const QString&) {};
  c.operation = createTable;
  c.start = createTable;
  c.look = [](const QString& folder) {
    killtest::State state = look(folder);
    QStringList all = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    all.removeAll(QStringLiteral(".home")); // the harness's
    state["files"] = all;
    return state;
  };
  EXPECT_TRUE(killtest::underKills(c));
}

} // namespace

// ZAP, killed anywhere, leaves the records or none, with the orders whole:
// its marks, which have a later open build the orders again, are on the
// disk before the first record goes, also inside an operation that holds
// its other syncs back, so a power cut cannot leave an unmarked index over
// a cut table.
TEST(ZapKilled, ItsIndexMarksAreOnTheDiskBeforeTheRecordsGo) {
  killtest::Case c;
  c.prepare = [](const QString& folder) {
    createTable(folder);
    xbase::Table t(tablePath(folder), {false});
    t.createOrder("NAME", "UPPER(NAME)");
    for (int i = 1; i <= 20; ++i) {
      t.append();
      t.put("NAME", xbase::Value::text("name " + std::to_string(i)));
      t.put("NOTIZ", xbase::Value::memo("note " + std::to_string(i)));
    }
  };
  c.operation = [](const QString& folder) {
    disk::Operation operation;
    xbase::Table t(tablePath(folder), {false});
    t.zap();
    t.close();
    operation.finish();
  };
  c.start = openTable;
  c.look = look;
  c.points = 40;
  ASSERT_TRUE(killtest::underKills(c));
  const QStringList& log = killtest::lastLog();
  const auto first = [&](const QString& call, const QString& file) {
    return std::find_if(log.begin(), log.end(), [&](const QString& line) {
             return line.startsWith(call) && line.endsWith(QLatin1Char('/') + file);
           }) - log.begin();
  };
  const auto indexSynced = first(QStringLiteral("S "), QStringLiteral("T.CDX"));
  const auto recordsCut = first(QStringLiteral("W "), QStringLiteral("T.DBF"));
  ASSERT_LT(recordsCut, log.size()) << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_LT(indexSynced, recordsCut) << log.join(QLatin1Char('\n')).toStdString();
}

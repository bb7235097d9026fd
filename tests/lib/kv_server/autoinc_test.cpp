#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#include "lib/kv_class/globalstore.h"
#include "lib/kv_server/dbautoinc.h"
#include "platform/disk/disk.h"
#include "platform/xbase/table.h"
#include "tests/lib/kv_server/workerprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/unwritten.h"
#include "tests/support/wait.h"

TEST(DBAUTOINC, CreatesItsTableAndCountsPerKeyWithoutCase) {
  const QString dir = testsupport::makeTempDir();
  DBAUTOINC counter(dir + "/AUTOINC.DBF");
  ASSERT_TRUE(counter.USED()) << counter.lastError().toStdString();
  EXPECT_EQ(counter.ORDERNAME(), "AUTOINC");
  EXPECT_EQ(counter.DBSTRUCT(), (QList<QVariantList>{{"COUNTER", "N", 10, 0}, {"SEARCHKEY", "C", 10, 0}}));

  // The start-up seed of "P_NR": an ordinary record write.
  ASSERT_TRUE(counter.APPEND());
  counter.FIELDPUT("SEARCHKEY", "P_NR");
  counter.FIELDPUT("COUNTER", 1000);
  ASSERT_TRUE(counter.COMMIT());

  EXPECT_EQ(counter.NEWID("P_NR"), 1000) << "the first project gets the seed";
  EXPECT_EQ(counter.NEWID("p_nr"), 1001);
  EXPECT_EQ(counter.NEWID("BIL_NR"), 1) << "a key without record still yields a number";
  EXPECT_EQ(counter.NEWID("Bil_Nr"), 2);
  EXPECT_EQ(counter.RECCOUNT(), 2) << "one record per key";
  // several numbers at once: the first comes back, the next draw follows them
  EXPECT_EQ(counter.NEWID("P_NR", 10), 1002);
  EXPECT_EQ(counter.NEWID("P_NR"), 1012);
  EXPECT_EQ(counter.NEWID("TB_DM_DEF", 5), 1);
  EXPECT_EQ(counter.NEWID("TB_DM_DEF"), 6);
  EXPECT_EQ(counter.NEWID("P_NR", 0), 0);
}

// A number is handed out only once its counter is on the disk: a record a
// COMMIT stored with it (on the disk too) never meets, after a crash of the
// system, a counter that would hand the number out again.
TEST(DBAUTOINC, TheCounterIsOnTheDiskBeforeItsNumberIsHandedOut) {
  const QString dir = testsupport::makeTempDir();
  if (const std::string why = testsupport::whyUnwrittenPagesUnknown(dir.toStdString()); !why.empty()) GTEST_SKIP() << why;
  const std::string table = (dir + "/AUTOINC.DBF").toStdString(), index = (dir + "/AUTOINC.CDX").toStdString();
  DBAUTOINC counter(dir + "/AUTOINC.DBF");
  ASSERT_TRUE(counter.USED()) << counter.lastError().toStdString();
  EXPECT_EQ(counter.NEWID("P_NR"), 1);
  EXPECT_EQ(testsupport::unwrittenPages(table) + testsupport::unwrittenPages(index), 0) << "a key added";
  EXPECT_EQ(counter.NEWID("P_NR"), 2);
  EXPECT_EQ(testsupport::unwrittenPages(table), 0) << "a key counted on";
  ASSERT_TRUE(counter.RAISECOUNTER("P_NR", 100));
  EXPECT_EQ(testsupport::unwrittenPages(table), 0) << "a counter raised";
  EXPECT_EQ(counter.NEWID("P_NR"), 100);
}

TEST(DBAUTOINC, NumbersAreUniqueAcrossProcesses) {
  const QString dir = testsupport::makeTempDir();
  const QString file = dir + "/AUTOINC.DBF";
  { DBAUTOINC create(file); }
  constexpr int kProcesses = 4, kEach = 40;
  std::vector<std::unique_ptr<QProcess>> workers;
  for (int i = 0; i < kProcesses; ++i) {
    workers.push_back(std::make_unique<QProcess>());
    // half of them draw a key that has no record yet, all at once
    workers.back()->start(KV_SERVER_WORKER, {"newid", file, i % 2 ? "TB_DA" : "OBJPROF", QString::number(kEach)});
  }
  QMap<QString, QList<qlonglong>> byKey;
  // They run side by side: one bound for all of them, not one for each.
  const QDeadlineTimer deadline(60000);
  for (int i = 0; i < kProcesses; ++i) {
    ASSERT_TRUE(testsupport::waitForEnd(*workers[i], QStringLiteral("worker %1").arg(i), int(deadline.remainingTime())));
    ASSERT_EQ(workers[i]->exitCode(), 0) << workers[i]->readAllStandardError().toStdString();
    for (const QByteArray& line : workers[i]->readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) byKey[i % 2 ? "TB_DA" : "OBJPROF"].append(line.toLongLong());
  }
  for (const QString& key : {QString("TB_DA"), QString("OBJPROF")}) {
    QList<qlonglong> ids = byKey[key];
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), kEach * kProcesses / 2);
    for (int i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i + 1) << key.toStdString() << ": no number twice, none lost";
  }
  DBAUTOINC check(file);
  EXPECT_EQ(check.RECCOUNT(), 2) << "a new key was added once";
}

TEST(DBAUTOINC, CheckAndCreateInTheWorkFolder) {
  const QString dir = testsupport::makeTempDir();
  SetGlobal("CDBKPATH", dir + "/");
  EXPECT_TRUE(CHKSYSTEM()) << "creates the table with its order";
  EXPECT_TRUE(QFile::exists(dir + "/AUTOINC.DBF"));
  {
    MyServer open(dir + "/AUTOINC.DBF");
    EXPECT_EQ(open.ORDERNAME(), "AUTOINC");
    EXPECT_FALSE(CHKSYSTEM()) << "the table is open: no exclusive use";
  }
  EXPECT_TRUE(CHKSYSTEM());
  AxitGlobal();
}

namespace {

// A counter table as the engine writes it, records in the given order, with
// an index holding only `orders` ({} for no index file at all).
QString counterTable(const QList<std::pair<QString, int>>& records, const QStringList& orders) {
  const QString file = testsupport::makeTempDir() + "/AUTOINC.DBF";
  xbase::Table::create(file.toStdString(), {{"COUNTER", 'N', 10, 0}, {"SEARCHKEY", 'C', 10, 0}});
  xbase::Table t(file.toStdString(), {false, false, "DBFCDX"});
  for (const auto& [key, counter] : records) {
    t.append();
    t.put("SEARCHKEY", xbase::Value::text(key.toStdString()));
    t.put("COUNTER", xbase::Value::number(counter, 10, 0));
  }
  t.commit();
  for (const QString& order : orders) t.createOrder(order.toStdString(), "SEARCHKEY");
  return file;
}

} // namespace

TEST(DBAUTOINC, BuildsItsOrderWhenTheIndexIsGoneOrLacksIt) {
  // The index file thrown away by a data reorganisation, one without the
  // order, and one that cannot be read (cut to nothing by an earlier version).
  for (const QStringList& orders : {QStringList{}, QStringList{"ANDERE"}, QStringList{"UNLESBAR"}}) {
    QString file = counterTable({{"OBJPROF", 3}, {"P_NR", 1043}}, orders);
    if (orders == QStringList{"UNLESBAR"}) testsupport::writeFile(QString(file).replace(".DBF", ".CDX"), "");
    DBAUTOINC counter(file, true);
    ASSERT_TRUE(counter.USED()) << counter.lastError().toStdString();
    EXPECT_EQ(counter.ORDERNAME(), "AUTOINC") << orders.join(',').toStdString();
    EXPECT_TRUE(counter.SEEKEXACT("P_NR")) << "the start-up finds its seed and adds none";
    EXPECT_EQ(counter.NEWID("P_NR"), 1043);
    EXPECT_EQ(counter.NEWID("OBJPROF"), 3);
    EXPECT_EQ(counter.RECCOUNT(), 2);
  }
}

TEST(DBAUTOINC, WaitsForAWorkstationThatHoldsTheTableForAMoment) {
  // another workstation builds the order, which needs the table to itself
  const QString file = counterTable({{"P_NR", 1000}}, {"AUTOINC"});
  auto worker = startWorker({"exclusive", file, "700"});
  DBAUTOINC counter(file);
  EXPECT_TRUE(counter.USED()) << counter.lastError().toStdString();
  EXPECT_EQ(counter.NEWID("P_NR"), 1000);
  EXPECT_TRUE(testsupport::waitForEnd(*worker, QStringLiteral("the worker holding the table")));
}

TEST(DBAUTOINC, AKeyWithTwoRecordsCountsOnFromTheHigher) {
  // A second "P_NR" seeded while the index was missing: whichever record
  // numbers were drawn from, the higher value is beyond all of them.
  struct Case {
    int first, second;
  };
  for (const Case c : {Case{1043, 1000}, Case{5, 1000}}) {
    const QString file = counterTable({{"P_NR", c.first}, {"P_NR", c.second}}, {});
    DBAUTOINC counter(file, true);
    const qlonglong highest = std::max(c.first, c.second);
    EXPECT_EQ(counter.NEWID("P_NR"), highest) << c.first << "/" << c.second;
    EXPECT_EQ(counter.NEWID("P_NR"), highest + 1);
    EXPECT_EQ(counter.NEWID("P_NR"), highest + 2);

    // Raising the counter raises every record of the key, never lowers one.
    EXPECT_TRUE(counter.RAISECOUNTER("p_nr", 8));
    EXPECT_EQ(counter.NEWID("P_NR"), highest + 3) << "numbers already drawn never come again";
    EXPECT_TRUE(counter.RAISECOUNTER("p_nr", highest + 10));
    EXPECT_EQ(counter.NEWID("P_NR"), highest + 10);
    EXPECT_EQ(counter.NEWID("P_NR"), highest + 11);
    EXPECT_FALSE(counter.RAISECOUNTER("BIL_NR", 4)) << "a key without record stays without";
    EXPECT_EQ(counter.RECCOUNT(), 2);
  }
}

// One operation's numbers cost a wait for the disk per run, not per number;
// what is left of a run comes back unless another workstation drew since.
TEST(DBAUTOINC, AnOperationDrawsFromRunsAndGivesTheRestBack) {
  const QString file = testsupport::makeTempDir() + "/AUTOINC.DBF";
  DBAUTOINC counter(file);
  ASSERT_EQ(counter.NEWID("TB_DA"), 1);
  const auto drawn = [&](int n) {
    QList<qlonglong> ids;
    const auto before = disk::syncCount();
    disk::Operation operation;
    for (int i = 0; i < n; ++i) ids.append(counter.NEWID("TB_DA"));
    operation.finish();
    return std::make_pair(ids, disk::syncCount() - before);
  };
  const auto [few, fewSyncs] = drawn(20);
  QList<qlonglong> expected;
  for (qlonglong id = 2; id <= 21; ++id) expected.append(id);
  EXPECT_EQ(few, expected);
  EXPECT_EQ(fewSyncs, 2u) << "one run reserved, the rest given back";
  EXPECT_EQ(counter.NEWID("TB_DA"), 22) << "the rest of the run came back";
  const auto [many, manySyncs] = drawn(150);
  EXPECT_EQ(many.first(), 23);
  EXPECT_EQ(many.last(), 172);
  EXPECT_EQ(manySyncs, 3u) << "two runs (64 and 128 numbers) and the rest given back";
  EXPECT_EQ(counter.NEWID("TB_DA"), 173);
}

// An operation that reserves about what it will draw waits for the disk as
// often at ten times the numbers: once for the run, once to give back what
// it left. Drawing beyond the reservation goes on from a new run; outside
// an operation a reservation changes nothing.
TEST(DBAUTOINC, AReservedRunCostsOneWaitHoweverManyNumbersItHolds) {
  const QString file = testsupport::makeTempDir() + "/AUTOINC.DBF";
  DBAUTOINC counter(file);
  ASSERT_EQ(counter.NEWID("TB_DM_DEF"), 1);
  qlonglong next = 2;
  const struct {
    qlonglong reserved;
    int drawn;
    std::uint64_t syncs;
  } cases[] = {{500, 400, 2}, {5000, 4000, 2}, {5000, 5000, 1}, {100, 130, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 reserved, %2 drawn").arg(c.reserved).arg(c.drawn).toStdString());
    const auto before = disk::syncCount();
    {
      disk::Operation operation;
      ASSERT_TRUE(counter.RESERVE("tb_dm_def", c.reserved));
      for (int i = 0; i < c.drawn; ++i) ASSERT_EQ(counter.NEWID("TB_DM_DEF"), next++);
      operation.finish();
    }
    // a run used up has no rest to give back; drawing beyond the reservation
    // reserved a second run, whose rest came back
    EXPECT_EQ(disk::syncCount() - before, c.syncs);
    EXPECT_EQ(counter.NEWID("TB_DM_DEF"), next) << "what the operation left came back";
    ++next;
  }
  EXPECT_TRUE(counter.RESERVE("TB_DM_DEF", 1000));
  EXPECT_EQ(counter.NEWID("TB_DM_DEF"), next) << "a reservation outside an operation holds nothing back";
}

TEST(DBAUTOINC, ARunStaysUnusedWhenAnotherWorkstationDrewBeyondIt) {
  const QString file = testsupport::makeTempDir() + "/AUTOINC.DBF";
  DBAUTOINC counter(file);
  ASSERT_EQ(counter.NEWID("OBJPROF"), 1);
  {
    disk::Operation operation;
    EXPECT_EQ(counter.NEWID("OBJPROF"), 2) << "the run is 2 to 65";
    QProcess other;
    other.start(KV_SERVER_WORKER, {"newid", file, "OBJPROF", "2"});
    ASSERT_TRUE(testsupport::waitForEnd(other, QStringLiteral("the other workstation's draw")));
    EXPECT_EQ(other.readAllStandardOutput(), "66\n67\n") << "the other workstation draws beyond the run at once";
    EXPECT_EQ(counter.NEWID("OBJPROF"), 3);
    operation.finish();
  }
  EXPECT_EQ(counter.NEWID("OBJPROF"), 68) << "the rest of the run stays unused: nothing comes twice";
}

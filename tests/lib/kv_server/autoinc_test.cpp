#include <QDir>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#include "lib/kv_class/globalstore.h"
#include "lib/kv_server/dbautoinc.h"
#include "platform/xbase/table.h"
#include "tests/lib/kv_server/workerprocess.h"
#include "tests/support/testhome.h"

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
  for (int i = 0; i < kProcesses; ++i) {
    ASSERT_TRUE(workers[i]->waitForFinished(120000));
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

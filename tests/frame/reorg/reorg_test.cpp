#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "frame/reorg/reorg.h"
#include "lib/kv_server/dbautoinc.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "tests/lib/kv_server/workerprocess.h"
#include "tests/support/testhome.h"

namespace {

class Reorg : public ::testing::Test {
protected:
  void SetUp() override {
    root = testsupport::makeTempDir("Civitect");
    dbk = root + "/DBK";
    QDir().mkpath(dbk);
    ASSERT_TRUE(QDir::setCurrent(dbk));
    work = winpath::toWindows(dbk) + "\\";
  }
  void touch(const QString& name) { testsupport::writeFile(dbk + "/" + name, "x"); }
  void reorgText(const QByteArray& text) { testsupport::writeFile(dbk + "/REORG.TXT", text); }
  bool has(const QString& path) const { return QFile::exists(path); }
  QString root, dbk, work;
};

} // namespace

TEST_F(Reorg, NothingPendingDoesNothing) {
  touch("A.CDX");
  const ReorgOutcome outcome = CHKREORG(work);
  EXPECT_FALSE(outcome.ran);
  EXPECT_TRUE(has(dbk + "/A.CDX"));
}

TEST_F(Reorg, MasksDeleteTheIndexFilesOfTheWorkFolder) {
  for (const char* name : {"PROJEKTE.CDX", "AUTOINC.cdx", "ALT.NTX", "PROJEKTE.DBF", "NOTIZ.TXT"}) touch(name);
  reorgText("DBK\\*.NTX\r\n   ; Kommentar *.TXT\r\n  DBK\\*.CDX|DBK\\NOTIZ.TXT");
  ui::MessageBoxRecorder boxes;
  const ReorgOutcome outcome = CHKREORG(work);
  EXPECT_TRUE(outcome.ran);
  for (const char* gone : {"PROJEKTE.CDX", "AUTOINC.cdx", "ALT.NTX", "NOTIZ.TXT", "REORG.TXT"})
    EXPECT_FALSE(has(dbk + "/" + gone)) << gone;
  EXPECT_TRUE(has(dbk + "/PROJEKTE.DBF"));
  EXPECT_EQ(outcome.deleted.size(), 4);
  EXPECT_TRUE(outcome.deleted.contains(dbk + "/ALT.NTX")) << outcome.deleted.join(' ').toStdString();
  EXPECT_TRUE(outcome.deleted.contains(dbk + "/AUTOINC.cdx")) << "named as the file is";
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(Reorg, MasksThatLeaveTheWorkTreeAreRefused) {
  const QString outside = testsupport::makeTempDir("outside");
  testsupport::writeFile(outside + "/WICHTIG.CDX", "x");
  testsupport::writeFile(root + "/../NACHBAR.CDX", "x");
  QFile::link(outside, dbk + "/LINK");
  touch("A.CDX");
  const QString outsideWindows = winpath::toWindows(outside);
  reorgText(("..\\*.CDX\r\nDBK\\..\\..\\*.CDX\r\n" + outsideWindows + "\\*.CDX\r\n\\tmp\\*.CDX\r\n"
             "\\\\server\\share\\*.CDX\r\nDBK\\LINK\\*.CDX\r\nDBK\\*.CDX\r\n").toUtf8());
  const ReorgOutcome outcome = CHKREORG(work);
  EXPECT_EQ(outcome.refused.size(), 6) << outcome.refused.join(" | ").toStdString();
  EXPECT_TRUE(has(outside + "/WICHTIG.CDX"));
  EXPECT_TRUE(has(root + "/../NACHBAR.CDX"));
  EXPECT_FALSE(has(dbk + "/A.CDX")) << "the harmless mask still works";
}

TEST_F(Reorg, FilesOfTablesInUseStayAndAreNamedInOneBox) {
  for (const char* table : {"PROJEKTE", "AUTOINC"}) {
    xbase::Table::create((dbk + "/" + table + ".DBF").toStdString(), {{"A", 'C', 1, 0}});
    xbase::Table t((dbk + "/" + table + ".DBF").toStdString(), {false, false, "DBFCDX"});
    t.createOrder("A", "A");
  }
  auto first = startWorker({"hold", dbk + "/PROJEKTE.DBF"});
  auto second = startWorker({"hold", dbk + "/AUTOINC.DBF"});
  reorgText("DBK\\*.CDX\r\n");
  ui::MessageBoxRecorder boxes;
  const ReorgOutcome outcome = CHKREORG(work);
  stopWorker(*first);
  stopWorker(*second);
  EXPECT_TRUE(has(dbk + "/PROJEKTE.CDX"));
  EXPECT_TRUE(has(dbk + "/AUTOINC.CDX"));
  EXPECT_FALSE(has(dbk + "/REORG.TXT"));
  ASSERT_EQ(boxes.boxes().size(), 1);
  const auto& box = boxes.boxes()[0];
  EXPECT_EQ(box.caption, "Datenreorganisation");
  EXPECT_EQ(box.icon, ui::BoxIcon::Error);
  EXPECT_TRUE(box.text.startsWith("Ich konnte nicht alle Daten für die Reorganisation entfernen!\r\n"
                                  "Bitte löschen Sie folgende Datei mit dem Windows-Explorer:\r\n"));
  // named as the user finds them, not in the upper-cased search form
  EXPECT_TRUE(box.text.contains(dbk + "/PROJEKTE.CDX\r\n")) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(dbk + "/AUTOINC.CDX\r\n"));
  EXPECT_TRUE(box.text.endsWith("mit Hilfe des Windows-Taskmanagers aus dem Speicher!"));
}

TEST_F(Reorg, ProjectCounterFollowsTheHighestProjectNumber) {
  for (const int highest : {1042, 0}) {
    QFile::remove(dbk + "/PROJEKTE.DBF");
    QFile::remove(dbk + "/PROJEKTE.CDX");
    xbase::Table::create((dbk + "/PROJEKTE.DBF").toStdString(), {{"P_NR", 'N', 8, 0}, {"P_NAME", 'C', 20, 0}});
    {
      xbase::Table t((dbk + "/PROJEKTE.DBF").toStdString(), {false, false, "DBFCDX"});
      if (highest)
        for (int n : {7, highest, 1000}) {
          t.append();
          t.put("P_NR", xbase::Value::number(n, 8, 0));
        }
      t.createOrder("PROJEKTE", "UPPER(P_NAME)");
      t.createOrder("PROJ_NR", "STR(P_NR,8,0)");
    }
    {
      DBAUTOINC counter;
      if (!counter.SEEKEXACT("P_NR")) {
        counter.APPEND();
        counter.FIELDPUT("SEARCHKEY", "P_NR");
      }
      counter.FIELDPUT("COUNTER", 5);
      ASSERT_TRUE(counter.COMMIT());
    }
    reorgText("; nichts zu löschen\r\n");
    CHKREORG(work);
    DBAUTOINC counter;
    // never lowered: numbers handed out before (their drawings may still
    // point to them) do not come again
    EXPECT_EQ(counter.NEWID("P_NR"), std::max(highest + 1, 5));
  }
}

TEST_F(Reorg, ProjectCounterIsRepairedAfterTheMasksTookTheIndexes) {
  // The usual masks take PROJEKTE.CDX and AUTOINC.CDX before the repair
  // runs; the program may have been started from another folder; the
  // counter may carry a second "P_NR" seeded while its index was missing.
  const QString elsewhere = testsupport::makeTempDir("anderswo");
  for (const QByteArray& masks : {QByteArray("DBK\\*.NTX\r\nDBK\\*.CDX\r\n"), QByteArray("DBK/*.NTX\nDBK/*.CDX\n")}) {
    for (const QList<int>& seeds : {QList<int>{5}, QList<int>{5, 1000}}) {
      for (const char* name : {"PROJEKTE.DBF", "PROJEKTE.CDX", "AUTOINC.DBF", "AUTOINC.CDX"}) QFile::remove(dbk + "/" + name);
      xbase::Table::create((dbk + "/PROJEKTE.DBF").toStdString(), {{"P_NR", 'N', 8, 0}, {"P_NAME", 'C', 20, 0}});
      {
        xbase::Table t((dbk + "/PROJEKTE.DBF").toStdString(), {false, false, "DBFCDX"});
        for (int n : {7, 1042, 1000}) {
          t.append();
          t.put("P_NR", xbase::Value::number(n, 8, 0));
        }
        t.createOrder("PROJEKTE", "UPPER(P_NAME)");
        t.createOrder("PROJ_NR", "STR(P_NR,8,0)");
      }
      {
        DBAUTOINC counter(dbk + "/AUTOINC.DBF");
        for (int seed : seeds) {
          ASSERT_TRUE(counter.APPEND());
          counter.FIELDPUT("SEARCHKEY", "P_NR");
          counter.FIELDPUT("COUNTER", seed);
          ASSERT_TRUE(counter.COMMIT());
        }
      }
      reorgText(masks);
      ASSERT_TRUE(QDir::setCurrent(elsewhere));
      ui::MessageBoxRecorder boxes;
      const ReorgOutcome outcome = CHKREORG(work);
      const QString context = QString::fromLatin1(masks.toPercentEncoding()) + " seeds " + QString::number(seeds.size());
      EXPECT_TRUE(outcome.deleted.contains(dbk + "/PROJEKTE.CDX")) << context.toStdString();
      EXPECT_TRUE(outcome.refused.isEmpty()) << context.toStdString();
      DBAUTOINC counter(dbk + "/AUTOINC.DBF");
      EXPECT_EQ(counter.NEWID("P_NR"), 1043) << context.toStdString();
      EXPECT_EQ(counter.RECCOUNT(), seeds.size()) << "no seed added";
    }
  }
}

TEST_F(Reorg, EitherSlashAndAnyLineEndWork) {
  const QStringList texts = {"DBK/*.CDX\r\nDBK/*.NTX\r\n", "DBK\\*.CDX\nDBK\\*.NTX\n", "DBK\\*.CDX\rDBK\\*.NTX",
                             " ; Kommentar\nDBK/*.CDX|DBK\\*.NTX"};
  for (const QString& text : texts) {
    touch("A.CDX");
    touch("B.NTX");
    testsupport::writeFile(root + "/A.CDX", "x");
    reorgText(text.toLatin1());
    ui::MessageBoxRecorder boxes;
    const ReorgOutcome outcome = CHKREORG(work);
    const std::string context = text.toLatin1().toPercentEncoding().toStdString();
    EXPECT_FALSE(has(dbk + "/A.CDX")) << context;
    EXPECT_FALSE(has(dbk + "/B.NTX")) << context;
    EXPECT_TRUE(has(root + "/A.CDX")) << context << ": a file beside the work folder stays";
    EXPECT_TRUE(outcome.refused.isEmpty()) << context;
    EXPECT_EQ(outcome.deleted.join(' '), dbk + "/A.CDX " + dbk + "/B.NTX") << context;
    EXPECT_TRUE(boxes.boxes().isEmpty()) << context;
  }
}

TEST_F(Reorg, TheMenuCommandDeletesWhatItCanAndLeavesTheRest) {
  touch("A.CDX");
  touch("B.NTX");
  QStringList status;
  REORGANISEINDEXFILES(work, [&](const QString& text) { status << text; });
  EXPECT_EQ(status, (QStringList{"Lösche Indexdatei B.NTX", "Lösche Indexdatei A.CDX"}));
  EXPECT_FALSE(has(dbk + "/A.CDX"));
  EXPECT_EQ(testsupport::readFile(dbk + "/REORG.TXT"), QByteArray("DBK\\*.NTX\r\nDBK\\*.CDX\r\n"));
}

TEST(ReorgFolder, AWorkFolderNotNamedDbkAddressesItsOwnSubfolder) {
  const QString work = testsupport::makeTempDir("Daten");
  testsupport::writeFile(work + "/A.CDX", "x");
  testsupport::writeFile(work + "/REORG.TXT", "DBK\\*.CDX\r\n");
  QDir::setCurrent(work);
  const ReorgOutcome outcome = CHKREORG(winpath::toWindows(work));
  EXPECT_TRUE(outcome.deleted.isEmpty());
  EXPECT_TRUE(QFile::exists(work + "/A.CDX"));
}

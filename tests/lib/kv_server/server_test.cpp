#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QProcess>
#include <QtNumeric>
#include <QSignalSpy>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "lib/kv_class/mydatawindow.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/tableorders.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/disk/disk.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "tests/lib/kv_server/workerprocess.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/forked.h"
#include "tests/support/printto.h"
#include "tests/support/testhome.h"
#include "tests/support/unwritten.h"
#include "tests/support/killharness.h"

namespace {

class Server : public ::testing::Test {
protected:
  void SetUp() override {
    dir = testsupport::makeTempDir();
    path = dir + "/PROJEKTE.DBF";
    xbase::Table::create(path.toStdString(), {{"P_NR", 'N', 8, 0},
                                              {"P_NAME", 'C', 20, 0},
                                              {"FLAECHE", 'N', 10, 2},
                                              {"DATUM", 'D', 8, 0},
                                              {"AKTIV", 'L', 1, 0},
                                              {"INFO", 'M', 10, 0}});
    MyServer s(path);
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(s.APPEND());
      s.FIELDPUT("P_NR", 1000 + i);
      s.FIELDPUT("P_NAME", QString("Projekt %1").arg(i));
      ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
    }
    s.CLOSE();
  }
  QString dir, path;
};

std::string bytesOf(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

} // namespace

TEST_F(Server, FieldsInQtTypes) {
  MyServer s(path);
  ASSERT_TRUE(s.USED());
  s.GOTOP();
  ASSERT_TRUE(s.RLOCK());
  s.FIELDPUT("flaeche", "12.5");
  s.FIELDPUT(4, QDate(2026, 12, 12));
  s.FIELDPUT("AKTIV", true);
  s.FIELDPUT("INFO", "Zeile 1\r\nÄnderung");
  EXPECT_TRUE(s.lastError().isEmpty()) << s.lastError().toStdString();
  ASSERT_TRUE(s.COMMIT());
  s.UNLOCK();

  MyServer t(path);
  t.GOTOP();
  EXPECT_EQ(t.FIELDGET("P_NR"), QVariant(qlonglong(1001)));
  EXPECT_EQ(t.FIELDGET("P_NAME").toString(), "Projekt 1           ") << "C fields keep their blanks";
  EXPECT_EQ(t.FieldGetTrim("P_NAME"), "Projekt 1");
  EXPECT_DOUBLE_EQ(t.FIELDGET(3).toDouble(), 12.5);
  EXPECT_EQ(t.FIELDGET("DATUM").toDate(), QDate(2026, 12, 12));
  EXPECT_EQ(t.FieldGetTrim("DATUM"), "12.12.2026");
  EXPECT_EQ(t.FIELDGET("AKTIV"), QVariant(true));
  EXPECT_EQ(t.FIELDGET("INFO").toString(), "Zeile 1\r\nÄnderung");
  t.SKIP(1);
  EXPECT_TRUE(t.FIELDGET("DATUM").toDate().isNull()) << "the empty date";

  EXPECT_EQ(t.FCOUNT(), 6);
  EXPECT_EQ(t.FIELDPOS("p_name"), 2);
  EXPECT_EQ(t.FIELDPOS("FEHLT"), 0);
  EXPECT_EQ(t.FIELDNAME(6), "INFO");
  EXPECT_EQ(t.FIELDSPEC("DATUM").USUALTYPE(), 2);
  EXPECT_EQ(t.FIELDSPEC("AKTIV").USUALTYPE(), 8);
  EXPECT_EQ(t.FIELDSPEC("INFO").USUALTYPE(), 7);
  EXPECT_EQ(t.FIELDSPEC("P_NAME").USUALTYPE(), 7);
  EXPECT_EQ(t.DBSTRUCT()[2], (QVariantList{"FLAECHE", "N", 10, 2}));
  EXPECT_EQ(t.FILESPEC().FILENAME, "PROJEKTE");
  EXPECT_FALSE(t.FIELDGET("FEHLT").isValid());
  EXPECT_EQ(t.FieldGetTrim("FEHLT"), "");
  EXPECT_TRUE(t.lastError().contains("FEHLT"));
}

TEST_F(Server, BufferReachesTheTableOnlyOnCommitAndDiesOnMove) {
  MyServer s(path), other(path);
  s.GOTOP();
  other.GOTOP();
  s.FIELDPUT("P_NAME", "Neu");
  EXPECT_TRUE(s.CHANGED());
  EXPECT_EQ(s.FieldGetTrim("P_NAME"), "Neu");
  EXPECT_EQ(other.FieldGetTrim("P_NAME"), "Projekt 1") << "nothing stored yet";

  s.SKIP(1); // moving drops the pending change
  EXPECT_FALSE(s.CHANGED());
  s.GOTOP();
  EXPECT_EQ(s.FieldGetTrim("P_NAME"), "Projekt 1");

  s.FIELDPUT("P_NAME", "Gespeichert");
  ASSERT_TRUE(s.SAVERECORD());
  EXPECT_FALSE(s.CHANGED());
  other.GOTO(1);
  EXPECT_EQ(other.FieldGetTrim("P_NAME"), "Gespeichert");
  ASSERT_TRUE(other.RLOCK()) << "the save gave its lock back";
  other.UNLOCK();

  s.FIELDPUT("P_NAME", "Verworfen");
  s.REFRESH();
  EXPECT_EQ(s.FieldGetTrim("P_NAME"), "Gespeichert");
}

// COMMIT waits until what it wrote is on the disk: the table, its memo and
// its index keep no page the system has yet to write. In turbo mode COMMIT
// only writes, and TURBOAUS waits once for what the loop wrote.
TEST_F(Server, CommitReachesTheDiskAndTurboWaitsOnceAtItsEnd) {
  if (const std::string why = testsupport::whyUnwrittenPagesUnknown(dir.toStdString()); !why.empty()) GTEST_SKIP() << why;
  {
    xbase::Table t(path.toStdString(), {false});
    t.createOrder("P_NAME", "UPPER(P_NAME)");
  }
  const QStringList files{path, dir + "/PROJEKTE.FPT", dir + "/PROJEKTE.CDX"};
  for (const QString& f : files) ASSERT_TRUE(QFile::exists(f)) << f.toStdString();
  const auto unwritten = [&] {
    long long pages = 0;
    for (const QString& f : files) pages += testsupport::unwrittenPages(f.toStdString());
    return pages;
  };
  MyServer s(path);
  s.GOTO(2);
  s.FIELDPUT("P_NAME", "Geändert");
  s.FIELDPUT("INFO", "Notiz zum Projekt");
  ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
  EXPECT_EQ(unwritten(), 0) << "after COMMIT of a change";
  ASSERT_TRUE(s.APPEND());
  s.FIELDPUT("P_NAME", "Neu");
  ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
  EXPECT_EQ(unwritten(), 0) << "after COMMIT of an append";
  s.TURBOEIN();
  for (int r = 1; r <= 3; ++r) {
    s.GOTO(r);
    s.FIELDPUT("P_NAME", QString("Schleife %1").arg(r));
    ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
  }
  s.TURBOAUS();
  EXPECT_EQ(unwritten(), 0) << "after TURBOAUS";
  s.GOTO(1);
  EXPECT_EQ(s.FieldGetTrim("P_NAME"), "Schleife 1");
}

// Turbo mode holds back only the wait for the disk: what a COMMIT wrote in
// it, a new record with its memo and its key, another process reads at
// once, through the index too, before TURBOAUS.
TEST_F(Server, WhatTurboModeCommitsAnotherProcessReadsAtOnce) {
  {
    xbase::Table t(path.toStdString(), {false});
    t.createOrder("P_NAME", "UPPER(P_NAME)");
  }
  MyServer s(path);
  s.TURBOEIN();
  s.GOTO(2);
  s.FIELDPUT("P_NAME", "Geändert");
  ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
  ASSERT_TRUE(s.APPEND());
  s.FIELDPUT("P_NAME", "Neu in Turbo");
  s.FIELDPUT("INFO", "Notiz in Turbo");
  ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
  const pid_t reader = fork();
  if (reader == 0) {
    MyServer other(path, true, true);
    other.SETORDER("P_NAME");
    const bool found = other.SEEKEXACT("NEU IN TURBO") && other.FieldGetTrim("INFO") == "Notiz in Turbo" &&
                       other.SEEKEXACT(QString::fromUtf8("GEÄNDERT")) && other.RECNO() == 2 && other.LASTREC() == 4;
    _exit(found ? 0 : 1);
  }
  EXPECT_TRUE(testsupport::childSucceeds(reader, "the other process reading what turbo mode committed"));
  s.TURBOAUS();
}

TEST_F(Server, RefusedLockInAnotherProcessKeepsTheEdit) {
  auto locker = startWorker({"lock", path, "2"});
  MyServer s(path);
  s.GOTO(2);
  s.FIELDPUT("P_NAME", "Mein Stand");
  {
    ui::MessageBoxRecorder boxes;
    EXPECT_FALSE(s.SAVERECORD());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.texts()[0], "Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!");
  }
  EXPECT_TRUE(s.lockRefused());
  EXPECT_TRUE(s.CHANGED());
  EXPECT_EQ(s.FieldGetTrim("P_NAME"), "Mein Stand");
  EXPECT_FALSE(s.DELETE()) << "deleting needs the lock as well";
  stopWorker(*locker);
  EXPECT_TRUE(s.SAVERECORD());
  MyServer check(path);
  check.GOTO(2);
  EXPECT_EQ(check.FieldGetTrim("P_NAME"), "Mein Stand");
  EXPECT_FALSE(check.DELETED());
}

TEST_F(Server, AppendDeleteAndRecordCount) {
  MyServer s(path);
  s.GOTO(2);
  ASSERT_TRUE(s.APPEND());
  EXPECT_TRUE(s.APPENDPENDING());
  EXPECT_EQ(s.RECNO(), 4);
  s.FIELDPUT("P_NR", 1004);
  ASSERT_TRUE(s.COMMIT());
  EXPECT_FALSE(s.APPENDPENDING());
  s.GOTO(1);
  ASSERT_TRUE(s.DELETE());
  s.GOTO(3);
  EXPECT_EQ(s.RECCOUNT(), 4) << "deleted records count";
  EXPECT_EQ(s.RECNO(), 3) << "the record pointer stays";
  s.GOTOP();
  EXPECT_EQ(s.FIELDGET("P_NR").toInt(), 1002) << "deleted records are hidden";
}

TEST_F(Server, SeeksOnTheControllingOrder) {
  {
    MyServer exclusive(path, false);
    ASSERT_TRUE(exclusive.CREATEORDER("PROJEKTE", "PROJEKTE", "UPPER(P_NAME)")) << exclusive.lastError().toStdString();
    ASSERT_TRUE(exclusive.CREATEORDER("PROJ_NR", "PROJEKTE", "STR(P_NR,8,0)"));
  }
  MyServer s(path);
  EXPECT_EQ(s.ORDERNAME(), "PROJEKTE") << "the first order controls";
  EXPECT_TRUE(s.SEEK("PROJEKT 2"));
  EXPECT_EQ(s.FIELDGET("P_NR").toInt(), 1002);
  EXPECT_TRUE(s.SEEK("PROJ")) << "a shorter key matches the beginning";
  EXPECT_FALSE(s.SEEKEXACT("PROJ"));
  EXPECT_TRUE(s.SEEKEXACT("PROJEKT 3"));
  EXPECT_FALSE(s.SEEK("ZZZ"));
  EXPECT_TRUE(s.Eof());
  ASSERT_TRUE(s.SETORDER("proj_nr"));
  EXPECT_EQ(s.INDEXORD(), 2);
  EXPECT_TRUE(s.SEEK("    1003"));
  EXPECT_EQ(s.FieldGetTrim("P_NAME"), "Projekt 3");
  EXPECT_FALSE(s.SETORDER("FEHLT"));
  EXPECT_FALSE(s.lastError().isEmpty());
}

TEST_F(Server, NotificationsSuspendNestAndTurboEndsWithARefresh) {
  MyServer s(path);
  QSignalSpy spy(&s, &dbGeneralDBServer::notified);
  s.GOTOP();
  s.SKIP(1);
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).toInt(), DataSource::NOTIFYRECORDCHANGE);
  s.SUSPENDNOTIFICATION();
  s.SUSPENDNOTIFICATION();
  s.SKIP(1);
  s.RESETNOTIFICATION();
  s.GOTOP();
  EXPECT_EQ(spy.count(), 2) << "still suspended once";
  s.RESETNOTIFICATION();
  s.SKIP(1);
  EXPECT_EQ(spy.count(), 3);
  spy.clear();
  s.TURBOEIN();
  s.GOTOP();
  s.SKIP(2);
  s.FieldGetTrim("KEIN_FELD");
  s.TURBOAUS();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), DataSource::NOTIFYFILECHANGE);
  EXPECT_TRUE(s.lastError().contains("KEIN_FELD")) << "the loop's error, still told after TURBOAUS";
}

TEST_F(Server, CopyAndAppendBetweenTables) {
  MyServer s(path);
  s.GOTO(2);
  s.DELETE();
  ASSERT_TRUE(s.COPYDB(dir + "/KOPIE"));
  MyServer copy(dir + "/KOPIE.DBF");
  ASSERT_TRUE(copy.USED());
  EXPECT_EQ(copy.RECCOUNT(), 2) << "deleted records are not copied";
  ASSERT_TRUE(copy.APPENDDB(s));
  EXPECT_EQ(copy.RECCOUNT(), 4);
  EXPECT_EQ(copy.REPLACE("Alle", "P_NAME"), 4);
  copy.GOTOP();
  EXPECT_EQ(copy.FieldGetTrim("P_NAME"), "Alle");
}

// A table with a field narrower than the source's takes nothing it would
// cut: the append is refused before its first record, naming the record and
// the field.
TEST_F(Server, AnAppendOfATextLongerThanItsFieldStoresNothing) {
  xbase::Table::create((dir + "/KURZ.DBF").toStdString(), {{"P_NR", 'N', 8, 0}, {"P_NAME", 'C', 10, 0}});
  MyServer s(path);
  s.GOTO(2);
  s.FIELDPUT("P_NAME", "Projekt am Stadtpark");
  ASSERT_TRUE(s.COMMIT());
  MyServer shorter(dir + "/KURZ.DBF");
  EXPECT_FALSE(shorter.APPENDDB(s));
  EXPECT_EQ(shorter.lastError(), "An die Tabelle KURZ.DBF wurde nichts angefügt: Der Text im Feld P_NAME des "
                                 "Datensatzes 2 von PROJEKTE.DBF hat 20 Zeichen, das Feld nimmt nur 10 auf.");
  EXPECT_EQ(shorter.RECCOUNT(), 0);
  EXPECT_FALSE(shorter.APPENDDB(path));
  EXPECT_EQ(shorter.RECCOUNT(), 0);
}

// REPLACE puts a value into every record only as the field stores it (the
// German decimal comma read); one it cannot store as given, a text that is
// no number among them, changes no record and says why.
TEST_F(Server, ReplaceTakesANumberAsAPlannerWritesItOrChangesNothing) {
  const struct {
    const char* field;
    const char* value;
    int changed; // -1: refused
    double stored; // in every record afterwards, when not refused
  } cases[] = {{"FLAECHE", "2,5", 3, 2.5},      {"FLAECHE", " 7.25 ", 3, 7.25}, {"FLAECHE", "abc", -1, 0},
               {"FLAECHE", "2,555", -1, 0},     {"P_NR", "1.6", -1, 0},         {"P_NR", "12 Punkte", -1, 0}};
  MyServer s(path);
  const auto values = [&](const char* field) {
    QVariantList out;
    for (s.GOTOP(); !s.Eof(); s.SKIP()) out << s.FIELDGET(field);
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    const QVariantList before = values(c.field);
    EXPECT_EQ(s.REPLACE(QString::fromUtf8(c.value), c.field), c.changed);
    if (c.changed < 0) {
      EXPECT_EQ(s.lastError(), QString("Der Wert %1 passt nicht in das Feld %2, Daten nicht gespeichert!")
                                   .arg(QString::fromUtf8(c.value).trimmed(), c.field));
      EXPECT_EQ(values(c.field), before);
      continue;
    }
    for (const QVariant& v : values(c.field)) EXPECT_DOUBLE_EQ(v.toDouble(), c.stored);
  }
}

TEST(ServerOpen, MissingOrDamagedTableLeavesTheServerUnused) {
  const QString dir = testsupport::makeTempDir();
  MyServer missing(dir + "/FEHLT.DBF");
  EXPECT_FALSE(missing.USED());
  EXPECT_TRUE(missing.lastError().contains("FEHLT")) << missing.lastError().toStdString();
  EXPECT_FALSE(missing.GOTOP());
  EXPECT_TRUE(missing.Eof());

  testsupport::writeFile(dir + "/KAPUTT.DBF", QByteArray("\x03\x7A\x0C", 3));
  MyServer damaged(dir + "/kaputt");
  EXPECT_FALSE(damaged.USED());
  EXPECT_TRUE(damaged.lastError().contains("KAPUTT")) << damaged.lastError().toStdString();
  EXPECT_EQ(testsupport::readFile(dir + "/KAPUTT.DBF").size(), 3) << "nothing written to a damaged file";
}

TEST_F(Server, CloseWritesWhatIsPending) {
  {
    MyServer s(path);
    s.GOTO(3);
    s.FIELDPUT("P_NAME", "Beim Schließen");
    s.CLOSE();
  }
  MyServer check(path);
  check.GOTO(3);
  EXPECT_EQ(check.FieldGetTrim("P_NAME"), "Beim Schließen");
}

// What is pending when the table closes and cannot be written keeps the
// table open with it: CLOSE answers false and says why, the caller corrects
// or drops it and closes again.
TEST_F(Server, CloseKeepsTheTableOpenWithPendingValuesItCannotWrite) {
  {
    MyServer s(path);
    s.GOTO(2);
    s.FIELDPUT("P_NAME", "Kinderspielplatz Nord"); // 21 in C(20)
    s.FIELDPUT("INFO", "Neuer Text");
    EXPECT_FALSE(s.CLOSE());
    EXPECT_TRUE(s.USED());
    EXPECT_EQ(s.lastError(), "Die Tabelle PROJEKTE bleibt geöffnet: die Änderungen am Datensatz 2 sind nicht "
                             "gespeichert. Der Wert Kinderspielplatz Nord passt nicht in das Feld P_NAME, Daten nicht "
                             "gespeichert!");
    EXPECT_TRUE(s.CHANGED());
    s.FIELDPUT("P_NAME", "Spielplatz Nord");
    EXPECT_TRUE(s.CLOSE()) << s.lastError().toStdString();
    EXPECT_FALSE(s.USED());
  }
  MyServer check(path);
  check.GOTO(2);
  EXPECT_EQ(check.FieldGetTrim("P_NAME"), "Spielplatz Nord");
  EXPECT_EQ(check.FieldGetTrim("INFO"), "Neuer Text");
}

// A record the table cannot take for another reason than a value or a lock
// (a file that may not grow: a full disk) is not stored, and SAVERECORD says
// so, naming the file; the edit stays.
TEST_F(Server, ASaveTheDiskRefusesIsToldAndKeepsTheEdit) {
  const qint64 limit = std::max(QFileInfo(path).size(), QFileInfo(dir + "/PROJEKTE.FPT").size());
  const testsupport::SaveOutcome outcome = testsupport::saveUnderFileSizeLimit(limit, [&] {
    MyServer s(path);
    s.GOTO(2);
    s.FIELDPUT("INFO", QString(4096, 'x')); // the memo file grows by it
    ui::MessageBoxRecorder boxes;
    const bool saved = s.SAVERECORD();
    QString told = QString::number(boxes.boxes().size()) + " box";
    if (boxes.boxes().size() == 1) told = boxes.captions()[0] + "|" + boxes.texts()[0];
    if (!s.CHANGED()) told += "|the edit was dropped";
    return testsupport::SaveOutcome{saved, told};
  });
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.message.startsWith("Änderungen speichern|Die Änderungen wurden nicht gespeichert:\r\n"))
      << outcome.message.toStdString();
  EXPECT_TRUE(outcome.message.contains("PROJEKTE")) << outcome.message.toStdString();
  EXPECT_FALSE(outcome.message.endsWith("|the edit was dropped")) << outcome.message.toStdString();
  MyServer other(path);
  other.GOTO(2);
  EXPECT_TRUE(other.FieldGetTrim("INFO").isEmpty());
}

// A value its field cannot hold refuses the whole record: no field of it
// reaches the table (not at the next move, nor at the close), no lock is
// left for another workstation to meet, and the user is told field and
// value.
TEST_F(Server, ARefusedValueStoresNothingAndLeavesNoLock) {
  struct Case {
    const char* field;
    QVariant value;
    const char* shown;
  };
  const Case cases[] = {{"FLAECHE", 1e9, "1000000000"},  // 13 places in N(10,2), after a good P_NAME
                        {"P_NR", 123456789, "123456789"}, // 9 digits in N(8), before it
                        {"FLAECHE", qInf(), "inf"},
                        // a text is taken as it stands: never cut, rounded or emptied
                        {"P_NAME", QString("Kinderspielplatz Nord"), "Kinderspielplatz Nord"}, // 21 in C(20)
                        {"P_NAME", QString::fromUtf8("Grünfläche am Stadtpark"), "Grünfläche am Stadtpark"},
                        {"P_NR", QString("12 Punkte"), "12 Punkte"},
                        {"P_NR", QString("1.6"), "1.6"},                 // no decimals in N(8)
                        {"FLAECHE", QString("2,5 m"), "2,5 m"},
                        {"FLAECHE", QString("2,555"), "2,555"},          // 3 decimals in N(10,2)
                        {"FLAECHE", QString("1.000,5"), "1.000,5"},      // no thousands mark
                        {"FLAECHE", QString("1e3"), "1e3"},
                        {"DATUM", QString("31.02.2026"), "31.02.2026"},
                        {"DATUM", QString("morgen"), "morgen"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string dbf = bytesOf(path), fpt = bytesOf(dir + "/PROJEKTE.FPT");
    {
      MyServer s(path);
      s.GOTO(2);
      s.FIELDPUT("P_NAME", "Neuer Name");
      s.FIELDPUT("INFO", "Neuer Text");
      s.FIELDPUT(c.field, c.value);
      ui::MessageBoxRecorder boxes;
      EXPECT_FALSE(s.SAVERECORD());
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.captions()[0], "Änderungen speichern");
      EXPECT_EQ(boxes.texts()[0], QString("Der Wert %1 passt nicht in das Feld %2, Daten nicht gespeichert!")
                                      .arg(QString::fromUtf8(c.shown), QString::fromUtf8(c.field)));
      EXPECT_TRUE(s.valueRefused());
      EXPECT_FALSE(s.lockRefused());
      EXPECT_TRUE(s.CHANGED()) << "the edits stay in the buffer";

      // another workstation locks the record and reads it as it was
      const std::string file = path.toStdString();
      const pid_t child = fork();
      if (child == 0) {
        xbase::Table other(file);
        other.goTo(2);
        const bool ok = other.lockRecord() && other.get("P_NAME").trimmed() == "Projekt 2";
        _exit(ok ? 0 : 1);
      }
      ASSERT_TRUE(testsupport::childSucceeds(child, "the other workstation locking record 2"));
      s.SKIP(1);
      s.CLOSE();
    }
    EXPECT_EQ(bytesOf(path), dbf);
    EXPECT_EQ(bytesOf(dir + "/PROJEKTE.FPT"), fpt);
  }
}

// What a field can store goes in as the user or the program gave it: the
// German decimal comma, trailing blanks (a text field's padding), the empty
// date's picture; a number a program computed is rounded to the field's
// decimals as always.
TEST_F(Server, AValueTheFieldCanStoreIsStoredAsGiven) {
  struct Case {
    const char* field;
    QVariant value;
    QVariant stored;
  };
  const Case cases[] = {{"P_NAME", QString::fromUtf8("Grünfläche Straße 12"), QString::fromUtf8("Grünfläche Straße 12")},
                        {"P_NAME", QString("Projekt 9") + QString(30, ' '), QString("Projekt 9")},
                        {"FLAECHE", QString("2,5"), 2.5},
                        {"FLAECHE", QString(" -1.50 "), -1.5},
                        {"FLAECHE", QString(",75"), 0.75},
                        {"FLAECHE", 1.006, 1.01},
                        {"FLAECHE", QString(""), 0.0},
                        {"P_NR", QString("-12"), -12.0},
                        {"DATUM", QString("1.2.2026"), QDate(2026, 2, 1)},
                        {"DATUM", QString("  .  .    "), QDate()},
                        {"DATUM", QString(""), QDate()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toString().toStdString());
    MyServer s(path);
    s.GOTO(1);
    s.FIELDPUT("DATUM", QDate(2020, 1, 1));
    ASSERT_TRUE(s.COMMIT());
    s.FIELDPUT(c.field, c.value);
    ui::MessageBoxRecorder boxes;
    ASSERT_TRUE(s.SAVERECORD()) << s.lastError().toStdString();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    MyServer t(path);
    t.GOTO(1);
    const QVariant stored = t.FIELDGET(c.field);
    if (c.stored.typeId() == QMetaType::Double) EXPECT_DOUBLE_EQ(stored.toDouble(), c.stored.toDouble());
    else if (c.stored.typeId() == QMetaType::QDate) EXPECT_EQ(stored.toDate(), c.stored.toDate());
    else EXPECT_EQ(t.FieldGetTrim(c.field), c.stored.toString());
  }
}

namespace {

// The box of a text with letters the tables' code page lacks.
QString lettersRefused(const QString& value, const char* field, const char* letters) {
  return QStringLiteral("Der Wert ") + value + QStringLiteral(" passt nicht in das Feld ") + QLatin1String(field) +
         QStringLiteral(": ") + QString::fromUtf8(letters) +
         QStringLiteral(" gibt es in seinem Zeichensatz Windows-1252 nicht, Daten nicht gespeichert!");
}

} // namespace

// A letter the tables' code page lacks is refused in a text and in a memo,
// as a text too long is: the box and lastError() name field, value and
// letters, and nothing of the record is stored; never a "?" in its place.
// "€", "ß", the umlauts and the typographic marks of Windows-1252 are
// stored as they are.
TEST_F(Server, ALetterTheCodePageLacksIsRefusedNeverStoredAsAQuestionMark) {
  struct Case {
    const char* field;
    const char* value;
    const char* letters;
  };
  const Case cases[] = {{"P_NAME", "Dvořák", "das Zeichen ř"},
                        {"P_NAME", "Łódź", "die Zeichen Ł und ź"},
                        {"INFO", "Partnerschaft Győr", "das Zeichen ő"},
                        {"INFO", "Москва", "die Zeichen М, о, с, к, в und а"},
                        {"P_NAME", "Fläche ≥ 1 ha", "das Zeichen ≥"},
                        {"INFO", "3\u200Bm", "das Zeichen U+200B"}}; // an invisible one by its code
  for (const Case& c : cases) {
    const QString value = QString::fromUtf8(c.value);
    SCOPED_TRACE(value.toStdString());
    const std::string dbf = bytesOf(path), fpt = bytesOf(dir + "/PROJEKTE.FPT");
    MyServer s(path);
    s.GOTO(2);
    s.FIELDPUT("P_NR", 4711);
    s.FIELDPUT(c.field, value);
    EXPECT_EQ(s.FIELDGET(c.field).toString().trimmed(), value) << "the buffer holds it as given";
    EXPECT_FALSE(s.COMMIT());
    EXPECT_TRUE(s.valueRefused());
    const QString told = lettersRefused(value, c.field, c.letters);
    EXPECT_EQ(s.lastError(), told);
    ui::MessageBoxRecorder boxes;
    EXPECT_FALSE(s.SAVERECORD());
    EXPECT_EQ(boxes.texts(), QStringList{told});
    s.CLOSE();
    EXPECT_EQ(bytesOf(path), dbf);
    EXPECT_EQ(bytesOf(dir + "/PROJEKTE.FPT"), fpt);
  }
  MyServer s(path);
  s.GOTO(2);
  const QString name = QString::fromUtf8("€ 5 für Straße ÄÖÜ");
  const QString info = QString::fromUtf8("‚Zitat‘ … – ™ Œ ž");
  s.FIELDPUT("P_NAME", name);
  s.FIELDPUT("INFO", info);
  ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
  s.CLOSE();
  MyServer t(path);
  t.GOTO(2);
  EXPECT_EQ(t.FieldGetTrim("P_NAME"), name);
  EXPECT_EQ(t.FIELDGET("INFO").toString(), info);
}

// Two names that differ only in a letter the code page lacks get keys of
// their own, and a seek with such a key finds no record that holds "?" in
// the letter's place.
TEST_F(Server, KeysOfNamesWithALetterTheCodePageLacksKeepApart) {
  EXPECT_NE(dbKey(QString::fromUtf8("Győr")), dbKey(QString::fromUtf8("Gyűr")));
  EXPECT_NE(dbKey(QString::fromUtf8("Győr")), dbKey(QStringLiteral("Gy?r")));
  EXPECT_EQ(dbKey(QString::fromUtf8(" Győr-Straße ")), QString::fromUtf8("GYŐR-STRAßE"));
  EXPECT_EQ(dbKey(QString::fromUtf8("Łódź")), dbKey(QString::fromUtf8("ŁÓDŹ")));
  {
    MyServer exclusive(path, false);
    ASSERT_TRUE(exclusive.CREATEORDER("NAME", "PROJEKTE", "UPPER(P_NAME)")) << exclusive.lastError().toStdString();
    exclusive.GOTO(1);
    exclusive.FIELDPUT("P_NAME", "Gy?r");
    ASSERT_TRUE(exclusive.COMMIT());
  }
  MyServer s(path);
  EXPECT_TRUE(s.SEEKEXACT(dbKey("Gy?r")));
  EXPECT_FALSE(s.SEEKEXACT(dbKey(QString::fromUtf8("Győr"))));
  EXPECT_FALSE(s.SEEK(dbKey(QString::fromUtf8("Győr"))));
  EXPECT_TRUE(s.Eof());
}

namespace {

// The records another xBase program sees (python3-dbfread, which leaves the
// deleted ones out): P_NR and P_NAME of each.
QStringList liveRecords(const QString& path) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys\nfrom dbfread import DBF\n"
                               "for r in DBF(sys.argv[1], encoding='cp1252'): print('%s|%s' % (r['P_NR'], r['P_NAME']))"),
                path});
  if (!python.waitForFinished(30000) || python.exitCode() != 0)
    return {QStringLiteral("dbfread: ") + QString::fromUtf8(python.readAllStandardError())};
  return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Whether another workstation can lock the whole table: nobody holds a lock in it.
::testing::AssertionResult nobodyHoldsALock(const QString& path) {
  const std::string file = path.toStdString();
  const pid_t child = fork();
  if (child == 0) {
    xbase::Table other(file);
    _exit(other.lockFile() ? 0 : 1);
  }
  return testsupport::childSucceeds(child, "the other workstation locking the whole table");
}

} // namespace

// An appended record whose COMMIT fails is taken back at once, whatever the
// caller does next: no blank record stays for other programs to see, no lock
// stays for other workstations to meet. The values stay in the buffer: once
// corrected, the next COMMIT appends the record with them; CANCELAPPEND
// instead gives it up.
TEST_F(Server, AFailedCommitOfAnAppendedRecordTakesItBack) {
  const QStringList before = liveRecords(path);
  ASSERT_EQ(before.size(), 3) << before.join('\n').toStdString();
  MyServer s(path);
  ASSERT_TRUE(s.APPEND());
  s.FIELDPUT("P_NAME", "Neu");
  s.FIELDPUT("P_NR", 123456789); // 9 digits in N(8)
  EXPECT_FALSE(s.COMMIT());
  EXPECT_TRUE(s.valueRefused());
  EXPECT_EQ(s.lastError(), "Der Wert 123456789 passt nicht in das Feld P_NR, Daten nicht gespeichert!");
  EXPECT_EQ(liveRecords(path), before);
  EXPECT_TRUE(nobodyHoldsALock(path));

  s.FIELDPUT("P_NR", 1004);
  ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
  EXPECT_EQ(liveRecords(path), before + QStringList{"1004|Neu"});
  EXPECT_TRUE(nobodyHoldsALock(path));

  // given up after its failed commit, or left to the close
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "CANCELAPPEND" : "CLOSE");
    MyServer t(path);
    ASSERT_TRUE(t.APPEND());
    t.FIELDPUT("P_NAME", "Zuviel");
    t.FIELDPUT("FLAECHE", 1e9);
    EXPECT_FALSE(t.COMMIT());
    if (cancel) {
      EXPECT_TRUE(t.CANCELAPPEND());
    }
    t.CLOSE();
    EXPECT_EQ(liveRecords(path), before + QStringList{"1004|Neu"});
    EXPECT_TRUE(nobodyHoldsALock(path));
  }
}

// What the table engine reports reaches the user in German, naming the
// table: a box or a log line shows lastError() as it stands.
TEST_F(Server, TheEnginesFaultsAreToldInGerman) {
  const std::string file = path.toStdString();
  // another program holds the table exclusively, or the whole of it locked
  for (const bool exclusive : {true, false}) {
    testsupport::Handoff held("the other program's hold"), done("the end of the case");
    const pid_t other = fork();
    if (other == 0) {
      xbase::Table t(file, {!exclusive, false, "DBFCDX"});
      if (!exclusive && !t.lockFile()) _exit(1);
      held.send();
      done.wait();
      _exit(0);
    }
    ASSERT_TRUE(held.wait());
    MyServer s(path);
    if (exclusive) {
      EXPECT_FALSE(s.USED());
      EXPECT_EQ(s.lastError(), "Die Tabelle PROJEKTE.DBF ist an einem anderen Arbeitsplatz oder von einem anderen "
                               "Programm exklusiv geöffnet.");
    } else {
      EXPECT_FALSE(s.APPEND());
      EXPECT_EQ(s.lastError(), "Die Tabelle PROJEKTE.DBF ist an einem anderen Arbeitsplatz gesperrt; es wurde kein "
                               "Datensatz angefügt.");
      MyServer alone(path, false);
      EXPECT_EQ(alone.lastError(), "Die Tabelle PROJEKTE.DBF wird an einem anderen Arbeitsplatz oder von einem anderen "
                                   "Programm verwendet; sie kann nicht exklusiv geöffnet werden.");
    }
    done.send();
    EXPECT_TRUE(testsupport::childSucceeds(other, "the other program"));
  }
  MyServer s(path);
  EXPECT_FALSE(s.PACK());
  EXPECT_EQ(s.lastError(), "Die Tabelle PROJEKTE.DBF muss dafür exklusiv geöffnet sein.");
  EXPECT_FALSE(s.SETORDER("NIRGENDS"));
  EXPECT_EQ(s.lastError(), "Die Tabelle PROJEKTE.DBF hat keine Sortierung NIRGENDS.");
  EXPECT_FALSE(s.SETFILTER("P_NR >"));
  EXPECT_EQ(s.lastError(), "Der Ausdruck \"P_NR >\" ist ungültig.");
  MyServer missing(dir + "/FEHLT.DBF");
  EXPECT_EQ(missing.lastError(), "Die Datei " + QDir::toNativeSeparators(dir + "/FEHLT.DBF") + " wurde nicht gefunden.");
  {
    QFile broken(dir + "/KAPUTT.DBF");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x03kaputt");
  }
  MyServer damaged(dir + "/KAPUTT.DBF");
  EXPECT_EQ(damaged.lastError(), "Die Datei KAPUTT.DBF ist beschädigt.");
}

// A new record of a data window whose value is refused: the user is told,
// keeps the edit, corrects it and saves the record once.
TEST_F(Server, ANewRecordOfADataWindowIsSavedOnceItsValueIsCorrected) {
  MyServer s(path);
  MyDataWindow window(nullptr, &s);
  window.DS_NEU();
  window.FIELDPUT("P_NAME", "Neu");
  s.FIELDPUT("P_NR", 123456789); // as a program puts it: the window itself refuses it at once
  ui::MessageBoxRecorder boxes;
  window.SAVERECORD();
  EXPECT_EQ(boxes.texts(), QStringList{"Der Wert 123456789 passt nicht in das Feld P_NR, Daten nicht gespeichert!"});
  EXPECT_EQ(s.FieldGetTrim("P_NAME"), "Neu");
  window.FIELDPUT("P_NR", 4711);
  window.SAVERECORD();
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(liveRecords(path).filter("Neu"), QStringList{"4711|Neu"});
}

// A data window over the table hears of a refused value from the server's
// save, and stays on the record with the edit; a value it is handed itself
// (from a chooser, a dialog, the page's code) is refused at once.
TEST_F(Server, ADataWindowSaysSoAndStaysOnTheRecord) {
  MyServer s(path);
  MyDataWindow window(nullptr, &s);
  s.GOTO(2);
  {
    ui::MessageBoxRecorder boxes;
    EXPECT_FALSE(window.FIELDPUT("P_NAME", "Kinderspielplatz Nord"));
    EXPECT_EQ(boxes.texts(),
              QStringList{"Der Wert Kinderspielplatz Nord passt nicht in das Feld P_NAME, Daten nicht gespeichert!"});
    EXPECT_EQ(boxes.captions(), QStringList{"Änderungen speichern"});
    EXPECT_FALSE(s.CHANGED()) << "nothing went to the buffer";
  }
  s.FIELDPUT("P_NR", 123456789); // as a program puts it into the table
  ui::MessageBoxRecorder boxes;
  window.SKIPNEXT();
  EXPECT_EQ(boxes.texts(), QStringList{"Der Wert 123456789 passt nicht in das Feld P_NR, Daten nicht gespeichert!"});
  EXPECT_EQ(s.RECNO(), 2);
  EXPECT_EQ(s.FIELDGET("P_NR"), QVariant(qlonglong(123456789)));
  EXPECT_TRUE(window.FIELDPUT("P_NR", 4711));
  window.SKIPNEXT();
  EXPECT_EQ(s.RECNO(), 3);
  EXPECT_EQ(boxes.boxes().size(), 1);
  s.GOTO(2);
  EXPECT_EQ(s.FIELDGET("P_NR"), QVariant(qlonglong(4711)));
}

// A record another workstation holds is not deleted, and the window says so.
TEST_F(Server, ADataWindowSaysWhenItCannotDeleteARecord) {
  MyServer s(path);
  MyDataWindow window(nullptr, &s);
  MyServer other(path);
  other.GOTO(3);
  ASSERT_TRUE(other.RLOCK());
  s.GOTO(3);
  ui::MessageBoxRecorder boxes({ui::IDYES});
  window.DS_DELETE();
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.captions()[1], "Datensatz löschen");
  EXPECT_EQ(boxes.texts()[1], "Ich konnte den Datensatz nicht löschen!\r\nDatensatz konnte nicht gesperrt werden, "
                              "Daten nicht gespeichert!");
  EXPECT_EQ(s.RECNO(), 3);
  EXPECT_FALSE(s.DELETED());
}

// A copy for which no record can be appended (another workstation holds
// the table) is told, and the window stays on the original, unchanged.
TEST_F(Server, ADataWindowSaysWhenItCannotCopyARecord) {
  MyServer s(path);
  MyDataWindow window(nullptr, &s);
  MyServer other(path);
  ASSERT_TRUE(other.FLOCK());
  s.GOTO(2);
  ui::MessageBoxRecorder boxes;
  window.DS_COPY();
  other.UNLOCK();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Änderungen speichern");
  EXPECT_EQ(boxes.texts()[0], "Die Änderungen wurden nicht gespeichert:\r\nDie Tabelle PROJEKTE.DBF ist an einem "
                              "anderen Arbeitsplatz gesperrt; es wurde kein Datensatz angefügt.");
  EXPECT_EQ(s.RECCOUNT(), 3);
  EXPECT_EQ(s.RECNO(), 2);
  EXPECT_FALSE(s.CHANGED());
  window.DS_COPY();
  EXPECT_EQ(liveRecords(path).filter("Projekt 2").size(), 2) << "copied once the table is free";
}

namespace {

// A form over the table (an edit per field, named like it) standing on
// record 2, with the message boxes recorded.
class BoundEdits : public Server {
protected:
  void SetUp() override {
    Server::SetUp();
    s = std::make_unique<MyServer>(path);
    window = std::make_unique<MyDataWindow>(nullptr, s.get());
    window->buildDefaultForm();
    s->GOTO(2);
  }
  QLineEdit* edit(const char* field) const { return window->form()->findChild<QLineEdit*>(field); }
  static void typeInto(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClicks(e, text);
  }
  static void pasteInto(QLineEdit* e, const QString& text) {
    QApplication::clipboard()->setText(text);
    e->selectAll();
    e->paste();
  }
  QString stored(const char* field) const {
    MyServer t(path);
    t.GOTO(2);
    return t.FieldGetTrim(field);
  }

  std::unique_ptr<MyServer> s;
  std::unique_ptr<MyDataWindow> window;
  ui::MessageBoxRecorder boxes;
};

} // namespace

// A text edit takes no more characters than its field holds: the keys
// typed beyond are not taken, a longer text pasted is refused with the box
// and the edit keeps what it had. What is stored is what the edit shows.
TEST_F(BoundEdits, ATextEditTakesNoMoreThanItsFieldHolds) {
  QLineEdit* name = edit("P_NAME");
  ASSERT_TRUE(name);
  typeInto(name, "Kinderspielplatz mit Sandkasten");
  EXPECT_EQ(name->text(), "Kinderspielplatz mit");
  EXPECT_EQ(s->FIELDGET("P_NAME").toString().trimmed(), "Kinderspielplatz mit");
  EXPECT_TRUE(boxes.boxes().isEmpty()) << "typing on is not told";

  const QString pasted = QString::fromUtf8("Spielplatz an der Großen Wiese");
  pasteInto(name, pasted);
  EXPECT_EQ(boxes.texts(), QStringList{"Der Wert " + pasted + " passt nicht in das Feld P_NAME, Daten nicht gespeichert!"});
  EXPECT_EQ(name->text(), "Kinderspielplatz mit");
  EXPECT_EQ(s->FIELDGET("P_NAME").toString().trimmed(), "Kinderspielplatz mit");

  // a text that fits goes in whole, pasted or typed in the middle
  pasteInto(name, QString::fromUtf8("Grünfläche Straße 12"));
  EXPECT_EQ(s->FIELDGET("P_NAME").toString().trimmed(), QString::fromUtf8("Grünfläche Straße 12"));
  name->setCursorPosition(3);
  QTest::keyClicks(name, "xy");
  EXPECT_EQ(name->text(), QString::fromUtf8("Grünfläche Straße 12")) << "no key goes beyond the field's width";
  EXPECT_EQ(name->cursorPosition(), 3);
  EXPECT_EQ(boxes.boxes().size(), 1);

  window->SAVERECORD();
  EXPECT_EQ(stored("P_NAME"), QString::fromUtf8("Grünfläche Straße 12"));
}

// A number or a date edit keeps what was typed; the record is written only
// when the field can store it, else the box names field and value and
// nothing of the record is stored.
TEST_F(BoundEdits, ANumberOrDateThatIsNoneIsRefusedWhenTheRecordIsWritten) {
  struct Case {
    const char* field;
    const char* typed;
    const char* stored; // nullptr: refused
  };
  const Case cases[] = {{"P_NR", "12 Punkte", nullptr}, {"P_NR", "1.6", nullptr},   {"P_NR", "1,0", "1"},
                        {"P_NR", "-12", "-12"},          {"FLAECHE", "2,5 m", nullptr}, {"FLAECHE", "2,555", nullptr},
                        {"FLAECHE", "2,5", "2.5"},       {"FLAECHE", "-0,75", "-0.75"}, {"DATUM", "31.02.2026", nullptr},
                        {"DATUM", "24.12.2026", "24.12.2026"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    const QString before = stored(c.field);
    const qsizetype told = boxes.boxes().size();
    typeInto(edit("P_NAME"), "Neu");
    typeInto(edit(c.field), QString::fromUtf8(c.typed));
    EXPECT_EQ(edit(c.field)->text(), QString::fromUtf8(c.typed));
    window->SAVERECORD();
    if (!c.stored) {
      ASSERT_EQ(boxes.boxes().size(), told + 1);
      EXPECT_EQ(boxes.texts().last(), QString("Der Wert %1 passt nicht in das Feld %2, Daten nicht gespeichert!")
                                          .arg(QString::fromUtf8(c.typed), c.field));
      EXPECT_EQ(stored(c.field), before);
      EXPECT_EQ(stored("P_NAME"), "Projekt 2") << "nothing of the record";
      EXPECT_EQ(edit(c.field)->text(), QString::fromUtf8(c.typed)) << "the edit still shows what was typed";
      s->REFRESH();
    } else {
      EXPECT_EQ(boxes.boxes().size(), told);
      EXPECT_EQ(stored(c.field), QString::fromUtf8(c.stored));
      s->FIELDPUT("P_NAME", "Projekt 2");
      ASSERT_TRUE(s->SAVERECORD());
    }
  }
}

// The browse view's in-place edit of a text cell takes no more than the
// field holds; a number cell refuses text that is no number when it is
// written, and stays on the record.
TEST_F(BoundEdits, TheBrowseViewEditsAsTheFormDoes) {
  window->resize(600, 300);
  window->show();
  window->VIEWTABLE();
  QTableView* view = window->BROWSER();
  const QModelIndex name = view->model()->index(1, s->FIELDPOS("P_NAME") - 1);
  view->setCurrentIndex(name);
  view->edit(name);
  auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(name));
  ASSERT_TRUE(editor);
  editor->selectAll();
  QTest::keyClicks(editor, "Kinderspielplatz mit Sandkasten");
  EXPECT_EQ(editor->text(), "Kinderspielplatz mit");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents(); // the view takes the edit on the next turn of the event loop
  EXPECT_EQ(stored("P_NAME"), "Kinderspielplatz mit");
  EXPECT_TRUE(boxes.boxes().isEmpty());

  const QModelIndex number = view->model()->index(1, s->FIELDPOS("P_NR") - 1);
  view->setCurrentIndex(number);
  view->edit(number);
  editor = qobject_cast<QLineEdit*>(view->indexWidget(number));
  ASSERT_TRUE(editor);
  editor->selectAll();
  QTest::keyClicks(editor, "12 Punkte");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.texts(), QStringList{"Der Wert 12 Punkte passt nicht in das Feld P_NR, Daten nicht gespeichert!"});
  EXPECT_EQ(stored("P_NR"), "1002");
  EXPECT_EQ(view->model()->data(number).toString(), "12 Punkte") << "the row shows what was typed";
  EXPECT_EQ(s->RECNO(), 2);
}

// A letter the code page lacks, pasted or typed (one key) into a text or a
// memo edit, is refused with the box that names field, value and letters:
// the edit keeps what it had, and so do the buffer and the record.
TEST_F(BoundEdits, ALetterTheCodePageLacksIsRefusedPastedOrTyped) {
  auto* info = window->form()->findChild<QPlainTextEdit*>("INFO");
  ASSERT_TRUE(info);
  QLineEdit* name = edit("P_NAME");
  typeInto(name, "Stadtpark");
  info->setPlainText("Notiz");
  qsizetype told = 0;
  struct Case {
    const char* field;
    bool paste; // else the last letter is typed as one key
    const char* text;
    const char* letters;
  };
  const Case cases[] = {{"P_NAME", true, "Dvořák", "das Zeichen ř"},
                        {"P_NAME", false, "ő", "das Zeichen ő"},
                        {"INFO", true, "Łódź\nMoskau (Москва)", "die Zeichen Ł, ź, М, о, с, к, в und а"},
                        {"INFO", false, "≥", "das Zeichen ≥"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QWidget* control = std::string(c.field) == "INFO" ? static_cast<QWidget*>(info) : name;
    const QString before = std::string(c.field) == "INFO" ? info->toPlainText() : name->text();
    const QString text = QString::fromUtf8(c.text);
    QString shown; // what the edit would hold
    if (c.paste) {
      QApplication::clipboard()->setText(text);
      if (control == info) {
        info->selectAll();
        info->paste();
      } else {
        name->selectAll();
        name->paste();
      }
      shown = text;
    } else {
      control->setFocus();
      if (control == info) info->moveCursor(QTextCursor::End);
      else name->end(false);
      QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
      QApplication::sendEvent(control, &key);
      shown = before + text;
    }
    ASSERT_EQ(boxes.boxes().size(), told + 1);
    EXPECT_EQ(boxes.texts().last(), lettersRefused(shown.trimmed(), c.field, c.letters));
    EXPECT_EQ(control == info ? info->toPlainText() : name->text(), before) << "the edit keeps what it had";
    EXPECT_EQ(s->FIELDGET(c.field).toString().trimmed(), before);
    ++told;
  }
  window->SAVERECORD();
  EXPECT_EQ(stored("P_NAME"), "Stadtpark");
  EXPECT_EQ(stored("INFO"), "Notiz");
  EXPECT_EQ(boxes.boxes().size(), told);
}

// A memo has no width: its multi-line edit stores what it holds, whole.
TEST_F(BoundEdits, AMemoTakesAnyLength) {
  auto* info = window->form()->findChild<QPlainTextEdit*>("INFO");
  ASSERT_TRUE(info);
  const QString text = QString("Zeile mit Text\n").repeated(40);
  info->setPlainText(text);
  window->SAVERECORD();
  EXPECT_EQ(stored("INFO").replace("\r\n", "\n"), text.trimmed());
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The start's check of a table (ensureOrders) removes what builds of it
// killed on their way left beside it (a new table or a copy made in a
// hidden folder), and leaves what a build at work holds: here one of this
// process, as another workstation's would be held.
TEST(TableOrders, TheStartRemovesWhatKilledBuildsOfTheTableLeftNotABuildAtWork) {
  const QString folder = testsupport::makeTempDir();
  const QString dbf = folder + QStringLiteral("/T.DBF");
  const std::string path = QFile::encodeName(dbf).toStdString();
  xbase::Table::create(path, {{"NAME", 'C', 20, 0}});
  const auto build = [&] {
    std::string name;
    const int fd = disk::makeTemporary(path, &name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::mkdir(disk::folderFor(name).c_str(), 0777), 0);
    QFile half(QFile::decodeName(QByteArray::fromStdString(disk::folderFor(name) + "/T.DBF")));
    EXPECT_TRUE(half.open(QIODevice::WriteOnly));
    half.write("half");
    return std::pair{fd, QFile::decodeName(QByteArray::fromStdString(name))};
  };
  const auto [killedFd, killed] = build();
  ::close(killedFd); // its maker is gone: nobody holds its lock
  const auto [atWorkFd, atWork] = build();
  ASSERT_TRUE(ensureOrders(dbf, QStringLiteral("DBFCDX"), {{QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)"), {}, {}}}));
  EXPECT_FALSE(QFileInfo::exists(killed));
  EXPECT_FALSE(QFileInfo::exists(killed + QStringLiteral(".d")));
  EXPECT_TRUE(QFileInfo::exists(atWork));
  EXPECT_TRUE(QFileInfo::exists(atWork + QStringLiteral(".d/T.DBF")));
  EXPECT_TRUE(hasOrders(dbf, QStringLiteral("DBFCDX"), {{QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)"), {}, {}}}));
  disk::removeTemporary(atWork.toStdString(), atWorkFd);
}

// PACK and the exclusive REINDEX of a table with memos and an index, killed
// before each of their file-changing calls: the next opener finds the table
// as it was or packed, with its memos its own and its orders whole, and
// every file they put in place was on the disk before it took its name, its
// folder synced after (the kill harness's log).
TEST(ServerKilled, PackAndReindexPutTheirFilesInPlaceWhole) {
  namespace killtest = testsupport::killtest;
  killtest::Case c;
  c.prepare = [](const QString& folder) {
    const std::string path = QFile::encodeName(folder + "/T.DBF").toStdString();
    xbase::Table::create(path, {{"NAME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}});
    xbase::Table t(path, {false, false, "DBFCDX"});
    for (int i = 1; i <= 40; ++i) {
      t.append();
      t.put("NAME", xbase::Value::text("name" + std::to_string(i)));
      t.put("NOTE", xbase::Value::memo("first"));
      t.commit();
      t.put("NOTE", xbase::Value::memo("note of name" + std::to_string(i) + std::string(300, '.')));
      if (i % 3 == 0) t.deleteRecord();
    }
    t.createOrder("NAME", "UPPER(NAME)");
    t.createOrder("NR", "RECNO()");
  };
  c.operation = [](const QString& folder) {
    MyServer table(folder + "/T.DBF", false, false, "DBFCDX");
    if (!table.USED() || !table.PACK() || !table.REINDEX()) throw std::runtime_error(table.lastError().toStdString());
  };
  c.start = [](const QString& folder) {
    MyServer table(folder + "/T.DBF"); // what any opener does with a table left half-way
    if (!table.USED()) throw std::runtime_error(table.lastError().toStdString());
  };
  c.look = [](const QString& folder) { return killtest::State{{"T", killtest::tableLines(folder + "/T.DBF")}}; };
  EXPECT_TRUE(killtest::underKills(c));
}

// The CAD side's requests on the balance tables of the active project.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <gtest/gtest.h>

#include "balance/createobjektdb.h"
#include "balance/flserver.h"
#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_server/myserver.h"
#include "platform/automation/dispatcher.h"
#include "platform/disk/disk.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "project/database/pm_db.h"
#include "project/window/wdtapm.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/forked.h"

namespace {

class BalanceRequests : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk, "[System]\r\nLogging=1\r\n");
    ASSERT_TRUE(CHKPROJEKTDB());
    sachdaten = testsupport::makeTempDir(QStringLiteral("Sachdaten"));
    {
      PM_DB table;
      table.APPEND();
      table.P_NAME(QStringLiteral("Nord"));
      table.FIELDPUT(QStringLiteral("S_PFAD"), winpath::toWindows(sachdaten) + QLatin1Char('\\'));
      ASSERT_TRUE(table.COMMIT());
    }
    // the current profile's objects: K1 and K3 with their values
    const QString profile = GetCurrentProfile(true);
    ASSERT_FALSE(profile.isEmpty());
    {
      MyServer objects(profile);
      ASSERT_TRUE(objects.USED()) << objects.lastError().toStdString();
      for (const auto& [code, values] : {std::pair{"K1", std::array{11, 12, 13}}, std::pair{"K3", std::array{31, 32, 33}}}) {
        ASSERT_TRUE(objects.APPEND());
        objects.FIELDPUT(QStringLiteral("CODE_NR"), QString::fromLatin1(code));
        for (int i = 0; i < 3; ++i) objects.FIELDPUT(QStringLiteral("WERT%1").arg(i + 1), values[i]);
        ASSERT_TRUE(objects.COMMIT());
      }
    }
    registerProjectWindow();
    ui::MessageBoxRecorder quiet;
    shell.DATEIPROJEKTBEARBEITEN(QStringLiteral("Nord"));
    window = qobject_cast<WDTAPM*>(shell.ACTIVEDOCUMENT());
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { DESTROYGLOBALS(); }

  QString table(const QString& name) const { return sachdaten + QLatin1Char('/') + name; }
  // The records of a table in record order: field → value.
  // The records of a balance table in record order, each as "OBJ_ID CODE_NR
  // BEZEICHN FLAECHE WERT1 WERT2 WERT3 LFD_NUM TYPUS ANZAHL" (values
  // trimmed), joined by "|".
  std::string records(const QString& name) const {
    MyServer t(table(name), true, true);
    t.SETORDER(0);
    QStringList out;
    for (t.GOTOP(); !t.Eof(); t.SKIP()) {
      QStringList values;
      for (const char* f : {"OBJ_ID", "CODE_NR", "BEZEICHN", "FLAECHE", "WERT1", "WERT2", "WERT3", "LFD_NUM", "TYPUS", "ANZAHL"})
        values << t.FieldGetTrim(QString::fromLatin1(f));
      out << values.join(QLatin1Char(' '));
    }
    return out.join(QLatin1Char('|')).toStdString();
  }
  // A request as the CAD side sends it, with exactly these arguments.
  QVariant call(const QString& member, const QVariantList& args = {}) {
    const automation::Result r = automation::invokeMember(window, member, args);
    EXPECT_TRUE(r.ok()) << member.toStdString() << ": " << (r.error ? r.error->description.toStdString() : "");
    return r.value;
  }
  QStringList logLines() const {
    QFile log(dbk + QLatin1Char('/') + gcComputerName + QStringLiteral(".LOG"));
    if (!log.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      lines << line.section(QLatin1Char('\t'), 1).trimmed();
    return lines;
  }

  QString dbk, sachdaten;
  MYSHELLWINDOW shell;
  WDTAPM* window = nullptr;
};

const QVariant nil;

} // namespace

TEST_F(BalanceRequests, TheCadSideCreatesWritesNumbersAndWalksABalance) {
  ui::MessageBoxRecorder boxes;
  EXPECT_EQ(call("CREATEDB", {"PLAN1", "2", "FL"}), "1");
  ASSERT_NE(window->balanceTable(), nullptr);
  // values 1 to 3 left out: from the profile, -1 for a key number it lacks
  EXPECT_EQ(call("WRITEDB", {"K2", "Wiese", 10.5, "2A3", "", 0}), "1");
  EXPECT_EQ(call("WRITEDB", {"K1", "Acker", 20.25, "2A", "Typ", 2}), "1");
  // the same handle in other letters: the record is overwritten; given
  // values win, 0 included, and a NIL value comes from the profile
  EXPECT_EQ(call("WRITEDB", {"K1", "Acker ", 30, "2a", "Typ", 2.5, 0, nil, 7}), "1");
  // type and count left out
  EXPECT_EQ(call("WRITEDB", {"K3", "Wald", 1, "1F", nil, nil, 1, 2, 3}), "1");
  EXPECT_EQ(records("FL_PLAN1.DBF"), "2A3 K2 Wiese 10.5 -1 -1 -1 0  0|"
                                     "2a K1 Acker 30 0 12 7 0 Typ 2.5|"
                                     "1F K3 Wald 1 1 2 3 0  0");

  EXPECT_EQ(call("NUMDB"), 3);
  EXPECT_EQ(records("FL_PLAN1.DBF"), "2A3 K2 Wiese 10.5 -1 -1 -1 2  0|"
                                     "2a K1 Acker 30 0 12 7 1 Typ 2.5|"
                                     "1F K3 Wald 1 1 2 3 3  0");
  EXPECT_EQ(call("GOTOPDB"), "1");
  EXPECT_EQ(call("GETHANDLE"), "2a");
  EXPECT_EQ(call("GETLFDNUM"), 1);
  EXPECT_EQ(call("FIELDGETDB", {"bezeichn"}), "Acker");
  EXPECT_EQ(call("FIELDGETDB", {"FLAECHE"}), 30.0);
  EXPECT_FALSE(call("FIELDGETDB", {"GIBTESNICHT"}).isValid());
  EXPECT_EQ(call("NEXTCODEDB"), "K2");
  EXPECT_EQ(call("GETHANDLE"), "2A3");
  call("SKIPDB");
  EXPECT_EQ(call("GETLFDNUM"), 3);
  EXPECT_EQ(call("NEXTCODEDB"), "");
  EXPECT_EQ(call("GETHANDLE"), "");
  EXPECT_EQ(call("CLOSEDB"), "1");
  EXPECT_EQ(window->profileObjects(), nullptr);
  EXPECT_EQ(call("CLOSEDB"), "0");
  EXPECT_TRUE(boxes.boxes().isEmpty());

  const QStringList log = logLines();
  for (const char* line : {"ActiveX-Anfrage: CreateDB PLAN1 FL", "ActiveX-Anfrage: WriteDB K1 Acker  2a",
                           "ActiveX-Anfrage: NumDB()", "ActiveX-Anfrage: GoTopDB", "ActiveX-Anfrage: GetHandle()",
                           "ActiveX-Anfrage: GetLfdNum()", "ActiveX-Anfrage: NextCodeDB", "ActiveX-Anfrage: SkipDB",
                           "ActiveX-Anfrage: CloseDB"})
    EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
  EXPECT_FALSE(log.join('\n').contains("FieldGetDB", Qt::CaseInsensitive));
}

TEST_F(BalanceRequests, NextCodeSkipsTheRestOfAGroupAndEmptyTablesNumberOne) {
  ui::MessageBoxRecorder boxes;
  ASSERT_EQ(call("CREATEDB", {"PLAN2", "0", "LI"}), "1");
  EXPECT_EQ(call("NUMDB"), 1) << "an empty table";
  for (const auto& [code, handle] : {std::pair{"A", "h1"}, std::pair{"B", "h3"}, std::pair{"A", "h2"}})
    call("WRITEDB", {code, "", 1, handle});
  EXPECT_EQ(call("NUMDB"), 3);
  EXPECT_EQ(call("GOTOPDB"), "1");
  EXPECT_EQ(call("NEXTCODEDB"), "B");
  EXPECT_EQ(call("NEXTCODEDB"), "");
}

// A numbering is one operation: it waits for the disk once, at its end,
// however many records it numbers, and numbers them in key-number order.
TEST_F(BalanceRequests, ANumberingWaitsForTheDiskOnceWhateverItsRecords) {
  ui::MessageBoxRecorder boxes;
  const auto waitsOfNumbering = [&](const QString& name, int records) {
    EXPECT_EQ(call("CREATEDB", {name, "0", "FL"}), "1");
    call("CLOSEDB");
    {
      // the CAD side's records, the last key number first
      MyServer t(table("FL_" + name + ".DBF"));
      t.TURBOEIN();
      for (int i = 0; i < records; ++i) {
        EXPECT_TRUE(t.APPEND());
        t.FIELDPUT(QStringLiteral("CODE_NR"), QStringLiteral("K%1").arg(records - i, 3, 10, QLatin1Char('0')));
        t.FIELDPUT(QStringLiteral("OBJ_ID"), QStringLiteral("H%1").arg(i));
        EXPECT_TRUE(t.COMMIT());
      }
      EXPECT_TRUE(t.TURBOAUS());
    }
    EXPECT_EQ(call("OPENDB", {name, "FL"}), "1");
    const std::uint64_t before = disk::syncCount();
    EXPECT_EQ(call("NUMDB"), records);
    const std::uint64_t waits = disk::syncCount() - before;
    call("CLOSEDB");
    MyServer numbered(table("FL_" + name + ".DBF"), true, true);
    int expected = 0;
    for (numbered.GOTOP(); !numbered.Eof(); numbered.SKIP())
      EXPECT_EQ(numbered.FIELDGET(QStringLiteral("LFD_NUM")).toInt(), ++expected) << name.toStdString();
    EXPECT_EQ(expected, records);
    return waits;
  };
  const std::uint64_t some = waitsOfNumbering("EINFACH", 25), twice = waitsOfNumbering("DOPPELT", 50);
  EXPECT_GT(some, 0u) << "the numbers are on the disk before the CAD side hears of them";
  EXPECT_LE(twice, some) << "twice the records wait no more often";
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A number that cannot be stored (another workstation holds its record)
// ends the numbering: the user and the log are told, and the answer counts
// the records numbered. A request served while the box waits may close the
// table: the numbering ends with it all the same.
TEST_F(BalanceRequests, ANumberThatCannotBeStoredEndsTheNumbering) {
  ui::MessageBoxRecorder quiet;
  ASSERT_EQ(call("CREATEDB", {"P1", "0", "FL"}), "1");
  for (const auto& [code, handle] : {std::pair{"K1", "h1"}, std::pair{"K2", "h2"}, std::pair{"K3", "h3"}})
    call("WRITEDB", {code, "", 1, handle, "", 0, 1, 2, 3});
  for (const bool closedMeanwhile : {false, true}) {
    if (!window->balanceTable()) ASSERT_EQ(call("OPENDB", {"P1", "FL"}), "1");
    MyServer other(table("FL_P1.DBF"));
    ASSERT_TRUE(other.RLOCK(2u)) << "K2's record";
    QStringList shown;
    const ui::MessageBoxResponder before = ui::setMessageBoxResponder([&](const ui::MessageBoxRequest& box) {
      shown << box.caption + "|" + box.text;
      if (closedMeanwhile) EXPECT_EQ(call("CLOSEDB"), "1");
      return int(ui::IDOK);
    });
    EXPECT_EQ(call("NUMDB"), 1) << closedMeanwhile;
    ui::setMessageBoxResponder(before);
    other.UNLOCK();
    EXPECT_EQ(shown, QStringList{"Änderungen speichern|Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"});
    EXPECT_EQ(window->balanceTable() == nullptr, closedMeanwhile);
    EXPECT_EQ(records("FL_P1.DBF"), "h1 K1  1 1 2 3 1  0|h2 K2  1 1 2 3 0  0|h3 K3  1 1 2 3 0  0") << closedMeanwhile;
  }
  const QStringList logged = logLines().filter("NumDB 2: ");
  ASSERT_EQ(logged.size(), 2) << logLines().join('\n').toStdString();
  for (const QString& line : logged)
    EXPECT_TRUE(line.contains("Datensatz konnte nicht gesperrt werden")) << line.toStdString();
  // once the record is free, the numbering goes through
  ASSERT_EQ(call("OPENDB", {"P1", "FL"}), "1");
  EXPECT_EQ(call("NUMDB"), 3);
  EXPECT_EQ(records("FL_P1.DBF"), "h1 K1  1 1 2 3 1  0|h2 K2  1 1 2 3 2  0|h3 K3  1 1 2 3 3  0");
}

TEST_F(BalanceRequests, AfterOpenDbAloneLeftOutValuesAreZero) {
  ui::MessageBoxRecorder boxes;
  ASSERT_EQ(call("CREATEDB", {"PLAN1", "2", "FL"}), "1");
  call("WRITEDB", {"K1", "Acker", 1, "A1"});
  ASSERT_EQ(call("CLOSEDB"), "1");

  EXPECT_EQ(call("OPENDB", {"PLAN1", "FL"}), "1");
  EXPECT_EQ(window->profileObjects(), nullptr) << "opening does not open the profile";
  EXPECT_EQ(call("GETHANDLE"), "A1") << "on the first record";
  call("WRITEDB", {"K1", "Acker", 2, "B1"});
  EXPECT_EQ(records("FL_PLAN1.DBF"), "A1 K1 Acker 1 11 12 13 0  0|B1 K1 Acker 2 0 0 0 0  0");

  // a missing file: the warning, and the open table stays
  EXPECT_EQ(call("OPENDB", {"PLAN9", "FL"}), "0");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Achtung");
  EXPECT_EQ(boxes.texts()[0], "Datei FL_PLAN9 nicht gefunden!");
  EXPECT_EQ(call("GOTOPDB"), "1");
  EXPECT_EQ(call("GETHANDLE"), "A1");
}

TEST_F(BalanceRequests, WithoutATableRequestsAnswerEmpty) {
  ui::MessageBoxRecorder boxes;
  EXPECT_EQ(call("GOTOPDB"), "0");
  EXPECT_EQ(call("NEXTCODEDB"), "");
  EXPECT_FALSE(call("FIELDGETDB", {"CODE_NR"}).isValid());
  EXPECT_EQ(call("NUMDB"), 0);
  EXPECT_EQ(call("GETHANDLE"), "");
  EXPECT_EQ(call("GETLFDNUM"), 0);
  call("SKIPDB");
  EXPECT_EQ(call("CLOSEDB"), "0");
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(call("WRITEDB", {"K1", "Acker", 1, "A1"}), "1");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Write");
  EXPECT_EQ(boxes.texts()[0], "Datenbank nicht geöffnet!");
}

TEST_F(BalanceRequests, AFailedCreationLeavesNoTableOpenAndTheOldOneAlone) {
  ui::MessageBoxRecorder boxes;
  ASSERT_EQ(call("CREATEDB", {"PLAN1", "2", "FL"}), "1");
  call("WRITEDB", {"K1", "Acker", 1, "A1"});
  call("CLOSEDB");
  const std::string before = records("FL_PLAN1.DBF");
  {
    // another program has the table open
    const xbase::Table other(QFile::encodeName(table("FL_PLAN1.DBF")).toStdString());
    EXPECT_EQ(call("CREATEDB", {"PLAN1", "2", "FL"}), "0");
    EXPECT_EQ(window->balanceTable(), nullptr);
    EXPECT_EQ(call("WRITEDB", {"K3", "Wald", 5, "X9"}), "1");
  }
  ASSERT_EQ(boxes.captions(), (QStringList{"Fehler beim Erzeugen der Sachdatenbank!", "Write"}));
  EXPECT_EQ(boxes.texts()[1], "Datenbank nicht geöffnet!");
  EXPECT_EQ(records("FL_PLAN1.DBF"), before);

  // a name that is a path, and decimals no field holds
  for (const QVariantList& args : {QVariantList{"..\\..\\DBK\\PROJEKTE", "2", "FL"}, QVariantList{"PLAN1", "-2", "FL"},
                                   QVariantList{"PLAN1", "12", "FL"}, QVariantList{"PLAN1", "99999999999", "FL"},
                                   QVariantList{"PLAN1", "-99999999999", "FL"}}) {
    EXPECT_EQ(call("CREATEDB", args), "0") << args[0].toString().toStdString();
    EXPECT_EQ(window->balanceTable(), nullptr);
  }
  EXPECT_EQ(records("FL_PLAN1.DBF"), before);
  EXPECT_TRUE(QFile::exists(dbk + "/PROJEKTE.DBF"));
}

TEST_F(BalanceRequests, KeyNumbersOfTheProfileAreFoundAsAWhole) {
  ui::MessageBoxRecorder boxes;
  ASSERT_EQ(call("CREATEDB", {"PLAN1", "0", "ME"}), "1");
  call("WRITEDB", {"K", "nur der Anfang von K1", 1, "h1"});
  call("WRITEDB", {"k1", "K1 klein geschrieben", 1, "h2"});
  EXPECT_EQ(records("ME_PLAN1.DBF"), "h1 K nur der Anfang von K1 1 -1 -1 -1 0  0|h2 k1 K1 klein geschrieben 1 11 12 13 0  0");
}

TEST_F(BalanceRequests, WritesWithoutAHandleAppendEveryTime) {
  ui::MessageBoxRecorder boxes;
  ASSERT_EQ(call("CREATEDB", {"PLAN1", "0", "FL"}), "1");
  // no handle at all, NIL, empty and blank: a record each; a handle written
  // again in other letters: its record overwritten
  for (const QVariantList& args : {QVariantList{"K1", "ohne", 1}, QVariantList{"K1", "nil", 2, nil},
                                   QVariantList{"K1", "leer", 3, ""}, QVariantList{"K1", "blank", 4, "  "},
                                   QVariantList{"K2", "erst", 5, "h1"}, QVariantList{"K2", "dann", 6, "H1"}})
    EXPECT_EQ(call("WRITEDB", args), "1");
  EXPECT_EQ(records("FL_PLAN1.DBF"), " K1 ohne 1 11 12 13 0  0| K1 nil 2 11 12 13 0  0| K1 leer 3 11 12 13 0  0|"
                                     " K1 blank 4 11 12 13 0  0|H1 K2 dann 6 -1 -1 -1 0  0");
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(BalanceRequests, OpenDbFindsNoTableOutsideTheProjectFolder) {
  ui::MessageBoxRecorder boxes;
  // a balance table in a folder beside the project's
  const QString foreign = testsupport::makeTempDir(QStringLiteral("Fremd"));
  ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "0", "FL", winpath::toWindows(foreign) + QLatin1Char('\\')));
  const QString up = QStringLiteral("..\\") + QFileInfo(foreign).fileName();
  ASSERT_TRUE(QDir(sachdaten).mkdir(QStringLiteral("FL_X")));
  ASSERT_EQ(call("CREATEDB", {"PLAN1", "0", "FL"}), "1");
  call("WRITEDB", {"K1", "Acker", 1, "A1"});

  struct Case {
    QString name, kind;
  };
  const Case cases[] = {{"PLAN", up + "\\FL"}, {"PLAN", QString(up + "/FL").replace('\\', '/')},
                        {"X\\..\\" + up + "\\FL_PLAN", "FL"}};
  for (const Case& c : cases) {
    ui::MessageBoxRecorder caseBoxes;
    EXPECT_EQ(call("OPENDB", {c.name, c.kind}), "0") << c.kind.toStdString() << " " << c.name.toStdString();
    ASSERT_EQ(caseBoxes.boxes().size(), 1);
    EXPECT_EQ(caseBoxes.captions()[0], "Achtung");
    EXPECT_EQ(caseBoxes.texts()[0], "Datei " + c.kind + "_" + c.name + " nicht gefunden!");
    // the table that was open stays the one written to
    EXPECT_EQ(call("GOTOPDB"), "1");
    EXPECT_EQ(call("GETHANDLE"), "A1");
    call("WRITEDB", {"K3", "Wald", 2, "B1"});
  }
  EXPECT_EQ(records("FL_PLAN1.DBF"), "A1 K1 Acker 1 11 12 13 0  0|B1 K3 Wald 2 31 32 33 0  0");
  EXPECT_EQ(records("../" + QFileInfo(foreign).fileName() + "/FL_PLAN.DBF"), "");
}

// A write whose value does not fit its field stores nothing of the record:
// the CAD side still hears "1", the user sees field and value, the log says
// so, and no lock stays behind for another workstation to meet.
TEST_F(BalanceRequests, AWriteWithAValueItsFieldCannotHoldStoresNothing) {
  ui::MessageBoxRecorder boxes;
  ASSERT_EQ(call("CREATEDB", {"P1", "2", "FL"}), "1");
  ASSERT_EQ(call("WRITEDB", {"K1", "Acker", 10.5, "AA", "Typ", 2, 1, 2, 3}), "1");
  const std::string before = records("FL_P1.DBF");

  struct Case {
    QVariantList args;
    QString refusal;
  };
  const Case cases[] = {
      // the record of AA again: code and area fit, value 1 is outside -99 … 999
      {{"K3", "Wald", 99, "AA", "Neu", 5, 1000, 2, 3}, "Der Wert 1000 passt nicht in das Feld WERT1, Daten nicht gespeichert!"},
      // a new handle: no record is appended for it
      {{"K3", "Wald", 1e12, "BB", "Neu", 5, 1, 2, 3}, "Der Wert 1000000000000 passt nicht in das Feld FLAECHE, Daten nicht gespeichert!"},
      {{"K3", "Wald", 1, "BB", "Neu", 123456789, 1, 2, 3}, "Der Wert 123456789 passt nicht in das Feld ANZAHL, Daten nicht gespeichert!"}};
  for (const Case& c : cases) {
    ui::MessageBoxRecorder caseBoxes;
    EXPECT_EQ(call("WRITEDB", c.args), "1");
    ASSERT_EQ(caseBoxes.boxes().size(), 1) << c.refusal.toStdString();
    EXPECT_EQ(caseBoxes.captions()[0], "Änderungen speichern");
    EXPECT_EQ(caseBoxes.texts()[0], c.refusal);
    EXPECT_TRUE(logLines().contains("WriteDB " + c.args[3].toString() + ": " + c.refusal)) << c.refusal.toStdString();
    EXPECT_EQ(records("FL_P1.DBF"), before);

    const std::string file = QFile::encodeName(table("FL_P1.DBF")).toStdString();
    const pid_t child = fork();
    if (child == 0) {
      xbase::Table other(file);
      other.goTo(1);
      _exit(other.lockRecord() ? 0 : 1);
    }
    ASSERT_TRUE(testsupport::childSucceeds(child, "another workstation locking record 1"));
  }
  // the next request finds the record as it was stored
  EXPECT_EQ(call("GOTOPDB"), "1");
  EXPECT_EQ(call("FIELDGETDB", {"TYPUS"}), "Typ");
  EXPECT_EQ(call("FIELDGETDB", {"CODE_NR"}), "K1");
  call("CLOSEDB");
  EXPECT_EQ(records("FL_P1.DBF"), before);
}

// A drawing object whose record cannot be appended (another workstation
// holds the table) stores nothing and overwrites nothing: the CAD side still
// hears "1", the user and the log are told why.
TEST_F(BalanceRequests, AWriteThatCannotAppendItsRecordIsTold) {
  ui::MessageBoxRecorder boxes;
  ASSERT_EQ(call("CREATEDB", {"P1", "2", "FL"}), "1");
  ASSERT_EQ(call("WRITEDB", {"K1", "Acker", 10.5, "AA", "Typ", 2, 1, 2, 3}), "1");
  const std::string before = records("FL_P1.DBF");
  MyServer other(table("FL_P1.DBF"));
  ASSERT_TRUE(other.FLOCK());
  ui::MessageBoxRecorder told;
  EXPECT_EQ(call("WRITEDB", {"K3", "Wald", 5, "BB", "Neu", 1, 1, 2, 3}), "1");
  other.UNLOCK();
  ASSERT_EQ(told.boxes().size(), 1);
  EXPECT_EQ(told.captions()[0], "Änderungen speichern");
  EXPECT_EQ(told.texts()[0], "Die Änderungen wurden nicht gespeichert:\r\nDie Tabelle FL_P1.DBF ist an einem anderen "
                             "Arbeitsplatz gesperrt; es wurde kein Datensatz angefügt.");
  EXPECT_TRUE(logLines().contains("WriteDB BB: Die Tabelle FL_P1.DBF ist an einem anderen Arbeitsplatz gesperrt; es "
                                  "wurde kein Datensatz angefügt."))
      << logLines().join('\n').toStdString();
  EXPECT_EQ(records("FL_P1.DBF"), before);
  // the write that follows, once the table is free, appends
  EXPECT_EQ(call("WRITEDB", {"K3", "Wald", 5, "BB", "Neu", 1, 1, 2, 3}), "1");
  call("CLOSEDB");
  EXPECT_EQ(records("FL_P1.DBF"), before + "|BB K3 Wald 5 1 2 3 0 Neu 1");
}

// A handle is sought in the form it is stored in: leading blanks kept,
// without case. One longer than the field's ten characters is not cut (two
// drawing objects would share a record): it is refused, told and logged,
// and nothing is stored. (records() shows handles without their leading
// blanks.)
TEST_F(BalanceRequests, AHandleIsFoundInTheFormItIsStored) {
  ui::MessageBoxRecorder boxes;
  ASSERT_EQ(call("CREATEDB", {"PLAN1", "0", "FL"}), "1");
  for (const QVariantList& args : {QVariantList{"K1", "erst", 1, " 2A"}, QVariantList{"K1", "dann", 2, " 2a"},
                                   QVariantList{"K2", "lang", 3, "ABCDEFGHIJK"}, QVariantList{"K2", "länger", 4, "abcdefghijXYZ"},
                                   QVariantList{"K3", "ohne Blank", 5, "2A"}})
    EXPECT_EQ(call("WRITEDB", args), "1");
  EXPECT_EQ(records("FL_PLAN1.DBF"), "2a K1 dann 2 11 12 13 0  0|2A K3 ohne Blank 5 31 32 33 0  0");
  const QStringList refused = {"Der Wert ABCDEFGHIJK passt nicht in das Feld OBJ_ID, Daten nicht gespeichert!",
                               "Der Wert abcdefghijXYZ passt nicht in das Feld OBJ_ID, Daten nicht gespeichert!"};
  EXPECT_EQ(boxes.texts(), refused);
  EXPECT_TRUE(logLines().contains("WriteDB ABCDEFGHIJK: " + refused[0]));
}

// A table whose index cannot be put beside it (a folder holds the index's
// name) is no table the CAD side can write into: its creation is refused
// with the box that says so, no table file is left under its name, the
// request answers "0", and none is held open.
TEST_F(BalanceRequests, ATableWhoseIndexCannotBeMadeAnswers0) {
  ui::MessageBoxRecorder boxes;
  ASSERT_TRUE(QDir(sachdaten).mkdir(QStringLiteral("FL_PLAN9.CDX")));
  EXPECT_EQ(call("CREATEDB", {"PLAN9", "2", "FL"}), "0");
  EXPECT_EQ(window->balanceTable(), nullptr);
  EXPECT_FALSE(QFile::exists(table("FL_PLAN9.DBF")));
  EXPECT_EQ(call("WRITEDB", {"K1", "Acker", 1, "A1"}), "1");
  ASSERT_EQ(boxes.texts().size(), 2);
  EXPECT_TRUE(boxes.texts()[0].startsWith("Ich kann die Sachdatenbank nicht erzeugen.")) << boxes.texts()[0].toStdString();
  EXPECT_EQ(boxes.texts()[1], "Datenbank nicht geöffnet!");
}

// While a write's box waits for the user, another request closes the table:
// the write goes on with the closed table and answers "1", and the table
// goes once the write has answered. The box comes from the write itself (its
// record cannot be appended) or from the table's save (its record lock is
// refused).
TEST_F(BalanceRequests, ATableClosedWhileAWritesBoxWaitsGoesAfterTheWrite) {
  for (const bool appendRefused : {true, false}) {
    const QString name = appendRefused ? "P1" : "P2";
    ui::MessageBoxRecorder quiet;
    ASSERT_EQ(call("CREATEDB", {name, "2", "FL"}), "1");
    ASSERT_EQ(call("WRITEDB", {"K1", "Acker", 10.5, "AA", "Typ", 2, 1, 2, 3}), "1");
    MyServer other(table("FL_" + name + ".DBF"));
    ASSERT_TRUE(appendRefused ? other.FLOCK() : other.RLOCK(1u));
    QStringList shown;
    QPointer<FLSERVER> during;
    const ui::MessageBoxResponder before = ui::setMessageBoxResponder([&](const ui::MessageBoxRequest& box) {
      shown << box.text;
      during = window->balanceTable();
      EXPECT_EQ(call("CLOSEDB"), "1");
      EXPECT_EQ(window->balanceTable(), nullptr);
      EXPECT_TRUE(during) << "the table went while the write used it";
      return int(ui::IDOK);
    });
    // a new handle appends, a known one saves its record
    EXPECT_EQ(call("WRITEDB", {"K3", "Wald", 5, appendRefused ? "BB" : "AA", "Neu", 1, 1, 2, 3}), "1");
    ui::setMessageBoxResponder(before);
    other.UNLOCK();
    ASSERT_EQ(shown.size(), 1) << appendRefused;
    EXPECT_TRUE(shown[0].contains(appendRefused ? "kein Datensatz angefügt" : "nicht gesperrt werden"))
        << shown[0].toStdString();
    // it goes from the event loop, once the write has answered
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(during) << "the closed table stays after the write";
    EXPECT_EQ(records("FL_" + name + ".DBF"), "AA K1 Acker 10.5 1 2 3 0 Typ 2") << appendRefused;
  }
}

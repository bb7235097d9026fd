// The start-up's check of the profile list finds what an interrupted
// operation left and puts it right without losing a record: an entry
// without a name or a table, a table without an entry, a deletion stopped
// half-way; a profile whose maker still works is left to it.
#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frame/globals/globals.h"
#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/newprofile.h"
#include "objects/tree/startupchecks.h"
#include "tests/lib/cv_server/demomaster.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/objects/profiles/profilefixture.h"
#include "platform/xbase/table.h"
#include "tests/support/testhome.h"

namespace {

struct Entry {
  QString name, datei;
  bool deleted = false;
  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os) {
  *os << '{' << e.name.toStdString() << ", " << e.datei.toStdString() << (e.deleted ? ", gelöscht" : "") << '}';
}

class ProfileMend : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk);
    installDemoMaster(dbk);
    dbObjProf list; // "Standard", CVNT0001
    list.CLOSE();
  }
  void TearDown() override { DESTROYGLOBALS(); }

  // Every record of the list, deleted ones too, in record order.
  QList<Entry> entries() {
    QList<Entry> out;
    dbObjProf list(QVariant(), true);
    list.SETDELETED(false);
    for (list.GOTOP(); !list.Eof(); list.SKIP(1))
      out.append({list.FieldGetTrim("PNAME").trimmed(), list.FieldGetTrim("DATEI").trimmed(), list.DELETED()});
    list.CLOSE();
    return out;
  }
  // Appends an entry as another program or an older version left it; a
  // blank one when `name` and `datei` are empty.
  void addEntry(const QString& name, const QString& datei, bool deleted = false) {
    dbObjProf list;
    ASSERT_TRUE(list.APPEND());
    if (!name.isEmpty()) list.FIELDPUT("PNAME", name);
    if (!datei.isEmpty()) list.FIELDPUT("DATEI", datei);
    ASSERT_TRUE(list.COMMIT());
    if (deleted) ASSERT_TRUE(list.DELETE());
    list.CLOSE();
  }
  void addTable(const QString& base, int records) {
    QList<QVariantMap> rows;
    for (int i = 1; i <= records; ++i) rows.append({{"CODE_NR", QStringLiteral("01%1").arg(i, 8, 10, QLatin1Char('0'))}});
    profiletest::makeTable(dbk + "/" + base + ".DBF", profiletest::objectFields(true, false), rows);
  }
  int records(const QString& base) { return profiletest::readTable(dbk + "/" + base + ".DBF").size(); }
  QString dbk;
};

// What an import of the earlier order left when it was killed: a blank
// entry appended, and the table half-copied under a name no entry names.
TEST_F(ProfileMend, AnImportOfTheEarlierOrderKilledHalfWayLosesNoRecord) {
  addEntry({}, {});
  addTable("CVNT0002", 7);
  const QStringList said = MENDOBJEKTPROFILE();
  EXPECT_EQ(said, (QStringList{
                      "Ich habe einen Eintrag ohne Namen und ohne Tabelle aus der Profilliste entfernt.",
                      "Die Tabelle CVNT0002 stand in keinem Eintrag der Profilliste; ich habe sie als Profil CVNT0002 "
                      "aufgenommen.",
                  }));
  EXPECT_EQ(entries(), (QList<Entry>{{"Standard", "CVNT0001"}, {"", "", true}, {"CVNT0002", "CVNT0002"}}));
  EXPECT_EQ(records("CVNT0002"), 7);
  dbObjProf list;
  ASSERT_TRUE(list.LOCATEPROFILE("CVNT0002"));
  EXPECT_EQ(list.FIELDGET("NR").toInt(), 2);
  EXPECT_TRUE(list.FieldGetTrim("INFO").startsWith("Beim Programmstart am ")) << list.FieldGetTrim("INFO").toStdString();
  list.CLOSE();
  EXPECT_TRUE(MENDOBJEKTPROFILE().isEmpty()) << "said once";
}

TEST_F(ProfileMend, EntriesWithoutANameOrATableAndADeletionStoppedHalfWay) {
  addEntry({}, "CVNT0002");        // a name never written: its table names it
  addTable("CVNT0002", 3);
  addEntry("Plan", "CVNT0003");    // its table is gone
  addEntry("Alt", "CVNT0004", true); // deleted, its table not yet erased
  addTable("CVNT0004", 5);
  addEntry("Plan", {});             // an entry of another program without a table name: left
  addEntry({}, "../FREMD");         // a name that is no table of the work folder: another program's
  const QStringList said = MENDOBJEKTPROFILE();
  EXPECT_EQ(said, (QStringList{
                      "Ein Eintrag der Profilliste hatte keinen Namen; ich habe ihn nach seiner Tabelle CVNT0002 benannt.",
                      "Die Tabelle CVNT0003 des Profils Plan fehlte; ich habe sie leer angelegt.",
                      "Das Profil Alt war gelöscht, seine Tabelle CVNT0004 aber noch da; ich habe es wiederhergestellt.",
                  }));
  EXPECT_EQ(entries(), (QList<Entry>{{"Standard", "CVNT0001"},
                                     {"CVNT0002", "CVNT0002"},
                                     {"Plan", "CVNT0003"},
                                     {"Alt", "CVNT0004"},
                                     {"Plan", ""},
                                     {"", "../FREMD"}}));
  EXPECT_EQ(records("CVNT0002"), 3);
  EXPECT_EQ(records("CVNT0003"), 0);
  EXPECT_EQ(records("CVNT0004"), 5);
  // the table made for "Plan" opens as an object table, with its orders
  dbFestsetz made("CVNT0003", QVariant(), true);
  EXPECT_TRUE(made.USED()) << made.lastError().toStdString();
  EXPECT_TRUE(made.SETORDER("CODE_NR"));
  made.CLOSE();
  EXPECT_EQ(QDir(dbk).entryList({"*_Neu*", ".*_Neu*"}, QDir::Files | QDir::Hidden), QStringList());
  EXPECT_TRUE(MENDOBJEKTPROFILE().isEmpty());
}

// A profile being made by a process still at work is its maker's: neither
// finished nor removed. Once its maker was killed, the next start decides
// by whether its table took its name.
TEST_F(ProfileMend, AProfileBeingMadeIsLeftToItsMakerWhileItWorks) {
  for (bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "its table in place" : "its table beside");
    const QString datei = placed ? "CVNT0006" : "CVNT0005";
    const auto make = [&](NewProfile& making) {
      ASSERT_TRUE(making.begin(placed ? 6 : 5, datei, "Neu", "Neu (importiert)")) << making.error().toStdString();
      addTable(datei + "_Neu", 4);
      QString why;
      if (placed) ASSERT_TRUE(placeBuiltTable(datei, &why)) << why.toStdString();
    };
    {
      NewProfile atWork;
      make(atWork);
      const QStringList nothing = MENDOBJEKTPROFILE();
      EXPECT_TRUE(nothing.isEmpty()) << nothing.join('|').toStdString();
      EXPECT_TRUE(QFile::exists(dbk + "/" + datei + (placed ? ".DBF" : "_Neu.DBF")));
      EXPECT_EQ(entries().size(), 1);
      // (what placeBuiltTable put in place is the caller's to take back)
      if (placed) xbase::Table::erase(QFile::encodeName(dbk + "/" + datei + ".DBF").toStdString());
    } // dropped: nothing of it stays
    EXPECT_FALSE(QFile::exists(dbk + "/" + datei + ".DBF"));
    const pid_t pid = ::fork();
    if (pid == 0) {
      make(*new NewProfile);
      ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList said = MENDOBJEKTPROFILE();
    ASSERT_EQ(said.size(), 1);
    if (placed) {
      EXPECT_EQ(said[0], "Das Anlegen des Profils Neu war unterbrochen; ich habe es fertig angelegt.");
      EXPECT_EQ(entries().last(), (Entry{"Neu", "CVNT0006"}));
      EXPECT_EQ(records("CVNT0006"), 4);
    } else {
      EXPECT_EQ(said[0], "Das Anlegen des Profils Neu war unterbrochen; ich habe seine unfertigen Dateien entfernt. "
                         "Bitte importieren oder kopieren Sie es noch einmal.");
      EXPECT_EQ(entries().size(), 1);
      EXPECT_FALSE(QFile::exists(dbk + "/" + datei + ".DBF"));
    }
    EXPECT_EQ(QDir(dbk).entryList({"CVNT000?_Neu*", ".CVNT000?_Neu*"}, QDir::Files | QDir::Hidden), QStringList());
  }
}

} // namespace

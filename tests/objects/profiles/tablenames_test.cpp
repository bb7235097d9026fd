// A profile list as another program writes it, with a DATEI field wider than
// ours, holding profiles whose DATEI is no name of a table in the work
// folder ("../OPFER", an absolute path, "A\B", ".."), and an ordinary one
// beside them. The start-up check, the current profile, the manager's
// commands, the join and the upgrade neither make, change nor erase a file
// outside the work folder for them; the ordinary profile works.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/dbobjverw.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "objects/profiles/profilejoin.h"
#include "objects/profiles/profileupgrade.h"
#include "objects/profiles/wdtaobjektprofil.h"
#include "objects/tree/startupchecks.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "tests/lib/cv_server/demomaster.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "ui_WDTAOBJEKTPROFIL_VO.h"

namespace {

void setCurrentProfile(const QString& name) {
  RegistryWrite(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile"), name);
}

// An object table of an older version: a few of the dictionary's fields (a
// memo among them), one object. The start-up check would rebuild it.
void makeOldTable(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  xbase::Table::create(QFile::encodeName(path).toStdString(),
                       {{"CODE_NR", 'C', 10, 0}, {"TYPUS", 'C', 100, 0}, {"FLAECHE", 'N', 2, 0},
                        {"SYMB", 'C', 40, 0}, {"LEGSATZUNG", 'M', 10, 0}},
                       "DBFCDX");
  MyServer table(path, QVariant(false));
  ASSERT_TRUE(table.USED()) << path.toStdString();
  ASSERT_TRUE(table.APPEND());
  table.FIELDPUT("CODE_NR", "0201000000");
  table.FIELDPUT("TYPUS", "Opfer");
  table.FIELDPUT("LEGSATZUNG", "Satzung");
  ASSERT_TRUE(table.COMMIT());
  table.CLOSE();
}

QStringList fieldsOf(const QString& path) {
  MyServer table(path, QVariant(), true);
  QStringList names;
  for (const QVariantList& f : table.DBSTRUCT()) names << f.value(0).toString().trimmed().toUpper();
  return names;
}

struct Stored {
  QString profile;
  QString datei;
};

class StoredTableNames : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk);
    installDemoMaster(dbk);
    beside = QFileInfo(dbk).absolutePath();
    elsewhere = testsupport::makeTempDir(QStringLiteral("elsewhere"));
    bad = {{"Oben", "../OPFER"}, {"Absolut", elsewhere + "/OPFER"}, {"Ordner", "A\\B"}, {"Punkte", ".."}};
    // DATEI as wide as another program made it; ours is 8 characters
    xbase::Table::create(QFile::encodeName(dbk + "/OBJPROF.DBF").toStdString(),
                         {{"NR", 'N', 4, 0}, {"PNAME", 'C', 60, 0}, {"INFO", 'M', 10, 0}, {"DATEI", 'C', 254, 0}},
                         "DBFCDX");
    {
      dbObjProf list; // adds "Standard" with its table, the master's copy
      ASSERT_TRUE(list.USED()) << list.lastError().toStdString();
      QList<Stored> entries{{"Plan", "CVNT0002"}};
      entries += bad;
      int nr = 1;
      for (const Stored& s : entries) {
        ASSERT_TRUE(list.APPEND());
        list.FIELDPUT("NR", ++nr);
        list.FIELDPUT("PNAME", s.profile);
        list.FIELDPUT("DATEI", s.datei);
        ASSERT_TRUE(list.COMMIT()) << list.lastError().toStdString();
      }
      list.CLOSE();
    }
    ASSERT_TRUE(QFile::exists(dbk + "/CVNT0001.DBF"));
    makeOldTable(dbk + "/CVNT0002.DBF"); // the ordinary profile's table, of an older version
    makeVictims();
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(&status));
  }
  void TearDown() override {
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant());
    DESTROYGLOBALS();
  }
  // The tables the bad names would reach: beside the work folder, elsewhere,
  // in a folder of the work folder.
  void makeVictims() {
    for (const QString& path : {beside + "/OPFER.DBF", elsewhere + "/OPFER.DBF", dbk + "/A/B.DBF"}) makeOldTable(path);
  }
  void removeVictims() {
    for (const QString& base : {beside + "/OPFER", elsewhere + "/OPFER", dbk + "/A/B"})
      for (const char* ext : {".DBF", ".FPT", ".CDX"}) QFile::remove(base + QLatin1String(ext));
  }
  // Every file but the work folder's own, with its bytes: beside the work
  // folder, elsewhere, in the work folder's folders, and those whose names
  // start with ".." in it (what ".." and ".DBF" make).
  QMap<QString, QByteArray> outside() const {
    QMap<QString, QByteArray> files;
    for (const QString& top : {beside, elsewhere}) {
      QDirIterator it(top, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.absolutePath() == dbk && !info.fileName().startsWith(QLatin1String(".."))) continue;
        files.insert(info.absoluteFilePath(), testsupport::readFile(info.absoluteFilePath()));
      }
    }
    return files;
  }
  // What became of the files outside() found before: "made", "erased" or
  // "changed", each with its path.
  QStringList changedSince(const QMap<QString, QByteArray>& before) const {
    const QMap<QString, QByteArray> now = outside();
    QStringList changes;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
      if (!before.contains(it.key())) changes << "made " + it.key();
      else if (before.value(it.key()) != it.value()) changes << "changed " + it.key();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
      if (!now.contains(it.key())) changes << "erased " + it.key();
    return changes;
  }
  static QString refusal(const Stored& s) {
    return "Die Tabelle des Profils " + s.profile + " heißt \"" + s.datei +
           "\": das ist kein Name einer Tabelle im Arbeitsverzeichnis.";
  }
  static void select(WDTAOBJEKTPROFIL& w, const QString& name) {
    const auto items = w.list()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    w.list()->setCurrentItem(items.first());
  }
  static QStringList names(WDTAOBJEKTPROFIL& w) {
    QStringList out;
    for (int i = 0; i < w.list()->count(); ++i) out << w.list()->item(i)->text();
    return out;
  }

  QString dbk, beside, elsewhere;
  QList<Stored> bad;
  QStatusBar status;
};

} // namespace

TEST_F(StoredTableNames, TheStartUpCheckUpgradesTheTablesOfTheWorkFolderOnly) {
  const auto before = outside();
  ui::MessageBoxRecorder boxes;
  EXPECT_EQ(CHKOBJEKTDBSTRUCTURE(), 1);
  EXPECT_TRUE(fieldsOf(dbk + "/CVNT0002.DBF").contains("MITDLG")) << "the ordinary profile's table is upgraded";
  EXPECT_EQ(changedSince(before).join('\n').toStdString(), "");
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('\n').toStdString();
}

// As the current profile, such a profile is one without a table: every
// program takes the standard profile, and object management opens its
// table; none is made where the name points, whether a table lies there
// or not. The manager says so, naming the profile and its table name.
TEST_F(StoredTableNames, AsTheCurrentProfileTheStandardProfileIsTaken) {
  for (const bool victims : {true, false}) {
    SCOPED_TRACE(victims ? "tables lie where the names point" : "nothing lies where the names point");
    if (!victims) removeVictims();
    const auto before = outside();
    for (const Stored& s : bad) {
      SCOPED_TRACE(s.datei.toStdString());
      setCurrentProfile(s.profile);
      EXPECT_EQ(GetCurrentProfile(), "CVNT0001");
      EXPECT_TRUE(GetCurrentProfile(true).endsWith("/CVNT0001.DBF")) << GetCurrentProfile(true).toStdString();
      {
        dbObjVerw objects; // what object management and the designation server open
        ASSERT_TRUE(objects.USED()) << objects.lastError().toStdString();
        EXPECT_EQ(objects.FILESPEC().FILENAME.toUpper(), "CVNT0001");
        objects.CLOSE();
      }
      ui::MessageBoxRecorder boxes;
      WDTAOBJEKTPROFIL manager(nullptr);
      EXPECT_EQ(boxes.texts(), QStringList{refusal(s) + "\r\nIch setze das Standardprofil"});
      EXPECT_EQ(manager.currentProfileName(), "Standard");
    }
    EXPECT_EQ(changedSince(before).join('\n').toStdString(), "");
  }
  setCurrentProfile("Plan");
  EXPECT_EQ(GetCurrentProfile(), "CVNT0002");
}

// Deleting such a profile removes its entry, touches no file and says so;
// the ordinary profile goes with its table.
TEST_F(StoredTableNames, DeletingRemovesTheEntryOnly) {
  const auto before = outside();
  WDTAOBJEKTPROFIL manager(nullptr);
  for (const Stored& s : bad) {
    select(manager, s.profile);
    ASSERT_TRUE(manager.controls()->PBLOESCHEN->isEnabled()) << s.profile.toStdString();
    ui::MessageBoxRecorder boxes({ui::IDYES});
    manager.PBLOESCHEN();
    EXPECT_EQ(boxes.texts(), (QStringList{"Wollen Sie das Profil " + s.profile + "\r\nwirklich löschen?",
                                          refusal(s) + "\r\nIch habe nur den Eintrag des Profils gelöscht und keine "
                                                       "Datei angerührt."}));
    EXPECT_FALSE(names(manager).contains(s.profile));
  }
  EXPECT_EQ(changedSince(before).join('\n').toStdString(), "");
  EXPECT_EQ(names(manager), (QStringList{"Plan", "Standard"}));
  select(manager, "Plan");
  ui::MessageBoxRecorder boxes({ui::IDYES});
  manager.PBLOESCHEN();
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_FALSE(QFile::exists(dbk + "/CVNT0002.DBF"));
  EXPECT_EQ(changedSince(before).join('\n').toStdString(), "");
}

// Copying, exporting, making current and joining such a profile is refused
// with a box that names it and its table name, before any dialog opens.
TEST_F(StoredTableNames, NoOtherCommandActsOnSuchATable) {
  const auto before = outside();
  WDTAOBJEKTPROFIL manager(nullptr);
  // no name dialog, no file dialog
  testsupport::ModalAnswerer none([](QWidget*) { return false; });
  for (const Stored& s : bad) {
    SCOPED_TRACE(s.profile.toStdString());
    const struct {
      const char* caption;
      std::function<void()> command;
      const char* consequence;
    } commands[] = {
        {"Neues Objektprofil", [&] { manager.PBNEU(); }, "Ich habe das Profil nicht kopiert."},
        {"Objektprofil exportieren", [&] { manager.PBEXPORT(); }, "Ich habe nichts exportiert."},
        {"Objektprofil", [&] { manager.PBAKTUELL(); }, "Aktuell bleibt das Profil Standard."},
    };
    for (const auto& c : commands) {
      select(manager, s.profile);
      ui::MessageBoxRecorder boxes;
      c.command();
      EXPECT_EQ(boxes.captions(), QStringList{c.caption});
      EXPECT_EQ(boxes.texts(), QStringList{refusal(s) + "\r\n" + c.consequence});
    }
    EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile")), "Standard");
    // joined into the ordinary profile, and the ordinary one into it
    for (const bool intoIt : {false, true}) {
      WDLGOBJPROFJOIN join(&manager, manager.profiles());
      const auto source = join.LSTQUELLPROFIL()->findItems(intoIt ? "Plan" : s.profile, Qt::MatchExactly);
      const auto target = join.LSTZIELPROFIL()->findItems(intoIt ? s.profile : "Plan", Qt::MatchExactly);
      ASSERT_EQ(source.size(), 1);
      ASSERT_EQ(target.size(), 1);
      join.LSTQUELLPROFIL()->setCurrentItem(source.first());
      join.LSTZIELPROFIL()->setCurrentItem(target.first());
      ui::MessageBoxRecorder boxes;
      join.PBOK();
      EXPECT_EQ(boxes.texts(), QStringList{refusal(s) + "\r\nIch habe die Objektprofile nicht abgeglichen."});
    }
  }
  EXPECT_TRUE(none.answered().isEmpty());
  EXPECT_EQ(names(manager), (QStringList{"Absolut", "Oben", "Ordner", "Plan", "Punkte", "Standard"}));
  EXPECT_EQ(changedSince(before).join('\n').toStdString(), "");
}

// The upgrade counts such a profile as failed, touching nothing of it. Of
// many failed profiles its box names ten and counts the rest, and keeps its
// closing sentence.
TEST_F(StoredTableNames, TheUpgradeNamesTenFailedProfilesAndCountsTheRest) {
  {
    dbObjProf list;
    for (int n = 1; n <= 41; ++n) {
      ASSERT_TRUE(list.APPEND());
      list.FIELDPUT("NR", 100 + n);
      list.FIELDPUT("PNAME", QStringLiteral("Fremd %1").arg(n, 2, 10, QLatin1Char('0')));
      list.FIELDPUT("DATEI", QStringLiteral("../FREMD%1").arg(n));
      ASSERT_TRUE(list.COMMIT());
    }
    list.CLOSE();
  }
  testsupport::writeFile(dbk + "/UPDATE.INI", "[Update]\r\n");
  const auto before = outside();
  ui::MessageBoxRecorder boxes;
  EXPECT_FALSE(UPDATEOBJEKTDBS());
  EXPECT_EQ(changedSince(before).join('\n').toStdString(), "");
  ASSERT_EQ(boxes.boxes().size(), 1) << boxes.texts().join('\n').toStdString();
  const QString text = boxes.texts()[0];
  EXPECT_TRUE(text.startsWith("Ich konnte nicht alle Objektprofile aktualisieren:\r\n\r\n"
                              "Oben: ungültiger Tabellenname \"../OPFER\"\r\n"
                              "Absolut: ungültiger Tabellenname \"" + elsewhere + "/OPFER\"\r\n"
                              "Ordner: ungültiger Tabellenname \"A\\B\"\r\n"
                              "Punkte: ungültiger Tabellenname \"..\"\r\n"
                              "Fremd 01: ungültiger Tabellenname \"../FREMD1\"\r\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Fremd 06: ungültiger Tabellenname \"../FREMD6\"\r\nund 35 weitere\r\n\r\n"))
      << text.toStdString();
  EXPECT_FALSE(text.contains("Fremd 07")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("Die Tabellen dieser Profile sind unverändert. Die Aktualisierung wird beim nächsten "
                            "Programmstart fortgesetzt."))
      << text.toStdString();
}

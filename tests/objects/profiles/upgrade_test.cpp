// The upgrade of the profile tables on a work folder of our own: a master
// with two fields more, the code translation table, a current profile, an
// old one without previous key numbers and one that another process holds.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <functional>
#include <unistd.h>

#include "lib/cv_server/drawline.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/upgradeprogress.h"
#include "objects/profiles/profileupgrade.h"
#include "tests/lib/cv_server/hostileobjects.h"
#include "tests/objects/profiles/profilefixture.h"
#include "tests/support/forked.h"
#include "tests/support/testhome.h"
#include "tests/support/unwritten.h"

using namespace profiletest;

namespace {

// Appends one line to the caller's list for each call the upgrade makes, so a test can compare the
// order of the calls as well as their arguments. The list must outlive the recorder and must not
// be null, because the overrides write through the pointer unchecked.
struct RecordedProgress : StructureUpgradeProgress {
  QStringList* log;
  explicit RecordedProgress(QStringList* l) : log(l) {}
  void ANZAHLDATEIEN(int n) override { *log << QStringLiteral("files %1").arg(n); }
  void ANZAHLSAETZE(int n) override { *log << QStringLiteral("records %1").arg(n); }
  void show() override { *log << QStringLiteral("show"); }
  void DATEI(const QString& t) override { *log << QStringLiteral("profile ") + t; }
  void SATZ(const QString& t) override { *log << QStringLiteral("object ") + t; }
  void ENDDIALOG() override { *log << QStringLiteral("end"); }
};

// A file that can't be opened gives an empty array, the same as an empty file, so call this on a
// table that is known to exist before comparing its bytes from before and after.
QByteArray bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ProfileUpgrade : public ::testing::Test {
protected:
  void SetUp() override {
    dir = testsupport::makeTempDir(QStringLiteral("work")) + QLatin1Char('/');
    // objectFields takes two switches: the first adds ALT_CODE, the second NEU1 and NEU2. The
    // master's ALT_CODE "M" is there to be missed: if it turns up in a profile, the merge has
    // copied a field it must leave alone.
    makeTable(dir + "CIVITECT.DBF", objectFields(true, true),
              {{{"CODE_NR", "0101000001"}, {"TYPUS", "Wohngebiet"}, {"FLAECHE", 1}, {"RSFP1VSZ", 0},
                {"L_N_FAR", "  1"}, {"LEGSATZUNG", "Satzung WA"}, {"NEU1", "n1"}, {"NEU2", 11}, {"ALT_CODE", "M"}},
               {{"CODE_NR", "0101000002"}, {"TYPUS", "Mischgebiet"}, {"FLAECHE", 1}, {"RSFP1VSZ", 3},
                {"L_N_FAR", "  2"}, {"LEGSATZUNG", "Satzung MI"}, {"NEU1", "n2"}, {"NEU2", 12}},
               {{"CODE_NR", "0101000003"}, {"TYPUS", "Neu im Master"}, {"FLAECHE", 2}, {"NEU1", "n3"}}});
    // Translates old key numbers to new ones: 1001 in CODE_14 leads to 0101000001 in CODE_KRV. The
    // master's third object has no entry, so a profile can match it only by the new number itself.
    makeTable(dir + "CV_CODE.DBF", {{"CODE_KRV", 'C', 10, 0}, {"CODE_14", 'C', 10, 0}},
              {{{"CODE_KRV", "0101000001"}, {"CODE_14", "1001"}}, {{"CODE_KRV", "0101000002"}, {"CODE_14", "1002"}}});
    // the current profile: every field but the master's two newer ones
    current = {{{"CODE_NR", "0101000001"}, {"ALT_CODE", "A1"}, {"TYPUS", "alt"}, {"RSFP1VSZ", 5}, {"L_N_FAR", "  7"}},
               {{"CODE_NR", "0101000002"}, {"TYPUS", "Mein MI"}, {"USERMOD", true}, {"L_N_FAR", "  9"},
                {"LEGSATZUNG", "meine Satzung"}},
               {{"CODE_NR", "0909000001"}, {"TYPUS", "eigenes"}, {"USERMOD", true}},
               {{"CODE_NR", "0101000003"}, {"TYPUS", "gelöscht"}, {"_DELETED", true}}};
    // One record for each case of the merge: an object left as delivered, one changed by the user,
    // one the master doesn't know, and a deleted one whose key number the master still has.
    makeTable(dir + "CVNT0001.DBF", objectFields(true, false), current);
    // an old profile: key numbers of the old numbering, no ALT_CODE
    makeTable(dir + "CVNT0002.DBF", objectFields(false, false),
              {{{"CODE_NR", "1001"}, {"TYPUS", "altes WA"}},
               {{"CODE_NR", "1002"}, {"TYPUS", "mein MI"}, {"USERMOD", true}},
               {{"CODE_NR", "0101000003"}, {"TYPUS", "schon da"}, {"USERMOD", true}}});
    // Holds the same records as CVNT0001, so expectCurrentUpgraded fits it too once the other
    // process has let go of it.
    makeTable(dir + "CVNT0003.DBF", objectFields(true, false), current);
    makeProfileList(dir + "OBJPROF.DBF", {{"Standard", "CVNT0001"}, {"Alt", "CVNT0002"}, {"Gehalten", "CVNT0003"}});
  }

  // Runs one upgrade the way a program start would, opening the profile list afresh each time.
  // Calls in a row therefore share nothing but the files in dir, which is what the tests of a
  // second run depend on.
  ProfileUpgradeOutcome upgrade(QStringList* log = nullptr) {
    QStringList ignored;
    RecordedProgress progress(log ? log : &ignored);
    MyServer list(dir + "OBJPROF.DBF", true, false, QStringLiteral("DBFCDX"));
    return upgradeProfileTables(list, dir, progress, trigger ? dir + "UPDATE.INI" : QString());
  }

  QString dir;
  // Kept as a member because the test of killed runs builds CVNT0001 from it again for each case.
  QList<QVariantMap> current;
  // With the path of UPDATE.INI a later run counts the tables finished before as alreadyDone;
  // without it the same table is upgraded again. SetUp passes on the path but writes no such file.
  bool trigger = true;
};

// The result expected of the records in current, whichever table holds them and whatever
// interrupted an earlier run. Four records less the deleted one plus one from the master make four
// again. A failing ASSERT leaves this function only; the calling test goes on.
void expectCurrentUpgraded(const QString& table) {
  const QList<QVariantMap> rows = readTable(table);
  ASSERT_EQ(rows.size(), 4); // the deleted record is gone, the master's third object appended once
  const QVariantMap wa = byCode(rows, "0101000001");
  EXPECT_EQ(wa["TYPUS"], "Wohngebiet");
  EXPECT_EQ(wa["L_N_FAR"], "1");
  EXPECT_EQ(wa["LEGSATZUNG"], "Satzung WA");
  EXPECT_EQ(wa["ALT_CODE"], "A1"); // never from the master
  // The profile had 5 here and the master has 0, so -1 is copied from neither: the upgrade sets it
  // on objects that match one of the master's. The user's own changes don't prevent it, as the
  // second object shows, where the master has 3.
  EXPECT_EQ(wa["RSFP1VSZ"].toInt(), -1);
  EXPECT_EQ(wa["NEU1"], "n1");
  const QVariantMap mine = byCode(rows, "0101000002");
  EXPECT_EQ(mine["TYPUS"], "Mein MI"); // changed by the user: kept
  EXPECT_EQ(mine["L_N_FAR"], "9");
  EXPECT_EQ(mine["LEGSATZUNG"], "meine Satzung");
  EXPECT_EQ(mine["NEU1"], "n2"); // but the new fields come
  EXPECT_EQ(mine["NEU2"].toInt(), 12);
  EXPECT_EQ(mine["RSFP1VSZ"].toInt(), -1);
  EXPECT_EQ(byCode(rows, "0909000001")["TYPUS"], "eigenes");
  EXPECT_EQ(byCode(rows, "0909000001")["RSFP1VSZ"].toInt(), 0); // matches no master object: untouched
  // The profile's deleted record with this key number neither keeps the master's object out nor
  // comes back with its old text "gelöscht".
  EXPECT_EQ(byCode(rows, "0101000003")["TYPUS"], "Neu im Master");
}

TEST_F(ProfileUpgrade, UpgradesTheFreeProfilesAndLeavesTheHeldOneUntouchedUntilItIsReleased) {
  const QByteArray heldBefore = bytes(dir + "CVNT0003.DBF");
  // One signal for each direction: the upgrade must not start before the child has the table open,
  // and the child must not close it before the upgrade has returned.
  testsupport::Handoff opened("the other process opened CVNT0003"), release("release CVNT0003");
  const pid_t child = fork();
  if (child == 0) {
    xbase::Table held(QFile::encodeName(dir + "CVNT0003.DBF").toStdString(), {true, false, "DBFCDX"});
    opened.send();
    release.wait();
    held.close();
    // Ends the child without running the test framework's remaining code or the exit handlers it
    // inherited from the parent, which would otherwise run in both processes.
    _exit(0);
  }
  ASSERT_TRUE(opened.wait());

  QStringList log;
  const ProfileUpgradeOutcome first = upgrade(&log);
  // Comes before the wait for the child, which closes the table and ends only after this signal;
  // the other way round both processes would wait for each other.
  release.send();
  ASSERT_TRUE(testsupport::childSucceeds(child, "the process holding CVNT0003"));
  EXPECT_TRUE(first.masterFound);
  // CVNT0001 and CVNT0002. The held table comes last in the list and costs the other two nothing,
  // but it keeps the outcome from being complete.
  EXPECT_EQ(first.upgraded, 2);
  ASSERT_EQ(first.failures.size(), 1);
  EXPECT_TRUE(first.failures[0].contains("Gehalten (CVNT0003)")) << first.failures[0].toStdString();
  EXPECT_FALSE(first.complete());
  // The counts are announced before the dialog is shown, and the held profile is among the three
  // files. "Wohngebiet" is the master's TYPUS; the profile's own record said "alt".
  EXPECT_EQ(log.mid(0, 5), (QStringList{"files 3", "records 3", "show", "profile Standard", "object Wohngebiet"}));
  // The dialog is closed even though one profile failed.
  EXPECT_EQ(log.last(), "end");

  expectCurrentUpgraded(dir + "CVNT0001.DBF");
  EXPECT_EQ(bytes(dir + "CVNT0003.DBF"), heldBefore);
  // The _Upd names are those of the copies set aside during an upgrade. None may remain, not even
  // for the profile that could not be upgraded.
  for (const char* left : {"CVNT0001_Upd.DBF", "CVNT0002_Upd.DBF", "CVNT0003_Upd.DBF", "CVNT0001_New.DBF", "tmp.dbf"})
    EXPECT_FALSE(QFile::exists(dir + left)) << left;

  const QList<QVariantMap> old = readTable(dir + "CVNT0002.DBF");
  ASSERT_EQ(old.size(), 3); // the master's third key number is there already: not appended
  const QVariantMap wa = byCode(old, "0101000001"); // found through CV_CODE, never changed: the master's
  // ALT_CODE takes the key number the record had before the merge: 1001 here, though CODE_NR is
  // now 0101000001. The same rule gives 1002 and 0101000003 for the two records below, whose
  // CODE_NR stays as it was.
  EXPECT_EQ(wa["ALT_CODE"], "1001");
  EXPECT_EQ(wa["TYPUS"], "Wohngebiet");
  EXPECT_EQ(wa["NEU2"].toInt(), 11);
  const QVariantMap mine = byCode(old, "1002"); // changed by the user: keeps its old key number
  EXPECT_EQ(mine["ALT_CODE"], "1002");
  EXPECT_EQ(mine["TYPUS"], "mein MI");
  EXPECT_EQ(mine["NEU1"], "n2");
  EXPECT_EQ(byCode(old, "0101000003")["TYPUS"], "schon da");
  EXPECT_EQ(byCode(old, "0101000003")["ALT_CODE"], "0101000003");
  {
    // The old table had no ALT_CODE, so finding 1001 through this order shows that the upgrade
    // built the index along with the field. The block closes the table again before the next run.
    MyServer reopened(dir + "CVNT0002.DBF", true, true, QStringLiteral("DBFCDX"));
    EXPECT_TRUE(reopened.SETORDER(QStringLiteral("alt_code")));
    EXPECT_TRUE(reopened.SEEKEXACT(QStringLiteral("1001")));
  }

  // released: the next run finishes, and the upgraded two stay as they are
  const ProfileUpgradeOutcome second = upgrade();
  EXPECT_TRUE(second.complete()) << second.failures.join('\n').toStdString();
  // The count covers this run alone: CVNT0003 is new, the two others appear under alreadyDone.
  EXPECT_EQ(second.upgraded, 1);
  EXPECT_EQ(second.alreadyDone, 2);
  // Checked a second time because a repeated merge could append the master's objects again or
  // overwrite what the user kept.
  expectCurrentUpgraded(dir + "CVNT0001.DBF");
  expectCurrentUpgraded(dir + "CVNT0003.DBF");
  EXPECT_EQ(readTable(dir + "CVNT0002.DBF").size(), 3);
}

TEST_F(ProfileUpgrade, AProfileWithEveryFieldIsMergedWithoutRecreation) {
  // Has NEU1 and NEU2 already, with an "x" where the master has "n2". The single record and the
  // two master objects it lacks make the three rows expected below.
  makeTable(dir + "CVNT0004.DBF", objectFields(true, true),
            {{{"CODE_NR", "0101000002"}, {"TYPUS", "behalten"}, {"USERMOD", true}, {"NEU1", "x"}, {"RSFP1VSZ", 0}}});
  // Replaces the list from SetUp. The upgrade goes by the list, so the other CVNT tables in the
  // folder take no part.
  makeProfileList(dir + "OBJPROF.DBF", {{"Voll", "CVNT0004"}});
  const ProfileUpgradeOutcome outcome = upgrade();
  EXPECT_TRUE(outcome.complete());
  const QList<QVariantMap> rows = readTable(dir + "CVNT0004.DBF");
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(byCode(rows, "0101000002")["TYPUS"], "behalten");
  EXPECT_EQ(byCode(rows, "0101000002")["NEU1"], "x"); // no field was added: nothing but RSFP1VSZ
  EXPECT_EQ(byCode(rows, "0101000002")["RSFP1VSZ"].toInt(), -1);
  EXPECT_EQ(byCode(rows, "0101000001")["TYPUS"], "Wohngebiet");
  // An appended object leaves the master's "M" behind as well, just as a merged one does.
  EXPECT_EQ(byCode(rows, "0101000001")["ALT_CODE"], "");
}

// Objects of a master from elsewhere whose key number or own command could
// not stand on AutoCAD's command line reach no profile; the upgrade is
// complete without them, and the outcome names each.
TEST_F(ProfileUpgrade, MasterObjectsThatWouldLeaveTheirPlaceReachNoProfile) {
  // The two command fields go into the master and the profile alike, so the profile lacks no field
  // and the test is about the objects alone.
  auto fields = objectFields(true, true);
  fields.push_back({"OBJBEF", 'C', 1, 0});
  fields.push_back({"BEFEHL", 'C', 40, 0});
  const QString befehl = hostile::kErasingCommand;
  makeTable(dir + "CIVITECT.DBF", fields,
            {{{"CODE_NR", "0101000001"}, {"TYPUS", "Wohngebiet"}, {"FLAECHE", 1}},
             {{"CODE_NR", "0101 00002"}, {"TYPUS", "Zwei Worte"}, {"FLAECHE", 1}},
             {{"CODE_NR", "0101000003"}, {"TYPUS", "Befehl"}, {"FLAECHE", 1}, {"OBJBEF", "1"}, {"BEFEHL", befehl}}});
  makeTable(dir + "CVNT0004.DBF", fields, {});
  makeProfileList(dir + "OBJPROF.DBF", {{"Neu", "CVNT0004"}});
  const ProfileUpgradeOutcome outcome = upgrade();
  // A refused object is no failure of the profile: it is reported in refusedObjects, and the
  // outcome still counts as complete.
  EXPECT_TRUE(outcome.complete()) << outcome.failures.join(" | ").toStdString();
  // Records are numbered from 1 and named in the master's order. The reasons come from the refusal
  // functions themselves, so their wording may change without touching this test.
  EXPECT_EQ(outcome.refusedObjects,
            (QStringList{QString::fromUtf8("Datensatz 2 („Zwei Worte“): ") + keyNumberRefusal("0101 00002"),
                         QString::fromUtf8("Datensatz 3 („Befehl“): ") + ownCommandRefusal(befehl)}));
  const QList<QVariantMap> rows = readTable(dir + "CVNT0004.DBF");
  // The profile began empty, so this row is the one master object that was accepted.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]["CODE_NR"], "0101000001");
}

TEST_F(ProfileUpgrade, AnEmptyListOnlyOpensAndClosesAndAMissingMasterUpgradesNothing) {
  makeProfileList(dir + "OBJPROF.DBF", {});
  QStringList log;
  EXPECT_TRUE(upgrade(&log).complete());
  // With no profile to work on, the dialog never appears, yet the outcome is complete.
  EXPECT_FALSE(log.contains("show"));
  QFile::remove(dir + "CIVITECT.DBF");
  QFile::remove(dir + "CIVITECT.FPT");
  // The list needs an entry again; with an empty one the unchanged bytes below would prove nothing
  // about the missing master.
  makeProfileList(dir + "OBJPROF.DBF", {{"Standard", "CVNT0001"}});
  const QByteArray before = bytes(dir + "CVNT0001.DBF");
  const ProfileUpgradeOutcome outcome = upgrade();
  EXPECT_FALSE(outcome.masterFound);
  EXPECT_FALSE(outcome.complete());
  EXPECT_EQ(bytes(dir + "CVNT0001.DBF"), before);
}

TEST_F(ProfileUpgrade, ACopyAKilledRunLeftIsPutBackBeforeTheTableIsUpgraded) {
  trigger = false; // each case upgrades the same table afresh
  makeProfileList(dir + "OBJPROF.DBF", {{"Standard", "CVNT0001"}});
  // Skips a file the table doesn't have. QFile::copy doesn't overwrite, so a copy left over from
  // the case before would fail here; the check at the end of the loop rules that out.
  const auto leaveCopy = [&](const char* from, const char* to) {
    if (QFile::exists(dir + from)) {
      ASSERT_TRUE(QFile::copy(dir + from, dir + to)) << to;
    }
  };
  struct Case {
    const char* killed;
    std::function<void()> leave;
  };
  const QList<Case> cases{
      {"while upgrading: the whole copy beside a memo file cut short",
       [&] {
         // The three copies are taken while the table is whole, and the memo file is cut
         // afterwards. If the copy were not put back, the user's "meine Satzung" would be lost,
         // which expectCurrentUpgraded would notice.
         leaveCopy("CVNT0001.DBF", "CVNT0001_Upd.DBF");
         leaveCopy("CVNT0001.FPT", "CVNT0001_Upd.FPT");
         leaveCopy("CVNT0001.CDX", "CVNT0001_Upd.CDX");
         QFile memo(dir + "CVNT0001.FPT");
         ASSERT_TRUE(memo.resize(512));
       }},
      {"while setting aside: a memo copy cut short, no copy of the table",
       [&] { testsupport::writeFile(dir + "CVNT0001_Upd.FPT", QByteArray(100, '\x11')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.killed);
    // Removes the memo and index files too, so that the new table starts with nothing of the case
    // before.
    for (const char* f : {"CVNT0001.DBF", "CVNT0001.FPT", "CVNT0001.CDX"}) QFile::remove(dir + f);
    makeTable(dir + "CVNT0001.DBF", objectFields(true, false), current);
    c.leave();
    const ProfileUpgradeOutcome outcome = upgrade();
    EXPECT_TRUE(outcome.complete()) << outcome.failures.join('\n').toStdString();
    expectCurrentUpgraded(dir + "CVNT0001.DBF");
    for (const char* left : {"CVNT0001_Upd.DBF", "CVNT0001_Upd.FPT", "CVNT0001_Upd.CDX"})
      EXPECT_FALSE(QFile::exists(dir + left)) << left;
  }
}

// Many objects in sections, groups and objects under them (each record
// naming its parent), over several pages of each file: a current profile
// whose table is re-created, an old one merged through the code
// translation table and a full one merged as it is. What the upgrade makes
// of them is kept in upgraded_profiles.txt beside this test, as the
// upgrade made it when it was checked by hand; every upgrade makes exactly
// that, and leaves no page of an upgraded table for the system to write.
class ProfileUpgradeOfManyObjects : public ::testing::Test {
protected:
  // Two digits of section, three of group and five of object fill the ten characters of CODE_NR:
  // code(1, 2, 3) is "0100200003". A zero for the object stands for the group itself, a zero for
  // the group as well for the section.
  static QString code(int section, int group, int object) {
    return QStringLiteral("%1%2%3").arg(section, 2, 10, QLatin1Char('0')).arg(group, 3, 10, QLatin1Char('0')).arg(object, 5, 10, QLatin1Char('0'));
  }
  // The master's objects: 3 sections of 4 groups of 12 objects.
  static QList<QVariantMap> masterObjects() {
    QList<QVariantMap> rows;
    // Group 0 yields the section's own record and object 0 the group's, so a section has 1 + 4 *
    // 13 = 53 records and the master 159. The profiles below pick by index, so another count or
    // order here changes them and the expected file too.
    for (int s = 1; s <= 3; ++s)
      for (int g = 0; g <= 4; ++g)
        for (int o = 0; o <= (g ? 12 : 0); ++o) {
          const QString c = code(s, g, o);
          // 0100200003 hangs under 0100200000, that under 0100000000, and the section under the
          // ten zeros.
          const QString parent = g == 0 ? QStringLiteral("0000000000") : o == 0 ? code(s, 0, 0) : code(s, g, 0);
          // NEU2 doesn't identify an object: in section 1, object 12 of group 1 and object 2 of
          // group 2 both get 122.
          QVariantMap r{{"CODE_NR", c}, {"PARENT_ID", parent}, {"TYPUS", QStringLiteral("Planzeichen ") + c},
                        {"FLAECHE", 1 + o % 3}, {"RSFP1VSZ", o % 4}, {"L_N_FAR", QStringLiteral("%1").arg(o * 7 % 250, 3)},
                        {"NEU1", QStringLiteral("n%1").arg(o)}, {"NEU2", s * 100 + g * 10 + o}};
          if (o % 3 == 0) r["LEGSATZUNG"] = QStringLiteral("Satzung %1\r\nnach § 9 BauGB, Absatz %2").arg(c).arg(o);
          if (o == 5) r["ALT_CODE"] = QStringLiteral("M%1").arg(g); // never taken
          rows << r;
        }
    return rows;
  }
  void SetUp() override {
    dir = testsupport::makeTempDir(QStringLiteral("many")) + QLatin1Char('/');
    const QList<QVariantMap> master = masterObjects();
    makeTable(dir + "CIVITECT.DBF", objectFields(true, true), master);
    // current: two of three master objects, newest first, some changed by
    // the user, some of their own, some deleted
    QList<QVariantMap> current;
    // Runs from 158 down to 0, so the index must be signed. Index 120 meets several conditions at
    // once: it is changed by the user, has a memo of its own and is followed by the user's object
    // 0900000120, which matches nothing because the master ends at section 03.
    for (qsizetype i = master.size() - 1; i >= 0; --i) {
      // Leaves out 53 of the 159 objects, which the upgrade has to append.
      if (i % 3 == 1) continue;
      QVariantMap r{{"CODE_NR", master[i]["CODE_NR"]}, {"PARENT_ID", master[i]["PARENT_ID"]},
                    {"ALT_CODE", QStringLiteral("A%1").arg(i)}, {"TYPUS", QStringLiteral("mein %1").arg(i)},
                    {"RSFP1VSZ", i % 5}, {"L_N_FAR", QStringLiteral("%1").arg(i % 9, 3)}};
      if (i % 5 == 0) r["USERMOD"] = true;
      if (i % 4 == 0) r["LEGSATZUNG"] = QStringLiteral("eigene Satzung %1").arg(i);
      if (i % 17 == 0) r["_DELETED"] = true;
      current << r;
      if (i % 20 == 0)
        current << QVariantMap{{"CODE_NR", QStringLiteral("09%1").arg(i, 8, 10, QLatin1Char('0'))}, {"TYPUS", "eigenes"},
                               {"USERMOD", true}, {"LEGSATZUNG", QStringLiteral("nur hier %1").arg(i)}};
    }
    makeTable(dir + "CVNT0001.DBF", objectFields(true, false), current);
    // old: the old numbering for every fourth master object
    QList<QVariantMap> old, codes;
    // Forty records numbered 1000 to 1156. Index 4 is unchanged, so it moves from 1004 to its new
    // key number; index 12 is marked as changed by the user and keeps 1012.
    for (qsizetype i = 0; i < master.size(); i += 4) {
      const QString oldCode = QStringLiteral("%1").arg(1000 + i);
      codes << QVariantMap{{"CODE_KRV", master[i]["CODE_NR"]}, {"CODE_14", oldCode}};
      QVariantMap r{{"CODE_NR", oldCode}, {"TYPUS", QStringLiteral("alt %1").arg(i)}};
      if (i % 3 == 0) r["USERMOD"] = true;
      old << r;
    }
    makeTable(dir + "CV_CODE.DBF", {{"CODE_KRV", 'C', 10, 0}, {"CODE_14", 'C', 10, 0}}, codes);
    makeTable(dir + "CVNT0002.DBF", objectFields(false, false), old);
    // full: every field already, every other master object
    QList<QVariantMap> full;
    for (qsizetype i = 0; i < master.size(); i += 2) {
      // A copy, so the changes below don't reach the master. It brings the master's NEU1 and NEU2
      // along, and its ALT_CODE where there is one.
      QVariantMap r = master[i];
      r["TYPUS"] = QStringLiteral("voll %1").arg(i);
      r["USERMOD"] = i % 6 == 0;
      full << r;
    }
    makeTable(dir + "CVNT0003.DBF", objectFields(true, true), full);
    makeProfileList(dir + "OBJPROF.DBF", {{"Aktuell", "CVNT0001"}, {"Alt", "CVNT0002"}, {"Voll", "CVNT0003"}});
  }

  // Every record of the table in record order, a line each; memo line
  // breaks as \r\n, deleted records marked.
  static QStringList dump(const QString& base, const QString& path) {
    // The lines returned hold fields and records but nothing of the indexes, so the verifyIndexes
    // call on this handle is where those come into the test.
    xbase::Table table(QFile::encodeName(path).toStdString(), {true, true, "DBFCDX"});
    table.verifyIndexes();
    QStringList names;
    for (const xbase::FieldDef& f : table.fields()) names << QString::fromStdString(f.name);
    QStringList out{QStringLiteral("== %1: %2").arg(base, names.join('|'))};
    MyServer server(path, true, true, QStringLiteral("DBFCDX"));
    // Order 0 and showing deleted records must both be set before GOTOP; otherwise the dump would
    // follow an index or pass over a deleted record the upgrade had left behind.
    server.SETORDER(0);
    server.SETDELETED(false);
    for (server.GOTOP(); !server.Eof(); server.SKIP(1)) {
      QStringList values;
      for (int pos = 1; pos <= server.FCOUNT(); ++pos) {
        const QVariant v = server.FIELDGET(pos);
        // The expected file is split at line feeds, so a memo's own line breaks are written out as
        // \r and \n to keep each record on one line. Trimming also drops the leading blanks of
        // L_N_FAR.
        values << (v.typeId() == QMetaType::Bool ? QString(v.toBool() ? "T" : "F") : v.toString().trimmed())
                      .replace("\r", "\\r")
                      .replace("\n", "\\n");
      }
      out << (server.DELETED() ? "*" : " ") + values.join('|');
    }
    return out;
  }

  QString dir;
};

TEST_F(ProfileUpgradeOfManyObjects, TheUpgradeMakesWhatItAlwaysMadeAndLeavesNothingForTheSystemToWrite) {
  QStringList ignored;
  RecordedProgress progress(&ignored);
  {
    MyServer list(dir + "OBJPROF.DBF", true, false, QStringLiteral("DBFCDX"));
    const ProfileUpgradeOutcome outcome = upgradeProfileTables(list, dir, progress, dir + "UPDATE.INI");
    ASSERT_TRUE(outcome.complete()) << outcome.failures.join('\n').toStdString();
    EXPECT_EQ(outcome.upgraded, 3);
  }
  QStringList made;
  for (const char* base : {"CVNT0001", "CVNT0002", "CVNT0003"}) made << dump(base, dir + base + ".DBF");
  // Skipping empty parts drops the one after the last line feed; a dumped line is never empty,
  // since it starts with "==", "*" or a blank. A change to the objects built in SetUp needs this
  // file made and checked anew.
  const QStringList expected =
      QString::fromUtf8(testsupport::readFile(testsupport::sourceDir() + "/objects/profiles/upgraded_profiles.txt"))
          .split('\n', Qt::SkipEmptyParts);
  // Must stop the test on a mismatch, because the loop below indexes expected by the lines made.
  ASSERT_EQ(made.size(), expected.size()) << made.join('\n').toStdString();
  for (qsizetype i = 0; i < made.size(); ++i) ASSERT_EQ(made[i], expected[i]) << "line " << i + 1;

  // Stands after the comparison, so that on a system where unwritten pages can't be counted the
  // contents have still been checked before the test is skipped.
  if (const std::string why = testsupport::whyUnwrittenPagesUnknown(dir.toStdString()); !why.empty()) GTEST_SKIP() << why;
  for (const char* base : {"CVNT0001", "CVNT0002", "CVNT0003"})
    for (const char* ext : {".DBF", ".FPT", ".CDX"})
      EXPECT_EQ(testsupport::unwrittenPages((dir + base + ext).toStdString()), 0) << base << ext;
}

TEST(ProfileUpgradeAdiff, KeepsTheFirstArraysElementsTheSecondLacks) {
  const QVariantList a{QVariantList{"CODE_NR", "C", 10, 0}, QVariantList{"NEU1", "C", 10, 0}, QVariantList{"NEU2", "N", 5, 0}};
  const QVariantList b{QVariantList{"CODE_NR", "C", 20, 0}, QVariantList{"TYPUS", "C", 40, 0}};
  // CODE_NR is dropped although its width is 10 in one array and 20 in the other, and TYPUS, which
  // only the second has, isn't reported. As a comparison of field lists this finds new names, not
  // changed widths.
  EXPECT_EQ(ADIFF(a, b), (QVariantList{a[1], a[2]})); // arrays compare by their first item
  EXPECT_EQ(ADIFF(QVariantList{1, "x", 3}, QVariantList{3, "y"}), (QVariantList{1, "x"}));
  EXPECT_EQ(ADIFF({}, a), QVariantList{});
  // An array and a plain value don't match, even if the array's first item equals the value.
  EXPECT_EQ(ADIFF(QVariantList{QVariantList{"A"}}, QVariantList{"A"}), (QVariantList{QVariantList{"A"}}));
}

} // namespace

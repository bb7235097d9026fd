// The profile join on a table of cases, and its dialog.
#include <QCheckBox>
#include <QDir>
#include <cstring>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "lib/cv_server/drawline.h"
#include "lib/kv_server/myserver.h"
#include "objects/profiles/profilejoin.h"
#include "platform/ui/messagebox.h"
#include "tests/lib/cv_server/hostileobjects.h"
#include "tests/objects/profiles/profilefixture.h"
#include "tests/support/testhome.h"

using namespace profiletest;

namespace {

// One object of the source against the target, with what the target holds
// afterwards under `expectKey`, without (first) and with the check box.
struct JoinCase {
  const char* what;
  const char* sourceKey;
  bool userModD;
  const char* targetKey; // "" when the target lacks the object
  const char* expectKey;
  const char* typusWithout;
  const char* typusWith;
};

const JoinCase kCases[] = {
    {"missing in the target: appended, marked or not", "0101000001", false, "", "0101000001", "Quelle", "Quelle"},
    {"missing and marked: appended", "0101000002", true, "", "0101000002", "Quelle", "Quelle"},
    {"in both, marked: overwritten only with the check box", "0101000003", true, "0101000003", "0101000003", "Ziel", "Quelle"},
    {"in both, not marked: never overwritten", "0101000004", false, "0101000004", "0101000004", "Ziel", "Ziel"},
    {"lower-case key finds the upper-case one", "abc0000005", true, "ABC0000005", "ABC0000005", "Ziel", "Quelle"},
    {"a shorter key is another key", "010100000", true, "0101000006", "010100000", "Quelle", "Quelle"},
};

class ProfileJoin : public ::testing::TestWithParam<bool> {};

// Joins the profile "Standard" (CVNT0001 of `dir`) into "Plan" (CVNT0002)
// through the dialog; the boxes it showed.
QStringList joinThroughTheDialog(const QString& dir) {
  makeProfileList(dir + "OBJPROF.DBF", {{"Standard", "CVNT0001"}, {"Plan", "CVNT0002"}});
  MyServer list(dir + "OBJPROF.DBF", true, false, QStringLiteral("DBFCDX"));
  WDLGOBJPROFJOIN dialog(nullptr, &list);
  dialog.LSTQUELLPROFIL()->setCurrentRow(1); // Standard
  dialog.LSTZIELPROFIL()->setCurrentRow(0);  // Plan
  ui::MessageBoxRecorder boxes;
  dialog.PBOK();
  EXPECT_EQ(dialog.RESULT(), 1);
  EXPECT_EQ(boxes.captions(), QStringList(boxes.boxes().size(), "Objektprofile abgleichen"));
  return boxes.texts();
}

TEST_P(ProfileJoin, AddsMissingObjectsAndOverwritesMarkedOnesOnRequest) {
  const bool checked = GetParam();
  const QString dir = testsupport::makeTempDir(QStringLiteral("join")) + QLatin1Char('/');
  QList<QVariantMap> source, target;
  for (const JoinCase& c : kCases) {
    source.append({{"CODE_NR", c.sourceKey}, {"TYPUS", "Quelle"}, {"USERMODD", c.userModD}, {"L_N_FAR", "  1"},
                   {"LEGSATZUNG", "Satzung der Quelle"}, {"USERMOD", true}});
    if (*c.targetKey) target.append({{"CODE_NR", c.targetKey}, {"TYPUS", "Ziel"}, {"NEU1", "bleibt"}});
  }
  target.append({{"CODE_NR", "0909000009"}, {"TYPUS", "nur im Ziel"}});
  // the source has ALT_CODE, the target does not; the target has NEU1, NEU2
  auto sourceFields = objectFields(true, false);
  makeTable(dir + "QUELLE.DBF", sourceFields, source);
  makeTable(dir + "ZIEL.DBF", objectFields(false, true), target);

  QList<int> steps;
  const ProfileJoinOutcome outcome =
      joinProfileTables(dir, "QUELLE", "ZIEL", checked, [&](int percent) { steps.append(percent); });
  ASSERT_TRUE(outcome.opened) << outcome.error.toStdString();
  EXPECT_EQ(outcome.visited, int(std::size(kCases)));
  EXPECT_EQ(steps.last(), 100);

  const QList<QVariantMap> rows = readTable(dir + "ZIEL.DBF");
  EXPECT_EQ(rows.size(), target.size() + 3); // three keys the target lacked
  for (const JoinCase& c : kCases) {
    QVariantMap row; // an overwritten record takes the source's key as written
    for (const QVariantMap& r : rows)
      if (r["CODE_NR"].toString().compare(c.expectKey, Qt::CaseInsensitive) == 0) row = r;
    const bool appended = strcmp(c.expectKey, c.targetKey) != 0;
    ASSERT_FALSE(row.isEmpty()) << c.what;
    EXPECT_EQ(row["TYPUS"], checked ? c.typusWith : c.typusWithout) << c.what;
    if (row["TYPUS"] == "Quelle") {
      EXPECT_EQ(row["LEGSATZUNG"], "Satzung der Quelle") << c.what;
      EXPECT_EQ(row["USERMOD"], true) << c.what; // the marks travel too
      EXPECT_EQ(row["NEU1"], appended ? "" : "bleibt") << c.what; // only the target has it
    }
  }
  EXPECT_EQ(byCode(rows, "0909000009")["TYPUS"], "nur im Ziel");
  EXPECT_EQ(readTable(dir + "QUELLE.DBF").size(), int(std::size(kCases)));
}

INSTANTIATE_TEST_SUITE_P(CheckBox, ProfileJoin, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ticked" : "NotTicked"; });

TEST(ProfileJoinEdges, AnEmptySourceLeavesTheTargetAndTheBarAtZero) {
  const QString dir = testsupport::makeTempDir(QStringLiteral("join")) + QLatin1Char('/');
  makeTable(dir + "QUELLE.DBF", objectFields(true, false), {});
  makeTable(dir + "ZIEL.DBF", objectFields(true, false), {{{"CODE_NR", "0101000001"}, {"TYPUS", "Ziel"}}});
  QList<int> steps;
  const ProfileJoinOutcome outcome = joinProfileTables(dir, "QUELLE", "ZIEL", true, [&](int p) { steps.append(p); });
  EXPECT_TRUE(outcome.opened);
  EXPECT_TRUE(steps.isEmpty());
  EXPECT_EQ(readTable(dir + "ZIEL.DBF").size(), 1);
  EXPECT_FALSE(joinProfileTables(dir, "FEHLT", "ZIEL", true).opened);
}

TEST(ProfileJoinDialog, OkNeedsTwoDifferentProfilesAndTheJoinEndsTheDialog) {
  const QString dir = testsupport::makeTempDir(QStringLiteral("join")) + QLatin1Char('/');
  QDir::setCurrent(dir);
  makeTable(dir + "CVNT0001.DBF", objectFields(true, false), {{{"CODE_NR", "0101000001"}, {"TYPUS", "A"}}});
  makeTable(dir + "CVNT0002.DBF", objectFields(true, false), {});
  makeProfileList(dir + "OBJPROF.DBF", {{"Standard", "CVNT0001"}, {"Plan", "CVNT0002"}});
  MyServer list(dir + "OBJPROF.DBF", true, false, QStringLiteral("DBFCDX"));
  WDLGOBJPROFJOIN dialog(nullptr, &list);
  EXPECT_EQ(dialog.windowTitle(), "Objektprofile abgleichen");
  auto* ok = dialog.findChild<QPushButton*>("PBOK");
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_FALSE(dialog.findChild<QCheckBox*>("CHKUSERMOD")->isChecked());
  ASSERT_EQ(dialog.LSTQUELLPROFIL()->count(), 2);
  EXPECT_EQ(dialog.LSTQUELLPROFIL()->item(0)->text(), "Plan"); // sorted
  dialog.LSTQUELLPROFIL()->setCurrentRow(1);
  EXPECT_FALSE(ok->isEnabled()); // one list only
  dialog.LSTZIELPROFIL()->setCurrentRow(1);
  EXPECT_FALSE(ok->isEnabled()); // the same profile
  dialog.LSTZIELPROFIL()->setCurrentRow(0);
  EXPECT_TRUE(ok->isEnabled());
  dialog.PBOK();
  EXPECT_EQ(dialog.RESULT(), 1);
  EXPECT_EQ(dialog.PROGBJOIN()->value(), 100);
  EXPECT_TRUE(dialog.LSTQUELLPROFIL()->selectedItems().isEmpty());
  EXPECT_EQ(readTable(dir + "CVNT0002.DBF").size(), 1);
}

// An object the target cannot take (its name longer than the target's
// field) is neither cut nor counted: the dialog names it, and the target
// holds the others.
TEST(ProfileJoinDialog, AnObjectTheTargetCannotTakeIsNamed) {
  const QString dir = testsupport::makeTempDir(QStringLiteral("join")) + QLatin1Char('/');
  QDir::setCurrent(dir);
  makeTable(dir + "CVNT0001.DBF", objectFields(true, false),
            {{{"CODE_NR", "0101000001"}, {"TYPUS", "Wohnen"}},
             {{"CODE_NR", "0101000002"}, {"TYPUS", "Allgemeines Wohngebiet am Kanal"}},
             {{"CODE_NR", "0101000003"}, {"TYPUS", "Gewerbe"}}});
  auto narrow = objectFields(true, false);
  for (xbase::FieldDef& f : narrow)
    if (f.name == "TYPUS") f.length = 20;
  makeTable(dir + "CVNT0002.DBF", narrow, {});
  EXPECT_EQ(joinThroughTheDialog(dir),
            QStringList{"Ich konnte nicht alle Objekte in das Profil Plan übernehmen!\r\nDer Wert Allgemeines "
                        "Wohngebiet am Kanal passt nicht in das Feld TYPUS, Daten nicht gespeichert!\r\nNicht "
                        "übernommen: 0101000002"});
  const QList<QVariantMap> rows = readTable(dir + "CVNT0002.DBF");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(byCode(rows, "0101000001")["TYPUS"], "Wohnen");
  EXPECT_EQ(byCode(rows, "0101000003")["TYPUS"], "Gewerbe");
}

// Objects of a source profile (brought in before these checks, or written
// by another program) whose key number or own command could not stand on
// AutoCAD's command line do not reach the target: the dialog names them.
TEST(ProfileJoinDialog, KeyNumbersAndCommandsThatWouldLeaveTheirPlaceAreNotTaken) {
  const QString dir = testsupport::makeTempDir(QStringLiteral("join")) + QLatin1Char('/');
  QDir::setCurrent(dir);
  auto fields = objectFields(true, false);
  fields.push_back({"OBJBEF", 'C', 1, 0});
  fields.push_back({"BEFEHL", 'C', 40, 0});
  const QString befehl = hostile::kErasingCommand;
  makeTable(dir + "CVNT0001.DBF", fields,
            {{{"CODE_NR", "0101000001"}, {"TYPUS", "Wohnen"}},
             {{"CODE_NR", "0101 00002"}, {"TYPUS", "Zwei Worte"}},
             {{"CODE_NR", "0101\t0003"}, {"TYPUS", "Tabulator"}},
             {{"CODE_NR", "0101000004"}, {"TYPUS", "Befehl"}, {"OBJBEF", "1"}, {"BEFEHL", befehl}}});
  makeTable(dir + "CVNT0002.DBF", fields, {});
  EXPECT_EQ(joinThroughTheDialog(dir),
            QStringList{"Ich konnte nicht alle Objekte in das Profil Plan übernehmen!\r\n" + keyNumberRefusal("0101 00002") +
                        "\r\nNicht übernommen: 0101 00002, 0101[Tabulator]0003, 0101000004"});
  const QList<QVariantMap> rows = readTable(dir + "CVNT0002.DBF");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]["CODE_NR"], "0101000001");
}

} // namespace

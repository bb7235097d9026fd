// The object table layer: the profile list with its guaranteed "Standard",
// the current profile, the object table server and the demo master table.
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/dbobjverw.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/dbstructure.h"
#include "tests/lib/cv_server/demomaster.h"
#include "tests/lib/kv_server/dictionaryfolder.h"

namespace {

// Gives each test a fresh dictionary folder and helpers to add profiles and choose the current
// one. The choice goes through the registry value CurrentProfile, which GetCurrentProfile()
// follows.
class ObjectTable : public ::testing::Test {
protected:
  void SetUp() override { makeDictionaryWorkFolder(dbk); }
  void TearDown() override { DESTROYGLOBALS(); }
  void setCurrent(const QString& name) { RegistryWrite(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile"), name); }
  // Adds a profile record with a table of its own (empty, from the dictionary).
  QString addProfile(const QString& name) {
    // Opening the list comes before NEWID, because it adds "Standard" where that is missing and
    // takes the counter's first number for it.
    dbObjProf list;
    const qlonglong nr = goZaehler->NEWID(QStringLiteral("OBJPROF"));
    // EXPECT instead of ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(list.APPEND());
    list.FIELDPUT(QStringLiteral("NR"), nr);
    list.FIELDPUT(QStringLiteral("PNAME"), name);
    list.FIELDPUT(QStringLiteral("DATEI"), dbObjProf::baseNameFor(nr));
    EXPECT_TRUE(list.COMMIT());
    // The table file gets the same base name as the record's DATEI, which is what ties the profile
    // to its table.
    EXPECT_TRUE(CREATEOBJECTTABLE(dbk + "/" + dbObjProf::baseNameFor(nr)));
    return dbObjProf::baseNameFor(nr);
  }
  // Moves the record pointer and leaves it at the end, so callers must seek or go to the top
  // before they read fields.
  int count(dbGeneralDBServer& t) {
    int n = 0;
    for (t.GOTOP(); !t.Eof(); t.SKIP(1)) ++n;
    return n;
  }
  QString dbk;
};

} // namespace

TEST_F(ObjectTable, StandardProfileIsGuaranteedOnceAndCopiedFromTheMaster) {
  // The master has to be in the folder before the list is opened, since that opening creates
  // "Standard" and fills its table.
  installDemoMaster(dbk);
  {
    dbObjProf list;
    ASSERT_TRUE(list.USED());
    ASSERT_TRUE(list.LOCATEPROFILE("Standard"));
    EXPECT_EQ(list.FIELDGET("NR").toInt(), 1) << "the first number of the counter OBJPROF";
    EXPECT_EQ(list.FieldGetTrim("DATEI"), "CVNT0001");
  }
  dbObjProf again; // a second opening adds nothing
  EXPECT_EQ(count(again), 1);
  MyServer master(dbk + "/CIVITECT", QVariant(), true);
  dbObjVerw standard("CVNT0001");
  ASSERT_TRUE(standard.USED());
  EXPECT_EQ(count(standard), count(master));
  // Rules out that the counts above agree only because both tables are empty.
  EXPECT_GE(count(standard), 100);
  EXPECT_TRUE(standard.SEEKCODE("0104000000"));
  EXPECT_EQ(standard.FieldGetTrim("TYPUS"), "Allgemeine Wohngebiete (WA)");
  EXPECT_FALSE(standard.FieldGetTrim("LEGSATZUNG").isEmpty()) << "memos are copied too";
}

TEST_F(ObjectTable, WithoutMasterTheStandardTableIsEmptyWithTheDictionaryStructure) {
  // No master was installed here, so the table behind "Standard" is built from the dictionary's
  // CVNT structure.
  dbObjVerw table(GetCurrentProfile());
  ASSERT_TRUE(table.USED());
  EXPECT_EQ(count(table), 0);
  DBSTRUCTURE dictionary;
  EXPECT_EQ(table.DBSTRUCT().size(), dictionary.GETSTRUCTURE("CVNT").size());
  dictionary.CLOSE();
  EXPECT_EQ(table.ORDERNAME(), "CODE_NR");
  EXPECT_TRUE(table.SETORDER("PARENTID"));
  EXPECT_TRUE(table.SETORDER("alt_code"));
  EXPECT_TRUE(QFile::exists(dbk + "/CVNT0001.FPT")) << "the memo file";
}

TEST_F(ObjectTable, CurrentProfileFollowsTheRegistryAndFallsBackToStandard) {
  const QString plan = addProfile("Bebauungsplan");
  const struct {
    const char* stored;
    // An empty or unknown name leads to "Standard". So does "bebauungsplan", because profile names
    // are compared with case, unlike key numbers.
    QString expected;
  } cases[] = {{"", "CVNT0001"}, {"Bebauungsplan", plan}, {"Gibt es nicht", "CVNT0001"}, {"bebauungsplan", "CVNT0001"}};
  for (const auto& c : cases) {
    setCurrent(QString::fromUtf8(c.stored));
    EXPECT_EQ(GetCurrentProfile(), c.expected) << c.stored;
  }
  setCurrent("Bebauungsplan");
  // With true the result is the full path with extension; without it, the bare base name as in the
  // cases above.
  const QString full = GetCurrentProfile(true);
  EXPECT_TRUE(full.endsWith("/" + plan + ".DBF")) << full.toStdString();
  EXPECT_TRUE(QFile::exists(full));
  dbObjVerw current; // without arguments: the current profile's table
  ASSERT_TRUE(current.USED());
  EXPECT_EQ(current.FILESPEC().FILENAME, plan);
}

TEST_F(ObjectTable, KeyNumbersAreFoundWholeAndWithoutRegardToCase) {
  dbObjVerw table(GetCurrentProfile());
  for (const char* code : {"0100000000", "0101000000", "01a2000000"}) {
    ASSERT_TRUE(table.APPEND());
    table.FIELDPUT("CODE_NR", QString::fromLatin1(code));
    ASSERT_TRUE(table.COMMIT());
  }
  const struct {
    const char* sought;
    // Blanks around the sought key are ignored, but the key must match in full: "01" begins all
    // three stored numbers and still finds nothing, and neither does an empty text.
    bool found;
  } cases[] = {{"0101000000", true}, {" 0101000000 ", true}, {"01A2000000", true}, {"01a2000000", true},
               {"01", false}, {"010", false}, {"", false}, {"0101", false}};
  for (const auto& c : cases) EXPECT_EQ(table.SEEKCODE(QString::fromLatin1(c.sought)), c.found) << c.sought;
  EXPECT_TRUE(table.SEEKCODE("01a2000000"));
  EXPECT_EQ(table.FieldGetTrim("CODE_NR"), "01a2000000") << "stored as typed";
}

TEST_F(ObjectTable, NewRecordDefaults) {
  dbObjVerw table(GetCurrentProfile());
  EXPECT_EQ(dbObjVerw::newRecordDefaults().size(), 35);
  ASSERT_TRUE(table.APPEND());
  table.putNewRecordDefaults();
  // Put after the defaults, so that none of them can overwrite it.
  table.FIELDPUT("CODE_NR", "0199000000");
  ASSERT_TRUE(table.COMMIT());
  ASSERT_TRUE(table.SEEKCODE("0199000000"));
  // Read untrimmed, because the leading blanks belong to the stored value. L_G_FAR is compared as
  // a number, which leaves its padding open.
  EXPECT_EQ(table.FIELDGET("L_N_FAR").toString(), "  7");
  EXPECT_EQ(table.FieldGetTrim("L_G_FAR").trimmed().toInt(), 7);
  EXPECT_EQ(table.FieldGetTrim("MODE"), "MARKI");
  EXPECT_EQ(table.FIELDGET("FLAECHE").toInt(), 0) << "no kind yet";
  EXPECT_DOUBLE_EQ(table.FIELDGET("ST_MINBR").toDouble(), 2.3);
  EXPECT_DOUBLE_EQ(table.FIELDGET("ST_IDLBR").toDouble(), 2.5);
  // The same parent that the top groups of the demo master carry, so a new record starts at the
  // top of the tree.
  EXPECT_EQ(table.FieldGetTrim("PARENT_ID"), "0000000000");
  EXPECT_EQ(table.FieldGetTrim("HPSCALE_F"), "1.0");
  EXPECT_EQ(table.FieldGetTrim("L_S_LTP"), "continuous");
  EXPECT_TRUE(table.FieldGetTrim("SYMB").isEmpty());
}

TEST_F(ObjectTable, DemoMasterIsAConsistentTreeOfPlanSigns) {
  installDemoMaster(dbk);
  dbObjVerw master("CIVITECT", QVariant(), true);
  ASSERT_TRUE(master.USED());
  QSet<QString> codes;
  // All key numbers are gathered in a pass of their own, so the parent check below does not depend
  // on a parent coming before its children.
  for (master.GOTOP(); !master.Eof(); master.SKIP(1)) codes.insert(master.FieldGetTrim("CODE_NR"));
  QSet<int> kinds;
  int groups = 0;
  for (master.GOTOP(); !master.Eof(); master.SKIP(1)) {
    const QString code = master.FieldGetTrim("CODE_NR");
    const QString parent = master.FieldGetTrim("PARENT_ID");
    const int kind = master.FIELDGET("FLAECHE").toInt();
    const QString mode = master.FieldGetTrim("MODE");
    SCOPED_TRACE(code.toStdString());
    EXPECT_EQ(code.size(), 10);
    EXPECT_FALSE(master.FieldGetTrim("TYPUS").isEmpty());
    // Characters three to five decide: "0100000000" gives "000" and is a group, while "0104000000"
    // gives "040" and is a plan sign that needs a parent in the table.
    if (code.mid(2, 3) == "000") {
      ++groups;
      EXPECT_EQ(kind, 0);
      EXPECT_EQ(parent, "0000000000");
    } else {
      EXPECT_TRUE(codes.contains(parent)) << "parent " << parent.toStdString();
      // Collected from plan signs only. Groups have kind 0, so a 0 in this set means a sign
      // without a kind and fails the comparison at the end.
      kinds.insert(kind);
      if (kind == 1) {
        // The length is tested first, so that the third character is read only when it exists.
        EXPECT_TRUE(mode.size() == 5 && mode[2] == '_') << mode.toStdString();
      }
      if (kind == 2) {
        EXPECT_TRUE(QStringList({"MARKI", "MARKI2", "MARKI3", "MARKI6", "MARKI9", "MARK10"}).contains(mode));
      }
      if (kind == 3) {
        EXPECT_EQ(mode, "PUNKT");
      }
      EXPECT_TRUE(master.FieldGetTrim("L_F_NAM").startsWith("bf-"));
      EXPECT_FALSE(master.FieldGetTrim("RECHT").isEmpty());
    }
  }
  EXPECT_EQ(groups, 16) << "the sections of the plan-sign ordinance and the symbol library's layer";
  EXPECT_EQ(kinds, (QSet<int>{1, 2, 3}));
  // A set holds each key number once, so repeated numbers do not help to reach the minimum.
  EXPECT_GE(codes.size(), 100);
}

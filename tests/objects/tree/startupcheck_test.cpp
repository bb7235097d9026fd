// The start-up's structure check of the profiles' object tables: an older
// table gains the fields the dictionary added (the symbol page's insert
// options MITDLG and MITTBOX among them) with its records and values kept; a
// table holding a field of its own is left alone.
#include <QFile>
#include <QFileInfo>

#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbobjprof.h"
#include "objects/tree/startupchecks.h"
#include "platform/xbase/table.h"
#include "tests/objects/tree/objverwfixture.h"

namespace {

// A profile table with a few of the object table's fields (and `extra`),
// holding two objects, in the profile list under `name`.
void addOldProfile(const QString& dbk, const QString& file, const QString& name, const char* extra = nullptr) {
  std::vector<xbase::FieldDef> fields{{"CODE_NR", 'C', 10, 0}, {"TYPUS", 'C', 100, 0}, {"FLAECHE", 'N', 2, 0},
                                      {"SYMB", 'C', 40, 0}, {"S_WIN", 'C', 10, 0}};
  if (extra) fields.push_back({extra, 'C', 8, 0});
  xbase::Table::create(QFile::encodeName(dbk + "/" + file + ".DBF").toStdString(), fields, "DBFCDX");
  {
    MyServer table(dbk + "/" + file, QVariant(false));
    ASSERT_TRUE(table.USED());
    for (const auto& [code, symbol] : {std::pair{"0201000000", "PZ-GFZ"}, std::pair{"0403000000", "PZ-SCHULE"}}) {
      ASSERT_TRUE(table.APPEND());
      table.FIELDPUT("CODE_NR", QLatin1String(code));
      table.FIELDPUT("TYPUS", QStringLiteral("Objekt ") + QLatin1String(code));
      table.FIELDPUT("FLAECHE", 3);
      table.FIELDPUT("SYMB", QLatin1String(symbol));
      table.FIELDPUT("S_WIN", "pause");
      if (extra) table.FIELDPUT(QLatin1String(extra), "eigen");
      ASSERT_TRUE(table.COMMIT());
    }
    table.CLOSE();
  }
  dbObjProf profiles;
  ASSERT_TRUE(profiles.APPEND());
  profiles.FIELDPUT("PNAME", name);
  profiles.FIELDPUT("DATEI", file);
  ASSERT_TRUE(profiles.COMMIT());
  profiles.CLOSE();
}

QStringList fieldsOf(const QString& path) {
  MyServer table(path, QVariant(), true);
  QStringList names;
  for (const QVariantList& f : table.DBSTRUCT()) names << f.value(0).toString().trimmed().toUpper();
  return names;
}

} // namespace

TEST_F(ObjectManagementTest, AnOlderProfileTableGainsTheNewFieldsAtStartUp) {
  addOldProfile(dbk, "CVNT0002", "Alt");
  addOldProfile(dbk, "CVNT0003", "Eigen", "EIGENES");
  const QStringList standardBefore = fieldsOf(dbk + "/CVNT0001");
  ASSERT_TRUE(standardBefore.contains("MITDLG")) << "the demo table has the fields";

  EXPECT_EQ(CHKOBJEKTDBSTRUCTURE(), 1);
  const QStringList upgraded = fieldsOf(dbk + "/CVNT0002");
  EXPECT_EQ(upgraded.size(), standardBefore.size());
  EXPECT_TRUE(upgraded.contains("MITDLG") && upgraded.contains("MITTBOX"));
  EXPECT_TRUE(QFileInfo::exists(dbk + "/CVNT0002.CDX")) << "its index is built anew";
  {
    dbFestsetz table("CVNT0002");
    ASSERT_TRUE(table.USED());
    ASSERT_TRUE(table.SEEK("0403000000"));
    EXPECT_EQ(table.FieldGetTrim("SYMB").trimmed(), "PZ-SCHULE");
    EXPECT_EQ(table.FieldGetTrim("S_WIN").trimmed(), "pause");
    EXPECT_EQ(table.FieldGetTrim("MITDLG").trimmed(), "");
    EXPECT_EQ(table.RECCOUNT(), 2);
    table.CLOSE();
  }
  const QStringList own = fieldsOf(dbk + "/CVNT0003");
  EXPECT_TRUE(own.contains("EIGENES") && !own.contains("MITDLG")) << "a field of its own is never dropped";
  EXPECT_EQ(fieldsOf(dbk + "/CVNT0001"), standardBefore);
  EXPECT_EQ(CHKOBJEKTDBSTRUCTURE(), 0) << "once is enough";
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ObjectManagementTest, EveryProfileTableGetsTheOrdersItsIndexLacksAtStartUp) {
  addOldProfile(dbk, "CVNT0002", "Alt");
  ASSERT_EQ(CHKOBJEKTDBSTRUCTURE(), 1);
  // thrown away by a data reorganisation, cut to nothing by a build an
  // earlier version left half-way: the table did not open at all
  QFile::remove(dbk + "/CVNT0001.CDX");
  testsupport::writeFile(dbk + "/CVNT0002.CDX", "");
  EXPECT_EQ(CHKOBJEKTDBSTRUCTURE(), 0) << "nothing to upgrade";
  for (const char* file : {"CVNT0001", "CVNT0002"}) {
    xbase::Table table(QFile::encodeName(dbk + "/" + file + ".DBF").toStdString(), {true, true, "DBFCDX"});
    EXPECT_EQ(table.orderName(1), "CODE_NR") << file;
    EXPECT_NO_THROW(table.verifyIndexes()) << file;
  }
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

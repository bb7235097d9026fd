/*
 * Checks that the tables of the balance schemas and of the designations get their index orders,
 * whether the index file is absent or holds only some of them. Each test works in a dictionary
 * folder of its own, whose path the fixture keeps in dbk. Tables are first created or damaged on
 * disk, then opened through their server classes, which must offer the full set of orders. Seeks
 * with padded keys show that the orders also sort and separate records correctly.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "balance/flbilindex.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbflbil.h"
#include "lib/kv_server/dictionarysource.h"
#include "objects/tree/startupchecks.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/testhome.h"

namespace {

class TableLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk, "[System]\r\nLogging=1\r\n");
  }
  void TearDown() override { DESTROYGLOBALS(); }
  QString dbk;
};

} // namespace

TEST_F(TableLibrary, BalanceSchemaTablesAreCreatedWithTheirOrders) {
  CHKFLBILINDEX();
  for (const char* f : {"FLBIL.DBF", "FLBIL.CDX", "FLBILDEF.DBF", "FLBILDEF.CDX"}) EXPECT_TRUE(QFile::exists(dbk + "/" + f)) << f;
  dbFlBil schemas;
  EXPECT_EQ(schemas.ORDERNAME(), "FLBILN");
  dbFlBilDef elements;
  ASSERT_TRUE(elements.USED());
  EXPECT_EQ(elements.ORDERNAME(), "EBENE");
  // elements of schemas 7, 17 and 70; schema 7's sum element comes after one of its groups
  const struct {
    int schema, level;
    const char* name;
  } rows[] = {{17, 1, "Summe 17"}, {7, 2, "Gruppe A"}, {70, 1, "Summe 70"}, {7, 1, "Summe 7"}, {7, 2, "Gruppe B"}};
  for (const auto& r : rows) {
    elements.APPEND();
    elements.FIELDPUT("BIL_NR", r.schema);
    elements.FIELDPUT("EBENE", r.level);
    elements.FIELDPUT("NAME", QString::fromLatin1(r.name));
    ASSERT_TRUE(elements.COMMIT());
  }
  // The number is padded to three places as in the key STR(BIL_NR,3,0)+STR(EBENE,2,0). The sum's
  // key is "  7 1" and the groups' "  7 2", so this partial key lands on the sum; schema 70 has "
  // 70 1" and does not match.
  ASSERT_TRUE(elements.SEEK("  7"));
  QStringList seven;
  for (; !elements.Eof() && elements.FIELDGET("BIL_NR").toInt() == 7; elements.SKIP(1)) seven << elements.FieldGetTrim("NAME");
  EXPECT_EQ(seven, (QStringList{"Summe 7", "Gruppe A", "Gruppe B"})) << "the sum first, then in creation order";
  ASSERT_TRUE(elements.SETORDER("NAME"));
  EXPECT_TRUE(elements.SEEK("  7GRUPPE B"));
  // Schema 17's name begins this way, but its key starts with " 17".
  EXPECT_FALSE(elements.SEEK("  7SUMME 1")) << "schema 17 is not schema 7";
}

TEST_F(TableLibrary, DesignationsTableGetsItsMissingIndex) {
  EXPECT_FALSE(CHKDBFESTSETZ()) << "no profile table yet: nothing to open";
  xbase::Table::create((dbk + "/CVNT.DBF").toStdString(),
                       {{"CODE_NR", 'C', 10, 0}, {"PARENT_ID", 'C', 10, 0}, {"TYPUS", 'C', 60, 0}});
  EXPECT_TRUE(CHKDBFESTSETZ());
  dbFestsetz table;
  ASSERT_TRUE(table.USED());
  EXPECT_EQ(table.ORDERNAME(), "CODE_NR");
  EXPECT_TRUE(table.SETORDER("PARENTID"));
  EXPECT_FALSE(table.SETORDER("ALT_CODE")) << "the table has no ALT_CODE";
}

TEST_F(TableLibrary, AnIndexThatLacksOrdersGetsThemBack) {
  // an index that holds only one of the table's orders (copied in from
  // elsewhere, or built by an older version)
  xbase::Table::create((dbk + "/CVNT.DBF").toStdString(), {{"CODE_NR", 'C', 10, 0}, {"PARENT_ID", 'C', 10, 0}});
  {
    // The block ends this table object before the library opens the same file.
    xbase::Table t((dbk + "/CVNT.DBF").toStdString(), {false});
    t.createOrder("PARENTID", "UPPER(PARENT_ID)");
  }
  // Creates FLBILDEF.DBF first; its index is then replaced by one with EBENE alone, so NAME and
  // PARENTNAME are missing.
  CHKFLBILINDEX();
  ASSERT_TRUE(QFile::remove(dbk + "/FLBILDEF.CDX"));
  {
    xbase::Table t((dbk + "/FLBILDEF.DBF").toStdString(), {false});
    t.createOrder("EBENE", "STR(BIL_NR,3,0)+STR(EBENE,2,0)");
  }
  dbFestsetz designations;
  EXPECT_EQ(designations.ORDERNAME(), "CODE_NR");
  dbFlBilDef elements;
  EXPECT_TRUE(elements.SETORDER("NAME"));
  EXPECT_TRUE(elements.SETORDER("PARENTNAME"));
}

// The designations table window: grid view at once, saving on view changes
// and on close (a refused lock told once), and the element command.
#include <QDir>
#include <gtest/gtest.h>

#include "lib/cv_server/dbfestsetz.h"
#include "objects/designations/wdtafestsetz.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "tests/support/testhome.h"

namespace {

class DesignationsWindow : public ::testing::Test {
protected:
  void SetUp() override {
    dir = testsupport::makeTempDir(QStringLiteral("DBK"));
    ASSERT_TRUE(QDir::setCurrent(dir));
    xbase::Table::create((dir + "/CVNT.DBF").toStdString(),
                         {{"CODE_NR", 'C', 10, 0}, {"OBJ_ID", 'C', 20, 0}, {"TYPUS", 'C', 40, 0}});
    dbFestsetz t(QStringLiteral("CVNT"));
    for (const char* id : {"2A3F  ", "4B"}) {
      t.APPEND();
      t.FIELDPUT("OBJ_ID", QString::fromLatin1(id));
      t.FIELDPUT("TYPUS", "Wohngebiet");
      ASSERT_TRUE(t.COMMIT());
    }
  }
  QString dir;
};

TEST_F(DesignationsWindow, OpensAsGridAndSavesWhenTheViewChanges) {
  QWidget* opened = openDesignationsWindow(nullptr);
  ASSERT_NE(opened, nullptr);
  std::unique_ptr<WDTAFESTSETZ> w(static_cast<WDTAFESTSETZ*>(opened));
  EXPECT_EQ(w->windowTitle(), "Civitect - Objekte vewalten");
  EXPECT_EQ(w->currentView(), MyDataWindow::BROWSEVIEW);
  w->VIEWFORM();
  w->SERVER()->GOTOP();
  w->SERVER()->FIELDPUT("TYPUS", "Mischgebiet");
  w->VIEWTABLE();
  dbFestsetz reader(QStringLiteral("CVNT"));
  reader.SETORDER(0);
  reader.GOTOP();
  EXPECT_EQ(reader.FieldGetTrim("TYPUS"), "Mischgebiet");
}

TEST_F(DesignationsWindow, ClosingOverALockedRecordTellsOnceAndCloses) {
  auto* w = static_cast<WDTAFESTSETZ*>(openDesignationsWindow(nullptr));
  ASSERT_NE(w, nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->SERVER()->GOTOP();
  const int recno = w->SERVER()->RECNO();
  w->SERVER()->FIELDPUT("TYPUS", "nicht gespeichert");
  dbFestsetz other(QStringLiteral("CVNT"));
  ASSERT_TRUE(other.GOTO(recno));
  ASSERT_TRUE(other.RLOCK());
  ui::MessageBoxRecorder boxes;
  EXPECT_TRUE(w->close());
  EXPECT_EQ(boxes.texts(), QStringList{"Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"});
  EXPECT_EQ(boxes.captions(), QStringList{"Änderungen speichern"});
  other.UNLOCK();
  other.GOTO(recno);
  EXPECT_EQ(other.FieldGetTrim("TYPUS"), "Wohngebiet");
}

TEST(DesignationsCommand, TheHandleStandsTrimmedAndEscapedBetweenTheQuotes) {
  EXPECT_EQ(WDTAFESTSETZ::showElementCommand("2A3F   "), "(C:OBZEIG \"2A3F\") ");
  EXPECT_EQ(WDTAFESTSETZ::showElementCommand(""), "(C:OBZEIG \"\") ");
  EXPECT_EQ(WDTAFESTSETZ::showElementCommand("a\"b\\c"), "(C:OBZEIG \"a\\\"b\\\\c\") ");
}

} // namespace

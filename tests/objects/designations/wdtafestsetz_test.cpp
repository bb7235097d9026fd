// The designations table window: grid view at once, saving on view changes
// and on close (a refused lock told once), and the element command.
#include <QAbstractItemModel>
#include <QDir>
#include <QTableView>
#include <gtest/gtest.h>

#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/drawline.h"
#include "objects/designations/wdtafestsetz.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "tests/support/testhome.h"

namespace {

// Runs the table window against a real CVNT table in a fresh temporary directory, which SetUp
// makes current so that the bare name "CVNT" opens it. The fixture's tests edit through the
// window's server or its grid model, then read back through a separate dbFestsetz, so they check
// what reached the table and not what the window still holds. Refusals are checked by recording
// the message boxes.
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
  // Opened without an owner, so the test has to delete the window itself.
  std::unique_ptr<WDTAFESTSETZ> w(static_cast<WDTAFESTSETZ*>(opened));
  EXPECT_EQ(w->windowTitle(), "Civitect - Objekte vewalten");
  EXPECT_EQ(w->currentView(), MyDataWindow::BROWSEVIEW);
  w->VIEWFORM();
  w->SERVER()->GOTOP();
  w->SERVER()->FIELDPUT("TYPUS", "Mischgebiet");
  // The test calls no COMMIT: leaving the form view is what must write the edit.
  w->VIEWTABLE();
  dbFestsetz reader(QStringLiteral("CVNT"));
  reader.SETORDER(0);
  reader.GOTOP();
  EXPECT_EQ(reader.FieldGetTrim("TYPUS"), "Mischgebiet");
}

TEST_F(DesignationsWindow, ClosingOverALockedRecordTellsOnceAndCloses) {
  auto* w = static_cast<WDTAFESTSETZ*>(openDesignationsWindow(nullptr));
  ASSERT_NE(w, nullptr);
  // close() disposes of the window, so w is a raw pointer here and must not be used after that
  // call.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->SERVER()->GOTOP();
  const int recno = w->SERVER()->RECNO();
  w->SERVER()->FIELDPUT("TYPUS", "nicht gespeichert");
  dbFestsetz other(QStringLiteral("CVNT"));
  ASSERT_TRUE(other.GOTO(recno));
  // The lock is held through a second table object on the record just edited, so the save on
  // closing cannot get it.
  ASSERT_TRUE(other.RLOCK());
  ui::MessageBoxRecorder boxes;
  EXPECT_TRUE(w->close());
  EXPECT_EQ(boxes.texts(), QStringList{"Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"});
  EXPECT_EQ(boxes.captions(), QStringList{"Änderungen speichern"});
  other.UNLOCK();
  other.GOTO(recno);
  EXPECT_EQ(other.FieldGetTrim("TYPUS"), "Wohngebiet");
}

// A key number typed into the grid that could not stand on AutoCAD's
// command line is refused with its reason, and the table keeps what it held.
TEST_F(DesignationsWindow, TheGridTakesNoKeyNumberThatWouldLeaveItsPlace) {
  std::unique_ptr<WDTAFESTSETZ> w(static_cast<WDTAFESTSETZ*>(openDesignationsWindow(nullptr)));
  ASSERT_NE(w, nullptr);
  QAbstractItemModel* model = w->BROWSER()->model();
  // The edits below address the key by position, so column 0 must be CODE_NR.
  ASSERT_EQ(model->headerData(0, Qt::Horizontal).toString(), "CODE_NR");
  // Opens a new reader on each call and sorts, so two results compare equal whatever the record
  // order.
  const auto keys = [&] {
    QStringList stored;
    dbFestsetz reader(QStringLiteral("CVNT"));
    for (reader.GOTOP(); !reader.Eof(); reader.SKIP(1)) stored << reader.FieldGetTrim("CODE_NR");
    stored.sort();
    return stored;
  };
  const QStringList before = keys();
  // None is longer than the ten characters of CODE_NR, so the refusal comes from the blank, tab or
  // brackets, not from the length.
  for (const QString& key : {QStringLiteral("0101 00003"), QStringLiteral("0101\t0003"), QStringLiteral("01(x)00003")}) {
    ui::MessageBoxRecorder boxes;
    model->setData(model->index(0, 0), key, Qt::EditRole);
    EXPECT_EQ(boxes.texts(), QStringList{keyNumberRefusal(key)});
    EXPECT_EQ(keys(), before) << key.toStdString();
    w->SERVER()->REFRESH();
  }
  ui::MessageBoxRecorder boxes;
  model->setData(model->index(0, 0), QStringLiteral("0101000003"), Qt::EditRole);
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
  EXPECT_TRUE(keys().contains("0101000003"));
}

TEST(DesignationsCommand, TheHandleStandsTrimmedAndEscapedBetweenTheQuotes) {
  EXPECT_EQ(WDTAFESTSETZ::showElementCommand("2A3F   "), "(C:OBZEIG \"2A3F\") ");
  EXPECT_EQ(WDTAFESTSETZ::showElementCommand(""), "(C:OBZEIG \"\") ");
  // The input a"b\c gains one backslash before the quote and one before its own backslash.
  EXPECT_EQ(WDTAFESTSETZ::showElementCommand("a\"b\\c"), "(C:OBZEIG \"a\\\"b\\\\c\") ");
  EXPECT_EQ(WDTAFESTSETZ::showElementCommand("2A\t3F"), "(C:OBZEIG \"2A\\t3F\") ");
  // An escape character yields no command at all, while the empty handle above still yields one.
  EXPECT_FALSE(WDTAFESTSETZ::showElementCommand("2A\x1b").has_value());
}

} // namespace

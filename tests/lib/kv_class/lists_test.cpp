/*
 * Runs the list view, the explorer panes and the two modal choosers the way a user would, with
 * clicks on headers and buttons. The list cases start from the same three file rows and read them
 * back by column symbol after sorting or switching views. The dialog cases first set up an
 * answerer and then call Show or SHOW, because that call returns only when the dialog has ended;
 * the choice is read from the dialog object afterwards. The table case also watches that the data
 * source stays silent while its records are browsed.
 */
#include <QDate>
#include <QHeaderView>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "lib/kv_class/datasource.h"
#include "lib/kv_class/myexplorer.h"
#include "lib/kv_class/mylistview.h"
#include "lib/kv_class/wdlgauswahl.h"
#include "lib/kv_class/wdlgeingabe.h"
#include <QLineEdit>
#include "tests/support/modal.h"
#include "ui_WDLGAUSWAHL_VO.h"

namespace {

// The rows are unsorted by name, size and date alike, so a sort on one of these columns has to
// move them. Sizes and dates are stored as numbers and QDate, not as text, which is what sorting
// by value needs. The last column is created hidden.
MyListView* fileList(QWidget* parent) {
  auto* list = new MyListView(parent);
  list->AddColumn("P_NAME", "Name", 25);
  list->AddColumn("GROESSE", QString::fromUtf8("Größe"), 10, Qt::AlignRight);
  list->AddColumn("DATUM", "Geändert am", 10, Qt::AlignRight);
  list->AddColumn("PFAD", "Pfad", 10, Qt::AlignLeft, true);
  list->AddItem({{"P_NAME", "b.dwg"}, {"GROESSE", 900}, {"DATUM", QDate(2024, 1, 2)}, {"PFAD", "/x/b"}});
  list->AddItem({{"P_NAME", "A.dwg"}, {"GROESSE", 10000}, {"DATUM", QDate(2023, 5, 6)}, {"PFAD", "/x/a"}});
  list->AddItem({{"P_NAME", "c.dwg"}, {"GROESSE", 85}, {"DATUM", QDate(2025, 3, 1)}, {"PFAD", "/x/c"}});
  return list;
}

// Reads the cells in the present row order, so the result shows what a sort did.
QStringList column(MyListView* list, const char* symbol) {
  QStringList out;
  for (int r = 0; r < list->ItemCount(); ++r) out << list->value(r, symbol).toString();
  return out;
}

TEST(ListView, ColumnClickSortsByValueAndReverses) {
  QWidget w;
  MyListView* list = fileList(&w);
  // Taken before the first click, while no sort arrow is shown; RESTORECAPTION below goes back to
  // this state.
  list->SAVECAPTION();
  w.resize(600, 300);
  w.show();
  QHeaderView* header = list->reportView()->header();
  // The header's viewport receives the mouse, so the point is in its coordinates: 5 pixels inside
  // the left edge of the section and halfway down.
  const auto clickColumn = [&](int c) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
  };
  clickColumn(1);
  EXPECT_EQ(list->symLVClicked, "GROESSE");
  // As texts the order would be "10000", "85", "900".
  EXPECT_EQ(column(list, "GROESSE"), (QStringList{"85", "900", "10000"})); // numbers, not texts
  clickColumn(1);
  EXPECT_EQ(column(list, "GROESSE"), (QStringList{"10000", "900", "85"}));
  // A different column starts ascending again, although the last click left the sizes descending.
  clickColumn(0);
  EXPECT_EQ(column(list, "P_NAME"), (QStringList{"A.dwg", "b.dwg", "c.dwg"})); // without case
  EXPECT_EQ(column(list, "PFAD"), (QStringList{"/x/a", "/x/b", "/x/c"})); // hidden values travel along
  // SORTITEMS takes its column from symLVClicked, so code can sort without a click. By date the
  // rows run A.dwg (2023), b.dwg (2024), c.dwg (2025).
  list->symLVClicked = "DATUM";
  list->SORTITEMS();
  EXPECT_EQ(column(list, "P_NAME"), (QStringList{"A.dwg", "b.dwg", "c.dwg"}));
  EXPECT_TRUE(header->isSortIndicatorShown());
  list->RESTORECAPTION();
  EXPECT_FALSE(header->isSortIndicatorShown());
  // Column symbols are found without regard to case.
  EXPECT_EQ(list->caption("groesse"), QString::fromUtf8("Größe"));
}

TEST(ListView, HiddenColumnsViewModesAndStyles) {
  QWidget w;
  MyListView* list = fileList(&w);
  EXPECT_TRUE(list->isColumnHidden("PFAD"));
  EXPECT_TRUE(list->reportView()->isColumnHidden(3));
  list->setViewMode(MyListView::LargeIconView);
  // Large icons and the plain list share one icon view in different modes; only the report has a
  // widget of its own.
  EXPECT_EQ(list->currentWidget(), list->iconView());
  EXPECT_EQ(list->iconView()->viewMode(), QListView::IconMode);
  list->setViewMode(MyListView::ListView);
  EXPECT_EQ(list->iconView()->viewMode(), QListView::ListMode);
  list->setViewMode(MyListView::ReportView);
  EXPECT_EQ(list->currentWidget(), list->reportView());

  // The call returns the list, so calls can be chained; 0x20 and 0x10 combine to 0x30.
  list->ADDEXSTYLE(0x20)->ADDEXSTYLE(0x10);
  EXPECT_EQ(list->exStyle(), 0x30); // bits only ever added
  EXPECT_TRUE(list->reportView()->header()->sectionsMovable());
  list->setCurrentRow(1);
  EXPECT_EQ(list->currentRow(), 1);
  list->DeleteAll();
  EXPECT_EQ(list->ItemCount(), 0);
}

TEST(Explorer, TreeAndListPanesWithPaneSize) {
  auto* tree = new QTreeWidget;
  MyExplorer explorer(nullptr, true, tree);
  explorer.resize(800, 500);
  explorer.show();
  EXPECT_EQ(explorer.TreeView(), tree);
  ASSERT_NE(explorer.ListView(), nullptr);
  // The size is set after resize and show, when there is a real width of 800 to divide.
  explorer.SETPANESIZE(250);
  EXPECT_EQ(explorer.GETPANESIZE(), 250);
}

TEST(Auswahl, TextListGivesTheChosenText) {
  wdlgAuswahl dialog(nullptr, QString::fromUtf8("Neues Laufwerk wählen"), {"C:", "D:", "E:"});
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Neues Laufwerk wählen"));
  {
    testsupport::ModalAnswerer answerer(testsupport::answerThis(&dialog, [&] {
      // Rows count from 0, so row 2 is "E:".
      dialog.form()->LBAUSWAHL->setCurrentRow(2);
      QTest::mouseClick(dialog.form()->PB_OK, Qt::LeftButton);
    }));
    EXPECT_EQ(dialog.Show(), 1);
  }
  EXPECT_EQ(dialog.Auswahl(), "E:");

  wdlgAuswahl cancelled(nullptr, "Linientyp wählen...", {"continuous", "dashed"});
  {
    testsupport::ModalAnswerer answerer(
        testsupport::answerThis(&cancelled, [&] { QTest::mouseClick(cancelled.form()->PB_ABBRUCH, Qt::LeftButton); }));
    EXPECT_EQ(cancelled.Show(), 0);
  }
  EXPECT_EQ(cancelled.Auswahl(), "");
}

TEST(Auswahl, TableBrowseGivesTheRecordNumberAndSuspendsNotifications) {
  using FT = DataSource::FieldType;
  MemoryDataSource table({{"CODE_NR", FT::Character}, {"BEZEICHN", FT::Character}});
  table.addRecord({"1001", "Wohngebiet"});
  table.addRecord({"1002", "Mischgebiet"});
  table.addRecord({"1003", "Gewerbegebiet"});
  // DELETE acts on the current record, hence the GOTO first. GOTOP then leaves the deleted record
  // before the dialog opens.
  table.GOTO(2);
  table.DELETE();
  table.GOTOP();
  int notifications = 0;
  // Connected after the moves and the deletion, so those are not counted, but before the dialog
  // exists, so anything it causes is.
  QObject::connect(&table, &DataSource::notified, [&] { ++notifications; });

  wdlgAuswahl dialog(nullptr, "Objekt suchen", &table, {"CODE_NR", "BEZEICHN"}, "DEUTSCH");
  testsupport::ModalAnswerer answerer(testsupport::answerThis(&dialog, [&] {
    auto* view = dialog.form()->BRAUSWAHL;
    EXPECT_EQ(view->model()->rowCount(), 2); // the deleted record is not offered
    EXPECT_EQ(view->model()->index(1, 1).data().toString(), "Gewerbegebiet");
    EXPECT_TRUE(table.notificationsSuspended());
    // Sent while notifications are suspended. The count is still 0 after the dialog ends, so it is
    // dropped and not delivered late.
    table.NOTIFY(DataSource::NOTIFYRECORDCHANGE);
    view->selectRow(1);
    QTest::mouseClick(dialog.form()->PB_OK, Qt::LeftButton);
  }));
  EXPECT_EQ(dialog.Show(), 1);
  // The record number, not the row: with record 2 deleted, row 1 shows record 3.
  EXPECT_EQ(dialog.NRECNO(), 3);
  EXPECT_EQ(notifications, 0);
  EXPECT_FALSE(table.notificationsSuspended());
}

TEST(Eingabe, ButtonsOfTheFormEndTheDialog) {
  for (const bool ok : {true, false}) {
    wdlgEingabe dialog(nullptr, "Name des Profils", false);
    auto* okButton = dialog.findChild<QPushButton*>("PB_OK");
    auto* cancel = dialog.findChild<QPushButton*>("PB_ABBRUCH");
    // Checked before the dialog opens, since the callback clicks one of these pointers inside the
    // modal run.
    ASSERT_TRUE(okButton && cancel);
    testsupport::ModalAnswerer answerer(testsupport::answerThis(&dialog, [&] {
      QTest::keyClicks(dialog.edit(), QStringLiteral("Gemeinde Sued"));
      QTest::mouseClick(ok ? okButton : cancel, Qt::LeftButton);
    }));
    EXPECT_EQ(dialog.SHOW(), ok ? 1 : 0);
    // The same text is typed in both runs; only OK hands it over.
    EXPECT_EQ(dialog.EINGABE(), ok ? QStringLiteral("Gemeinde Sued") : QString());
    EXPECT_EQ(dialog.edit()->echoMode(), QLineEdit::Normal);
  }
}

} // namespace

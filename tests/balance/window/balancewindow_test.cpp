// The balance window and its table pages: the tabs the tables give, the
// clipboard text of each page, the row click and the zoom command against
// the stand-in AutoCAD, AutoZoom, the flag of an open balance window, the
// printout (read with pdftotext) and the Excel workbook (read with
// openpyxl), and the search for an installed Excel.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "acad/acadglobals.h"
#include "balance/objectzoom.h"
#include "balance/window/balanceexcel.h"
#include "balance/window/wdtaflbil.h"
#include "balance/window/wdtaflbiltable.h"
#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/mytabcontrol.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include "lib/kv_class/mylistview.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/myserver.h"
#include "platform/automation/classregistry.h"
#include "platform/home/civitecthome.h"
#include "platform/shell/shell.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/balance/balancefixture.h"
#include "tests/support/hiveblock.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "tests/support/workbook.h"

namespace {

// The AutoZoom tests read and write the value QuickZoom below this key, so they see the same
// stored setting that a newly built window starts from.
const QString kProjectKey = kProductKey + QStringLiteral("\\Projekt");

// Fixture for the tests that need a window on tables in a temporary balance folder. A test writes
// its tables first and calls open() afterwards, because the window decides on its tabs while it is
// being built.
class BalanceWindow : public BalanceFixture {
protected:
  void TearDown() override {
    // The windows are destroyed before the base fixture tears down, so none of them outlives what
    // that fixture set up. Leaving this to the member's destructor would be too late, since that
    // runs after TearDown.
    m_windows.clear();
    BalanceFixture::TearDown();
  }

  // A balance window on the balance `name`, owned by the test.
  WDTAFLBIL* open(const QString& name, bool onTop = true) {
    // Without a parent widget, m_windows is the sole owner.
    auto* window = new WDTAFLBIL(nullptr, areaPath(name), onTop);
    // With this attribute left on, Qt would delete the window on close and the unique_ptr would
    // delete it a second time. With it off, a test can also go on asking a closed window for its
    // state. The attribute is changed only after the constructor has run, so a window that already
    // closes while it is built needs other handling.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_windows.emplace_back(window);
    return window;
  }
  // Finds the page through its symbolic name: the names and the pages are parallel lists, so the
  // position in one is the index into the other. The result is null when the tab is missing, and
  // also when the page there is not a WDTAFLBILTABLE, so a test that is unsure has to check it.
  static WDTAFLBILTABLE* page(WDTAFLBIL* window, const QString& tab) {
    const int i = window->TABFLBIL()->ANAMESYM().indexOf(tab);
    return i < 0 ? nullptr : qobject_cast<WDTAFLBILTABLE*>(window->TABFLBIL()->ATABS().value(i));
  }
  // Shows the window on `tab` and clicks the list at `row` (-1: below the rows).
  void clickRow(WDTAFLBIL* window, const QString& tab, int row) {
    // The window is shown and the tab selected before the row's place is asked for, because
    // visualRect gives usable coordinates only for a view that has been laid out. The ASSERT in
    // this helper leaves only the helper; the calling test runs on and fails at its own checks.
    window->SHOW();
    window->TABFLBIL()->SELECTTAB(tab);
    ASSERT_TRUE(testsupport::waitForExposed(window, QStringLiteral("the balance window")));
    QTreeView* view = page(window, tab)->LVBILANZ()->reportView();
    // For a row the point is the middle of its first column. For -1 it lies 5 pixels from the left
    // and 3 above the lower edge of the viewport, which misses the rows only while the list is too
    // short to fill the view.
    const QPoint at = row >= 0 ? view->visualRect(view->model()->index(row, 0)).center()
                               : QPoint(5, view->viewport()->height() - 3);
    // An item view gets its mouse events through its viewport; a click sent to the view itself
    // would not reach the row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  }

  // Holds the windows until TearDown, closed ones included, so the plain pointers that open()
  // returns stay valid for the whole test.
  std::vector<std::unique_ptr<WDTAFLBIL>> m_windows;
};

// ---------------------------------------------------------------- tabs

struct TabCase {
  const char* name;
  const char* balanceFolder; // below the attribute-data folder, "" for none
  // 0 and -1 are different cases: 0 writes a table file without records, -1 writes no file.
  // Neither may lead to a tab.
  int areas, lengths, quantities; // records; -1: no table
  // The expected tabs from left to right. An area table with records accounts for two of them,
  // TREE and FORM; the other kinds give one each.
  QStringList tabs;
};

void PrintTo(const TabCase& c, std::ostream* os) { *os << c.name; }

class BalanceTabs : public BalanceWindow, public ::testing::WithParamInterface<TabCase> {};

TEST_P(BalanceTabs, AreTheTablesWithRecordsInTheirOrder) {
  const TabCase& c = GetParam();
  if (*c.balanceFolder) {
    // The folder is kept in two spellings that have to move together: the Windows one ends in a
    // backslash, the native one has no closing slash. Changing only one would let the tables be
    // written and looked for in different places.
    folder += QString::fromUtf8(c.balanceFolder) + QLatin1Char('\\');
    nativeFolder += QLatin1Char('/') + QString::fromUtf8(c.balanceFolder);
    ASSERT_TRUE(QDir().mkpath(nativeFolder));
  }
  // Writes the given number of identical records. Their content does not matter here, since only
  // the presence of records decides on a tab.
  const auto write = [this](const char* kind, int records) {
    if (records >= 0)
      writeTable(QString::fromLatin1(kind), QStringLiteral("PLAN"),
                 std::vector<BalanceRow>(size_t(records), BalanceRow{"1.1", "Wohnen", 100, "2A", 1}));
  };
  write("FL_", c.areas);
  write("LI_", c.lengths);
  write("ME_", c.quantities);
  // The window is given the path of the area table even in the cases that have none; it must still
  // find the length and quantity tables beside it.
  WDTAFLBIL* window = open(QStringLiteral("PLAN"));
  EXPECT_EQ(window->TABFLBIL()->ANAMESYM(), c.tabs);
  EXPECT_EQ(window->TABFLBIL()->currentIndex(), 0);
  EXPECT_EQ(window->pages().size(), c.tabs.size());
  EXPECT_TRUE(glFlBilOpen);
  EXPECT_EQ(window->windowTitle(), "Bilanz");
}

// The cases separate a missing table from an empty one and check that the remaining tabs keep
// their order. With 3, 2 and 1 records all four tabs appear; with 1, 0 and no quantity table only
// TREE and FORM are left.
INSTANTIATE_TEST_SUITE_P(
    Balance, BalanceTabs,
    ::testing::Values(TabCase{"AllThree", "", 3, 2, 1, {"TREE", "FORM", "LINIE", "MENGE"}},
                      TabCase{"OnlyQuantities", "", -1, -1, 1, {"MENGE"}},
                      TabCase{"EmptyLengthTableGivesNoTab", "", 1, 0, -1, {"TREE", "FORM"}},
                      TabCase{"EmptyAreaTableGivesNoTab", "", 0, 1, -1, {"LINIE"}},
                      TabCase{"NoAreaTable", "", -1, 1, 1, {"LINIE", "MENGE"}},
                      // A folder whose name holds "FL_" is no kind prefix.
                      TabCase{"FolderNamedLikeAKind", "FL_Altstadt", 1, 1, 1, {"TREE", "FORM", "LINIE", "MENGE"}}),
    [](const ::testing::TestParamInfo<TabCase>& info) { return std::string(info.param.name); });

// The prefix is exchanged in the last part of the path only, with a backslash or a slash as
// separator. Within the file name each occurrence changes, so FL_FL_X.DBF becomes ME_ME_X.DBF,
// while a folder called FL_Nord keeps its name.
TEST(BalanceKinds, OnlyTheFileNameChangesItsKind) {
  EXPECT_EQ(WDTAFLBIL::kindPath("C:\\P\\FL_Nord\\FL_PLAN.DBF", "LI_"), "C:\\P\\FL_Nord\\LI_PLAN.DBF");
  EXPECT_EQ(WDTAFLBIL::kindPath("C:\\P\\S\\FL_FL_X.DBF", "ME_"), "C:\\P\\S\\ME_ME_X.DBF");
  EXPECT_EQ(WDTAFLBIL::kindPath("/p/FL_a/FL_B.DBF", "ME_"), "/p/FL_a/ME_B.DBF");
}

TEST_F(BalanceWindow, WithoutRecordsItSaysSoClosesAndLeavesTheFlagFalse) {
  writeTable("FL_", "LEER", {});
  writeTable("ME_", "LEER", {});
  // The recorder has to stand before the window is built, because the message comes out of the
  // constructor.
  ui::MessageBoxRecorder boxes;
  // Not made through open(): this window closes and deletes itself, so m_windows must not own it.
  // The QPointer turns null once the object is gone, which is what the wait at the end looks for.
  QPointer<WDTAFLBIL> window = new WDTAFLBIL(nullptr, areaPath("LEER"), true);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Civitect - Bilanzierung");
  EXPECT_EQ(boxes.boxes()[0].text, "Keine Bilanzdaten vorhanden!\r\nIch kann keine Bilanz anzeigen.");
  EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Warning);
  EXPECT_FALSE(glFlBilOpen);
  // A caller that does not know of the closing still calls SHOW; that must not bring the window
  // back.
  window->SHOW();
  EXPECT_FALSE(window->isVisible()) << "nothing stays on the screen";
  EXPECT_TRUE(testsupport::waitUntil("the closed window to go", [&] {
    // Qt ties deferred deletions to its event loops and may leave them pending while a test merely
    // waits. Sending them by hand makes the wait independent of that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
  }));
}

TEST_F(BalanceWindow, EveryWayOfClosingClearsTheFlag) {
  writeTable("FL_", "PLAN", {{"1.1", "Wohnen", 100, "2A", 1}});
  WDTAFLBIL* first = open("PLAN");
  EXPECT_TRUE(glFlBilOpen);
  // The object lives on in m_windows after this call, so it is the closing and not the destructor
  // that clears the flag.
  first->PBABBRUCH();
  EXPECT_FALSE(glFlBilOpen);

  WDTAFLBIL* second = open("PLAN");
  second->SHOW();
  EXPECT_TRUE(glFlBilOpen);
  EXPECT_TRUE(second->close()); // its close box
  EXPECT_FALSE(glFlBilOpen);

  {
    // Never shown and never closed: at the end of the block the destructor alone has to clear the
    // flag.
    WDTAFLBIL destroyed(nullptr, areaPath("PLAN"), true);
    EXPECT_TRUE(glFlBilOpen);
  }
  EXPECT_FALSE(glFlBilOpen) << "destroyed by its project window";

  // One flag, not a count: closing one of two windows clears it.
  WDTAFLBIL* third = open("PLAN");
  // This window stays open while the third one closes, and the flag is false all the same. Code
  // that reads glFlBilOpen therefore cannot conclude from false that no balance window is left.
  open("PLAN");
  third->PBABBRUCH();
  EXPECT_FALSE(glFlBilOpen);
}

// A registry that cannot be written: the AutoZoom box says so and holds
// for this window, the stored setting stays as it was.
TEST_F(BalanceWindow, AnAutoZoomTheRegistryRefusesIsToldAndHoldsForTheWindow) {
  writeTable("FL_", "PLAN", {{"1.1", "Wohnen", 100, "2A", 1}});
  WDTAFLBIL* window = open("PLAN");
  ui::MessageBoxRecorder boxes;
  {
    // The block lasts only for this scope, so that the registry can be read again for the checks
    // below.
    testsupport::HiveBlock block;
    // The box starts ticked because no value is stored, so one click switches AutoZoom off.
    // click() works without the window being shown, unlike a mouse click at a position.
    window->CHKZOOM()->click();
  }
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Bilanz");
  EXPECT_TRUE(boxes.texts()[0].startsWith(
      "Ich konnte die Einstellung AutoZoom nicht speichern; sie gilt nur in diesem Fenster.\r\n"))
      << boxes.texts()[0].toStdString();
  // The window follows the click although nothing was saved.
  EXPECT_FALSE(window->QUICKZOOM());
  // The value was missing before and must still be missing; a refused write may not leave a "0"
  // behind.
  EXPECT_TRUE(RegistryReadString(HKEY_CURRENT_USER, kProjectKey, "QuickZoom").isEmpty());
  EXPECT_TRUE(open("PLAN")->CHKZOOM()->isChecked()) << "the next window follows the stored setting";
}

TEST_F(BalanceWindow, AutoZoomIsKeptInTheRegistryAndOnlyOnTop) {
  writeTable("FL_", "PLAN", {{"1.1", "Wohnen", 100, "2A", 1}});
  WDTAFLBIL* first = open("PLAN");
  // A missing value counts as switched on; only a stored "0" gives an unticked box.
  EXPECT_TRUE(first->CHKZOOM()->isChecked()) << "ticked while the value is missing";
  first->SHOW();
  ASSERT_TRUE(testsupport::waitForExposed(first, "the balance window"));
  QTest::mouseClick(first->CHKZOOM(), Qt::LeftButton);
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProjectKey, "QuickZoom"), "0");
  EXPECT_FALSE(first->QUICKZOOM());
  // Built while the first window is still open: the setting is taken from the registry and not
  // from the other window.
  WDTAFLBIL* second = open("PLAN");
  EXPECT_FALSE(second->CHKZOOM()->isChecked());
  // The second click ticks the box again, so the stored value must go back from "0" to "1" and not
  // be removed.
  QTest::mouseClick(first->CHKZOOM(), Qt::LeftButton);
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProjectKey, "QuickZoom"), "1");

  // On top: 1 % larger than the form, the box shown; else the box hidden.
  WDTAFLBIL* plain = open("PLAN", false);
  // Width and height are each rounded on their own: a form of 600 by 400 would give 606 by 404.
  // The second window was opened on top, the plain one was not, so their sizes can be compared
  // directly.
  EXPECT_EQ(second->size(), QSize(qRound(plain->width() * 1.01), qRound(plain->height() * 1.01)));
  // Neither window has been shown, so isVisible would be false for both boxes. isVisibleTo tells
  // whether the box would appear together with its window.
  EXPECT_FALSE(plain->CHKZOOM()->isVisibleTo(plain));
  EXPECT_TRUE(second->CHKZOOM()->isVisibleTo(second));
  EXPECT_TRUE(second->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(plain->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(BalanceWindow, FromTheDrawingsPageItIsAChildWindowOfTheShellWithoutAutoZoom) {
  writeTable("FL_", "PLAN", {{"1.1", "Wohnen", 100, "2A", 1}});
  // Makes the class known by its name; createWindowClass below builds the window from the string
  // "WDTAFLBIL".
  registerBalanceWindow();
  STANDARDSHELLWINDOW shell;
  shell.resize(1200, 900);
  shell.show();
  // The window is not handed to m_windows, since it belongs to the shell and goes away when
  // closed. The QPointer lets the test notice that without touching a deleted object.
  QPointer<QWidget> built = ui::createWindowClass("WDTAFLBIL", &shell, {areaPath("PLAN")});
  auto* window = qobject_cast<WDTAFLBIL*>(built.data());
  ASSERT_NE(window, nullptr);
  // SHOW is called by name, through the same dispatch that built the window, so the test also
  // covers that the method can be reached that way.
  ASSERT_TRUE(ui::invokeMethod(window, "SHOW"));
  ASSERT_EQ(shell.mdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(shell.mdiArea()->subWindowList()[0]->widget(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->ONTOP());
  EXPECT_FALSE(window->CHKZOOM()->isVisible());
  // Only a lower bound is checked: the child window may be larger than the form, but it must not
  // cut the form off.
  EXPECT_GE(window->width(), window->designSize().width()) << "placed at the size of its form";
  EXPECT_GE(window->height(), window->designSize().height());
  window->PBABBRUCH();
  EXPECT_FALSE(glFlBilOpen);
  // Both have to disappear: a frame left in the MDI area after its content is gone would stay
  // behind as an empty child window.
  EXPECT_TRUE(testsupport::waitUntil("the window and its frame to go", [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return built.isNull() && shell.mdiArea()->subWindowList().isEmpty();
  }));
}

// ---------------------------------------------------------------- clipboard

struct ClipboardCase {
  const char* name;
  const char* kind; // table prefix
  // Passed to writeTable with the rows and visible in the copied text: with 2 decimals 300 is
  // copied as 300.00, with 0 decimals 120 stays 120.
  int decimals;
  std::vector<BalanceRow> rows;
  const char* tab;
  const char* text;
  // Taken from the first row in key order, not from the first record written. In the length case
  // record 1 is 5.1, but the list starts with 3.2 and its 120 m, hence 0.12.
  const char* firstQuotient; // the list's AREA_HA of its first row ("" on the quantity page)
};

void PrintTo(const ClipboardCase& c, std::ostream* os) { *os << c.name; }

class BalanceClipboard : public BalanceWindow, public ::testing::WithParamInterface<ClipboardCase> {};

// Compares the whole clipboard text in one piece, so tabs, blank lines and line ends count as
// well. The checks after it make sure that the copying left the table and the list in order.
TEST_P(BalanceClipboard, HoldsTheDetailAndTheCumulativeSections) {
  const ClipboardCase& c = GetParam();
  writeTable(QString::fromLatin1(c.kind), "PLAN", c.rows, c.decimals);
  WDTAFLBIL* window = open("PLAN");
  WDTAFLBILTABLE* p = page(window, QString::fromLatin1(c.tab));
  ASSERT_NE(p, nullptr);
  ui::MessageBoxRecorder boxes;
  p->PBKOPIEREN(false);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), std::string(c.text));
  EXPECT_TRUE(boxes.boxes().isEmpty()) << "no box when asked for none";
  // The position is compared with where GOTOP leads and not with a fixed number, because the first
  // record in the table's order need not be record 1 when the rows were written out of key order.
  const int left = p->table()->RECNO();
  p->table()->GOTOP();
  EXPECT_EQ(left, p->table()->RECNO()) << "left on its first record";
  if (p->kind() != BalanceKind::MENGEN)
    EXPECT_EQ(p->LVBILANZ()->value(0, "AREA_HA").toString().toStdString(), std::string(c.firstQuotient));
  else
    EXPECT_EQ(p->LVBILANZ()->columnIndex("AREA_HA"), -1);
  // The list has a row for each record, not for each key: three area records of two keys give
  // three rows, though the cumulative section has only two lines.
  EXPECT_EQ(p->LVBILANZ()->ItemCount(), int(c.rows.size()));
}

// Three area records of the keys 1.1, 1.1 and 2, as the area page copies them.
const char* const kAreaText =
    "Civitect-Flächenbilanz\r\n\r\n"
    "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n"
    "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\tNUMMER\tWERT1\tWERT2\tWERT3\t\r\n"
    "1.1\tWohnen\t1000.50\t0.10005\t1\t1\t2\t3\t\r\n"
    "1.1\tWohnen\t2000.25\t0.200025\t2\t1\t2\t3\t\r\n"
    "2\tGrünfläche\t300.00\t0.03\t3\t0\t5\t0\t\r\n"
    "\r\n\r\n\r\nKumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n"
    "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\t\r\n"
    "1.1\tWohnen\t3000.75\t0.300075\r\n"
    "2\tGrünfläche\t300.00\t0.03\r\n";

INSTANTIATE_TEST_SUITE_P(
    Balance, BalanceClipboard,
    ::testing::Values(
        ClipboardCase{"AreasOfTwoKeys", "FL_", 2,
                      {{"1.1", "Wohnen", 1000.5, "2A", 1, {1, 2, 3}},
                       {"1.1", "Wohnen", 2000.25, "2B", 2, {1, 2, 3}},
                       {"2", "Grünfläche", 300, "2C", 3, {0, 5, 0}}},
                      "FORM",
                      kAreaText,
                      "0.10005"},
        // The CAD side wrote the table out of key order: details and groups
        // come in key-number order all the same.
        ClipboardCase{"AreasOutOfKeyOrder", "FL_", 2,
                      {{"2", "Grünfläche", 300, "2C", 3, {0, 5, 0}},
                       {"1.1", "Wohnen", 1000.5, "2A", 1, {1, 2, 3}},
                       {"1.1", "Wohnen", 2000.25, "2B", 2, {1, 2, 3}}},
                      "FORM",
                      kAreaText,
                      "0.10005"},
        // 2500 m are 2.5 km in the list, the details and the group alike;
        // the length table out of key order too.
        ClipboardCase{"LengthsOutOfKeyOrder", "LI_", 0,
                      {{"5.1", "Hecke", 2500, "3A", 2}, {"3.2", "Baugrenze", 120, "3B", 1}, {"5.1", "Hecke", 0, "3C", 3}},
                      "LINIE",
                      "Civitect-Längenbilanz\r\n\r\n"
                      "Einzelnachweis der Längen (aufgelistet nach Schlüsselnummer)\r\n"
                      "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\tNUMMER\tWERT1\tWERT2\tWERT3\t\r\n"
                      "3.2\tBaugrenze\t120\t0.12\t1\t0\t0\t0\t\r\n"
                      "5.1\tHecke\t2500\t2.5\t2\t0\t0\t0\t\r\n"
                      "5.1\tHecke\t0\t0\t3\t0\t0\t0\t\r\n"
                      "\r\n\r\n\r\nKumulierter Nachweis der Längen (aufgelistet nach Schlüsselnummer)\r\n"
                      "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\t\r\n"
                      "3.2\tBaugrenze\t120\t0.12\r\n"
                      "5.1\tHecke\t2500\t2.5\r\n",
                      "0.12"},
        ClipboardCase{"QuantitiesOutOfKeyOrder", "ME_", 0,
                      {{"16.1", "Laubbaum", 1, "4A", 2, {0, 4, 0}},
                       {"3.1", "Offene Bauweise", 1, "4B", 1, {0, 0, 0}, "Einzelhaus", 2},
                       {"16.1", "Laubbaum", 1, "4C", 3, {0, 4, 0}}},
                      "MENGE",
                      "Civitect-Mengenbilanz\r\n\r\n"
                      "Einzelnachweis der Mengen (aufgelistet nach Schlüsselnummer)\r\n"
                      "SCHLÜSSEL\tBEZEICHNUNG\tANZAHL\tNUMMER\tWERT1\tWERT2\tWERT3\tGEBÄUDETYP\tWOHNEINHEITEN\t\r\n"
                      "16.1\tLaubbaum\t1\t2\t0\t4\t0\t\t0.00\t\r\n"
                      "16.1\tLaubbaum\t1\t3\t0\t4\t0\t\t0.00\t\r\n"
                      "3.1\tOffene Bauweise\t1\t1\t0\t0\t0\tEinzelhaus\t2.00\t\r\n"
                      "\r\n\r\n\r\nKumulierter Nachweis der Mengen (aufgelistet nach Schlüsselnummer)\r\n"
                      "SCHLÜSSEL\tBEZEICHNUNG\t\r\n"
                      "16.1\tLaubbaum\t\r\n"
                      "3.1\tOffene Bauweise\t\r\n",
                      ""}),
    [](const ::testing::TestParamInfo<ClipboardCase>& info) { return std::string(info.param.name); });

TEST_F(BalanceWindow, TheCopyTellsTheUserInTheBoxOfItsPage) {
  writeTable("LI_", "PLAN", {{"5.1", "Hecke", 2500, "3A", 1}});
  WDTAFLBIL* window = open("PLAN");
  ui::MessageBoxRecorder boxes;
  // Called by name and without an argument, the method shows its message; only an explicit false,
  // as in the clipboard cases, keeps it silent.
  ASSERT_TRUE(ui::invokeMethod(page(window, "LINIE"), "PBKOPIEREN"));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Längenbilanz");
  EXPECT_EQ(boxes.boxes()[0].text, "Das Ergebnis für die Flächenbilanz wurde\r\nin die Windows-Zwischenablage kopiert!");
}

// ---------------------------------------------------------------- row click and zoom

TEST(BalanceZoom, TheHandleStandsEscapedBetweenTheQuotes) {
  // The blank after the closing parenthesis belongs to the command and has to be kept.
  EXPECT_EQ(objectZoomCommand("2A3F"), "(C:OBJZEIG \"2A3F\") ");
  // Blanks around the handle are cut off, so a padded field value gives the same command as the
  // bare handle.
  EXPECT_EQ(objectZoomCommand(" 2A3F   "), "(C:OBJZEIG \"2A3F\") ");
  // A quote and a backslash each get a backslash in front: the four characters a, quote, b,
  // backslash followed by c stay one Lisp string and come out unchanged when AutoCAD reads it.
  EXPECT_EQ(objectZoomCommand("a\"b\\c"), "(C:OBJZEIG \"a\\\"b\\\\c\") ");
  // The text holds quotes and parentheses that would end the string and start an expression of
  // their own if they were copied as they are. Escaped, all of it remains the one argument of
  // C:OBJZEIG.
  EXPECT_EQ(objectZoomCommand("\") (command \"_erase\" \"_all\""),
            "(C:OBJZEIG \"\\\") (command \\\"_erase\\\" \\\"_all\\\"\") ");
  // A raw line feed would reach the command line as Enter, so it is written as backslash and n.
  EXPECT_EQ(objectZoomCommand("2A\n(command \"_erase\" \"_all\")"),
            "(C:OBJZEIG \"2A\\n(command \\\"_erase\\\" \\\"_all\\\")\") ");
  // For a control character such as Escape there is no command at all: the result is empty, and a
  // caller has to test it before sending.
  EXPECT_FALSE(objectZoomCommand("2A\x1b").has_value());
}

TEST_F(BalanceWindow, ARowClickZoomsAtOnceOnTopWithAutoZoomElseTheButtonDoes) {
  registerStandin(16);
  bindStandin();
  // Written against the key order on purpose: a row number taken for a record number would lead to
  // the wrong handle.
  writeTable("FL_", "PLAN", {{"2", "Grünfläche", 300, "2C", 3}, {"1.1", "Wohnen", 100, "2A", 1}});
  writeTable("ME_", "PLAN", {{"16.1", "Laubbaum", 1, "4A", 2}, {"3.1", "Haus", 1, "4\"B", 1}});

  // On top with AutoZoom: the click sends the command and raises AutoCAD.
  WDTAFLBIL* top = open("PLAN");
  ASSERT_TRUE(top->QUICKZOOM());
  // Set to a value other than the expected 1, so the check after the click shows that the click
  // itself changed it.
  goAcad.put("WINDOWSTATE", 2);
  clearJournal();
  clickRow(top, "FORM", 1); // in key order: 1.1, 2
  // Row 1 is key 2 with the handle 2C, which is record 1 of the file. Comparing the whole list
  // also proves that the click sends one command and not two.
  EXPECT_EQ(journal(), QStringList{"(C:OBJZEIG \"2C\") "});
  EXPECT_EQ(standinGet({"WINDOWSTATE"}).toInt(), 1) << "AutoCAD comes to the front";
  EXPECT_EQ(page(top, "FORM")->selectedObject(), "2C");
  // With AutoZoom on the click has already zoomed, so the button has nothing left to do and stays
  // disabled even with a row selected.
  EXPECT_FALSE(page(top, "FORM")->PBZEIGENBUTTON()->isEnabled());
  // The quantity page's rows are in key order as well: its row 1 is "3.1".
  clearJournal();
  // The handle of this row contains a quote, so the way from the click to the journal is also
  // checked for the escaping.
  clickRow(top, "MENGE", 1);
  EXPECT_EQ(journal(), QStringList{"(C:OBJZEIG \"4\\\"B\") "});
  // Below the rows: nothing changes, nothing is sent.
  clearJournal();
  clickRow(top, "FORM", -1);
  // A click on empty space keeps the earlier selection; it neither clears it nor sends its command
  // again.
  EXPECT_EQ(page(top, "FORM")->selectedObject(), "2C");
  EXPECT_TRUE(journal().isEmpty());

  // AutoZoom off: the click selects, "&Zeigen..." zooms.
  top->CHKZOOM()->setChecked(false);
  clearJournal();
  clickRow(top, "FORM", 0);
  EXPECT_TRUE(journal().isEmpty());
  QPushButton* show = page(top, "FORM")->PBZEIGENBUTTON();
  // The button becomes usable only when AutoZoom is off and a row is selected.
  EXPECT_TRUE(show->isEnabled());
  QTest::mouseClick(show, Qt::LeftButton);
  EXPECT_EQ(journal(), QStringList{"(C:OBJZEIG \"2A\") "});

  // Not on top (the drawings page's window): AutoZoom on, a click only selects.
  RegistryWrite(HKEY_CURRENT_USER, kProjectKey, "QuickZoom", "1");
  // The setting had to be written before this line, as a window reads it while being built.
  WDTAFLBIL* plain = open("PLAN", false);
  clearJournal();
  clickRow(plain, "FORM", 0);
  EXPECT_TRUE(journal().isEmpty());
  EXPECT_EQ(page(plain, "FORM")->selectedObject(), "2A");
  // The button follows the AutoZoom setting even in a window that is not on top, so here neither
  // the click nor the button zooms.
  EXPECT_FALSE(page(plain, "FORM")->PBZEIGENBUTTON()->isEnabled());
}

TEST_F(BalanceWindow, ARowWhoseKeyNumberIsGoneSelectsNothing) {
  writeTable("FL_", "PLAN", {{"1.1", "Wohnen", 100, "2A", 1}, {"2", "Grün", 50, "2B", 2}});
  WDTAFLBIL* window = open("PLAN", false);
  WDTAFLBILTABLE* p = page(window, "FORM");
  // Another program takes the key number 1.1 away after the list was built.
  {
    // A second server on the same file plays the other program. It goes out of scope before the
    // click, so the change is committed and the file closed by then.
    MyServer other(nativeFolder + "/FL_PLAN.DBF");
    other.GOTOP();
    other.FIELDPUT("CODE_NR", "9.9");
    ASSERT_TRUE(other.COMMIT());
  }
  // Moves the table away from record 1, to which row 0 belonged. Otherwise an unchanged position
  // could not be told from a jump to that record.
  p->table()->GOTO(2);
  window->SHOW();
  ASSERT_TRUE(testsupport::waitForExposed(window, "the balance window"));
  QTreeView* view = p->LVBILANZ()->reportView();
  // The list still shows 1.1 in row 0, but the table no longer has that key number, so the search
  // started by the click finds nothing.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
  EXPECT_TRUE(p->selectedObject().isEmpty());
  // A failed search must restore the old position; staying at the end of the table would leave the
  // page without a current record.
  EXPECT_EQ(p->table()->RECNO(), 2) << "the table stays where it was";
  EXPECT_FALSE(p->PBZEIGENBUTTON()->isEnabled());
}

// ---------------------------------------------------------------- printing

TEST_F(BalanceWindow, APrintToPdfHoldsTheRowsInKeyOrderWithTheirSums) {
  writeTable("FL_", "PLAN", {{"2", "Grünfläche", 300, "2C", 3}, {"1.1", "Wohnen", 1000.5, "2A", 1},
                             {"1.1", "Wohnen", 2000.25, "2B", 2}});
  writeTable("LI_", "PLAN", {{"5.1", "Hecke", 2500, "3A", 1}}, 0);
  const QString pdfs = testsupport::makeTempDir(QStringLiteral("pdf"));
  // Directs the printout into PDF files in this folder. It has to be set before the two print
  // calls and is removed right after them, so that it does not affect later tests in the same
  // process.
  qputenv("CIVITECT_REPORT_FOLDER", pdfs.toUtf8());
  WDTAFLBIL* window = open("PLAN");
  page(window, "FORM")->PBDRUCKEN();
  page(window, "LINIE")->PBDRUCKEN();
  qunsetenv("CIVITECT_REPORT_FOLDER");
  // Reads a PDF back as text. The option -layout keeps the columns of a line together, and the
  // closing dash sends the text to standard output instead of a file.
  const auto text = [](const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(testsupport::waitForEnd(p, QStringLiteral("pdftotext ") + pdf));
    return QString::fromUtf8(p.readAllStandardOutput());
  };
  const QString areas = text(pdfs + "/Flächenbilanz.pdf");
  // The sums follow from the rows: 1000.50 + 2000.25 = 3000.75 for key 1.1, and with the 300.00 of
  // key 2 the total is 3300.75.
  for (const char* wanted : {"Flächenbilanz", "Wohnen", "1000.50", "2000.25", "Summe", "3000.75", "300.00", "Gesamt",
                             "3300.75"})
    EXPECT_TRUE(areas.contains(QString::fromUtf8(wanted))) << wanted << " in\n" << areas.toStdString();
  // In key-number order, each key's block closed by its sum.
  EXPECT_LT(areas.indexOf("2000.25"), areas.indexOf("3000.75")) << areas.toStdString();
  // indexOf gives the first occurrence, and "300.00" is not part of any other amount expected
  // here, so it really marks the row of key 2. The loop above has already made sure that both
  // texts exist; a missing one would give -1 and could make a comparison pass by accident.
  EXPECT_LT(areas.indexOf("3000.75"), areas.indexOf("300.00")) << areas.toStdString();
  const QString lengths = text(pdfs + "/Längenbilanz.pdf");
  EXPECT_TRUE(lengths.contains("Hecke")) << lengths.toStdString();
  EXPECT_TRUE(lengths.contains("2500")) << lengths.toStdString();
}

// ---------------------------------------------------------------- Excel

class BalanceExcel : public BalanceWindow {
protected:
  void SetUp() override {
    BalanceWindow::SetUp();
    // The runner reports success for whatever it is asked, and notes the file only for "open".
    // value(0) gives an empty string instead of failing when there is no argument.
    m_previous = shell::setRunner([this](const QString& what, const QStringList& args) {
      if (what == QLatin1String("open")) opened << args.value(0);
      return true;
    });
  }
  void TearDown() override {
    // The runner holds a pointer to this fixture, so the previous one has to be put back before
    // the fixture is destroyed.
    shell::setRunner(m_previous);
    BalanceWindow::TearDown();
  }
  // Creates the program file and the class keys that point to it. Call it before open(): the
  // window shows its Excel button only when a spreadsheet is found.
  void registerSpreadsheet() {
    const QString program = root + QStringLiteral("/PRG/calc");
    testsupport::writeFile(program, "#!/bin/sh\n");
    ASSERT_TRUE(automation::writeClassKeys(spreadsheet::registrationKeys(program)).ok);
  }
  QStringList opened;

private:
  shell::Runner m_previous;
};

TEST_F(BalanceExcel, TheWholeBalanceGoesIntoOneWorkbookSheetByPage) {
  registerSpreadsheet();
  // The handle 1E5 looks like a number to a spreadsheet and would turn into 100000 if it were not
  // written as text.
  writeTable("FL_", "PLAN", {{"1.1", "Wohnen", 1000.5, "1E5", 1, {1, 2, 3}}, {"1.1", "Wohnen", 2000.25, "2B", 2}});
  writeTable("LI_", "PLAN", {{"5.1", "Hecke", 2500, "3A", 1}}, 0);
  // The building type is padded with blanks here; the cell read below must hold it without them.
  writeTable("ME_", "PLAN", {{"3.1", "Offene Bauweise", 1, "4B", 1, {0, 0, 0}, "Einzelhaus   ", 2}}, 0);
  WDTAFLBIL* window = open("PLAN");
  EXPECT_TRUE(window->PBEXCELBUTTON()->isVisibleTo(window));
  EXPECT_EQ(window->PBEXCELBUTTON()->text(), "&Excel...");
  window->SHOW();
  ASSERT_TRUE(testsupport::waitForExposed(window, "the balance window"));
  QTest::mouseClick(window->PBEXCELBUTTON(), Qt::LeftButton);
  EXPECT_TRUE(window->isVisible()) << "shown again after the export";
  // The window lets go of the application after the export, which is why the next export starts a
  // new one.
  EXPECT_EQ(window->EXCEL(), nullptr);
  const QString file = home::documentsDir() + "/Mappe1.xlsx";
  ASSERT_EQ(opened, QStringList{file});

  const testsupport::Workbook book = testsupport::readWorkbook(file);
  ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
  ASSERT_EQ(book.sheetCount(), 3);
  EXPECT_EQ(book.sheetName(1), "Flächenbilanz");
  EXPECT_EQ(book.sheetName(2), "Längenbilanz");
  EXPECT_EQ(book.sheetName(3), "Mengenbilanz");
  EXPECT_EQ(book.activeSheet(), 3) << "the last page that activated its sheet";
  QString type;
  // Areas: two records of one key: details in rows 7 and 8, the cumulative
  // heading in row 12, its headers in 14, the one group in 15.
  const QString name = folder;
  // The title is made from the balance's path without the kind prefix. remove() works on a copy,
  // so the folder name stays whole for the title of the next sheet.
  EXPECT_EQ(book.cell(1, 1, 1).toString(), "Flächenbilanz für " + QString(name).remove("FL_") + "PLAN");
  EXPECT_EQ(book.cell(1, 4, 1).toString(), "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)");
  const QStringList headers{"Schlüssel", "Bezeichnung", "Größe m²", "Größe ha", "ID", "NUMMER", "WERT1", "WERT2", "WERT3"};
  for (int c = 1; c <= headers.size(); ++c) EXPECT_EQ(book.cell(1, 6, c).toString(), headers[c - 1]);
  EXPECT_EQ(book.cell(1, 7, 1, &type).toString(), "1.1");
  EXPECT_EQ(type, "str");
  EXPECT_EQ(book.cell(1, 7, 3).toDouble(), 1000.5);
  // The quotient is calculated, so it is compared with a tolerance for rounding, unlike the size,
  // which 1000.5 represents exactly.
  EXPECT_DOUBLE_EQ(book.cell(1, 7, 4).toDouble(), 0.10005);
  EXPECT_EQ(book.cell(1, 7, 5, &type).toString(), "1E5");
  EXPECT_EQ(type, "str") << "the handle arrives as a text";
  EXPECT_EQ(book.cell(1, 7, 7).toInt(), 1);
  EXPECT_EQ(book.cell(1, 8, 5).toString(), "2B");
  // The rows depend on the number of records n. Details fill rows 7 to 6+n, three blank rows
  // follow, then the cumulative heading in row 10+n, its headers in 12+n and the groups from 13+n.
  // For n = 2 that is 12, 14 and 15; the sheets with one record have 11, 13 and 14.
  for (int row : {9, 10, 11, 13}) EXPECT_FALSE(book.cell(1, row, 1).isValid()) << row;
  EXPECT_EQ(book.cell(1, 12, 1).toString(), "Kumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)");
  EXPECT_EQ(book.cell(1, 14, 3).toString(), "Größe m²");
  EXPECT_EQ(book.cell(1, 15, 1).toString(), "1.1");
  EXPECT_EQ(book.cell(1, 15, 3).toDouble(), 3000.75);
  EXPECT_DOUBLE_EQ(book.cell(1, 15, 4).toDouble(), 0.300075);
  EXPECT_FALSE(book.cell(1, 16, 1).isValid()) << "no grand total";
  // Lengths: 2500 m are 2.5 km in the detail and in the group.
  EXPECT_EQ(book.cell(2, 1, 1).toString(), "Längenbilanz für " + QString(name).remove("FL_") + "PLAN");
  EXPECT_EQ(book.cell(2, 7, 4).toDouble(), 2.5);
  EXPECT_EQ(book.cell(2, 14, 4).toDouble(), 2.5);
  EXPECT_GT(book.columnWidth(2, 2), 0) << "columns 2 to 5 fitted";
  // Quantities: the object's columns and the count of its group.
  const QStringList quantityHeaders{"Schlüssel", "Bezeichnung", "ID", "NUMMER", "WERT1",
                                    "WERT2", "WERT3", "GEBÄUDETYPUS", "WOHNEINHEITEN"};
  // The handle is in column 3 here, since the quantity page has no size and no quotient; the
  // columns after it move two to the left.
  for (int c = 1; c <= quantityHeaders.size(); ++c) EXPECT_EQ(book.cell(3, 6, c).toString(), quantityHeaders[c - 1]);
  EXPECT_EQ(book.cell(3, 7, 3).toString(), "4B");
  EXPECT_EQ(book.cell(3, 7, 8).toString(), "Einzelhaus");
  EXPECT_EQ(book.cell(3, 7, 9).toDouble(), 2.0);
  EXPECT_EQ(book.cell(3, 11, 1).toString(), "Kumulierter Nachweis der Objekte (aufgelistet nach Schlüsselnummer)");
  EXPECT_EQ(book.cell(3, 13, 3).toString(), "Anzahl");
  // The count comes from the single record of this key, in row 13 + 1 = 14.
  EXPECT_EQ(book.cell(3, 14, 3).toDouble(), 1.0);

  // A second export starts a spreadsheet application of its own.
  window->PBEXCEL();
  // The export gets a new file name and leaves the first workbook alone. The extra parentheses
  // keep the macro from splitting the list at its comma.
  EXPECT_EQ(opened, (QStringList{file, home::documentsDir() + "/Mappe2.xlsx"}));
}

// A sheet the spreadsheet refuses (here: an open workbook whose third sheet
// already bears the length page's name) is told by its name; the other pages
// are written and the workbook is handed over.
TEST_F(BalanceExcel, ASheetThatCannotBeWrittenIsToldByName) {
  registerSpreadsheet();
  writeTable("FL_", "PLAN", {{"1.1", "Wohnen", 1000.5, "1E5", 1}});
  writeTable("LI_", "PLAN", {{"5.1", "Hecke", 2500, "3A", 1}}, 0);
  writeTable("ME_", "PLAN", {{"3.1", "Offene Bauweise", 1, "4B", 1, {0, 0, 0}, "Einzelhaus", 2}}, 0);
  WDTAFLBIL* window = open("PLAN");
  {
    std::shared_ptr<spreadsheet::Application> excel = spreadsheet::Application::create();
    ASSERT_TRUE(excel);
    // The pages are written in turn to sheets 1, 2 and 3. When the length page wants to name sheet
    // 2, sheet 3 already bears that name, so this page fails; the quantity page then renames sheet
    // 3 to its own name.
    excel->workbooks().add().item(3).setName("Längenbilanz");
    // The window uses the application it is given instead of starting one. The test's own share
    // ends with this block, so after it the window no longer depends on the test to keep or
    // release it.
    window->setEXCEL(excel);
  }
  ui::MessageBoxRecorder boxes;
  window->PBEXCEL();
  // One failed sheet gives one message; the pages that succeed stay silent.
  ASSERT_EQ(boxes.boxes().size(), 1) << boxes.texts().join('\n').toStdString();
  EXPECT_EQ(boxes.captions()[0], "Flächenbilanz");
  EXPECT_EQ(boxes.texts()[0], "Ich konnte das Tabellenblatt \"Längenbilanz\" nicht schreiben!\r\nEin Tabellenblatt "
                              "\"Längenbilanz\" gibt es schon\r\nDie Arbeitsmappe enthält diese Seite nicht oder nicht "
                              "vollständig.");
  const QString file = home::documentsDir() + "/Mappe1.xlsx";
  ASSERT_EQ(opened, QStringList{file});
  const testsupport::Workbook book = testsupport::readWorkbook(file);
  ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
  EXPECT_EQ(book.sheetName(1), "Flächenbilanz");
  // The name set by the test has been replaced, which shows that the failure of the page before it
  // did not stop the export.
  EXPECT_EQ(book.sheetName(3), "Mengenbilanz");
  EXPECT_TRUE(book.cell(3, 1, 1).toString().startsWith("Mengenbilanz für")) << "the page after it is written";
}

TEST_F(BalanceExcel, WithoutASpreadsheetProgramTheButtonIsHiddenAndNothingIsWritten) {
  writeTable("FL_", "PLAN", {{"1.1", "Wohnen", 100, "2A", 1}});
  WDTAFLBIL* window = open("PLAN");
  EXPECT_FALSE(window->PBEXCELBUTTON()->isVisibleTo(window));
  // Called directly, past the hidden button: the method itself must also cope with a missing
  // program and leave no file behind.
  window->PBEXCEL();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(QDir(home::documentsDir()).entryList(QDir::Files).isEmpty());
}

// The search for an installed Excel over prepared keys below HKCR.
struct ExcelCase {
  const char* name;
  // One registered version. Its three parts can be missing independently, because the search needs
  // the version's class id, the server entry and the program file together.
  struct Version {
    int n;
    // With "" no LocalServer32 key is written, although the version and its class id are there.
    const char* server; // LocalServer32; "%1" stands for the program file
    bool programThere;
  };
  std::vector<Version> versions;
  bool installed;
};

void PrintTo(const ExcelCase& c, std::ostream* os) { *os << c.name; }

class ExcelSearch : public BalanceWindow, public ::testing::WithParamInterface<ExcelCase> {};

TEST_P(ExcelSearch, FindsAServerWhoseProgramFileExists) {
  int k = 0;
  for (const ExcelCase::Version& v : GetParam().versions) {
    // Each version gets a class id of its own from the running number, padded to two digits: the
    // first ends in 01, the second in 02. With a shared id the server entry of one version would
    // overwrite that of another.
    const QString clsid = QStringLiteral("{00024500-0000-0000-C000-0000000000%1}").arg(++k, 2, 10, QLatin1Char('0'));
    const QString program = root + QStringLiteral("/PRG/EXCEL%1.EXE").arg(v.n);
    // Only the existence of the file matters; it is never started.
    if (v.programThere) testsupport::writeFile(program, "MZ");
    QList<automation::ClassKey> keys{{QStringLiteral("Excel.Application.%1\\CLSID").arg(v.n), clsid}};
    // The server entry holds the Windows spelling of the path, followed by whatever the case puts
    // after %1, such as a switch or blanks.
    if (*v.server)
      keys.append({QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\LocalServer32"),
                   QString::fromLatin1(v.server).arg(winpath::toWindows(program))});
    ASSERT_TRUE(automation::writeClassKeys(keys).ok);
  }
  EXPECT_EQ(ISEXCELINSTALLED(), GetParam().installed);
}

// The path has to be taken out of the server entry first: everything from the switch on is cut
// off, and without a switch the whole entry counts, less its trailing blanks. A version without
// its program does not end the search, so 9 is found beside a broken 10. Version 7 is complete and
// still does not count.
INSTANTIATE_TEST_SUITE_P(
    Balance, ExcelSearch,
    ::testing::Values(ExcelCase{"NothingRegistered", {}, false},
                      ExcelCase{"NineThereTenWithoutItsProgram",
                                {{9, "%1 /automation", true}, {10, "%1 /automation", false}}, true},
                      ExcelCase{"OnlyAVersionWithoutItsProgram", {{10, "%1 /automation", false}}, false},
                      ExcelCase{"AServerWithoutSwitchIsTheProgramWhole", {{11, "%1  ", true}}, true},
                      ExcelCase{"AVersionWithoutServer", {{9, "", true}}, false},
                      ExcelCase{"BelowEightCountsNot", {{7, "%1 /automation", true}}, false}),
    [](const ::testing::TestParamInfo<ExcelCase>& info) { return std::string(info.param.name); });

TEST(ExcelVersion, NamesTheVersionsItKnows) {
  // CurVer names the current version. It is compared without regard to case, as the second row
  // shows. An unknown version and an empty entry both give an empty name, and the button then
  // falls back to its general caption.
  const struct {
    const char* curVer;
    const char* name;
    const char* caption;
  } cases[] = {{"Excel.Application.8", "Excel 97", "&Excel 97"},
               {"excel.application.9", "Excel 2000", "&Excel 2000"},
               {"Excel.Application.10", "Excel XP", "&Excel XP"},
               {"Excel.Application.11", "", "&Excel..."},
               {"", "", "&Excel..."}};
  for (const auto& c : cases) {
    // Each round overwrites the same entry, so the two functions must read the registry afresh on
    // each call; a remembered result would fail from the second row on.
    Class_HKCR().WRITESTRING("Excel.Application\\CurVer", QString(), QString::fromLatin1(c.curVer));
    EXPECT_EQ(GETEXCELVERSION(), QString::fromLatin1(c.name)) << c.curVer;
    EXPECT_EQ(excelButtonCaption(), QString::fromLatin1(c.caption)) << c.curVer;
  }
}

// ---------------------------------------------------------------- pictures

TEST_F(BalanceWindow, PicturesOfEachPage) {
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  // Takes pictures only on request; without the folder the test counts as skipped and not as
  // passed.
  if (dir.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(QDir().mkpath(dir));
  writeTable("FL_", "PLAN", {{"0104000000", "Allgemeine Wohngebiete (WA)", 6240.5, "2A1", 1, {3, 2, 0}},
                             {"0901000000", "Grünflächen", 2810, "2A2", 4, {1, 5, 0}},
                             {"0104000000", "Allgemeine Wohngebiete (WA)", 4125.75, "2A3", 2, {3, 2, 0}},
                             {"0601000000", "Straßenverkehrsflächen", 2310.25, "2A4", 3}});
  writeTable("LI_", "PLAN", {{"0308000000", "Baugrenze", 184.3, "3B1", 1}, {"1612000000", "Hecke", 96.5, "3B2", 2}});
  writeTable("ME_", "PLAN", {{"1601000000", "Laubbaum", 1, "4C1", 2, {0, 4, 0}},
                             {"0301000000", "Offene Bauweise", 1, "4C2", 1, {0, 0, 0}, "Einzelhaus", 2}}, 0);
  // A spreadsheet is registered before the window opens, so that the Excel button appears in the
  // pictures too.
  const QString program = root + QStringLiteral("/PRG/calc");
  testsupport::writeFile(program, "#!/bin/sh\n");
  ASSERT_TRUE(automation::writeClassKeys(spreadsheet::registrationKeys(program)).ok);
  WDTAFLBIL* window = open("PLAN");
  window->SHOW();
  ASSERT_TRUE(testsupport::waitForExposed(window, "the balance window"));
  for (const char* tab : {"TREE", "FORM", "LINIE", "MENGE"}) {
    window->TABFLBIL()->SELECTTAB(tab);
    // Lets the newly selected page lay itself out and paint before it is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(dir + "/bilanz-" + QString::fromLatin1(tab).toLower() + ".png"));
  }
  // The enlarged window shows whether the controls follow a change of size; the tab selected last,
  // MENGE, is the one in this picture.
  window->resize(window->width() + 240, window->height() + 100);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->grab().save(dir + "/bilanz-gross.png"));
}

} // namespace

// The project window's frame: its seven tabs, the start tab and file, its
// properties, and the shell's active project as windows open, activate and
// close.
#include <QCoreApplication>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/mytabcontrol.h"
#include "lib/kv_class/mylistview.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/messagebox.h"
#include "project/database/pm_db.h"
#include "project/window/pm_tab.h"
#include "project/window/tab_info.h"
#include "project/window/tab_zeichn.h"
#include "project/window/wdtapm.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/wait.h"

namespace {

// Fixture whose project table holds the two projects Nord and Süd. The shell is a plain member, so
// it is built before SetUp and destroyed only after TearDown has run DESTROYGLOBALS.
class ProjectWindow : public ::testing::Test {
protected:
  void SetUp() override {
    QString dbk;
    makeDictionaryWorkFolder(dbk);
    ASSERT_TRUE(CHKPROJEKTDB());
    PM_DB table;
    for (const char* name : {"Nord", "Süd"}) {
      // The folder is upper-cased while P_NAME keeps its mixed case, so Nord lies under
      // C:\PROJEKTE\NORD. fromUtf8 matters for Süd: its ü is two bytes in the source and would
      // become two characters through fromLatin1.
      const QString folder = QStringLiteral("C:\\PROJEKTE\\") + QString::fromUtf8(name).toUpper();
      table.APPEND();
      table.P_NAME(QString::fromUtf8(name));
      // Fills the six path fields from Z_PFAD to M_PFAD. For Nord, the letter Z gives
      // C:\PROJEKTE\NORD\Z\, and the closing backslash is part of what the cases below expect.
      for (const char* f : {"Z", "R", "S", "T", "K", "M"})
        table.FIELDPUT(QString::fromLatin1(f) + QStringLiteral("_PFAD"),
                       folder + QStringLiteral("\\") + QString::fromLatin1(f) + QStringLiteral("\\"));
      // A failed assertion here leaves SetUp, and GoogleTest then skips the test body, so no case
      // runs on a half-filled table.
      ASSERT_TRUE(table.COMMIT());
    }
    registerProjectWindow();
  }
  void TearDown() override { DESTROYGLOBALS(); }

  // Finds an open project window by its exact, case-sensitive title, going through the MDI frames.
  // Returns null if no frame's widget has that title, or if the one found is not a WDTAPM.
  WDTAPM* window(const QString& caption) const {
    for (QMdiSubWindow* sub : shell.mdiArea()->subWindowList())
      if (sub->widget()->windowTitle() == caption) return qobject_cast<WDTAPM*>(sub->widget());
    return nullptr;
  }

  MYSHELLWINDOW shell;
};

} // namespace

TEST_F(ProjectWindow, HasSevenTabsWithTheirPagesCaptionsImagesAndTips) {
  ui::MessageBoxRecorder boxes;
  shell.DATEIPROJEKTBEARBEITEN("Nord");
  WDTAPM* w = window("Nord");
  ASSERT_NE(w, nullptr);
  MYTABCONTROL* tabs = w->tabControl();
  // One expected tab, its row number being its position. The image counts from 1 into the window's
  // image list, while itemImage is the page's ICONINDEX. The two can differ: RASTER has 6 on the
  // tab and 2 for its items.
  struct Tab {
    const char* symbol;
    const char* caption;
    int image; // 0: none
    const char* tip;
    const char* folder;
    const char* mask;
    int itemImage;
  };
  // The first row leaves folder, mask and itemImage blank, because the loop below moves on before
  // it compares them. Note that K is the folder of TABELLEN, while T belongs to TEXTE.
  const Tab expected[] = {
      {"TAB_INFO", "&Projektinformationen", 0, "Projektinformationen", "", "", 0},
      {"ZEICHNUNGEN", "&Zeichnungen", 1, "Liste der zum Projekt existierenden AutoCAD Map-Zeichnungen",
       "C:\\PROJEKTE\\NORD\\Z\\", "*.DWG", 1},
      {"RASTER", "&Rasterdaten", 6, "Liste der zum Projekt existierenden Rasterdateien", "C:\\PROJEKTE\\NORD\\R\\",
       "*.TIF", 2},
      {"SACHDATEN", "Sachdaten", 4, "Liste der zum Projekt existierenden Sachdaten", "C:\\PROJEKTE\\NORD\\S\\",
       "*.DBF", 4},
      {"TEXTE", "&Texte", 2, "Liste der zum Projekt existierenden Dokumente", "C:\\PROJEKTE\\NORD\\T\\", "*.DOC", 2},
      {"TABELLEN", "Tabellen", 3, "Liste der zum Projekt existierenden Tabellen", "C:\\PROJEKTE\\NORD\\K\\", "*.XLS",
       3},
      {"MULTIMEDIA", "Multimedia", 5, "Liste der zum Projekt existierenden Multimediadateien",
       "C:\\PROJEKTE\\NORD\\M\\", "*.AVI", 5},
  };
  // These two counts are asserted rather than expected, since the loop indexes seven tabs and up
  // to imageList()[5]; shorter lists would be read past their end.
  ASSERT_EQ(tabs->count(), 7);
  ASSERT_EQ(w->imageList().size(), 6);
  for (const QIcon& icon : w->imageList()) EXPECT_FALSE(icon.isNull());
  QStringList symbols;
  for (const Tab& t : expected) symbols << t.symbol;
  EXPECT_EQ(tabs->ANAMESYM(), symbols);
  for (int i = 0; i < 7; ++i) {
    const Tab& t = expected[i];
    SCOPED_TRACE(t.symbol);
    EXPECT_EQ(tabs->tabText(i), t.caption);
    EXPECT_EQ(tabs->tabToolTip(i), t.tip);
    EXPECT_EQ(tabs->ATABS()[i], tabs->widget(i));
    // QIcon has no comparison operator, so the cache keys are compared; copies of one icon share
    // the key. RASTER with image 6 is checked against imageList()[5].
    if (t.image == 0) EXPECT_TRUE(tabs->tabIcon(i).isNull());
    else EXPECT_EQ(tabs->tabIcon(i).cacheKey(), w->imageList()[t.image - 1].cacheKey());
    QWidget* page = tabs->widget(i);
    if (i == 0) {
      EXPECT_NE(qobject_cast<TAB_INFO*>(page), nullptr);
      // The page must share the window's own server object, not just hold equal data, hence the
      // comparison of pointers.
      EXPECT_EQ(qobject_cast<TAB_INFO*>(page)->SERVER(), w->SERVER()) << "the information page works on the window's record";
      continue;
    }
    EXPECT_EQ(page->property("PFAD").toString(), t.folder);
    EXPECT_EQ(page->property("TYP").toString(), t.mask);
    EXPECT_EQ(page->property("ICONINDEX").toInt(), t.itemImage);
    if (i == 1) {
      EXPECT_NE(qobject_cast<TAB_ZEICHN*>(page), nullptr);
      EXPECT_EQ(page->windowTitle(), "Zeichnungen");
    } else {
      auto* file = qobject_cast<PM_TAB*>(page);
      ASSERT_NE(file, nullptr);
      // The raster page is the exception: its tab symbol is RASTER but its NAME is RASTERDATEN. On
      // the other file pages NAME equals the symbol once upper-cased.
      EXPECT_EQ(file->NAME().toUpper(), i == 2 ? QString("RASTERDATEN") : QString(t.symbol));
      EXPECT_EQ(file->IMAGELIST().size(), 6);
    }
  }
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(w->windowTitle(), "Nord");
}

TEST_F(ProjectWindow, StartTabAndStartFile) {
  ui::MessageBoxRecorder boxes;
  // A start request and its outcome. A null startFile means the selected page's STARTDATEI is not
  // checked, whereas "" demands that it be empty.
  struct Case {
    const char* tab;
    const char* file;
    int selected;
    const char* startFile; // of the selected page
  };
  // The tab is matched regardless of case, as "zeichnungen" selects index 1. An empty or unknown
  // name falls back to index 0, the information page.
  const Case cases[] = {
      {"Sachdaten", "", 3, ""},
      {"zeichnungen", "PLAN.DWG", 1, "PLAN.DWG"},
      {"", "PLAN.DWG", 0, nullptr},   // a file without a tab is ignored
      {"GIBTESNICHT", "X.DOC", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    // Built directly instead of through the shell, so that tab and file can be passed in. The name
    // SÜD differs in case from the stored Süd.
    WDTAPM w(&shell, "SÜD", c.tab, c.file);
    EXPECT_EQ(w.tabControl()->currentIndex(), c.selected);
    if (c.startFile) {
      EXPECT_EQ(w.tabControl()->CURRENTPAGE()->property("STARTDATEI").toString(), c.startFile);
    }
    // The start file may reach the selected page only. In the two fallback cases this covers the
    // six file pages, so PLAN.DWG must not land on the drawings page either. A property that was
    // not set also reads as "".
    for (QWidget* page : w.tabControl()->ATABS()) {
      if (page != w.tabControl()->CURRENTPAGE()) {
        EXPECT_EQ(page->property("STARTDATEI").toString(), "");
      }
    }
  }
}

TEST_F(ProjectWindow, PropertiesNameTheProjectAndItsFolders) {
  ui::MessageBoxRecorder boxes;
  shell.DATEIPROJEKTBEARBEITEN("Nord");
  WDTAPM* w = window("Nord");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->TESTSTRING(), "Ich bin das Projekt Nord");
  EXPECT_EQ(w->Z_PFAD(), "C:\\PROJEKTE\\NORD\\Z\\");
  EXPECT_EQ(w->R_PFAD(), "C:\\PROJEKTE\\NORD\\R\\");
  EXPECT_EQ(w->S_PFAD(), "C:\\PROJEKTE\\NORD\\S\\");
  EXPECT_EQ(w->T_PFAD(), "C:\\PROJEKTE\\NORD\\T\\");
  EXPECT_EQ(w->K_PFAD(), "C:\\PROJEKTE\\NORD\\K\\");
  EXPECT_EQ(w->M_PFAD(), "C:\\PROJEKTE\\NORD\\M\\");
  EXPECT_FALSE(w->LDWGSTART());
  EXPECT_EQ(shell.ACTIVEDOCUMENT(), w);
}

TEST_F(ProjectWindow, AProjectThatIsNotThereLeavesTheActiveProjectAlone) {
  ui::MessageBoxRecorder boxes;
  shell.DATEIPROJEKTBEARBEITEN("Nord");
  {
    // Lives in this inner scope so that the checks after it also cover its destruction: neither
    // building nor destroying a window without a project may touch Nord.
    WDTAPM w(&shell, "WEST");
    EXPECT_EQ(w.FINDPROJECT("WEST"), "");
    EXPECT_EQ(w.tabControl()->count(), 7) << "the pages are built all the same";
    // ACTIVEDOCUMENTNAME gives the name in upper case, unlike the window title Nord.
    EXPECT_EQ(shell.ACTIVEDOCUMENTNAME(), "NORD");
  }
  EXPECT_EQ(shell.ACTIVEDOCUMENTNAME(), "NORD");
  EXPECT_EQ(shell.ACTIVEDOCUMENT(), window("Nord"));
}

TEST_F(ProjectWindow, ActivationMovesTheActiveProjectAndOnlyTheActiveWindowClearsIt) {
  ui::MessageBoxRecorder boxes;
  shell.DATEIPROJEKTBEARBEITEN("Nord");
  shell.DATEIPROJEKTBEARBEITEN("Süd");
  EXPECT_EQ(shell.ACTIVEDOCUMENT(), window("Süd"));
  // the frame agrees at once, so that no later activation brings Nord back
  ASSERT_NE(shell.mdiArea()->activeSubWindow(), nullptr);
  EXPECT_EQ(shell.mdiArea()->activeSubWindow()->widget(), window("Süd"));
  // The MDI area activates frames, not their contents, so the project window's parent is passed.
  shell.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window("Nord")->parentWidget()));
  EXPECT_EQ(shell.ACTIVEDOCUMENT(), window("Nord"));
  EXPECT_EQ(shell.statusBar()->currentMessage(), "Das aktive Projekt ist jetzt: Nord");

  // a window that is not the active one goes: the active project stays
  delete window("Süd")->parentWidget();
  // Deleting the frame deletes the project window inside it, as its child. Süd was inactive by
  // then, so its going must not clear the active project; had it done so, the name here would be
  // empty.
  EXPECT_EQ(shell.ACTIVEDOCUMENTNAME(), "NORD");
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Nord"});
}

// The planner uses the file lists of the drawings page and of a files page,
// each in both its views, and closes the window by its frame: the window and
// its pages go, and nothing of them is read once freed (the case runs under
// memcheck as well).
TEST_F(ProjectWindow, ClosedByItsFrameAfterItsFileListsWereUsedItGoesWhole) {
  ui::MessageBoxRecorder boxes;
  shell.resize(1000, 700);
  // The shell has to be on screen, because the case waits for views to become visible and sends
  // them mouse clicks.
  shell.show();
  ASSERT_TRUE(testsupport::waitForExposed(&shell, "the shell"));
  shell.DATEIPROJEKTBEARBEITEN("Nord");
  // Guarded pointers turn null when their object is deleted, which is how the end of the case sees
  // that both are gone. The frame is fetched now, as w may not be used after the close.
  QPointer<WDTAPM> w = window("Nord");
  ASSERT_NE(w, nullptr);
  QPointer<QWidget> frame = w->parentWidget();
  for (const char* tab : {"ZEICHNUNGEN", "TEXTE"}) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(w->tabControl()->SELECTTAB(tab));
    QWidget* page = w->tabControl()->CURRENTPAGE();
    auto* list = page->findChild<MyListView*>("LV_DATEIEN");
    ASSERT_NE(list, nullptr);
    // Pairs each radio button with the view it should bring up, so that both views of the list
    // have been shown and clicked before the window closes.
    const std::pair<const char*, QAbstractItemView*> views[] = {{"RB_GROSS", list->iconView()},
                                                                 {"RB_DETAIL", list->reportView()}};
    for (const auto& [button, view] : views) {
      QTest::mouseClick(page->findChild<QRadioButton*>(button), Qt::LeftButton);
      // The view is captured by an initializer because C++17 does not let a lambda capture a
      // structured binding by name.
      ASSERT_TRUE(testsupport::waitUntil(QStringLiteral("the list's view of %1").arg(button),
                                         [view = view] { return view->isVisible(); }));
      // Item views take their mouse input through the viewport, so the click goes there and not to
      // the view itself.
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    }
  }
  frame->close();
  // The deletion may be left to the event loop, so the case waits for both pointers to turn null
  // before it asks the shell for its state.
  ASSERT_TRUE(testsupport::waitUntil("the closed project window to go", [&] { return !w && !frame; }));
  EXPECT_EQ(shell.openProjectNames(), QStringList{});
  EXPECT_EQ(shell.ACTIVEDOCUMENT(), nullptr);
}

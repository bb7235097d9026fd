/*
 * Exercises a tab control with its pages, the copy progress dialog and the small window helpers
 * through their public calls, on real widgets. The two tab control tests and the tab page test
 * share one page type whose registered controls have known design positions, so each expected
 * position is a design number plus the growth of the page area. Controls are measured after the
 * owner is shown. The helper test runs against a live status bar, a temporary folder and the
 * clipboard, and the order of its calls matters where one call undoes another.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "frame/shell/myshellwindow.h"
#include "frame/shell/mytabcontrol.h"
#include "frame/shell/wdlganimation.h"
#include "frame/shell/windowhelpers.h"
#include "platform/ui/messagebox.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "ui_WDLGANIMATION_VO.h"

namespace {

using FT = DataSource::FieldType;

// A page with an edit that grows in width and a button that keeps its
// distance to the right edge, designed for 300 x 200.
class Page : public MYDATATABWINDOW {
public:
  // The controls get their geometry in the 300 x 200 design before they are registered, and the
  // expectations are measured from these numbers. On a page of 390 x 260 the edit is 290 wide and
  // the button stands at (310, 230).
  explicit Page(QWidget* owner) : MYDATATABWINDOW(owner) {
    edit = new QLineEdit(form());
    edit->setObjectName("BEZEICHN");
    edit->setGeometry(10, 10, 200, 22);
    // A line edit serves as the button, since the tests read only its position.
    button = new QLineEdit(form());
    button->setGeometry(220, 170, 70, 22);
    setDesignSize({300, 200});
    REGISTERDYNCONTROL(edit, WIDTH);
    REGISTERDYNCONTROL(button, X);
    REGISTERDYNCONTROL(button, Y);
  }
  QLineEdit* edit;
  QLineEdit* button;
};

TEST(TabControl, AppendKeepsPagesAndNamesEvenWhenRefused) {
  QWidget owner;
  MYTABCONTROL tabs(&owner);
  tabs.setImageList({QIcon(), QIcon()});
  auto* a = new Page(&owner);
  auto* b = new Page(&owner);
  EXPECT_TRUE(tabs.APPENDTAB("ART", "Topologie", a, 2));
  EXPECT_TRUE(tabs.APPENDTAB("LAYER", "Layer", b, 2));
  // The refused page still enters both lists: they hold three entries while count() stays at 2, so
  // a list index is not a safe tab index.
  EXPECT_FALSE(tabs.APPENDTAB("NOCHMAL", "Layer", b, 2)); // the page is there already
  EXPECT_EQ(tabs.ATABS(), (QList<QWidget*>{a, b, b}));
  EXPECT_EQ(tabs.ANAMESYM(), (QStringList{"ART", "LAYER", "NOCHMAL"}));
  EXPECT_EQ(tabs.count(), 2);
  // The tip is given for "layer" and lands on the tab "LAYER": the symbol is found without regard
  // to case.
  tabs.ADDTIPTEXT("layer", "Layereinstellungen (Farben, Linientypen,...)");
  EXPECT_EQ(tabs.tabToolTip(1), "Layereinstellungen (Farben, Linientypen,...)");
  EXPECT_TRUE(tabs.SELECTTAB("LAYER"));
  EXPECT_EQ(tabs.CURRENTPAGE(), b);
  EXPECT_FALSE(tabs.SELECTTAB("FEHLT"));
}

TEST(TabControl, SwitchingAndResizingMovesRegisteredControls) {
  QWidget owner;
  owner.resize(600, 500);
  using FT = DataSource::FieldType;
  MemoryDataSource table({{"BEZEICHN", FT::Character}});
  table.addRecord({"Wohngebiet"});
  auto* tabs = new MYTABCONTROL(&owner);
  auto* first = new Page(&owner);
  auto* second = new Page(&owner);
  // The page makes no link between edit and field other than the edit's object name, BEZEICHN,
  // which equals the field's name.
  first->Use(&table);
  tabs->APPENDTAB("EINS", "Eins", first);
  tabs->APPENDTAB("ZWEI", "Zwei", second);
  tabs->setGeometry(0, 0, 400, 300);
  owner.show();
  ASSERT_TRUE(testsupport::waitForExposed(&owner, QStringLiteral("the tab control's owner")));
  EXPECT_EQ(first->edit->text(), "Wohngebiet");

  const auto expectFollows = [&](Page* page) {
    // The page's own size is measured, since the tab bar takes part of the tab control's. An area
    // of 396 x 268 gives dx 96 and dy 68, so the edit is 296 wide and the button stands at (316,
    // 238).
    const QSize area = tabs->currentWidget()->size();
    const int dx = area.width() - 300, dy = area.height() - 200;
    EXPECT_EQ(page->edit->width(), 200 + dx);
    EXPECT_EQ(page->edit->x(), 10); // only the width follows
    EXPECT_EQ(page->button->pos(), QPoint(220 + dx, 170 + dy));
  };
  expectFollows(first);
  tabs->resize(520, 380);
  expectFollows(first);

  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(tabs->CURRENTPAGE(), second);
  EXPECT_TRUE(second->isVisible());
  EXPECT_FALSE(first->isVisible());
  expectFollows(second); // the page that was not on display follows when shown
  tabs->resize(450, 320);
  expectFollows(second);
}

TEST(TabPage, ResizeDoesNothingWhileTheOwnerIsMinimisedAndShowHasNoFrame) {
  QWidget owner;
  auto* page = new Page(&owner);
  owner.show();
  // A growth of 50 widens the edit from 200 to 250. Were the later call with 100 obeyed while
  // minimised, the width would no longer be 250.
  page->TABRESIZE(50, 0);
  EXPECT_EQ(page->edit->width(), 250);
  owner.showMinimized();
  QCoreApplication::processEvents();
  if (owner.isMinimized()) { // the platform may not minimise
    page->TABRESIZE(100, 0);
    EXPECT_EQ(page->edit->width(), 250);
  }

  Page bare(nullptr);
  bare.TABRESIZE(0, 0); // no controls moved beyond their design
  bare.setWindowFlags(Qt::Window);
  bare.SHOW();
  EXPECT_FALSE(bare.hasSizingFrame());
  EXPECT_TRUE(bare.isVisible());
}

TEST(CopyProgress, DefaultsInfoLineAndEndingTwice) {
  QWidget owner;
  owner.setCursor(Qt::CrossCursor);
  owner.show();
  WDLGANIMATION dialog(&owner);
  EXPECT_EQ(dialog.windowTitle(), "Kopieren...");
  EXPECT_EQ(dialog.info(), QString::fromUtf8("Kopievorgang läuft"));
  EXPECT_EQ(dialog.cursor().shape(), Qt::WaitCursor);
  // The dialog is not shown yet, so isVisible() would be false for any child; isVisibleTo() tells
  // whether the placeholder itself is hidden. The animation takes over its geometry.
  EXPECT_FALSE(dialog.form()->FTDUMMY->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.animation()->geometry(), dialog.form()->FTDUMMY->geometry());
  EXPECT_GT(dialog.width(), 261); // dialog units turned into pixels
  dialog.SHOW();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.isModal());
  for (const char* file : {"PROJEKTE.DBF", "PROJEKTE.FPT"}) {
    dialog.setINFO(file);
    EXPECT_EQ(dialog.info(), file);
  }
  const int before = dialog.animation()->frame();
  EXPECT_TRUE(testsupport::waitUntil("the animation to play on", [&] { return dialog.animation()->frame() != before; }));
  dialog.ENDDIALOG();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.RESULT(), 99);
  EXPECT_FALSE(dialog.animation()->isRunning());
  EXPECT_EQ(owner.cursor().shape(), Qt::CrossCursor);
  // Ending the dialog again must leave the result at 99.
  dialog.ENDDIALOG();
  EXPECT_EQ(dialog.RESULT(), 99);

  WDLGANIMATION custom(nullptr, "Projektinformationen exportieren", "PROJEKTE.DBF", 161);
  EXPECT_EQ(custom.windowTitle(), "Projektinformationen exportieren");
  EXPECT_EQ(custom.animationNumber(), 161);
}

TEST(WindowHelpers, StatusIconsVersionsOptionalValuesAndFileLists) {
  MYSHELLWINDOW shell;
  shell.show();
  QStatusBar* bar = shell.statusBar();
  const QIcon icon(ICOSB_USER());
  EXPECT_FALSE(ICOSB_USER().isNull());
  EXPECT_EQ(MLICON("ICOINFO").size(), QSize(32, 32));
  SETICON(bar, icon);
  EXPECT_TRUE(bar->findChild<QLabel*>("MESSAGEAREA_ICON")->isVisible());
  // An empty icon hides the label that the call without a pane name had shown, so that call's
  // default pane is MESSAGEAREA.
  SETICON(bar, QIcon(), "MESSAGEAREA");
  EXPECT_FALSE(bar->findChild<QLabel*>("MESSAGEAREA_ICON")->isVisible());
  SETICON(bar, icon, "CVVERSION");
  EXPECT_TRUE(bar->findChild<QLabel*>("CVVERSION_ICON")->isVisible());
  // An unknown pane is no error: the icon comes back. QIcon has no comparison operator, hence the
  // cache keys.
  EXPECT_EQ(SETICON(bar, icon, "GIBTESNICHT").cacheKey(), icon.cacheKey());

  WINDLLVERSION comctl("COMCTL32");
  EXPECT_EQ(comctl.MAJOR() + comctl.MINOR() + comctl.BUILD() + comctl.PLATFORM(), 0u);
  EXPECT_FALSE(comctl.ISWINNT());
  WINDLLVERSION libc("libc.so.6"); // loaded, but without DllGetVersion
  EXPECT_EQ(libc.MAJOR(), 0u);

  QString text = "alt";
  NOTNULL(text, QVariant());
  EXPECT_EQ(text, "alt");
  NOTNULL(text, QVariant("neu"));
  EXPECT_EQ(text, "neu");

  const QString dir = testsupport::makeTempDir("dwg");
  testsupport::writeFile(dir + "/PLAN1.dwg", "x");
  testsupport::writeFile(dir + "/notiz.txt", "x");
  const auto files = LB_DATEIENFILL(dir, "*.dwg");
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files.first().value(0).toString().toUpper(), "PLAN1.DWG");
  // The list is not left empty without a match: a folder without matching files gives "[keine]", a
  // folder that does not exist "[NAMENLOS]". Callers must tell these rows from file names.
  EXPECT_EQ(LB_DATEIENFILL(dir, "*.xls").first().value(0).toString(), "[keine]");
  EXPECT_EQ(LB_DATEIENFILL(dir + "/leer", "*.DWG").first().value(0).toString(), "[NAMENLOS]");

  EXPECT_TRUE(LASTCHARVALID("Plan_1"));
  EXPECT_FALSE(LASTCHARVALID("Plan 1."));
  EXPECT_FALSE(LASTCHARVALID(""));
  EXPECT_TRUE(MYGCDUMP().startsWith("Number of Active References: "));
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Number of Active References: "));
}

} // namespace

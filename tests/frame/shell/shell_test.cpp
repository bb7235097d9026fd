#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/projectkey.h"
#include "frame/shell/shellmenu.h"
#include "frame/shell/wdlganimation.h"
#include "lib/kv_class/wdlgauswahl.h"
#include "resources/resourceimages.h"
#include <QPainter>
#include "lib/kv_std/inifilespec.h"
#include "platform/shell/shell.h"
#include "platform/automation/dispatcher.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "tests/support/menu.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

using FT = DataSource::FieldType;

// Stands in for the application object: counts its QUIT calls.
class Application : public QObject {
  Q_OBJECT
public:
  int quits = 0;
  Q_INVOKABLE void QUIT() { ++quits; }
};

// The project-delete dialog, as its subsystem will register it.
class WDLGPROJEKTLOESCHEN : public QWidget {
  Q_OBJECT
public:
  explicit WDLGPROJEKTLOESCHEN(QWidget* owner) : QWidget(owner, Qt::Dialog) { ++opened; }
  static inline int opened = 0;
};
CIVITECT_WINDOW_CLASS(WDLGPROJEKTLOESCHEN);

class Shell : public testing::Test {
protected:
  void SetUp() override {
    STDDATAWINDOW::setTableOpener([this](const QString& file, bool, QObject* parent) -> DataSource* {
      opened << file;
      auto* table = new MemoryDataSource({{"CODE_NR", FT::Character}, {"BEZEICHN", FT::Character}}, parent);
      table->addRecord({"1001", "Wohngebiet"});
      table->addRecord({"1002", "Mischgebiet"});
      return table;
    });
    shell = new MYSHELLWINDOW(&app);
    shell->resize(1000, 700);
    shell->show();
    ASSERT_TRUE(testsupport::waitForExposed(shell, QStringLiteral("the shell window")));
  }
  void TearDown() override {
    delete shell;
    STDDATAWINDOW::setTableOpener({});
  }

  QList<QAction*> toolActions() const { return shell->menu()->toolBar()->actions(); }
  QToolButton* toolButton(int index) const {
    int n = 0;
    for (QAction* a : toolActions()) {
      if (a->isSeparator()) continue;
      if (n++ == index) return qobject_cast<QToolButton*>(shell->menu()->toolBar()->widgetForAction(a));
    }
    return nullptr;
  }
  QString tooltipOf(QToolButton* button) {
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }

  Application app;
  MYSHELLWINDOW* shell = nullptr;
  QStringList opened;
};

TEST_F(Shell, MainMenuPopupsItemsAndLookUpByEvent) {
  QStringList popups;
  for (QAction* a : shell->menuBar()->actions()) popups << a->text();
  EXPECT_EQ(popups, (QStringList{"&Datei", "&Objektverwaltung", "&Gesetzestexte", "&Extras", "&Internet",
                                 "&Fenster", "&Hilfe"}));
  EXPECT_EQ(MENUGETID(shell->menu(), "AUSIS"), 10206);
  EXPECT_EQ(MENUGETID(shell->menu(), "ausis"), 10206);
  EXPECT_EQ(MENUGETID(shell->menu(), "WDLGPROJEKTLOESCHEN"), 10203);
  EXPECT_EQ(MENUGETID(shell->menu(), "GIBTESNICHT"), 0);
  EXPECT_EQ(shell->menu()->action(10201)->text(), "&Projektexplorer\tSTRG+P");
  EXPECT_EQ(shell->menu()->action(10201)->shortcut(), QKeySequence("Ctrl+P"));
  EXPECT_EQ(shell->menu()->action(10219)->shortcut(), QKeySequence("Ctrl+X"));
  EXPECT_EQ(shell->menu()->label(10206)->helpContext, "File_Exit");
  EXPECT_FALSE(shell->menu()->popup(10231)->menuAction()->isEnabled()); // "&Anwendungen"
  QStringList extras;
  for (QAction* a : shell->menu()->popup(10218)->actions()) extras << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(extras, (QStringList{"&Voreinstellungen\tSTRG+X", "-", QString::fromUtf8("&Flächenbilanzen verwalten"), "-",
                                 "&Datenreorganisation", "-", "&Punktimport", "-", "&Anwendungen"}));
}

TEST_F(Shell, ToolBarButtonsGroupsAndTips) {
  QList<int> groups{0};
  QStringList events;
  for (QAction* a : toolActions()) {
    if (a->isSeparator()) {
      groups << 0;
      continue;
    }
    ++groups.last();
    events << shell->menu()->label(a->data().toInt())->event;
  }
  EXPECT_EQ(groups, (QList<int>{4, 3, 3, 3, 1}));
  EXPECT_EQ(events.first(), "DATEIPROJEKTEXPLORER");
  EXPECT_EQ(events.last(), "VEXA_INFO");
  EXPECT_EQ(tooltipOf(toolButton(3)), ""); // "Projekt schließen" has no description
  EXPECT_EQ(tooltipOf(toolButton(0)), "Projektmanager starten");
  EXPECT_EQ(tooltipOf(toolButton(12)), "Schicken Sie eine Email an das Civitect-Supportteam");
  EXPECT_FALSE(toolButton(0)->icon().isNull());
}

class PartialToolBar : public MNUENHANCED {
public:
  explicit PartialToolBar(QMainWindow* owner)
      : MNUENHANCED(owner, {{"AUSIS", 1}, {"KEINMENUPUNKT", 2}, {}, {"GOWWW", 6}}) {}
};

TEST(ShellMenu, ToolBarEntryWithoutItemMakesNoButton) {
  QMainWindow window;
  PartialToolBar menu(&window);
  int buttons = 0;
  for (QAction* a : menu.toolBar()->actions()) buttons += a->isSeparator() ? 0 : 1;
  EXPECT_EQ(buttons, 2);
}

TEST_F(Shell, HoveredItemShowsItsDescriptionInTheStatusBar) {
  QMenu* extras = shell->menu()->popup(10218);
  extras->popup(shell->mapToGlobal(QPoint(100, 40)));
  ASSERT_TRUE(testsupport::waitForExposed(extras, QStringLiteral("the Extras menu")));
  QAction* flbil = shell->menu()->action(10221);
  QTest::mouseMove(extras, extras->actionGeometry(flbil).center());
  EXPECT_TRUE(testsupport::waitUntil("the hovered item's description in the status bar", [&] {
    return shell->statusBar()->currentMessage() == QString::fromUtf8("Flächenbilanzen verwalten");
  })) << shell->statusBar()->currentMessage().toStdString();
  extras->hide();
}

TEST_F(Shell, CommandsRunMethodsOpenWindowClassesOrSaySo) {
  ui::MessageBoxRecorder boxes;
  WDLGPROJEKTLOESCHEN::opened = 0;
  QTest::keyClick(shell, Qt::Key_L, Qt::ControlModifier); // the accelerator
  QTest::mouseClick(toolButton(2), Qt::LeftButton);       // the third button
  shell->menu()->action(10203)->trigger();                 // the menu item
  EXPECT_EQ(WDLGPROJEKTLOESCHEN::opened, 3);
  EXPECT_TRUE(boxes.boxes().isEmpty());

  // Balances are not there yet: the command finds neither method nor class.
  shell->menu()->action(10221)->trigger();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.texts().first().contains("EXTRASFLBIL"));

  // Ctrl+F4 is the shell's "Projekt schließen" also while a child window
  // has the focus: without an active project it closes nothing, and the
  // table window stays open.
  STDDATAWINDOW* child = shell->NEWDATAWINDOW("A.DBF", false);
  auto* edit = child->form()->findChild<QLineEdit*>("CODE_NR");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(shell->ADATAWINDOWS().size(), 1);

  // A method of the shell window: tile the child windows.
  shell->NEWDATAWINDOW("B.DBF", false);
  shell->menu()->action(10242)->trigger();
  const auto subs = shell->mdiArea()->subWindowList();
  ASSERT_EQ(subs.size(), 2);
  EXPECT_NE(subs[0]->geometry().topLeft(), subs[1]->geometry().topLeft());
  EXPECT_EQ(boxes.boxes().size(), 1);
}

class RefusingShell : public MYSHELLWINDOW {
public:
  using MYSHELLWINDOW::MYSHELLWINDOW;
  bool QUERYCLOSE() override { return false; }
};

TEST(ShellExit, AusisClosesTheExplorerFirstThenAsksTheCloseQuery) {
  Application app;
  RefusingShell shell(&app);
  shell.show();
  QWidget explorer;
  explorer.show();
  shell.setNPROJEKTLADEN(&explorer);
  shell.menu()->action(10206)->trigger();
  EXPECT_FALSE(explorer.isVisible());
  EXPECT_TRUE(shell.isVisible()); // the query refused: the program goes on
  EXPECT_EQ(app.quits, 0);

  MYSHELLWINDOW agreeing(&app);
  agreeing.show();
  agreeing.AUSIS();
  EXPECT_FALSE(agreeing.isVisible());
  EXPECT_EQ(app.quits, 1); // the application quits, then the window closes
}

struct OpenCase {
  const char* name;
  bool opens;
};
// (without it GoogleTest prints the case's bytes, padding included)
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name << (c.opens ? " opens" : " does not open"); }
class ShellOpenFile : public Shell, public testing::WithParamInterface<OpenCase> {};
TEST_P(ShellOpenFile, OnlyDbfFilesOpenATableWindow) {
  ui::MessageBoxRecorder boxes;
  shell->DOOPENFILE(QString::fromUtf8(GetParam().name));
  EXPECT_EQ(shell->ADATAWINDOWS().size(), GetParam().opens ? 1 : 0);
  if (GetParam().opens) {
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(shell->ADATAWINDOWS().first()->windowTitle(),
              QStringLiteral("Datenbank anzeigen: ") + QString::fromUtf8(GetParam().name));
  } else {
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.captions().first(), "File Open Error");
    EXPECT_EQ(boxes.texts().first(),
              QStringLiteral("Cannot open ") + QString::fromUtf8(GetParam().name) + " - Not a DBF file");
    EXPECT_EQ(boxes.boxes().first().buttons, ui::BoxButtons::Ok);
  }
}
INSTANTIATE_TEST_SUITE_P(Names, ShellOpenFile,
                         testing::Values(OpenCase{"C:\\DATEN\\X.dbf", true}, OpenCase{"x.DbF", true},
                                         OpenCase{"X.DB", false}, OpenCase{"DBF", false},
                                         OpenCase{"Plan.txt", false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(Shell, DroppedFilesOpenTablesSkipMissingAndRefuseOthers) {
  ui::MessageBoxRecorder boxes;
  const QString dir = testsupport::makeTempDir("drop");
  testsupport::writeFile(dir + "/OBJEKTE.DBF", "x");
  testsupport::writeFile(dir + "/liesmich.txt", "x");
  shell->DROP({dir + "/OBJEKTE.DBF", dir + "/FEHLT.DBF", dir + "/liesmich.txt"});
  EXPECT_EQ(shell->ADATAWINDOWS().size(), 1);
  EXPECT_EQ(opened, QStringList{dir + "/OBJEKTE.DBF"});
  EXPECT_EQ(boxes.boxes().size(), 1);
}

TEST_F(Shell, TableWindowsWithRecordMenuAndTheirList) {
  ui::MessageBoxRecorder boxes;
  for (const char* name : {"A.DBF", "B.DBF", "C.DBF"}) shell->NEWDATAWINDOW(name, false);
  ASSERT_EQ(shell->ADATAWINDOWS().size(), 3);
  STDDATAWINDOW* first = shell->ADATAWINDOWS().first();
  EXPECT_EQ(first->OOWNERSHELL(), shell);
  EXPECT_EQ(first->currentView(), MyDataWindow::FORMVIEW);
  EXPECT_EQ(first->form()->findChild<QLineEdit*>("BEZEICHN")->text(), "Wohngebiet");

  // The record menu's commands reach the table window.
  first->recordMenu()->action(15217)->trigger(); // "&Tabelle"
  EXPECT_EQ(first->currentView(), MyDataWindow::BROWSEVIEW);
  EXPECT_EQ(first->BROWSER()->model()->rowCount(), 2);
  first->recordMenu()->action(15212)->trigger(); // "Nä&chster"
  EXPECT_EQ(first->SERVER()->RECNO(), 2);
  first->recordMenu()->action(15206)->trigger(); // "&Neu"
  EXPECT_EQ(first->BROWSER()->model()->rowCount(), 3);
  first->recordMenu()->action(15215)->trigger(); // "&Elemente anzeigen": no such command here
  EXPECT_EQ(boxes.boxes().size(), 1);

  EXPECT_EQ(first->recordMenu()->tipText(15206), "Neuen Datensatz anlegen");
  EXPECT_EQ(first->recordMenu()->tipText(15208), "Copy");
  QStringList recordTools;
  for (QAction* a : first->recordMenu()->toolBar()->actions()) recordTools << (a->isSeparator() ? "-" : a->data().toString());
  EXPECT_EQ(recordTools.join(" "), "15204 15206 15207 - 15208 - 15210 15211 15212 15213 - 15217 15218 15215");

  // The window list of "&Fenster" names the open windows.
  QMenu* fenster = shell->menu()->windowListPopup();
  emit fenster->aboutToShow();
  QStringList entries;
  for (QAction* a : fenster->actions())
    if (a->property("windowList").toBool() && !a->isSeparator()) entries << a->text();
  EXPECT_EQ(entries.size(), 3);
  EXPECT_TRUE(entries.contains("&1 Datenbank anzeigen: A.DBF")) << entries.join("|").toStdString();
  emit fenster->aboutToShow(); // rebuilt, not doubled
  int count = 0;
  for (QAction* a : fenster->actions()) count += a->property("windowList").toBool() && !a->isSeparator();
  EXPECT_EQ(count, 3);

  first->recordMenu()->action(15204)->trigger(); // "&Schliessen"
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shell->ADATAWINDOWS().size(), 2);
  shell->CLOSEALL();
  EXPECT_TRUE(shell->ADATAWINDOWS().isEmpty());
  EXPECT_TRUE(shell->mdiArea()->subWindowList().isEmpty());
}

// A client's CLOSEALL that comes while a table window's box waits (its
// "Löschen" asks) closes the window once the command has returned, not
// under it.
TEST_F(Shell, CloseAllWaitsForATableWindowsRunningCommand) {
  shell->NEWDATAWINDOW("A.DBF", false);
  ASSERT_EQ(shell->ADATAWINDOWS().size(), 1);
  QPointer<STDDATAWINDOW> window = shell->ADATAWINDOWS().first();
  QPointer<QWidget> frame = window->parentWidget();
  bool aliveInTheBox = false;
  QStringList captions;
  const ui::MessageBoxResponder previous = ui::setMessageBoxResponder([&](const ui::MessageBoxRequest& box) {
    captions << box.caption;
    EXPECT_TRUE(automation::invokeMember(shell, "CLOSEALL", {}).ok());
    aliveInTheBox = window && frame;
    return int(ui::IDNO);
  });
  QToolButton* button = nullptr; // "Markierten Datensatz löschen"
  for (QAction* a : window->recordMenu()->toolBar()->actions())
    if (a->data().toString() == "15207") button = qobject_cast<QToolButton*>(window->recordMenu()->toolBar()->widgetForAction(a));
  ASSERT_TRUE(button);
  QTest::mouseClick(button, Qt::LeftButton);
  ui::setMessageBoxResponder(previous);
  EXPECT_EQ(captions, QStringList{"Datensatz löschen"});
  EXPECT_TRUE(aliveInTheBox) << "the window was deleted under its own box";
  EXPECT_TRUE(shell->ADATAWINDOWS().isEmpty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(window);
  EXPECT_FALSE(frame);
  EXPECT_TRUE(shell->mdiArea()->subWindowList().isEmpty());
}

// Clicks the close button in the title bar of `frame`, as the planner does.
void clickCloseButton(QMdiSubWindow* frame) {
  // the title bar as the frame lays it out: inside its border, as high as
  // the style's title bar and the border
  QStyleOptionTitleBar bar;
  bar.initFrom(frame);
  bar.subControls = QStyle::SC_All;
  bar.titleBarFlags = frame->windowFlags();
  bar.titleBarState = frame->windowState();
  const int border = frame->isMaximized() ? 0 : 4;
  const int height = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, frame) + border;
  bar.rect = QRect(border, border, frame->width() - 2 * border, height - border);
  const QPoint at =
      frame->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, frame).center();
  // the frame takes a click on the button it was moved onto
  QTest::mouseMove(frame, frame->rect().center());
  QTest::mouseMove(frame, at);
  QTest::mouseClick(frame, Qt::LeftButton, {}, at);
}

// A table window whose record holds an edit its table does not take (the
// lock is refused elsewhere) asks on its close whether to close anyway.
// While that question waits, a client calls CLOSEALL, and the question is
// answered "Ja". `close` asks the window to close.
struct CloseAllInTheCloseQuestion {
  QPointer<STDDATAWINDOW> window;
  QPointer<QWidget> frame;
  QStringList captions;
  bool aliveInTheBox = false;
};
CloseAllInTheCloseQuestion closeAmidCloseAll(MYSHELLWINDOW* shell, const std::function<void(STDDATAWINDOW*)>& close) {
  CloseAllInTheCloseQuestion seen;
  STDDATAWINDOW* window = shell->NEWDATAWINDOW("A.DBF", false);
  if (!window) return seen;
  seen.window = window;
  seen.frame = window->parentWidget();
  auto* table = static_cast<MemoryDataSource*>(window->SERVER());
  table->FIELDPUT("BEZEICHN", "Gewerbegebiet");
  table->setLockRefused(true);
  const QString question = window->windowTitle();
  const ui::MessageBoxResponder previous = ui::setMessageBoxResponder([&](const ui::MessageBoxRequest& box) {
    seen.captions << box.caption;
    if (box.caption != question) return int(ui::IDOK); // the refused lock
    testsupport::serveWhileABoxWaits([&] { EXPECT_TRUE(automation::invokeMember(shell, "CLOSEALL", {}).ok()); });
    seen.aliveInTheBox = seen.window && seen.frame;
    return int(ui::IDYES);
  });
  close(window);
  ui::setMessageBoxResponder(previous);
  return seen;
}

// The question came, the window outlived it, and went afterwards.
void expectClosedAfterTheQuestion(MYSHELLWINDOW* shell, const CloseAllInTheCloseQuestion& seen) {
  ASSERT_TRUE(seen.captions.contains("Datenbank anzeigen: A.DBF")) << seen.captions.join(" | ").toStdString();
  EXPECT_TRUE(seen.aliveInTheBox) << "the window was deleted under its own close question";
  EXPECT_TRUE(shell->ADATAWINDOWS().isEmpty());
  ASSERT_TRUE(testsupport::waitUntil("the closed table window to go", [&] { return !seen.window && !seen.frame; }));
  EXPECT_TRUE(shell->mdiArea()->subWindowList().isEmpty());
}

// The window asked to close by its frame's close button, and by its record
// menu's "&Schliessen" chosen with its key: the client's CLOSEALL closes it
// once the close (the frame's closeEvent, the menu's key handling) has
// returned, not under them (these cases run under memcheck as well).
TEST_F(Shell, CloseAllWhileTheCloseQuestionOfTheFrameWaits) {
  const CloseAllInTheCloseQuestion seen = closeAmidCloseAll(shell, [](STDDATAWINDOW* window) {
    clickCloseButton(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
  });
  expectClosedAfterTheQuestion(shell, seen);
}

TEST_F(Shell, CloseAllWhileTheCloseQuestionOfTheRecordMenuWaits) {
  const CloseAllInTheCloseQuestion seen = closeAmidCloseAll(shell, [](STDDATAWINDOW* window) {
    QMenu* datei = window->recordMenu()->popup(15203);
    EXPECT_TRUE(testsupport::chooseFromMenu(datei, window->recordMenu()->action(15204), testsupport::MenuChoice::Key,
                                            [&] { datei->popup(window->mapToGlobal(QPoint(10, 10))); }));
  });
  expectClosedAfterTheQuestion(shell, seen);
}

TEST_F(Shell, ClosingACvTableWindowSendsNothingTheShellLacks) {
  ui::MessageBoxRecorder boxes;
  auto* table = new MemoryDataSource({{"CODE_NR", FT::Character}});
  auto* window = new CVDATAWINDOW(shell, "FESTSETZ.DBF", false, table);
  table->setParent(window);
  shell->mdiArea()->addSubWindow(window)->show();
  EXPECT_FALSE(ui::hasMethod(shell, "UPDATESERVER"));
  window->ENDWINDOW();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_TRUE(shell->mdiArea()->subWindowList().isEmpty());
}

TEST_F(Shell, ActiveDocumentFoundForNamesWithBlanksAndUmlauts) {
  QWidget project;
  project.setWindowTitle(QString::fromUtf8("Bebauungsplan Müller Straße"));
  shell->REGISTERPROJECT(&project);
  EXPECT_EQ(shell->OPENPROJECTS()->keys(), QStringList{"BEBAUUNGSPLAN_MUELLER_STRASSE"});
  EXPECT_EQ(shell->ACTIVEDOCUMENT(), nullptr); // no active name yet

  shell->setACTIVEDOCUMENTNAME(QString::fromUtf8(" Bebauungsplan Müller Straße "));
  EXPECT_EQ(shell->ACTIVEDOCUMENTNAME(), "BEBAUUNGSPLAN_MUELLER_STRASSE");
  EXPECT_EQ(shell->ACTIVEDOCUMENT(), &project);
  // The same through the properties automation clients use.
  shell->setProperty("ACTIVEDOCUMENTNAME", QString::fromUtf8("bebauungsplan müller straße"));
  EXPECT_EQ(shell->property("ACTIVEDOCUMENT").value<QObject*>(), &project);

  shell->setACTIVEDOCUMENTNAME("Projekt 1");
  EXPECT_EQ(shell->ACTIVEDOCUMENTNAME(), "PROJEKT_1");
  EXPECT_EQ(shell->ACTIVEDOCUMENT(), nullptr); // not open
  shell->UNREGISTERPROJECT(&project);
  EXPECT_EQ(shell->OPENPROJECTS()->Count(), 0);

  EXPECT_EQ(UMLAUTSTOASCII(QString::fromUtf8("ÄÖÜäöüß x")), "AeOeUeaeoeuess x");
}

TEST(ControlTips, InnerEditOfAComboBoxShowsTheComboBoxTip) {
  QWidget form;
  auto* combo = new QComboBox(&form);
  combo->setEditable(true);
  combo->setToolTip("Linientyp");
  auto* plain = new QLineEdit(&form);
  plain->move(0, 40);
  form.show();
  QHelpEvent inner(QEvent::ToolTip, QPoint(3, 3), combo->lineEdit()->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(combo->lineEdit(), &inner);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Linientyp");
}

TEST_F(Shell, StateFieldsStatusBarAndProgressBar) {
  EXPECT_EQ(shell->ODDESERVER(), shell);
  shell->setODDESERVER(&app);
  EXPECT_EQ(shell->ODDESERVER(), shell);
  EXPECT_EQ(shell->NPROJEKTLADEN(), nullptr);
  EXPECT_FALSE(shell->LREORGEXIT());
  EXPECT_FALSE(shell->PROJEKTCHANGED());

  QProgressBar* bar = shell->SHELLPROGBAR();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentWidget(), shell->statusBar());
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->size(), QSize(150, 18));
  EXPECT_FALSE(shell->statusItem("CLOCK")->text().isEmpty());
  shell->setStatusItem("CVVERSION", "6.0.0");
  EXPECT_EQ(shell->statusItem("cvversion")->text(), "6.0.0");
  EXPECT_FALSE(shell->menu()->action(10244)->text().isEmpty());
}

// The status bar as the start-up fills it, at the smallest size the shell
// takes (640 x 480) and larger: every panel holds its text without another
// crossing it, and every description a hovered command shows is written
// whole, while the version and the clock stay whole too.
class ShellStatusBar : public Shell, public testing::WithParamInterface<QSize> {
protected:
  QLabel* item(const char* name) const { return shell->statusItem(name); }
  bool holdsItsText(const char* name) const {
    return item(name)->contentsRect().width() >= item(name)->fontMetrics().horizontalAdvance(item(name)->text());
  }
  // where the bar's first permanent item begins: its message ends 2 pixels before
  int firstPermanentX() const {
    int x = shell->statusBar()->width();
    for (QWidget* w : shell->statusBar()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w->isVisible() && w->x() > item("PERMANENTTEXT")->x()) x = std::min(x, w->x());
    return x;
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  static QStringList descriptions(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) {
      if (!a->statusTip().isEmpty() && !out.contains(a->statusTip())) out << a->statusTip();
      if (a->menu())
        for (const QString& d : descriptions(a->menu()->actions()))
          if (!out.contains(d)) out << d;
    }
    return out;
  }
};

TEST_P(ShellStatusBar, PanelsHoldTheirTextsAndDescriptionsShowWhole) {
  shell->setStatusItem("PERMANENTTEXT", "Civitect Manager");
  shell->setStatusItem("MAPVERSION", "CAD: AutoCAD Map 2005, Release 16.0", 380);
  shell->setStatusItem("CVVERSION", "6.0 121226", 125);
  shell->resize(GetParam());
  QStatusBar* bar = shell->statusBar();
  ASSERT_TRUE(testsupport::waitUntil(QStringLiteral("the status bar to take the width %1").arg(GetParam().width()),
                                     [&] { return bar->width() == GetParam().width(); }))
      << "it is " << bar->width();
  settle();

  const char* panels[] = {"PERMANENTTEXT", "MAPVERSION", "CVVERSION", "CLOCK"};
  for (const char* name : panels) {
    EXPECT_TRUE(holdsItsText(name)) << name << " cuts \"" << item(name)->text().toStdString() << "\"";
    EXPECT_TRUE(bar->rect().contains(item(name)->geometry())) << name << " leaves the bar";
    for (const char* other : panels)
      if (other != name) {
        EXPECT_FALSE(item(name)->geometry().intersects(item(other)->geometry())) << name << " crosses " << other;
      }
  }

  const QStringList hovered = descriptions(shell->menuBar()->actions());
  ASSERT_TRUE(hovered.contains("Projektmanager starten"));
  for (const QString& text : hovered) {
    QStatusTipEvent tip(text);
    QApplication::sendEvent(shell, &tip);
    settle();
    ASSERT_EQ(bar->currentMessage(), text);
    EXPECT_GE(firstPermanentX() - 2 - 6, bar->fontMetrics().horizontalAdvance(text)) << "\"" << text.toStdString() << "\" is cut";
    EXPECT_TRUE(holdsItsText("CVVERSION") && holdsItsText("CLOCK")) << "\"" << text.toStdString() << "\" hides the version";
  }
  QStatusTipEvent none{QString()};
  QApplication::sendEvent(shell, &none);
  settle();
  EXPECT_TRUE(holdsItsText("MAPVERSION")) << "the CAD version is whole again without a message";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShellStatusBar, testing::Values(QSize(640, 480), QSize(800, 600), QSize(1280, 1024)),
                         [](const auto& info) { return QString("W%1").arg(info.param.width()).toStdString(); });

// "Überlappend" with three windows as small as a fresh project window, the
// first of them active: each keeps a usable size inside the area, no window
// covers the title bar of one behind it, and the active one stays in front.
class ShellCascade : public Shell, public testing::WithParamInterface<QSize> {};

TEST_P(ShellCascade, WindowsKeepTheirSizeAndEveryTitleBarShows) {
  shell->resize(GetParam());
  QList<QMdiSubWindow*> subs;
  for (const char* name : {"Bebauungsplan Altstadt Nord", "Flächennutzungsplan 2030", "Gewerbegebiet Müllerstraße"}) {
    auto* window = new QLabel(QString::fromUtf8(name));
    window->setWindowTitle(QString::fromUtf8(name));
    window->setMinimumSize(120, 80);
    QMdiSubWindow* sub = shell->addChildWindow(window);
    sub->resize(263, 220);
    sub->show();
    subs << sub;
  }
  QMdiArea* mdi = shell->mdiArea();
  mdi->setActiveSubWindow(subs.first());
  QCoreApplication::processEvents();
  shell->WINDOWCASCADE();
  QCoreApplication::processEvents();

  const QRect area = mdi->viewport()->rect();
  const QList<QMdiSubWindow*> stack = mdi->subWindowList(QMdiArea::StackingOrder); // back to front
  ASSERT_EQ(stack.size(), 3);
  EXPECT_EQ(mdi->activeSubWindow(), subs.first());
  EXPECT_EQ(stack.last(), subs.first()) << "the active window is in front";
  for (int i = 0; i < stack.size(); ++i) {
    const QMdiSubWindow* sub = stack[i];
    const std::string title = sub->windowTitle().toStdString();
    EXPECT_TRUE(area.contains(sub->geometry())) << title << " leaves the area";
    EXPECT_GE(sub->width(), area.width() / 2) << title;
    EXPECT_GE(sub->height(), area.height() / 2) << title;
    const QRect titleBar(sub->geometry().topLeft(), QSize(sub->width(), sub->widget()->geometry().top()));
    ASSERT_GT(titleBar.height(), 0);
    for (int j = i + 1; j < stack.size(); ++j)
      EXPECT_FALSE(stack[j]->geometry().intersects(titleBar))
          << stack[j]->windowTitle().toStdString() << " covers the title bar of " << title;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShellCascade, testing::Values(QSize(640, 480), QSize(1280, 1024)),
                         [](const auto& info) { return QString("W%1").arg(info.param.width()).toStdString(); });

// A window at its form's size in a shell too small for it (a first start's
// 640 x 480) is not cut off: the frame scrolls to its far corner.
TEST_F(Shell, AWindowLargerThanTheFrameCanBeScrolledIntoSight) {
  shell->resize(640, 480);
  shell->show();
  ASSERT_TRUE(testsupport::waitForExposed(shell, "the shell"));
  auto* window = new QLabel(QStringLiteral("Objektverwaltung"));
  window->setMinimumSize(1015, 520);
  QMdiSubWindow* sub = shell->addChildWindow(window);
  sub->resize(sub->sizeHint());
  sub->show();
  QCoreApplication::processEvents();
  QMdiArea* mdi = shell->mdiArea();
  ASSERT_TRUE(mdi->horizontalScrollBar()->isVisible());
  ASSERT_TRUE(mdi->verticalScrollBar()->isVisible());
  mdi->horizontalScrollBar()->setValue(mdi->horizontalScrollBar()->maximum());
  mdi->verticalScrollBar()->setValue(mdi->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  EXPECT_TRUE(mdi->viewport()->rect().contains(sub->geometry().bottomRight()))
      << "the far corner is in sight: " << sub->geometry().right() << "," << sub->geometry().bottom();
  EXPECT_EQ(sub->size(), sub->sizeHint()) << "the window keeps its size";
}

TEST_F(Shell, SystemPathCheckOpensTheSettingsOnlyWithoutAnAutoCadFolder) {
  ui::MessageBoxRecorder boxes;
  const QString dir = testsupport::makeTempDir("dbk") + "/";
  const QString saved = gcDBKPath;
  gcDBKPath = dir;
  testsupport::writeFile(dir + "CIVITECT.INI", "[Verzeichnisse]\nAutoCAD=C:\\ACAD\\\n");
  shell->CHKSYSTEMPATHS();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  testsupport::writeFile(dir + "CIVITECT.INI", "[Verzeichnisse]\nAutoCAD=\n");
  shell->CHKSYSTEMPATHS();
  gcDBKPath = saved;
  // The settings dialog belongs to the settings library, not registered here.
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.texts().first().contains("wdlgExtras"));
}

TEST_F(Shell, ExternalProgramsAndTheEdbsNotice) {
  ui::MessageBoxRecorder boxes;
  shell->ANWENDUNGEN_EDBS();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions().first(), "EDBS-Daten einlesen");
  EXPECT_EQ(boxes.texts().first(), "Dieses Programm ist nicht auf Ihrer Festplatte installiert!");

  QStringList started;
  auto previous = shell::setRunner([&](const QString& what, const QStringList& args) {
    started << what + "|" + args.join(",");
    return false; // a failed start goes unnoticed
  });
  const QString ini = testsupport::makeTempDir("ini") + "/Civitect.INI";
  testsupport::writeFile(ini, "[Verzeichnisse]\nSICAD=/opt/sicad/konv.sh -q\n");
  goIni = std::make_shared<IniFileSpec>(ini);
  shell->ANWENDUNGEN_SICAD();
  goIni.reset();
  shell::setRunner(previous);
  EXPECT_EQ(started, QStringList{"/opt/sicad/konv.sh|-q"});
  EXPECT_EQ(boxes.boxes().size(), 1);
}

// The shell as the user sees it: menus, tool bar, a table window and the
// status bar. The picture goes to $CIVITECT_SCREENSHOT_DIR when it is set.
TEST_F(Shell, PictureOfTheShellWindow) {
  shell->setWindowTitle("Civitect 6");
  shell->setStatusItem("MAPVERSION", "Map 3D 2009");
  shell->setStatusItem("CVVERSION", "6.0.0 (121226)");
  shell->statusBar()->showMessage(QString::fromUtf8("Flächenbilanzen verwalten"));
  STDDATAWINDOW* table = shell->NEWDATAWINDOW("C:\\CIVITECT\\DBK\\FESTSETZ.DBF", false);
  ASSERT_NE(table, nullptr);
  STDDATAWINDOW* browse = shell->NEWDATAWINDOW("C:\\CIVITECT\\DBK\\PROJEKTE.DBF", false);
  browse->VIEWTABLE();
  shell->WINDOWTILE();
  QCoreApplication::processEvents();
  const QImage picture = shell->grab().toImage();
  EXPECT_EQ(picture.size(), shell->size());
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    QDir().mkpath(dir);
    EXPECT_TRUE(picture.save(dir + "/shell.png"));
    QWidget strip;
    const QPixmap tools = shell->menu()->toolBar()->grab();
    EXPECT_TRUE(tools.scaled(tools.size() * 2).save(dir + "/toolbar.png"));
    WDLGANIMATION copying(shell, "Projektinformationen exportieren", "PROJEKTE.DBF");
    copying.SHOW();
    const int firstFrame = copying.animation()->frame();
    EXPECT_TRUE(testsupport::waitUntil("the copy animation to play", [&] { return copying.animation()->frame() != firstFrame; }));
    EXPECT_TRUE(copying.grab().save(dir + "/wdlganimation.png"));
    copying.ENDDIALOG();
    wdlgAuswahl choice(shell, QString::fromUtf8("Linientyp wählen..."), {"continuous", "dashed", "hidden", "center"});
    choice.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(choice.grab().save(dir + "/wdlgauswahl.png"));
    choice.hide();
    // Every icon and bitmap at 16 and 32 pixels, for a look.
    const QStringList names = QDir(":/icons").entryList(QDir::Files);
    QImage sheet(4 * 250, ((names.size() + 3) / 4) * 40 + 10, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < names.size(); ++i) {
      const QString name = QFileInfo(names[i]).completeBaseName();
      const int x = (i % 4) * 250 + 5, y = (i / 4) * 40 + 5;
      if (name.startsWith("bmpCV6")) {
        p.drawPixmap(x, y, ResourceBitmap(name).scaledToHeight(16));
      } else {
        p.drawPixmap(x, y + 8, ResourceBitmap(name, {16, 16}));
        p.drawPixmap(x + 20, y, ResourceBitmap(name, {32, 32}));
        p.drawText(x + 58, y + 20, name);
      }
    }
    p.end();
    EXPECT_TRUE(sheet.save(dir + "/icons.png"));
  }
}

} // namespace

#include "shell_test.moc"

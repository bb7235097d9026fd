// The project explorer on a work folder with projects: the tree and its
// order, the lists of projects and of a category's files by its mask, the
// sort markers, the question about a missing drawings folder, double clicks
// that open the project window on a tab, deleting, the rebuild after another
// window changed the project table, and the context menu's commands chosen
// as the user chooses them (ExplorerMenu, which also runs under memcheck).
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "project/dialogs/wdlgprojektladen.h"
#include "project/explorer/mnuprojektexplorer.h"
#include "project/explorer/projektexplorer.h"
#include "project/window/tab_info.h"
#include "project/window/wdtapm.h"
#include "project/wizard/wdtaprojektneu.h"
#include "project/archives/projectarchives.h"
#include "tests/project/projectworkfolder.h"
#include "tests/support/menu.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "ui_WDLGPROJEKTLADEN_VO.h"

namespace {

const QString kFileTypes = kProductKey + QStringLiteral("\\Projektmanager\\Dateityp");

class Explorer : public projecttest::WorkFolder {
protected:
  void SetUp() override {
    WorkFolder::SetUp();
    registerProjectWindow();
    registerProjectExplorer();
  }
  void TearDown() override {
    delete shell;
    WorkFolder::TearDown();
  }
  bool enabled(PROJEKTEXPLORER* e, const char* event) const {
    return e->contextMenu()->action(e->contextMenu()->MENUGETID(event))->isEnabled();
  }
  PROJEKTEXPLORER* open() {
    if (!shell) {
      shell = new MYSHELLWINDOW;
      shell->resize(1000, 700);
    }
    shell->DATEIPROJEKTEXPLORER();
    return qobject_cast<PROJEKTEXPLORER*>(shell->NPROJEKTLADEN());
  }
  static QStringList childTexts(QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
  }
  static QStringList column(PROJEKTEXPLORER* e, const char* symbol) {
    QStringList values;
    for (int r = 0; r < e->list()->ItemCount(); ++r)
      values << e->list()->value(r, QLatin1String(symbol)).toString();
    return values;
  }
  QTreeWidgetItem* category(PROJEKTEXPLORER* e, const QString& project, const QString& text) {
    for (int i = 0; i < e->rootItem()->childCount(); ++i)
      if (QTreeWidgetItem* p = e->rootItem()->child(i); p->text(0) == project)
        for (int c = 0; c < p->childCount(); ++c)
          if (p->child(c)->text(0) == text) return p->child(c);
    return nullptr;
  }
  // Chooses a tree item as a click does: selection, then the press.
  static void click(PROJEKTEXPLORER* e, QTreeWidgetItem* item) {
    e->tree()->setCurrentItem(item);
    e->TREEVIEWMOUSEBUTTONDOWN(item);
  }
  // The shell, and the explorer in it, on the screen: what a click needs.
  PROJEKTEXPLORER* openShown() {
    PROJEKTEXPLORER* e = open();
    shell->show();
    EXPECT_TRUE(testsupport::waitForExposed(shell, "the shell window"));
    return e;
  }
  // Opens the context menu with a right click over `over` (the root when
  // null) and chooses the item of `event` with its key or a click.
  static ::testing::AssertionResult choose(PROJEKTEXPLORER* e, const char* event, testsupport::MenuChoice how,
                                           QTreeWidgetItem* over = nullptr) {
    MNUPROJEKTEXPLORER* menu = e->contextMenu();
    const QPoint at = e->tree()->visualItemRect(over ? over : e->rootItem()).center();
    return testsupport::chooseFromMenu(menu, menu->action(menu->MENUGETID(event)), how,
                                       [&] { testsupport::requestContextMenu(e->tree()->viewport(), at); });
  }
  // A left click on a tree item, as the user chooses a project.
  static void clickItem(PROJEKTEXPLORER* e, QTreeWidgetItem* item) {
    e->tree()->scrollToItem(item);
    QTest::mouseClick(e->tree()->viewport(), Qt::LeftButton, {}, e->tree()->visualItemRect(item).center());
  }
  WDTAPM* projectWindow() const {
    const QList<QMdiSubWindow*> subs = shell->mdiArea()->subWindowList();
    for (QMdiSubWindow* sub : subs)
      if (auto* w = qobject_cast<WDTAPM*>(sub->widget())) return w;
    return nullptr;
  }

  MYSHELLWINDOW* shell = nullptr;
};

} // namespace

TEST_F(Explorer, TreeListsProjectsByNameWithTheirCategories) {
  const QList<qlonglong> nr = addProjects({{"beta", "B"}, {"Alpha", "A"}, {"Alpha Nord", "AN"}});
  ui::MessageBoxRecorder boxes;
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr) << "DATEIPROJEKTEXPLORER opens the registered explorer";
  EXPECT_EQ(e->windowTitle(), "Projekt-Explorer");
  QTreeWidgetItem* root = e->rootItem();
  EXPECT_EQ(root->text(0), "Civitect-Projekte");
  EXPECT_TRUE(root->font(0).bold());
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(childTexts(root), (QStringList{"Alpha", "Alpha Nord", "beta"}));
  QTreeWidgetItem* alpha = root->child(0);
  EXPECT_EQ(alpha->data(0, PROJEKTEXPLORER::SymbolRole).toString(), QStringLiteral("P_%1").arg(nr[1]));
  EXPECT_EQ(childTexts(alpha),
            (QStringList{"Zeichnungen", "Rasterdaten", "Sachdaten", "Texte", "Tabellen", "Multimedia"}));
  // the record number of Alpha is 2; image numbers count from 1
  EXPECT_EQ(alpha->child(1)->data(0, PROJEKTEXPLORER::SymbolRole).toString(), "Raster2");
  EXPECT_EQ(alpha->child(2)->data(0, PROJEKTEXPLORER::ImageRole).toInt(), 12);
  EXPECT_EQ(alpha->child(2)->data(0, PROJEKTEXPLORER::SelectedImageRole).toInt(), 11);
  EXPECT_EQ(alpha->data(0, PROJEKTEXPLORER::ImageRole).toInt(), 2);

  // the root is chosen: every project in the list, without a size column
  EXPECT_EQ(e->tree()->currentItem(), root);
  EXPECT_EQ(column(e, "P_NAME"), (QStringList{"Alpha", "Alpha Nord", "beta"}));
  EXPECT_EQ(column(e, "DATUM")[0], "2026-03-14");
  EXPECT_EQ(e->list()->value(0, "UHRZEIT").toString(), "10:15:00");
  EXPECT_TRUE(e->list()->isColumnHidden("GROESSE"));
  // no project is marked yet: only the commands that need none
  for (const char* event : {"DATEIPROJEKTNEU", "EXPORTALLPROJECTS", "IMPORTPROJECTS"})
    EXPECT_TRUE(enabled(e, event)) << event;
  for (const char* event : {"PROJEKTOEFFNEN", "EXPORTCURRENTPROJECT", "PROJEKTLOESCHEN"})
    EXPECT_FALSE(enabled(e, event)) << event;

  // a project: the list is empty, the table stands on it (whole name)
  click(e, root->child(0));
  EXPECT_EQ(e->currentProject(), "Alpha");
  EXPECT_EQ(e->table()->FieldGetTrim("P_NAME"), "Alpha");
  EXPECT_EQ(e->list()->ItemCount(), 0);
  for (const char* event : {"PROJEKTOEFFNEN", "EXPORTCURRENTPROJECT", "PROJEKTLOESCHEN"})
    EXPECT_TRUE(enabled(e, event)) << event;
  // the root: no current project, the marked-project commands off
  click(e, root);
  EXPECT_EQ(e->currentProject(), "");
  for (const char* event : {"PROJEKTOEFFNEN", "PROJEKTLOESCHEN", "EXPORTCURRENTPROJECT"})
    EXPECT_FALSE(e->contextMenu()->action(e->contextMenu()->MENUGETID(event))->isEnabled()) << event;
  click(e, category(e, "Alpha Nord", "Texte"));
  EXPECT_EQ(e->currentProject(), "Alpha Nord");
  EXPECT_TRUE(e->contextMenu()->action(e->contextMenu()->MENUGETID("PROJEKTLOESCHEN"))->isEnabled());
  EXPECT_TRUE(boxes.boxes().isEmpty());

  // one explorer at a time; closing it lets the shell open another
  shell->DATEIPROJEKTEXPLORER();
  EXPECT_EQ(shell->mdiArea()->subWindowList().size(), 1);
  shell->mdiArea()->subWindowList().first()->close();
  EXPECT_EQ(shell->NPROJEKTLADEN(), nullptr);
}

TEST_F(Explorer, AnEmptyTableShowsTheRootAndOffersOnlyNewAndImport) {
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->rootItem()->childCount(), 0);
  EXPECT_EQ(e->list()->ItemCount(), 0);
  MNUPROJEKTEXPLORER* menu = e->contextMenu();
  for (const char* event : {"PROJEKTOEFFNEN", "PROJEKTLOESCHEN", "EXPORTCURRENTPROJECT", "EXPORTALLPROJECTS"})
    EXPECT_FALSE(menu->action(menu->MENUGETID(event))->isEnabled()) << event;
  for (const char* event : {"DATEIPROJEKTNEU", "IMPORTPROJECTS"})
    EXPECT_TRUE(menu->action(menu->MENUGETID(event))->isEnabled()) << event;
  EXPECT_EQ(menu->action(6239)->text(), "&Alle Projekte...");
}

TEST_F(Explorer, CategoriesListTheFilesOfTheirMask) {
  addProjects({{"Alpha", ""}});
  RegistryWrite(HKEY_CURRENT_USER, kFileTypes, "Texte", "*.DOC");
  testsupport::writeFile(folder("Alpha", "TEXTE") + "/brief.doc", "12345");
  testsupport::writeFile(folder("Alpha", "TEXTE") + "/Antrag.DOC", "1");
  testsupport::writeFile(folder("Alpha", "TEXTE") + "/notiz.txt", "x");
  testsupport::writeFile(folder("Alpha", "CAD") + "/plan.dwg", "dwg");
  testsupport::writeFile(folder("Alpha", "CAD") + "/plan.bak", "bak");
  testsupport::writeFile(folder("Alpha", "TABELLEN") + "/a.xls", "x");
  testsupport::writeFile(folder("Alpha", "TABELLEN") + "/b.csv", "x");
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);

  struct Case {
    const char* category;
    QStringList files;
    int image;
  };
  const Case cases[] = {
      {"Texte", {"Antrag.DOC", "brief.doc"}, 3},
      {"Zeichnungen", {"plan.dwg"}, 1},
      {"Tabellen", {"a.xls", "b.csv"}, 4}, // no mask in the registry: every file
      {"Multimedia", {}, 6},
  };
  for (const Case& c : cases) {
    click(e, category(e, "Alpha", c.category));
    EXPECT_EQ(column(e, "P_NAME"), c.files) << c.category;
    EXPECT_FALSE(e->list()->isColumnHidden("GROESSE"));
    for (int r = 0; r < e->list()->ItemCount(); ++r)
      EXPECT_EQ(e->list()->model()->item(r, 0)->data(Qt::UserRole + 3).toInt(), c.image) << c.category;
  }
  click(e, category(e, "Alpha", "Texte"));
  EXPECT_EQ(column(e, "GROESSE"), (QStringList{"1", "5"}));
  EXPECT_EQ(e->list()->value(0, "DATUM").toDate(), QDate::currentDate());
}

TEST_F(Explorer, AColumnClickMarksItsCaptionWithTheDirection) {
  addProjects({{"Alpha", ""}});
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  click(e, category(e, "Alpha", "Zeichnungen"));
  QHeaderView* header = e->list()->reportView()->header();
  const auto clickColumn = [&](const char* symbol) { emit header->sectionClicked(e->list()->columnIndex(symbol)); };
  clickColumn("GROESSE");
  EXPECT_EQ(e->symLVClicked(), "GROESSE");
  EXPECT_EQ(e->list()->caption("GROESSE"), "Größe >");
  clickColumn("GROESSE");
  EXPECT_EQ(e->list()->caption("GROESSE"), "Größe <");
  clickColumn("DATUM");
  EXPECT_EQ(e->list()->caption("GROESSE"), "Größe");
  EXPECT_EQ(e->list()->caption("DATUM"), "Geändert am >");
  // listing anew removes the marker
  click(e, category(e, "Alpha", "Texte"));
  EXPECT_EQ(e->list()->caption("DATUM"), "Geändert am");
}

TEST_F(Explorer, AMissingDrawingsFolderAsksOnTheCreatingWorkstationOnly) {
  addProjects({{"Alpha", ""}, {"Verwaist", "", false}, {"Fremd", "", false, "ANDERER-PC"}});
  ui::MessageBoxRecorder boxes({ui::IDNO, ui::IDYES});
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(boxes.boxes().size(), 1) << "asked once, about its own project only";
  EXPECT_EQ(boxes.captions()[0], "Projektinformation");
  EXPECT_TRUE(boxes.texts()[0].startsWith("Die Verzeichnisstruktur für das Projekt Verwaist ist nicht mehr gültig!\r\n"
                                          "Das Verzeichnis für Zeichnungen ("));
  EXPECT_EQ(childTexts(e->rootItem()), (QStringList{"Alpha", "Verwaist"})) << "Nein shows it, the other is left out";
  EXPECT_EQ(column(e, "P_NAME"), QStringList{"Alpha"}) << "the list shows only reachable projects";

  e->BUILDTREEVIEWITEMS(); // "Ja" deletes the record
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(childTexts(e->rootItem()), QStringList{"Alpha"});
  EXPECT_EQ(projectNames(), (QStringList{"Alpha", "Fremd"}));
}

TEST_F(Explorer, AProjectTheMissingFolderQuestionCannotDeleteStaysInTheTree) {
  // "Ja" to the question deletes as the explorer's delete command does: an
  // open project and a record another workstation holds are refused, each
  // with its message, and stay in the tree and the table.
  addProjects({{"Alpha", ""}, {"Gesperrt", "", false}, {"Offen", "", false}});
  projecttest::RecordLockElsewhere other(dbk, "GESPERRT");
  ASSERT_TRUE(other.held());
  shell = new MYSHELLWINDOW;
  {
    ui::MessageBoxRecorder opening;
    shell->DATEIPROJEKTBEARBEITEN("Offen");
  }
  ASSERT_TRUE(shell->ISOPENPROJEKT("OFFEN"));
  ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDOK, ui::IDYES, ui::IDOK});
  PROJEKTEXPLORER* e = open();
  ASSERT_TRUE(other.release());
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(boxes.boxes().size(), 4) << boxes.texts().join(" | ").toStdString();
  EXPECT_TRUE(boxes.texts()[0].startsWith("Die Verzeichnisstruktur für das Projekt Gesperrt ist nicht mehr gültig!"));
  EXPECT_EQ(boxes.captions()[1], "Projekt löschen");
  EXPECT_EQ(boxes.texts()[1], "Das Projekt Gesperrt wird an einem anderen Arbeitsplatz bearbeitet und wurde nicht gelöscht!");
  EXPECT_TRUE(boxes.texts()[2].startsWith("Die Verzeichnisstruktur für das Projekt Offen ist nicht mehr gültig!"));
  EXPECT_EQ(boxes.texts()[3], "Ein geöffnetes Projekt kann nicht gelöscht werden!");
  EXPECT_EQ(childTexts(e->rootItem()), (QStringList{"Alpha", "Gesperrt", "Offen"}));
  EXPECT_EQ(projectNames(), (QStringList{"Alpha", "Gesperrt", "Offen"}));
}

TEST_F(Explorer, TheRootMadeCurrentAnyWayLeavesNoProjectToOpenOrDelete) {
  addProjects({{"Alpha", ""}, {"Beta", ""}});
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  struct Case {
    const char* how;
    std::function<void()> toRoot;
  };
  const Case cases[] = {
      {"a key", [&] { e->tree()->setCurrentItem(e->rootItem()); }},
      {"the rebuild after another window's change",
       [&] {
         shell->setPROJEKTCHANGED(true);
         ASSERT_TRUE(testsupport::waitUntil("the explorer's rebuild", [&] { return !shell->PROJEKTCHANGED(); }, 5000));
       }},
      {"the rebuild after an import",
       [&] {
         testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([](QFileDialog* d) { d->reject(); }));
         e->IMPORTPROJECTS();
       }},
  };
  for (const Case& c : cases) {
    click(e, e->rootItem()->child(0));
    ASSERT_EQ(e->currentProject(), "Alpha") << c.how;
    c.toRoot();
    ASSERT_EQ(e->tree()->currentItem(), e->rootItem()) << c.how;
    EXPECT_EQ(e->currentProject(), "") << c.how;
    for (const char* event : {"PROJEKTOEFFNEN", "PROJEKTLOESCHEN", "EXPORTCURRENTPROJECT"})
      EXPECT_FALSE(enabled(e, event)) << c.how << ": " << event;
    ui::MessageBoxRecorder boxes({ui::IDYES});
    e->PROJEKTLOESCHEN();
    e->PROJEKTOEFFNEN();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << c.how << ": " << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(projectNames(), (QStringList{"Alpha", "Beta"})) << c.how;
    EXPECT_EQ(projectWindow(), nullptr) << c.how;
  }
}

TEST_F(Explorer, ReadsTheWorkFoldersTableAndReportsOneThatCannotBeOpened) {
  addProjects({{"Alpha", ""}, {"Beta", ""}});
  for (const TableCase& c : kTableCases) {
    prepare(c);
    ui::MessageBoxRecorder boxes;
    PROJEKTEXPLORER* e = open();
    ASSERT_NE(e, nullptr) << c.what;
    expectOpeningBoxes(c, boxes);
    EXPECT_EQ(childTexts(e->rootItem()), c.damaged ? QStringList{} : (QStringList{"Alpha", "Beta"})) << c.what;
    delete shell;
    shell = nullptr;
  }
}

TEST_F(Explorer, DoubleClicksOpenTheProjectOnTheCategorysTab) {
  addProjects({{"Alpha", ""}, {"Beta", ""}});
  testsupport::writeFile(folder("Beta", "CAD") + "/plan.dwg", "dwg");
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  ui::MessageBoxRecorder boxes;

  e->TREEVIEWMOUSEBUTTONDOUBLECLICK(e->rootItem()->child(0)); // a project item opens nothing
  EXPECT_EQ(projectWindow(), nullptr);
  QTreeWidgetItem* raster = category(e, "Alpha", "Rasterdaten");
  click(e, raster);
  e->TREEVIEWMOUSEBUTTONDOUBLECLICK(raster);
  ASSERT_NE(projectWindow(), nullptr);
  EXPECT_EQ(projectWindow()->windowTitle(), "Alpha");
  EXPECT_EQ(projectWindow()->tab(), "RASTER");
  projectWindow()->parentWidget()->close(); // its frame; the explorer stays
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(projectWindow(), nullptr);

  click(e, category(e, "Beta", "Zeichnungen"));
  ASSERT_EQ(e->list()->ItemCount(), 1);
  e->LISTVIEWMOUSEBUTTONDOUBLECLICK(0);
  ASSERT_NE(projectWindow(), nullptr);
  EXPECT_EQ(projectWindow()->windowTitle(), "Beta");
  EXPECT_EQ(projectWindow()->tab(), "ZEICHNUNGEN");
  EXPECT_EQ(projectWindow()->startFile(), "plan.dwg");
  // The drawings page opens the start file in AutoCAD, which this test has
  // none of: only the AutoCAD start speaks.
  for (const QString& caption : boxes.captions()) EXPECT_TRUE(caption.contains("AutoCAD")) << caption.toStdString();
}

TEST_F(Explorer, AProjectChosenInTheListOfProjectsOpensOnItsInformationTab) {
  addProjects({{"Alpha", ""}, {"Beta", ""}});
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  e->LISTVIEWMOUSEBUTTONDOUBLECLICK(-1); // nothing chosen yet
  EXPECT_EQ(projectWindow(), nullptr);
  e->LISTVIEWMOUSEBUTTONDOWN(1);
  EXPECT_EQ(e->currentProject(), "Beta");
  EXPECT_TRUE(e->rootItem()->child(1)->isSelected());
  EXPECT_EQ(e->list()->ItemCount(), 2) << "the list of projects stays";
  e->LISTVIEWMOUSEBUTTONDOUBLECLICK(1);
  ASSERT_NE(projectWindow(), nullptr);
  EXPECT_EQ(projectWindow()->windowTitle(), "Beta");
  EXPECT_EQ(projectWindow()->tab(), "TAB_INFO");
}

TEST_F(Explorer, DeletingRefusesAnOpenProjectAndFindsTheWholeName) {
  addProjects({{"Alpha", ""}, {"Alpha Nord", ""}, {"Beta", ""}});
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  ui::MessageBoxRecorder boxes({ui::IDOK, ui::IDNO, ui::IDYES});
  shell->DATEIPROJEKTBEARBEITEN("beta");
  click(e, e->rootItem()->child(2));
  e->PROJEKTLOESCHEN();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Projekt löschen");
  EXPECT_EQ(boxes.texts()[0], "Ein geöffnetes Projekt kann nicht gelöscht werden!");

  click(e, e->rootItem()->child(0));
  e->PROJEKTLOESCHEN(); // "Nein"
  EXPECT_EQ(boxes.texts()[1], "Wollen Sie das Projekt Alpha wirklich löschen?");
  EXPECT_EQ(projectNames().size(), 3);
  click(e, e->rootItem()->child(0));
  e->PROJEKTLOESCHEN(); // "Ja"
  EXPECT_EQ(projectNames(), (QStringList{"Alpha Nord", "Beta"}));
  EXPECT_EQ(childTexts(e->rootItem()), (QStringList{"Alpha Nord", "Beta"})) << "rebuilt at once";
}

TEST_F(Explorer, RebuildsWithinASecondAfterTheTableChanged) {
  addProjects({{"Alpha", ""}});
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  addProjects({{"Neu", ""}});
  EXPECT_EQ(e->rootItem()->childCount(), 1) << "not before the flag is set";
  shell->setPROJEKTCHANGED(true);
  ASSERT_TRUE(testsupport::waitUntil("the explorer's rebuild", [&] { return !shell->PROJEKTCHANGED(); }, 5000));
  EXPECT_EQ(childTexts(e->rootItem()), (QStringList{"Alpha", "Neu"}));
  if (const QString screens = qEnvironmentVariable("CIVITECT_SCREENS"); !screens.isEmpty()) {
    shell->show();
    testsupport::waitForExposed(shell, "the shell window");
    testsupport::writeFile(folder("Neu", "CAD") + "/Bestandsplan.dwg", QByteArray(48213, 'x'));
    testsupport::writeFile(folder("Neu", "CAD") + "/Entwurf B-Plan 12.dwg", QByteArray(1302, 'x'));
    click(e, e->rootItem());
    shell->grab().save(screens + "/explorer-projects.png");
    click(e, category(e, "Neu", "Zeichnungen"));
    shell->grab().save(screens + "/explorer.png");
  }
}

// The delete dialog opened from the menu while the explorer is open takes
// the explorer's place in NPROJEKTLADEN; however it closes, it gives the
// place back, so the shell's commands bring the one explorer forward and
// the explorer alone follows PROJEKTCHANGED.
TEST_F(Explorer, TheDeleteDialogGivesTheExplorerItsPlaceBack) {
  addProjects({{"Alpha", ""}, {"Beta", ""}});
  registerProjectDialogs();
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK, deleting Beta" : "Abbruch");
    {
      ui::MessageBoxRecorder boxes({ui::IDYES});
      WDLGPROJEKTLOESCHEN d(shell);
      EXPECT_EQ(shell->NPROJEKTLADEN(), &d);
      if (ok) {
        d.form()->LV_PROJEKTE->setCurrentItem(d.form()->LV_PROJEKTE->findItems("Beta", Qt::MatchExactly).value(0));
        d.PB_OK();
      } else {
        d.PB_ABBRUCH();
      }
    }
    EXPECT_EQ(shell->NPROJEKTLADEN(), e);
    shell->DATEIPROJEKTEXPLORER();
    EXPECT_EQ(shell->mdiArea()->subWindowList().size(), 1) << "no second explorer";
  }
  ASSERT_TRUE(testsupport::waitUntil("the explorer's rebuild", [&] { return !shell->PROJEKTCHANGED(); }));
  EXPECT_EQ(childTexts(e->rootItem()), QStringList{"Alpha"});
}

// A project saved in its window: the explorer shows it as stored, with the
// time of the save, within a second.
TEST_F(Explorer, AProjectSavedInItsWindowIsShownWithItsNewTime) {
  addProjects({{"Alpha", ""}, {"Beta", ""}});
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(column(e, "UHRZEIT"), (QStringList{"10:15:00", "10:15:00"}));
  shell->DATEIPROJEKTBEARBEITEN("Alpha");
  auto* info = shell->findChild<TAB_INFO*>();
  ASSERT_NE(info, nullptr);
  info->findChild<QPlainTextEdit*>("INFO")->insertPlainText("Neue Beschreibung");
  info->PB_CHANGEINFO();
  PM_DB table;
  ASSERT_TRUE(table.SEEKEXACT("ALPHA"));
  const QString saved = table.FieldGetTrim("LASTTIME");
  EXPECT_TRUE(testsupport::waitUntil("the explorer's list with the time of the save", [&] {
    return column(e, "UHRZEIT") == QStringList{saved, "10:15:00"};
  })) << column(e, "UHRZEIT").join(", ").toStdString();
  EXPECT_EQ(column(e, "DATUM").value(0), QDate::currentDate().toString(Qt::ISODate));
}

TEST_F(Explorer, ShowsTheDemoProjectsAndTheDemoProposesItsProjectsFolder) {
  QProcess demo;
  demo.start(DEMOPROJECTS_PROGRAM, {dbk});
  ASSERT_TRUE(testsupport::waitForEnd(demo, "demoprojects"));
  ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
  PROJEKTEXPLORER* e = open();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(childTexts(e->rootItem()), (QStringList{"Bebauungsplan Altstadt Nord", "Flächennutzungsplan 2030",
                                                    "Gewerbegebiet Müllerstraße"}));
  // Stamped as new projects are, so the list says when each was changed.
  EXPECT_TRUE(testsupport::waitUntil("the demo projects in the explorer's list", [&] {
    return column(e, "DATUM") == QStringList(3, QDate::currentDate().toString(Qt::ISODate));
  })) << column(e, "DATUM").join(", ").toStdString();
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, "PROJEKT_PFAD"),
            MAKEABSOLUTEPATH(winpath::toWindows(QDir::cleanPath(dbk + "/../PROJEKTE"))));
}

TEST_F(Explorer, TheContextMenuRunsTheExplorersAndTheShellsCommands) {
  registerProjectWizard();
  addProjects({{"Alpha", ""}});
  PROJEKTEXPLORER* e = openShown();
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(choose(e, "DATEIPROJEKTNEU", testsupport::MenuChoice::Key));
  WDTAPROJEKTNEU* wizard = shell->findChild<WDTAPROJEKTNEU*>();
  ASSERT_NE(wizard, nullptr) << "the shell's DATEIPROJEKTNEU opened the wizard";
  wizard->PB_ABBRUCH();
  QTreeWidgetItem* texte = category(e, "Alpha", "Texte");
  clickItem(e, texte);
  ASSERT_EQ(e->currentProject(), "Alpha");
  ASSERT_TRUE(choose(e, "PROJEKTOEFFNEN", testsupport::MenuChoice::Click, texte));
  ASSERT_NE(projectWindow(), nullptr);
  EXPECT_EQ(projectWindow()->windowTitle(), "Alpha");
  EXPECT_EQ(projectWindow()->tab(), "TAB_INFO");
}

namespace {

// The commands of the context menu run inside the menu's own key or mouse
// handling, and the one-second timer fires inside the event loops of their
// boxes and dialogs. Neither may delete the menu or the table under them:
// the damage does not always show on the normal build, so these cases also
// run under memcheck.
class ExplorerMenu : public Explorer {
protected:
  static constexpr testsupport::MenuChoice kBothWays[] = {testsupport::MenuChoice::Key,
                                                          testsupport::MenuChoice::Click};
  static const char* named(testsupport::MenuChoice how) {
    return how == testsupport::MenuChoice::Key ? "its key" : "a click";
  }
};

// Counts the ticks of the explorer's timer (the only timer of the window).
class Ticks : public QObject {
public:
  explicit Ticks(QObject* watched) { watched->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Timer) ++count;
    return false;
  }
};

} // namespace

TEST_F(ExplorerMenu, TheImportRunsFromTheMenuRoundAfterRound) {
  addProjects({{"Alpha", ""}, {"Beta", ""}});
  PROJEKTEXPLORER* e = openShown();
  ASSERT_NE(e, nullptr);
  ui::MessageBoxRecorder boxes;
  int dialogs = 0;
  {
    // The file dialog cancelled: the tree is built anew all the same. The
    // fault showed after four or five rounds.
    testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([](QFileDialog* d) { d->reject(); }));
    for (int round = 1; round <= 5; ++round)
      for (const testsupport::MenuChoice how : kBothWays) {
        SCOPED_TRACE(QStringLiteral("round %1, %2").arg(round).arg(named(how)).toStdString());
        clickItem(e, e->rootItem()->child(1));
        ASSERT_EQ(e->currentProject(), "Beta");
        ASSERT_TRUE(choose(e, "IMPORTPROJECTS", how, e->rootItem()->child(1)));
        ASSERT_EQ(answerer.answered().size(), ++dialogs) << "the import's file dialog";
        EXPECT_EQ(childTexts(e->rootItem()), (QStringList{"Alpha", "Beta"}));
        EXPECT_EQ(e->tree()->currentItem(), e->rootItem());
        EXPECT_EQ(e->currentProject(), "");
        EXPECT_FALSE(enabled(e, "PROJEKTLOESCHEN"));
        EXPECT_TRUE(enabled(e, "EXPORTALLPROJECTS"));
      }
  }
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(projectNames(), (QStringList{"Alpha", "Beta"}));

  // A file chosen: its projects are stored and shown, Alpha under a name of
  // its own beside the one already there.
  const QString file = testsupport::makeTempDir("exporte") + "/Alpha.PED";
  {
    MyServer table("PROJEKTE", true, false, "DBFCDX");
    testsupport::ModalAnswerer answerer(
        testsupport::answerEach<QFileDialog>([&](QFileDialog* d) { testsupport::chooseFile(d, file); }));
    projectarchives::exportCurrentProject(e, table, "Alpha");
  }
  boxes.answer(ui::IDYES); // "Das Projekt Alpha ist bereits in Ihrer Projektliste enthalten."
  testsupport::ModalAnswerer answerer(
      testsupport::answerEach<QFileDialog>([&](QFileDialog* d) { testsupport::chooseFile(d, file); }));
  ASSERT_TRUE(choose(e, "IMPORTPROJECTS", testsupport::MenuChoice::Key));
  const QString dated = "Alpha (" + QDate::currentDate().toString("dd.MM.yyyy") + ")";
  EXPECT_EQ(projectNames(), (QStringList{"Alpha", "Beta", dated}));
  EXPECT_EQ(childTexts(e->rootItem()), (QStringList{"Alpha", dated, "Beta"}));
}

TEST_F(ExplorerMenu, DeletingFromTheMenuRebuildsTheTreeAndTheMenuFollows) {
  const QStringList names{"P1", "P2", "P3", "P4", "P5", "P6"};
  for (const QString& name : names) addProjects({{name, ""}});
  PROJEKTEXPLORER* e = openShown();
  ASSERT_NE(e, nullptr);
  ui::MessageBoxRecorder boxes;
  QStringList left = names;
  // "Nein" once each way, then "Ja" until no project is left.
  for (int round = 1; round <= 4; ++round)
    for (const testsupport::MenuChoice how : kBothWays) {
      SCOPED_TRACE(QStringLiteral("round %1, %2").arg(round).arg(named(how)).toStdString());
      const bool yes = round > 1;
      boxes.answer(yes ? ui::IDYES : ui::IDNO);
      QTreeWidgetItem* first = e->rootItem()->child(0);
      clickItem(e, first);
      ASSERT_EQ(e->currentProject(), left.first());
      ASSERT_TRUE(choose(e, "PROJEKTLOESCHEN", how, first));
      EXPECT_EQ(boxes.texts().last(), "Wollen Sie das Projekt " + left.first() + " wirklich löschen?");
      if (yes) left.removeFirst();
      EXPECT_EQ(projectNames(), left);
      EXPECT_EQ(childTexts(e->rootItem()), left);
    }
  // No project left: the same menu offers only a new project and the import.
  for (const char* event : {"PROJEKTOEFFNEN", "PROJEKTLOESCHEN", "EXPORTCURRENTPROJECT", "EXPORTALLPROJECTS"})
    EXPECT_FALSE(enabled(e, event)) << event;
  for (const char* event : {"DATEIPROJEKTNEU", "IMPORTPROJECTS"})
    EXPECT_TRUE(enabled(e, event)) << event;
  // and all of them again once a project is there
  addProjects({{"Neu", ""}});
  shell->setPROJEKTCHANGED(true);
  ASSERT_TRUE(testsupport::waitUntil("the explorer's rebuild", [&] { return !shell->PROJEKTCHANGED(); }));
  EXPECT_TRUE(enabled(e, "EXPORTALLPROJECTS"));
  clickItem(e, e->rootItem()->child(0));
  for (const char* event : {"PROJEKTOEFFNEN", "PROJEKTLOESCHEN", "EXPORTCURRENTPROJECT", "EXPORTALLPROJECTS"})
    EXPECT_TRUE(enabled(e, event)) << event;
}

TEST_F(ExplorerMenu, TheTimerLeavesTableAndTreeToTheImportsDialogAndRebuildsAfterIt) {
  addProjects({{"Alpha", ""}, {"Beta", ""}});
  PROJEKTEXPLORER* e = openShown();
  ASSERT_NE(e, nullptr);
  Ticks ticks(e);
  testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
    // Meanwhile another window stores a project and says so.
    addProjects({{"Neu", ""}});
    shell->setPROJEKTCHANGED(true);
    const int seen = ticks.count;
    EXPECT_TRUE(testsupport::waitUntil("two ticks of the explorer's timer", [&] { return ticks.count >= seen + 2; }));
    EXPECT_TRUE(shell->PROJEKTCHANGED()) << "the change waits for the import";
    EXPECT_EQ(childTexts(e->rootItem()), (QStringList{"Alpha", "Beta"}));
    d->reject();
  }));
  ASSERT_TRUE(choose(e, "IMPORTPROJECTS", testsupport::MenuChoice::Key));
  ASSERT_EQ(answerer.answered().size(), 1);
  ASSERT_TRUE(testsupport::waitUntil("the explorer's rebuild after the import", [&] { return !shell->PROJEKTCHANGED(); }));
  EXPECT_EQ(childTexts(e->rootItem()), (QStringList{"Alpha", "Beta", "Neu"}));
}

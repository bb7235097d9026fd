// A file page of the project window: its mask, view and sort column kept in
// the registry under the page's name, open and new through the desktop,
// delete and drop.
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QTreeView>
#include <QPushButton>
#include <gtest/gtest.h>

#include "lib/kv_class/mylistview.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/shell/shell.h"
#include "project/window/pm_menu.h"
#include "project/window/pm_tab.h"
#include "project/window/projectfilelist.h"
#include "tests/project/window/pagesfixture.h"
#include "ui_TAB_PROJEKTE_DATEIEN.h"

namespace {

class FilePage : public ProjectPagesFixture {
protected:
  void SetUp() override {
    ProjectPagesFixture::SetUp();
    // The three files have 10, 2 and 5 bytes, so sorting by size gives a different order from
    // sorting by name.
    testsupport::writeFile(dir("TEXTE") + "/Begruendung.doc", "0123456789");
    testsupport::writeFile(dir("TEXTE") + "/Anlage.doc", "01");
    testsupport::writeFile(dir("TEXTE") + "/liesmich.txt", "01234");
    // No program is really started: the runner notes the call and reports success. setRunner hands
    // back the runner it replaces, which is kept for TearDown.
    previous = shell::setRunner([this](const QString& what, const QStringList& args) {
      // Program and arguments become one string joined by blanks, so "open" with one path is noted
      // as "open <path>".
      started << (QStringList{what} + args).join(QLatin1Char(' '));
      return true;
    });
  }
  void TearDown() override {
    // The recording runner captures this fixture, so it must be taken out before the fixture is
    // gone.
    shell::setRunner(previous);
    ProjectPagesFixture::TearDown();
  }
  // Builds a page on the folder TEXTE as a child of the project window. The mask *.DOC set here
  // does not last: once shown, the page has the mask stored under its name, or *.* if there is
  // none. The name must therefore be set before SHOW.
  PM_TAB* makePage(const QString& name = QStringLiteral("Texte")) {
    auto* page = new PM_TAB(window);
    page->setTYP(QStringLiteral("*.DOC"));
    page->setPFAD(winpath::toWindows(dir("TEXTE")) + QLatin1Char('\\'));
    page->setICONINDEX(2);
    page->CREATELISTVIEWCOLUMNS();
    page->CREATELISTVIEWITEMS();
    page->setNAME(name);
    page->resize(900, 450);
    page->SHOW();
    return page;
  }
  // Reads the names row by row from the list as displayed, so a comparison checks the mask and the
  // sort order together.
  QStringList names(PM_TAB* page) {
    QStringList out;
    for (int r = 0; r < page->formUi()->LV_DATEIEN->ItemCount(); ++r) out << page->fileList()->nameAt(r);
    return out;
  }

  // One entry for each program start, in order; the tests clear it between steps.
  QStringList started;
  shell::Runner previous;
};

} // namespace

TEST_F(FilePage, MaskViewAndSortColumnAreKeptUnderThePageName) {
  PM_TAB* page = makePage();
  auto* ui = page->formUi();
  // Without a stored mask the page lists everything once shown, in large icons.
  EXPECT_EQ(page->TYP(), QStringLiteral("*.*"));
  EXPECT_EQ(names(page).size(), 3);
  EXPECT_EQ(ui->LV_DATEIEN->viewMode(), MyListView::LargeIconView);
  EXPECT_FALSE(ui->PB_BEARBEITEN->isEnabled());
  EXPECT_GE(ui->CB_TYP->findText(QStringLiteral("*.DOC")), 0) << "the kinds the MIME database knows";

  // The mask is put into the box and the selection handler is then called directly. Of the three
  // files only liesmich.txt drops out.
  ui->CB_TYP->setCurrentText(QStringLiteral("*.DOC"));
  page->LISTBOXSELECT();
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, projectfiles::kDateitypKey, QStringLiteral("Texte")), "*.DOC");
  EXPECT_EQ(names(page), (QStringList{"Anlage.doc", "Begruendung.doc"}));

  page->fileList()->menu()->item(1441)->trigger(); // "&Details"
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, projectfiles::kAnsichtKey, QStringLiteral("Texte")), "RB_DETAIL");
  EXPECT_EQ(ui->LV_DATEIEN->viewMode(), MyListView::ReportView);
  EXPECT_FALSE(page->fileList()->menu()->item(1443)->isEnabled()) << "no drawing import on a file page";

  // Sorting by size, largest first after a second click.
  ui->LV_DATEIEN->reportView()->header()->sectionClicked(1);
  // The sort column has its own value, the page's name with "_Sort" added, beside the one for the
  // view.
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, projectfiles::kAnsichtKey, QStringLiteral("Texte_Sort")), "GROESSE");
  ui->LV_DATEIEN->reportView()->header()->sectionClicked(1);
  // Begruendung.doc with 10 bytes now stands before Anlage.doc with 2.
  EXPECT_EQ(names(page), (QStringList{"Begruendung.doc", "Anlage.doc"}));

  // The next project window shows the page as it was left, in every project.
  PM_TAB* next = makePage();
  // The new page was given no settings by the test, so the mask, view and button value can only
  // come from what the first page stored.
  EXPECT_EQ(next->TYP(), QStringLiteral("*.DOC"));
  EXPECT_EQ(next->formUi()->LV_DATEIEN->viewMode(), MyListView::ReportView);
  EXPECT_EQ(next->formUi()->RBG_ANSICHT->value(), QStringLiteral("4"));
  // Another page keeps its own.
  PM_TAB* other = makePage(QStringLiteral("Tabellen"));
  // This page lists the same folder and differs only in its name, under which nothing is stored,
  // so it starts with the defaults.
  EXPECT_EQ(other->TYP(), QStringLiteral("*.*"));
  EXPECT_EQ(other->formUi()->LV_DATEIEN->viewMode(), MyListView::LargeIconView);
}

TEST_F(FilePage, OpensWithTheDesktopAndStartsItsProgramForANewFile) {
  PM_TAB* page = makePage();
  // The method is called directly, past the disabled button, so it has to cope with an empty
  // selection itself.
  page->PB_BEARBEITEN();
  EXPECT_TRUE(started.isEmpty()) << "nothing clicked yet";
  page->LISTVIEWMOUSEBUTTONDOWN(page->fileList()->rowOf("Anlage.doc"));
  EXPECT_TRUE(page->formUi()->PB_BEARBEITEN->isEnabled());
  // Row -1 stands for a click beside the entries and clears the selection.
  page->LISTVIEWMOUSEBUTTONDOWN(-1);
  EXPECT_FALSE(page->formUi()->PB_BEARBEITEN->isEnabled());
  page->fileList()->menu()->item(1431)->trigger(); // "Ö&ffnen"
  EXPECT_TRUE(started.isEmpty()) << "the selection was cleared";
  page->LISTVIEWMOUSEBUTTONDOWN(page->fileList()->rowOf("Anlage.doc"));
  page->PB_BEARBEITEN();
  ASSERT_EQ(started.size(), 1);
  // The page was given its folder in Windows form, but the program receives the native path.
  EXPECT_EQ(started[0], QStringLiteral("open ") + dir("TEXTE") + QStringLiteral("/Anlage.doc"));

  // The desktop's program for the page's kind, named by its MIME database
  // (xdg-mime names only entries whose program is there).
  const QString xdg = testsupport::makeTempDir(QStringLiteral("xdg"));
  QDir().mkpath(xdg + "/config");
  QDir().mkpath(xdg + "/data/applications");
  testsupport::writeFile(xdg + "/data/applications/schreiber.desktop",
                         "[Desktop Entry]\nType=Application\nName=Schreiber\nExec=/bin/echo --neu %U\n");
  testsupport::writeFile(xdg + "/config/mimeapps.list", "[Default Applications]\napplication/msword=schreiber.desktop\n");
  // The three variables point the desktop lookup at the temporary folders, so the programs
  // installed on the machine do not decide the result.
  qputenv("XDG_CONFIG_HOME", (xdg + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (xdg + "/data").toUtf8());
  qputenv("XDG_DATA_DIRS", (xdg + "/data").toUtf8());
  started.clear();
  // These two assertions check the prepared desktop first, so a failure there is not mistaken for
  // one in PB_NEU.
  ASSERT_EQ(shell::mimeTypeOfExtension(QStringLiteral("doc")), QStringLiteral("application/msword"));
  ASSERT_EQ(shell::defaultApplication(QStringLiteral("application/msword")), QStringLiteral("schreiber.desktop"));
  page->PB_NEU();
  // The placeholder %U from the Exec line is dropped, as there is no file to pass: "/bin/echo
  // --neu %U" becomes "/bin/echo --neu".
  EXPECT_EQ(started, QStringList{QStringLiteral("/bin/echo --neu")});
  EXPECT_EQ(QDir(dir("TEXTE")).entryList(QDir::Files).size(), 3) << "no placeholder file";

  // A kind the desktop knows no program for says so.
  testsupport::writeFile(xdg + "/config/mimeapps.list", "[Default Applications]\n");
  // The folder is emptied and created again, and the list is refilled to match. Any file found at
  // the end would then have been made by PB_NEU.
  QDir(dir("TEXTE")).removeRecursively();
  QDir().mkpath(dir("TEXTE"));
  page->CREATELISTVIEWITEMS();
  started.clear();
  ui::MessageBoxRecorder boxes;
  page->PB_NEU();
  EXPECT_TRUE(started.isEmpty());
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(QDir(dir("TEXTE")).entryList(QDir::Files).isEmpty());
}

TEST_F(FilePage, DeleteAsksWithTheFullPathAndDropAsksOnlyForExistingFiles) {
  PM_TAB* page = makePage();
  page->LISTVIEWMOUSEBUTTONDOWN(page->fileList()->rowOf("liesmich.txt"));
  {
    // Each recorder lives in its own block, so its answers and its count of boxes belong to one
    // deletion only.
    ui::MessageBoxRecorder boxes({ui::IDNO});
    page->PB_LOESCHEN();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Datei löschen"));
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Wollen Sie die Datei\r\n") + winpath::toWindows(dir("TEXTE")) +
                                         QStringLiteral("\\liesmich.txt\r\nwirklich löschen?"));
  }
  EXPECT_EQ(names(page).size(), 3);
  {
    ui::MessageBoxRecorder boxes({ui::IDYES});
    page->PB_LOESCHEN();
  }
  EXPECT_EQ(names(page).size(), 2);
  EXPECT_EQ(page->SELECTEDITEM(), QString()) << "nothing deleted stays selected";
  EXPECT_FALSE(page->formUi()->PB_BEARBEITEN->isEnabled());
  // A cleared selection is not deleted from the menu.
  page->LISTVIEWMOUSEBUTTONDOWN(page->fileList()->rowOf("Anlage.doc"));
  // Selecting a file and then clearing it checks that the page does not fall back on the earlier
  // choice.
  page->LISTVIEWMOUSEBUTTONDOWN(-1);
  {
    // Yes is ready as the answer, so a question asked by mistake would also delete a file and show
    // in the count below.
    ui::MessageBoxRecorder boxes({ui::IDYES});
    page->fileList()->menu()->item(1435)->trigger(); // "&Löschen..."
    EXPECT_TRUE(boxes.boxes().isEmpty());
  }
  EXPECT_EQ(names(page).size(), 2);

  const QString source = testsupport::makeTempDir(QStringLiteral("ablage"));
  testsupport::writeFile(source + "/Anlage.doc", "neu");
  testsupport::writeFile(source + "/Foto.jpg", "jpg");
  // One answer is enough for two files: Anlage.doc exists and is asked about, while Foto.jpg is
  // new and copied without a question.
  ui::MessageBoxRecorder boxes({ui::IDYES});
  page->DROP({source + "/Anlage.doc", source + "/Foto.jpg"});
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(testsupport::readFile(dir("TEXTE") + "/Anlage.doc"), "neu");
  EXPECT_EQ(testsupport::readFile(dir("TEXTE") + "/Foto.jpg"), "jpg");
  // Two files were left after the deletion. The overwritten Anlage.doc adds no row and Foto.jpg
  // adds one, which makes three.
  EXPECT_EQ(names(page).size(), 3);
}

// The new-project wizard: the proposals below PROJEKT_PFAD (or the start
// drive), the pages back and forth, names taken by case or refused by length,
// the record and folders "&Fertig" writes, and the project it opens; a folder
// that cannot be created is named; "&Abbrechen" writes nothing.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "project/window/wdtapm.h"
#include "project/wizard/choosefolder.h"
#include "project/wizard/wdtaprojektneu.h"
#include "project/wizard/wsdta_neuesprojektbild.h"
#include "tests/project/projectworkfolder.h"
#include "tests/support/formcheck.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "ui_WDTAPROJEKTNEU_VO.h"

namespace {

// Each test gets a fresh fixture. The shell is a member, so it is built before SetUp fills the
// registry and is destroyed after any wizard a test body holds on its stack.
class Wizard : public projecttest::WorkFolder {
protected:
  void SetUp() override {
    WorkFolder::SetUp();
    // drive D: is a folder of the test
    driveD = testsupport::makeTempDir("laufwerk-d");
    // The drive table maps "D:" to a temporary folder, so a path such as D:\Projekte\Neubau
    // Nord\CAD is created as Projekte/Neubau Nord/CAD below driveD, where the tests look for it.
    RegistryWrite(HKEY_CURRENT_USER, QString::fromLatin1(winpath::kDriveTableKey), "D:", driveD);
    // The closing backslash matters: the wizard joins base and name without adding a separator, as
    // the second case of ProposesTheFoldersBelowTheBaseFolder shows.
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "PROJEKT_PFAD", "D:\\Projekte\\");
    registerProjectWindow();
    registerProjectWizard();
  }
  // Types `text` and goes on, as the user does.
  static void next(WDTAPROJEKTNEU& w, const QString& text) {
    w.typeText(text);
    // PB_WEITER() is called directly and not through a click, so the button's state has to be
    // checked here. A failed ASSERT leaves only this helper, not the test: the wizard then stays
    // on its page and the caller's next check fails too.
    ASSERT_TRUE(w.form()->PB_WEITER->isEnabled());
    w.PB_WEITER();
  }
  // The proposals of pages 2 to 7 for `name`, each taken as proposed.
  static QStringList proposals(WDTAPROJEKTNEU& w, const QString& name) {
    QStringList shown;
    next(w, name);
    // The edit line is read before the page is left. Six rounds collect six proposals, and the
    // last one moves from page 7 to page 8, which has no folder line.
    for (int page = 2; page <= 7; ++page) {
      shown << w.SLE_NEU();
      w.PB_WEITER();
    }
    return shown;
  }

  QString driveD;
  MYSHELLWINDOW shell;
};

} // namespace

TEST_F(Wizard, ProposesTheFoldersBelowTheBaseFolder) {
  struct Case {
    const char* base; // PROJEKT_PFAD
    QStringList expected;
  };
  const QString n = "Neubau Nord";
  // Only the first case lists all six pages; drawings and raster images share CAD, so that folder
  // appears twice. The second case has no closing backslash, and base and name run together to
  // D:\ProjekteNeubau Nord.
  const Case cases[] = {
      {"D:\\Projekte\\",
       {"D:\\Projekte\\Neubau Nord\\CAD", "D:\\Projekte\\Neubau Nord\\CAD", "D:\\Projekte\\Neubau Nord\\SACHDAT",
        "D:\\Projekte\\Neubau Nord\\TEXTE", "D:\\Projekte\\Neubau Nord\\TABELLEN",
        "D:\\Projekte\\Neubau Nord\\MULTIMEDIA"}},
      {"D:\\Projekte", {"D:\\ProjekteNeubau Nord\\CAD"}},
      {"", {gcStartDrive + "Neubau Nord\\CAD"}},
  };
  for (const Case& c : cases) {
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "PROJEKT_PFAD", QString::fromUtf8(c.base));
    WDTAPROJEKTNEU w(&shell);
    const QStringList shown = proposals(w, n);
    // Only as many proposals are compared as the case lists, so a case with one entry checks page
    // 2 alone.
    EXPECT_EQ(shown.mid(0, c.expected.size()), c.expected) << c.base;
    EXPECT_EQ(w.page(), 8);
  }
}

TEST_F(Wizard, PagesKeepWhatWasStoredAndEditsProposeFromThem) {
  WDTAPROJEKTNEU w(&shell);
  EXPECT_EQ(w.form()->FT_PROJEKTNAME->text(), "Namenlos");
  EXPECT_FALSE(w.form()->PB_WEITER->isEnabled());
  EXPECT_FALSE(w.form()->PB_BACK->isEnabled());
  EXPECT_TRUE(w.form()->PB_SUCHEN->isHidden());
  EXPECT_EQ(w.form()->GB_PROJEKTNEU->title(), "Projektname");
  next(w, "Neubau Nord");
  EXPECT_EQ(w.form()->FT_PROJEKTNAME->text(), "Neubau Nord");
  EXPECT_EQ(w.form()->GB_PROJEKTNEU->title(), "Verzeichnis für Zeichnungen");
  EXPECT_FALSE(w.form()->PB_SUCHEN->isHidden());
  w.typeText("");
  EXPECT_FALSE(w.form()->PB_WEITER->isEnabled()) << "no page is left with an empty line";
  next(w, "D:\\Projekte\\Neubau Nord\\CAD");
  next(w, "E:\\Luftbilder"); // raster elsewhere
  // A raster folder ending in CAD led page 4 to propose SACHDAT beside it, as in the test above.
  // E:\Luftbilder has no such ending, so it comes back as it stands.
  EXPECT_EQ(w.SLE_NEU(), "E:\\Luftbilder") << "the proposal is the raster folder unchanged";
  next(w, "D:\\Projekte\\Neubau Nord\\SACHDAT");
  EXPECT_EQ(w.page(), 5);
  w.PB_BACK();
  w.PB_BACK();
  w.PB_BACK();
  EXPECT_EQ(w.page(), 2);
  // The line shows the folder without the closing backslash that the record carries in Z_PFAD.
  EXPECT_EQ(w.SLE_NEU(), "D:\\Projekte\\Neubau Nord\\CAD");
  next(w, "D:\\Zeichnungen");
  EXPECT_EQ(w.SLE_NEU(), "E:\\Luftbilder") << "page 3 shows the raster folder stored before";
  // Five steps, from page 3 to page 8, take what each page shows: the stored raster and SACHDAT
  // folders first, then the proposals of pages 5 to 7.
  for (int page = 3; page <= 7; ++page) w.PB_WEITER();
  EXPECT_EQ(w.page(), 8);
  EXPECT_TRUE(w.form()->PB_WEITER->isHidden());
  EXPECT_FALSE(w.form()->PB_FERTIG->isHidden());
  EXPECT_FALSE(w.form()->MLE_INFO->isHidden());
  EXPECT_TRUE(w.form()->SLE_NEU->isHidden());
  w.form()->MLE_INFO->setPlainText("Beschreibung");
  w.PB_BACK();
  EXPECT_EQ(w.page(), 7);
  EXPECT_FALSE(w.form()->SLE_NEU->isHidden());
  // Drawings and raster images now lie outside D:\Projekte, yet page 7 still proposes a folder
  // below Neubau Nord: the SACHDAT folder typed on page 4 was kept while going back and forth.
  EXPECT_EQ(w.SLE_NEU(), "D:\\Projekte\\Neubau Nord\\MULTIMEDIA");
  w.PB_WEITER();
  EXPECT_EQ(w.form()->MLE_INFO->toPlainText(), "Beschreibung");
  // The pictures are written only when the variable names a folder; the checks above run either
  // way.
  if (const QString screens = qEnvironmentVariable("CIVITECT_SCREENS"); !screens.isEmpty()) {
    QFile::copy(testsupport::sourceDir() + "/../samples/workdir/DBK/ProjNeu.BMP", dbk + "/ProjNeu.BMP");
    // The form was built before the bitmap was copied into the work folder, so the picture has to
    // be loaded again.
    w.form()->PICTURE->reload();
    w.show();
    testsupport::waitForExposed(&w, "the wizard");
    w.grab().save(screens + "/wizard-page8.png");
    w.PB_BACK();
    w.PB_BACK();
    w.PB_BACK();
    w.grab().save(screens + "/wizard-page5.png");
  }
}

TEST_F(Wizard, TakenAndOverlongNamesStayOnPageOne) {
  addProjects({{"Neubau Nord", ""}});
  ui::MessageBoxRecorder boxes;
  WDTAPROJEKTNEU w(&shell);
  // The lookup ignores case, while the box quotes the name as it was typed, not as the table
  // spells it.
  next(w, "neubau nord");
  EXPECT_EQ(w.page(), 1);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Neues Projekt");
  EXPECT_EQ(boxes.texts()[0], "Das Projekt >neubau nord< existiert bereits! Wählen Sie im Menü 'Projekt öffnen' oder "
                              "geben Sie einen anderen Projektnamen ein!");
  next(w, QString(201, 'x'));
  EXPECT_EQ(w.page(), 1);
  // The recorder keeps adding up over the whole test, so the counts run 1, 2, 3 and each step must
  // add exactly one box.
  EXPECT_EQ(boxes.boxes().size(), 2);
  next(w, "Neubau"); // begins like a project: free
  EXPECT_EQ(w.page(), 2);
  w.PB_BACK();
  // This is the opposite of the case before: the new name is longer than the stored one and begins
  // with it. Neither direction counts as taken, so the lookup has to compare whole names.
  next(w, "Neubau Nord 2");
  EXPECT_EQ(w.page(), 2);
  // "D:\" and 200 letters make 203 characters, and the closing backslash added for storing makes
  // 204. The folder is refused when page 2 is left, not later when the record is written.
  next(w, "D:\\" + QString(200, 'y')); // too long once stored
  EXPECT_EQ(w.page(), 2);
  EXPECT_EQ(boxes.boxes().size(), 3);
}

TEST_F(Wizard, ANameThatCannotNameAFolderIsRefusedWithABox) {
  const QString folderText = "\r\nenthält eine Verzeichnisangabe";
  const struct {
    const char* name;
    QString box; // what the box says first
  } cases[] = {
      {"../Test/Plan", "Der Projektname\r\n../Test/Plan" + folderText},
      {"..", "Der Projektname\r\n.." + folderText},
      {".", "Der Projektname\r\n." + folderText},
      {"Nord\\Süd", "Der Projektname\r\nNord\\Süd" + folderText},
      {"Nord/Süd", "Der Projektname\r\nNord/Süd" + folderText},
      {"C:Plan", "Der Projektname\r\nC:Plan" + folderText},
      {"   ", "Bitte geben Sie einen Projektnamen ein!"},
      {"Nord\nSüd", QString::fromUtf8("Der Projektname\r\nNord[Zeilenumbruch]Süd\r\nenthält einen Zeilenumbruch.")},
      {"Nord\tSüd", QString::fromUtf8("Der Projektname\r\nNord[Tabulator]Süd\r\nenthält einen Tabulator.")},
  };
  // A new wizard and a new recorder for each name keep the count at one box and the start on page
  // 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WDTAPROJEKTNEU w(&shell);
    ui::MessageBoxRecorder boxes;
    // The name of three blanks passes the button check in next(): only an empty line disables the
    // button, so blanks are refused when the page is left.
    next(w, QString::fromUtf8(c.name));
    EXPECT_EQ(w.page(), 1);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.captions()[0], "Neues Projekt");
    EXPECT_TRUE(boxes.texts()[0].startsWith(c.box)) << boxes.texts()[0].toStdString();
    // The same wizard goes on after a refusal, so a refused name must leave nothing behind that
    // blocks the next one.
    next(w, "Nord Süd");
    EXPECT_EQ(w.page(), 2) << "a plain name goes on";
  }
  // dots within a name name no folder
  for (const char* name : {"Alt..Neu", "Abschnitt 1..3", "..Vorentwurf", "Stand 2019.."}) {
    SCOPED_TRACE(name);
    WDTAPROJEKTNEU w(&shell);
    ui::MessageBoxRecorder boxes;
    next(w, QString::fromUtf8(name));
    EXPECT_EQ(w.page(), 2);
    EXPECT_EQ(boxes.texts(), QStringList{});
  }
  // nor does a folder with a control character leave its page
  WDTAPROJEKTNEU w(&shell);
  next(w, "Nord Süd");
  ui::MessageBoxRecorder boxes;
  // The box below quotes the folder with its closing backslash and writes the line break as
  // [Zeilenumbruch], so the reader can see where it stands.
  next(w, "D:\\Projekte\\Nord\nSüd\\CAD");
  EXPECT_EQ(w.page(), 2);
  EXPECT_EQ(boxes.texts(),
            QStringList{QString::fromUtf8("Das Verzeichnis im Feld Z_PFAD\r\nD:\\Projekte\\Nord[Zeilenumbruch]Süd\\CAD\\"
                                          "\r\nenthält einen Zeilenumbruch.")});
  EXPECT_EQ(QDir(driveD).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{}) << "no folder was made";
}

// A letter the tables' code page lacks is refused on the page that takes
// it, with a box naming the field and the letters, before anything is made:
// in the name (given or typed), in a folder, in the description (the edit
// keeps what it had). No record, no folder.
TEST_F(Wizard, ALetterTheProjectTableCannotStoreIsRefusedOnItsPage) {
  // Windows-1252 has á and ß but not ř, so the box must name that one letter only.
  const QString name = QString::fromUtf8("Bebauungsplan Dvořák-Straße");
  const QString letterR = QString::fromUtf8(": das Zeichen ř gibt es in seinem Zeichensatz Windows-1252 nicht, Daten nicht gespeichert!");
  WDTAPROJEKTNEU w(&shell);
  {
    ui::MessageBoxRecorder boxes;
    // Text set as a whole gets into the line and is refused when the page is left. The key event
    // further down is refused at once, before the letter reaches the line.
    next(w, name);
    EXPECT_EQ(w.page(), 1);
    EXPECT_EQ(boxes.captions(), QStringList{"Neues Projekt"});
    EXPECT_EQ(boxes.texts(), QStringList{"Der Wert " + name + " passt nicht in das Feld P_NAME" + letterR});
  }
  {
    ui::MessageBoxRecorder boxes;
    w.typeText("Bebauungsplan Dvo");
    // The event carries its letter as text without a known key code, so it takes the edit's own
    // path for typed input, which typeText does not test.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("ř"));
    QApplication::sendEvent(w.form()->SLE_NEU, &key);
    EXPECT_EQ(w.SLE_NEU(), "Bebauungsplan Dvo") << "the line keeps what it had";
    EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8("Der Wert Bebauungsplan Dvoř passt nicht in das Feld P_NAME") + letterR});
  }
  next(w, QString::fromUtf8("Bebauungsplan Dvorak-Straße"));
  ASSERT_EQ(w.page(), 2);
  {
    ui::MessageBoxRecorder boxes;
    // Of the letters in Łódź, the code page has ó and d, so the box lists just Ł and ź, and in the
    // plural form.
    next(w, QString::fromUtf8("D:\\Projekte\\Łódź\\CAD"));
    EXPECT_EQ(w.page(), 2);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QString::fromUtf8("passt nicht in das Feld Z_PFAD: die Zeichen Ł und ź gibt es")))
        << boxes.texts()[0].toStdString();
  }
  next(w, "D:\\Projekte\\Lodz\\CAD");
  for (int page = 3; page <= 7; ++page) w.PB_WEITER();
  ASSERT_EQ(w.page(), 8);
  {
    ui::MessageBoxRecorder boxes;
    w.form()->MLE_INFO->setPlainText("Bebauung");
    QApplication::clipboard()->setText(QString::fromUtf8(" für Fläche ≥ 1 ha"));
    // setPlainText leaves the cursor at the start, so it is moved to the end to paste behind
    // "Bebauung". The ≥ makes the edit refuse the whole paste, including the letters it could
    // store.
    w.form()->MLE_INFO->moveCursor(QTextCursor::End);
    w.form()->MLE_INFO->paste();
    EXPECT_EQ(w.form()->MLE_INFO->toPlainText(), "Bebauung");
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QString::fromUtf8("Feld INFO: das Zeichen ≥"))) << boxes.texts()[0].toStdString();
  }
  w.PB_ABBRUCH();
  EXPECT_EQ(projectNames(), QStringList{});
  EXPECT_EQ(QDir(driveD).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{}) << "no folder was made";
}

TEST_F(Wizard, ARecordTheTableRefusesIsReportedByNameAndLeavesNoBlankRecord) {
  for (const projecttest::Refusal& r : projecttest::kRefusals) {
    SCOPED_TRACE(r.what);
    {
      WDTAPROJEKTNEU w(&shell);
      proposals(w, "Neubau Nord");
      ui::MessageBoxRecorder boxes;
      {
        // The refusal lasts only for this inner block: PB_FERTIG meets it, and the checks after it
        // read the table under normal conditions.
        const projecttest::TableRefuses refusing(r, dbk);
        w.PB_FERTIG();
      }
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.captions()[0], "Neues Projekt");
      EXPECT_TRUE(boxes.texts()[0].startsWith("Das Projekt Neubau Nord konnte nicht angelegt werden!\r\n"))
          << boxes.texts()[0].toStdString();
      EXPECT_EQ(w.page(), 8) << "the wizard stays open";
      EXPECT_EQ(projectNames(), QStringList{});
    }
    // The names are read twice, once with the wizard still open and once after its destructor has
    // run, so a blank record written on closing would show up here.
    EXPECT_EQ(projectNames(), QStringList{}) << "nor when the wizard closes";
    EXPECT_FALSE(shell.PROJEKTCHANGED());
    EXPECT_EQ(shell.openProjectNames(), QStringList{});
    // The record comes before the folders: if the table refuses it, not even the project folder is
    // made.
    EXPECT_FALSE(QFileInfo::exists(driveD + "/Projekte/Neubau Nord"));
  }
}

TEST_F(Wizard, TakenNamesAreFoundInTheWorkFolderWhereverTheProcessStands) {
  addProjects({{"Neubau Nord", ""}});
  // The process now stands outside the work folder, so a table opened by a path relative to the
  // current folder would not be found and the name would seem free.
  ASSERT_TRUE(QDir::setCurrent(testsupport::makeTempDir(QStringLiteral("anderswo"))));
  ui::MessageBoxRecorder boxes;
  WDTAPROJEKTNEU w(&shell);
  next(w, "Neubau Nord");
  EXPECT_EQ(w.page(), 1);
  EXPECT_EQ(boxes.captions(), QStringList{"Neues Projekt"});
}

TEST_F(Wizard, FertigWritesTheRecordCreatesTheFoldersAndOpensTheProject) {
  // The wizard lives on the heap and deletes itself on closing, so w must not be used after
  // PB_FERTIG.
  WDTAPROJEKTNEU* w = new WDTAPROJEKTNEU(&shell);
  w->setAttribute(Qt::WA_DeleteOnClose);
  proposals(*w, "Neubau Nord");
  w->form()->MLE_INFO->setPlainText("Bebauung nördlich der Bahn");
  ui::MessageBoxRecorder boxes;
  w->PB_FERTIG();
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();

  PM_DB table;
  // The search key is the name in capitals, although the record holds "Neubau Nord".
  ASSERT_TRUE(table.SEEKEXACT("NEUBAU NORD"));
  EXPECT_EQ(table.FieldGetTrim("Z_PFAD"), "D:\\Projekte\\Neubau Nord\\CAD\\");
  EXPECT_EQ(table.FieldGetTrim("R_PFAD"), "D:\\Projekte\\Neubau Nord\\CAD\\");
  EXPECT_EQ(table.FieldGetTrim("S_PFAD"), "D:\\Projekte\\Neubau Nord\\SACHDAT\\");
  EXPECT_EQ(table.FieldGetTrim("T_PFAD"), "D:\\Projekte\\Neubau Nord\\TEXTE\\");
  EXPECT_EQ(table.FieldGetTrim("K_PFAD"), "D:\\Projekte\\Neubau Nord\\TABELLEN\\");
  EXPECT_EQ(table.FieldGetTrim("M_PFAD"), "D:\\Projekte\\Neubau Nord\\MULTIMEDIA\\");
  // The table was empty, so this is the number the first project gets.
  EXPECT_EQ(table.FIELDGET("P_NR").toLongLong(), 1000);
  EXPECT_EQ(table.FieldGetTrim("INFO"), "Bebauung nördlich der Bahn");
  // Computer and user names are cut to 20 characters, so the expected values are cut the same way.
  EXPECT_EQ(table.FieldGetTrim("ERZEUGER"), ComputerName().left(20));
  EXPECT_EQ(table.FieldGetTrim("BEARBEITER"), ComputerName().left(20));
  EXPECT_EQ(table.FieldGetTrim("ERZ_NAME"), GetWinUser().left(20));
  EXPECT_EQ(table.FieldGetTrim("BEARB_NAME"), GetWinUser().left(20));
  EXPECT_EQ(table.FIELDGET("FIRSTWRITE").toDate(), QDate::currentDate());
  EXPECT_EQ(table.FIELDGET("LASTWRITE").toDate(), QDate::currentDate());
  EXPECT_TRUE(QTime::fromString(table.FieldGetTrim("FIRSTTIME"), "HH:mm:ss").isValid());
  EXPECT_EQ(table.FieldGetTrim("VERZEICHN"), "");
  for (const char* sub : {"CAD", "SACHDAT", "TEXTE", "TABELLEN", "MULTIMEDIA"})
    EXPECT_TRUE(QFileInfo(driveD + "/Projekte/Neubau Nord/" + sub).isDir()) << sub;

  EXPECT_TRUE(shell.PROJEKTCHANGED());
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Neubau Nord"});
}

TEST_F(Wizard, FertigChecksTheNameAgainAndNamesAFolderItCannotCreate) {
  // An ordinary file named Datei stands where D:\Datei would have to be a folder, so D:\Datei\CAD
  // cannot be created.
  testsupport::writeFile(driveD + "/Datei", "a file where a folder should be");
  {
    WDTAPROJEKTNEU w(&shell);
    next(w, "Alpha");
    next(w, "D:\\Datei\\CAD");
    next(w, "D:\\Alpha\\CAD"); // the other folders follow the raster folder
    for (int page = 4; page <= 7; ++page) w.PB_WEITER();
    ui::MessageBoxRecorder boxes;
    w.PB_FERTIG();
    ASSERT_EQ(boxes.boxes().size(), 1) << "one warning for the one folder";
    EXPECT_EQ(boxes.captions()[0], "Neues Projekt");
    EXPECT_TRUE(boxes.texts()[0].startsWith("Das Verzeichnis D:\\Datei\\CAD\\ konnte nicht angelegt werden!"));
    // The record is written before the folders and is not taken back when one of them fails.
    EXPECT_EQ(projectNames(), QStringList{"Alpha"}) << "the record stays";
  }
  WDTAPROJEKTNEU w(&shell);
  next(w, "Beta");
  for (int page = 2; page <= 7; ++page) w.PB_WEITER();
  // The name was free when page 1 was left and is taken only now, so only a second check in
  // PB_FERTIG can find it. It ignores case as well: BETA blocks Beta.
  addProjects({{"BETA", ""}}); // another workstation was quicker
  ui::MessageBoxRecorder boxes;
  w.PB_FERTIG();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].startsWith("Das Projekt >Beta< existiert bereits!"));
  EXPECT_EQ(projectNames(), (QStringList{"Alpha", "BETA"}));
  EXPECT_EQ(w.page(), 8);
}

TEST_F(Wizard, AbbrechenWritesNothingAndSuchenTakesTheChosenFolder) {
  WDTAPROJEKTNEU w(&shell);
  next(w, "Gamma");
  const QString chosen = testsupport::makeTempDir("gewaehlt");
  // The answerer must exist before PB_SUCHEN is called, because that call returns only once the
  // modal dialog has been closed.
  testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Bitte Verzeichnis wählen");
    testsupport::chooseFile(d, chosen);
  }));
  w.PB_SUCHEN();
  EXPECT_EQ(w.SLE_NEU(), winpath::toWindows(chosen));
  w.PB_ABBRUCH();
  EXPECT_TRUE(projectNames().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(driveD + "/Projekte/Gamma"));
}

// "&Suchen..." opens the folder chooser where the edit line points: its
// folder, else the base folder of new projects, else the user's home.
TEST_F(Wizard, TheFolderChooserStartsWhereTheEditLinePoints) {
  const QString projects = driveD + "/Projekte";
  ASSERT_TRUE(QDir().mkpath(projects + "/Gamma"));
  struct Case {
    QString typed, base, start;
  };
  // The second case finds the folder despite small letters and a closing backslash. In the fourth,
  // D:\Projekte exists above the typed folder, but the chooser starts in the home folder: it tries
  // the typed folder and the base, not the folders between.
  const Case cases[] = {
      {"D:\\Projekte\\Gamma", "D:\\Projekte\\", projects + "/Gamma"},
      {"d:\\projekte\\gamma\\", "D:\\Projekte\\", projects + "/Gamma"},
      {"D:\\Projekte\\Neu\\CAD", "D:\\Projekte\\", projects},
      {"D:\\Projekte\\Neu\\CAD", "D:\\Fehlt\\", QDir::homePath()},
      {"D:\\Projekte\\Neu\\CAD", "", QDir::homePath()},
  };
  WDTAPROJEKTNEU w(&shell);
  next(w, "Gamma");
  for (const Case& c : cases) {
    // The base changes while the wizard is open, so PB_SUCHEN has to read it afresh on each call.
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "PROJEKT_PFAD", c.base);
    w.typeText(c.typed);
    QString started;
    testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
      started = d->directory().absolutePath();
      d->reject();
    }));
    w.PB_SUCHEN();
    // Both sides are resolved to canonical paths, so a symbolic link in the path of the temporary
    // folder makes no difference.
    EXPECT_EQ(QDir(started).canonicalPath(), QDir(c.start).canonicalPath()) << c.typed.toStdString() << " / " << c.base.toStdString();
    EXPECT_EQ(w.SLE_NEU(), c.typed) << "a cancelled choice keeps the edit line";
  }
  w.PB_ABBRUCH();
}

// Every page's title and help text can be read whole at the default font.
TEST_F(Wizard, EveryPageCanBeReadWhole) {
  WDTAPROJEKTNEU w(&shell);
  w.show();
  ASSERT_TRUE(testsupport::waitForExposed(&w, "the wizard"));
  for (int page = 1; page <= 8; ++page) {
    // This stops the test as soon as wizard and loop differ; otherwise cut texts would be reported
    // under the wrong page.
    ASSERT_EQ(w.page(), page);
    const QStringList cut = testsupport::cutTexts(&w);
    EXPECT_TRUE(cut.isEmpty()) << "page " << page << ": " << cut.join(QLatin1Char('\n')).toStdString();
    // Page 1 needs a typed name to go on, pages 2 to 7 take their proposals, and page 8 is only
    // measured.
    if (page == 1) next(w, "Neubau Nord");
    else if (page < 8) w.PB_WEITER();
  }
  w.PB_ABBRUCH();
}

TEST_F(Wizard, TheShellCommandOpensTheWizard) {
  shell.DATEIPROJEKTNEU();
  // The command returns no pointer, so the wizard is looked up among the shell's children.
  WDTAPROJEKTNEU* w = shell.findChild<WDTAPROJEKTNEU*>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Civitect Projekt-Assistent");
  EXPECT_TRUE(w->isVisible());
  w->PB_ABBRUCH();
}

TEST_F(Wizard, TheNameIsStoredWithoutSurroundingBlanksSoTheProjectOpens) {
  auto* w = new WDTAPROJEKTNEU(&shell);
  w->setAttribute(Qt::WA_DeleteOnClose);
  next(*w, "  Delta  ");
  // The blanks are already gone when page 1 is left, so they get into neither the proposed folders
  // nor the record.
  EXPECT_EQ(w->SLE_NEU(), "D:\\Projekte\\Delta\\CAD");
  for (int page = 2; page <= 7; ++page) w->PB_WEITER();
  ui::MessageBoxRecorder boxes;
  w->PB_FERTIG();
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
  EXPECT_EQ(projectNames(), QStringList{"Delta"});
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Delta"});
}

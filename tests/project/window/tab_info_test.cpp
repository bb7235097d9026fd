// The project information page on the record of the open project: the
// directory buttons, the drive and base-directory commands, both saves with
// their questions and the stamp, the refusals (a name that opening could not
// tell apart, a refused lock), and a rename followed by closing the project.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/wdlgauswahl.h"
#include "lib/kv_net/kv_net.h"
#include "project/window/tab_info.h"
#include "tests/project/window/pagesfixture.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"
#include "ui_TAB_INFO.h"
#include "ui_WDLGAUSWAHL_VO.h"

namespace {

class InfoPage : public ProjectPagesFixture {
protected:
  void SetUp() override {
    ProjectPagesFixture::SetUp();
    page = window->findChild<TAB_INFO*>();
    if (!page) page = new TAB_INFO(window);
    ui = page->formUi();
    previousChooser = TAB_INFO::setFolderChooser([this](const QString& title, const QString& current) {
      titles << title;
      starts << current;
      return chosenFolder;
    });
  }
  void TearDown() override {
    TAB_INFO::setFolderChooser(previousChooser);
    ProjectPagesFixture::TearDown();
  }
  // Types into the name field as the user does.
  void typeName(const QString& name) {
    ui->P_NAME->setFocus();
    ui->P_NAME->selectAll();
    ui->P_NAME->insert(name);
  }

  TAB_INFO* page = nullptr;
  Ui::TAB_INFO* ui = nullptr;
  QString chosenFolder;
  QStringList titles;
  QStringList starts; // the folder each choice started from
  TAB_INFO::FolderChooser previousChooser;
};

} // namespace

TEST_F(InfoPage, ShowsTheRecordWithBothSaveButtonsDisabled) {
  EXPECT_EQ(ui->P_NAME->text(), QStringLiteral("Nord"));
  EXPECT_EQ(ui->Z_PFAD->text(), winpath::toWindows(dir("CAD")) + QLatin1Char('\\'));
  EXPECT_TRUE(ui->Z_PFAD->isReadOnly());
  EXPECT_FALSE(ui->PB_CHANGE->isEnabled());
  EXPECT_FALSE(ui->PB_CHANGEINFO->isEnabled());
  EXPECT_EQ(page->property("Z_PFAD").toString().trimmed(), ui->Z_PFAD->text());
  EXPECT_EQ(ui->PBSUCHEZ_PFAD->text(), QStringLiteral("...")) << "no DIRSEL.BMP in the work folder";
  // Typing in the description enables its own button only.
  ui->INFO->setFocus();
  ui->INFO->insertPlainText(QStringLiteral("Bebauungsplan"));
  EXPECT_TRUE(ui->PB_CHANGEINFO->isEnabled());
  EXPECT_FALSE(ui->PB_CHANGE->isEnabled());
}

TEST_F(InfoPage, ADirectoryButtonStoresTheFolderWithABackslashOnlyInTheBuffer) {
  for (const QString& folder : {QStringLiteral("D:\\NEU"), QStringLiteral("D:\\")}) {
    chosenFolder = folder;
    page->PBSUCHES_PFAD();
    EXPECT_EQ(ui->S_PFAD->text(), folder);
    EXPECT_EQ(page->property("S_PFAD").toString().trimmed(), folder.endsWith('\\') ? folder : folder + QLatin1Char('\\'));
    EXPECT_TRUE(ui->PB_CHANGE->isEnabled());
  }
  EXPECT_EQ(titles.first(), QStringLiteral("Bitte Verzeichnis wählen"));
  EXPECT_EQ(starts, QStringList({winpath::toWindows(dir("SACHDAT")) + QLatin1Char('\\'), "D:\\NEU"}))
      << "each choice starts from what the field holds";
  EXPECT_EQ(stored(QStringLiteral("Nord"), "S_PFAD"), winpath::toWindows(dir("SACHDAT")) + QLatin1Char('\\')) << "not saved yet";
  // A cancelled dialog changes nothing.
  chosenFolder.clear();
  page->PBSUCHEZ_PFAD();
  EXPECT_EQ(ui->Z_PFAD->text(), winpath::toWindows(dir("CAD")) + QLatin1Char('\\'));
}

TEST_F(InfoPage, DriveAndBaseDirectoryCommandsSaveWithoutStampAndSayWhatTheyLeft) {
  // A drive mapped to an existing folder is offered besides C:, one whose
  // folder is missing is not.
  const QString eDrive = testsupport::makeTempDir(QStringLiteral("E"));
  RegistryWrite(HKEY_CURRENT_USER, QString::fromLatin1(winpath::kDriveTableKey), QStringLiteral("E:"), eDrive);
  RegistryWrite(HKEY_CURRENT_USER, QString::fromLatin1(winpath::kDriveTableKey), QStringLiteral("F:"), eDrive + QStringLiteral("/fehlt"));
  EXPECT_EQ(ALLDRIVES(), (QStringList{"C:", "E:"}));

  window->SERVER()->FIELDPUT(QStringLiteral("M_PFAD"), QStringLiteral("\\\\server\\share\\MM\\"));
  window->SERVER()->FIELDPUT(QStringLiteral("K_PFAD"), QString());
  ASSERT_TRUE(window->SERVER()->SAVERECORD());
  const QString stampBefore = stored(QStringLiteral("Nord"), "LASTTIME");

  ui::MessageBoxRecorder boxes;
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgAuswahl>([](wdlgAuswahl* d) {
      QListWidget* list = d->findChild<QListWidget*>();
      ASSERT_NE(list, nullptr);
      list->setCurrentRow(1);
      d->PB_OK();
    }));
    page->PBCHANGEDRIVE();
  }
  const QString cad = winpath::toWindows(dir("CAD")) + QLatin1Char('\\');
  EXPECT_EQ(stored(QStringLiteral("Nord"), "Z_PFAD"), QStringLiteral("E:") + cad.mid(2));
  EXPECT_EQ(stored(QStringLiteral("Nord"), "R_PFAD"), QStringLiteral("E:") + cad.mid(2));
  EXPECT_EQ(stored(QStringLiteral("Nord"), "M_PFAD"), QStringLiteral("\\\\server\\share\\MM\\"));
  EXPECT_EQ(stored(QStringLiteral("Nord"), "K_PFAD"), QString());
  EXPECT_EQ(stored(QStringLiteral("Nord"), "LASTTIME"), stampBefore);
  EXPECT_EQ(ui->Z_PFAD->text(), QStringLiteral("E:") + cad.mid(2));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("Multimedia: \\\\server\\share\\MM\\")));
  EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("Tabellen: (leer)")));

  // The base directory replaces the top folder below the drive.
  struct Case {
    QString stored, chosen, expected;
  };
  const QList<Case> cases = {{"C:\\PROJ\\CAD\\", "F:\\X", "F:\\X\\CAD\\"},
                             {"C:\\P\\Q\\R\\", "F:\\X", "F:\\X\\Q\\R\\"},
                             {"C:\\PROJ", "F:\\X", "C:\\PROJ"},
                             {"C:\\P\\Q\\", "F:\\", "F:\\Q\\"}};
  for (const Case& c : cases) {
    window->SERVER()->FIELDPUT(QStringLiteral("T_PFAD"), c.stored);
    chosenFolder = c.chosen;
    page->PBCHANGEDIR();
    EXPECT_EQ(stored(QStringLiteral("Nord"), "T_PFAD"), c.expected) << c.stored.toStdString();
  }
}

TEST_F(InfoPage, SavingNameAndDirectoriesAsksStampsAndMayCloseTheProject) {
  // No at the first question drops every change, the description's too.
  typeName(QStringLiteral("Nord-Ost"));
  ui->INFO->setFocus();
  ui->INFO->insertPlainText(QStringLiteral("verworfen"));
  {
    ui::MessageBoxRecorder boxes({ui::IDNO});
    page->PB_CHANGE();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Projektänderungen"));
  }
  EXPECT_EQ(ui->P_NAME->text(), QStringLiteral("Nord"));
  EXPECT_EQ(ui->INFO->toPlainText(), QString());
  EXPECT_FALSE(ui->PB_CHANGE->isEnabled());
  EXPECT_TRUE(ui->PB_CHANGEINFO->isEnabled()) << "the description's button stays as it was";

  // Yes, then No: stamped and saved, the window stays open.
  typeName(QStringLiteral("Nord-Ost"));
  {
    ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDNO});
    page->PB_CHANGE();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_TRUE(boxes.boxes()[1].text.contains(QStringLiteral("Soll ich das Projekt jetzt schliessen?")));
  }
  EXPECT_EQ(stored(QStringLiteral("Nord-Ost"), "P_NAME"), QStringLiteral("Nord-Ost"));
  EXPECT_EQ(stored(QStringLiteral("Nord-Ost"), "BEARBEITER"), ComputerName().left(20));
  EXPECT_EQ(stored(QStringLiteral("Nord-Ost"), "BEARB_NAME"), GetWinUser().left(20));
  EXPECT_EQ(stored(QStringLiteral("Nord-Ost"), "LASTTIME").size(), 8);
  EXPECT_FALSE(ui->PB_CHANGE->isEnabled());
  // Still the CAD side's active document, under the name it was opened by.
  EXPECT_EQ(shell->ACTIVEDOCUMENT(), window);

  // Saved again with Yes, Yes: the shell closes the project window, which
  // leaves the list of open projects.
  typeName(QStringLiteral("Nord-West"));
  {
    ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDYES});
    page->PB_CHANGE();
  }
  EXPECT_TRUE(testsupport::waitUntil("the project window to close", [this] {
    return shell->mdiArea()->subWindowList().isEmpty();
  }));
  EXPECT_EQ(stored(QStringLiteral("Nord-West"), "P_NAME"), QStringLiteral("Nord-West"));
  EXPECT_EQ(shell->REMOVEPROJEKT(QStringLiteral("Nord")), 0);
}

TEST_F(InfoPage, ANameOpeningCouldNotTellApartIsRefusedAndKept) {
  // A name the new-project wizard refuses (a folder part, a line break
  // pasted in) is refused by the same check.
  for (const QString& name : {QStringLiteral("  süd "), QStringLiteral("SÜD"), QStringLiteral("   "),
                              QStringLiteral("..\\Alt"), QStringLiteral("Nord\nWest")}) {
    typeName(name);
    ui::MessageBoxRecorder boxes({ui::IDYES});
    page->PB_CHANGE();
    ASSERT_EQ(boxes.boxes().size(), 2) << name.toStdString();
    if (name.trimmed().isEmpty()) {
      EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("Bitte geben Sie einen Projektnamen ein!"));
    } else if (name.contains(QLatin1Char('\\'))) {
      EXPECT_TRUE(boxes.boxes()[1].text.contains(QStringLiteral("enthält eine Verzeichnisangabe")));
    } else if (name.contains(QLatin1Char('\n'))) {
      EXPECT_TRUE(boxes.boxes()[1].text.contains(QStringLiteral("Nord[Zeilenumbruch]West")));
    } else {
      EXPECT_EQ(boxes.boxes()[1].caption, QStringLiteral("Neues Projekt"));
      EXPECT_TRUE(boxes.boxes()[1].text.startsWith(QStringLiteral("Das Projekt >")));
      EXPECT_TRUE(boxes.boxes()[1].text.contains(QStringLiteral("< existiert bereits!")));
    }
    EXPECT_TRUE(ui->PB_CHANGE->isEnabled());
    EXPECT_EQ(ui->P_NAME->text(), name) << "the edit stays in the buffer";
    EXPECT_EQ(stored(QStringLiteral("Nord"), "P_NAME"), QStringLiteral("Nord"));
  }
  // The description's save refuses it just as well.
  ui::MessageBoxRecorder boxes;
  page->PB_CHANGEINFO();
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(stored(QStringLiteral("Nord"), "P_NAME"), QStringLiteral("Nord"));
}

// A rename is stored trimmed, as the new-project wizard stores a name, and
// so is a name that only gains blanks around the stored one: the project is
// opened by the name it shows.
TEST_F(InfoPage, ARenameIsStoredTrimmedAndTheProjectOpensByIt) {
  // P_NAME of "Nord" as it lies in the table, the field's padding aside
  const auto storedName = [] {
    PM_DB table;
    for (table.GOTOP(); !table.Eof(); table.SKIP(1))
      if (table.FIELDGET(QStringLiteral("P_NR")).toInt() == 1001) {
        QString name = table.FIELDGET(QStringLiteral("P_NAME")).toString();
        while (name.endsWith(QLatin1Char(' '))) name.chop(1);
        return name;
      }
    return QStringLiteral("<no record>");
  };
  const struct {
    QString typed;
    QList<int> answers; // save, then close the project
  } renames[] = {{QStringLiteral("   Gut  "), {ui::IDYES, ui::IDNO}},
                 {QStringLiteral("   Gut"), {ui::IDYES, ui::IDYES}}};
  for (const auto& r : renames) {
    typeName(r.typed);
    ui::MessageBoxRecorder boxes(r.answers);
    page->PB_CHANGE();
    EXPECT_EQ(boxes.boxes().size(), 2) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(storedName(), QStringLiteral("Gut")) << r.typed.toStdString();
  }
  ASSERT_TRUE(testsupport::waitUntil("the project window to close",
                                     [this] { return shell->mdiArea()->subWindowList().isEmpty(); }));
  ui::MessageBoxRecorder boxes;
  shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Gut"));
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
  ASSERT_EQ(shell->mdiArea()->subWindowList().size(), 1);
  auto* opened = qobject_cast<WDTAPM*>(shell->mdiArea()->subWindowList().first()->widget());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Z_PFAD(), stored(QStringLiteral("Gut"), "Z_PFAD")) << "the project of that name";
}

// A project keeps the name it was stored with, though the wizard would not
// take it today (an earlier version, an import or an older project table
// gave it): every save of the page and the save question at closing store
// the other fields. A rename is checked: one with a folder part is refused
// on such a project too, dots within a name are not.
TEST_F(InfoPage, AStoredNameNeverStopsAnEditOfTheOtherFields) {
  const QStringList names = {QStringLiteral("B-Plan Nr. 3/2005"), QString::fromUtf8("Ortsmitte: 1. Änderung"),
                             QStringLiteral("Abschnitt 1..3"), QStringLiteral("Sued")};
  int number = 1100;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    addProject(++number, name);
    shell->DATEIPROJEKTBEARBEITEN(name);
    QMdiSubWindow* frame = shell->mdiArea()->subWindowList().value(1);
    ASSERT_TRUE(frame) << "the project window";
    auto* info = frame->widget()->findChild<TAB_INFO*>();
    ASSERT_TRUE(info);
    Ui::TAB_INFO* form = info->formUi();
    const auto describe = [&](const QString& text) {
      form->INFO->setFocus();
      form->INFO->selectAll();
      form->INFO->insertPlainText(text);
    };
    ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDNO, ui::IDYES});

    describe(QStringLiteral("Beschreibung"));
    info->PB_CHANGEINFO();
    EXPECT_EQ(stored(name, "INFO"), QStringLiteral("Beschreibung"));
    EXPECT_EQ(stored(name, "BEARBEITER"), ComputerName().left(20));

    chosenFolder = QStringLiteral("D:\\Plaene");
    info->PBSUCHEZ_PFAD();
    info->PB_CHANGE(); // Yes, and No to closing
    EXPECT_EQ(stored(name, "Z_PFAD"), QStringLiteral("D:\\Plaene\\"));
    EXPECT_EQ(boxes.boxes().size(), 2) << boxes.texts().join('|').toStdString();

    chosenFolder = QStringLiteral("F:\\X");
    info->PBCHANGEDIR();
    EXPECT_EQ(stored(name, "Z_PFAD"), QStringLiteral("F:\\X\\"));
    EXPECT_EQ(boxes.boxes().size(), 2) << boxes.texts().join('|').toStdString();

    describe(QStringLiteral("beim Schließen"));
    EXPECT_TRUE(frame->close()); // Yes to storing
    EXPECT_EQ(stored(name, "INFO"), QString::fromUtf8("beim Schließen"));
    ASSERT_EQ(boxes.texts().size(), 3);
    EXPECT_EQ(boxes.texts()[2], QStringLiteral("Soll ich die geänderten Daten speichern?"));
    EXPECT_EQ(stored(name, "P_NAME"), name);
    ASSERT_TRUE(testsupport::waitUntil("the project window to close",
                                       [this] { return shell->mdiArea()->subWindowList().size() == 1; }));
  }

  struct Rename {
    QString name;
    bool taken;
  };
  const QList<Rename> renames = {{"Abschnitt 1..4", true}, {"Nord..Süd", true}, {"B-Plan Nr. 4/2006", false},
                                 {"a/b", false}, {"..", false}, {"Alt\\Neu", false}};
  QString current = QStringLiteral("Nord");
  for (const Rename& r : renames) {
    typeName(r.name);
    ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDNO});
    page->PB_CHANGE();
    ASSERT_EQ(boxes.boxes().size(), 2) << r.name.toStdString();
    EXPECT_EQ(boxes.texts()[1].contains(QStringLiteral("enthält eine Verzeichnisangabe")), !r.taken)
        << boxes.texts()[1].toStdString();
    if (r.taken) current = r.name;
    EXPECT_EQ(stored(current, "P_NAME"), current) << r.name.toStdString();
  }
}

TEST_F(InfoPage, DriveAndBaseDirectoryCommandsStoreNoNameTheSaveWouldRefuse) {
  const QString eDrive = testsupport::makeTempDir(QStringLiteral("E"));
  RegistryWrite(HKEY_CURRENT_USER, QString::fromLatin1(winpath::kDriveTableKey), QStringLiteral("E:"), eDrive);
  const QString cad = winpath::toWindows(dir("CAD")) + QLatin1Char('\\');
  struct Case {
    QString name;
    bool drive; // else the base directory
    QString caption, text;
  };
  const QList<Case> cases = {
      {"SÜD", true, "Neues Projekt", "Das Projekt >SÜD< existiert bereits!"},
      {"   ", false, "Projektänderungen", "Bitte geben Sie einen Projektnamen ein!"}};
  for (const Case& c : cases) {
    typeName(c.name);
    ui::MessageBoxRecorder boxes;
    if (c.drive) {
      testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgAuswahl>([](wdlgAuswahl* d) {
        d->findChild<QListWidget*>()->setCurrentRow(1); // E:
        d->PB_OK();
      }));
      page->PBCHANGEDRIVE();
    } else {
      chosenFolder = QStringLiteral("F:\\X");
      page->PBCHANGEDIR();
    }
    ASSERT_EQ(boxes.boxes().size(), 1) << c.name.toStdString();
    EXPECT_EQ(boxes.boxes()[0].caption, c.caption);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(c.text)) << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(stored(QStringLiteral("Nord"), "P_NAME"), QStringLiteral("Nord")) << c.name.toStdString();
    EXPECT_EQ(stored(QStringLiteral("Nord"), "Z_PFAD"), cad) << "nothing stored";
    EXPECT_EQ(ui->Z_PFAD->text(), cad);
    EXPECT_EQ(ui->P_NAME->text(), c.name) << "the edit stays in the buffer";
  }
}

TEST_F(InfoPage, ARefusedLockKeepsTheEditsTheButtonAndAsksNoMore) {
  PM_DB other;
  other.SETORDER(1);
  ASSERT_TRUE(other.SEEKEXACT(QStringLiteral("NORD")));
  ASSERT_TRUE(other.RLOCK());
  typeName(QStringLiteral("Nord 2"));
  ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDYES});
  page->PB_CHANGE();
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"));
  EXPECT_TRUE(ui->PB_CHANGE->isEnabled());
  EXPECT_EQ(ui->P_NAME->text(), QStringLiteral("Nord 2"));
  other.UNLOCK();
  EXPECT_EQ(stored(QStringLiteral("Nord"), "P_NAME"), QStringLiteral("Nord"));
  // Once the lock is gone the same edit saves.
  ui::MessageBoxRecorder again({ui::IDYES, ui::IDNO});
  page->PB_CHANGE();
  EXPECT_EQ(stored(QStringLiteral("Nord 2"), "P_NAME"), QStringLiteral("Nord 2"));
}

TEST_F(InfoPage, TheDescriptionSavesWithThePendingNameAndTheStamp) {
  typeName(QStringLiteral("Nordhafen"));
  ui->INFO->setFocus();
  ui->INFO->insertPlainText(QStringLiteral("Hafenerweiterung"));
  ui::MessageBoxRecorder boxes;
  shell->setPROJEKTCHANGED(false);
  page->PB_CHANGEINFO();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_TRUE(shell->PROJEKTCHANGED()) << "the explorer shows the project anew";
  EXPECT_EQ(stored(QStringLiteral("Nordhafen"), "INFO"), QStringLiteral("Hafenerweiterung"));
  PM_DB table;
  table.SETORDER(1);
  ASSERT_TRUE(table.SEEKEXACT(QStringLiteral("NORDHAFEN")));
  EXPECT_EQ(table.FIELDGET(QStringLiteral("LASTWRITE")).toDate(), QDate::currentDate());
  EXPECT_FALSE(ui->PB_CHANGEINFO->isEnabled());
}

// Typed lines are stored with CR LF, as the CAD side and the other programs
// on the shared folder read memos, and shown again as lines.
TEST_F(InfoPage, TypedLinesAreStoredEndingInCrLfAndShownAsLines) {
  ui->INFO->setFocus();
  ui->INFO->selectAll();
  ui->INFO->insertPlainText(QStringLiteral("Erste Zeile\nZweite Zeile"));
  page->PB_CHANGEINFO();
  QProcess dbfread;
  dbfread.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,dbfread\n"
                                "for r in dbfread.DBF(sys.argv[1],encoding='cp1252'):\n"
                                "  if r['P_NAME'].strip()=='Nord': sys.stdout.write(r['INFO'])\n"),
                 winpath::toNative(gcDBKPath + QStringLiteral("PROJEKTE.DBF"))});
  ASSERT_TRUE(testsupport::waitForEnd(dbfread, QStringLiteral("python3-dbfread")));
  EXPECT_EQ(dbfread.readAllStandardOutput(), "Erste Zeile\r\nZweite Zeile") << dbfread.readAllStandardError().toStdString();
  EXPECT_EQ(ui->INFO->toPlainText(), QStringLiteral("Erste Zeile\nZweite Zeile"));
  EXPECT_FALSE(ui->PB_CHANGEINFO->isEnabled()) << "showing the stored lines is no edit";
}

// Closing the project window, or the program, with unsaved edits of the
// record asks first: Cancel keeps the window, No drops the edits, Yes
// stores them as the description's save does (a refused store keeps the
// window open).
TEST_F(InfoPage, ClosingWithUnsavedEditsAsksWhetherToStoreThem) {
  const auto frame = [this] { return shell->mdiArea()->subWindowList().value(0); };
  const auto reopen = [&] {
    ASSERT_TRUE(testsupport::waitUntil("the project window to go", [&] { return !frame(); }));
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Nord"));
    ASSERT_TRUE(frame());
    window = qobject_cast<WDTAPM*>(frame()->widget());
    page = window->findChild<TAB_INFO*>();
    ui = page->formUi();
  };
  const QString question = QStringLiteral("Soll ich die geänderten Daten speichern?");

  // Cancel: the window stays with its edits.
  typeName(QStringLiteral("Nordwest"));
  {
    ui::MessageBoxRecorder boxes({ui::IDCANCEL});
    EXPECT_FALSE(frame()->close());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, question);
    EXPECT_EQ(boxes.boxes()[0].buttons, ui::BoxButtons::YesNoCancel);
  }
  EXPECT_EQ(ui->P_NAME->text(), QStringLiteral("Nordwest"));
  EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("Nord")));

  // The program's end asks too, and Cancel keeps the program running.
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("Allgemein-Beenden_Bestätigen"), 0);
  {
    ui::MessageBoxRecorder boxes({ui::IDCANCEL});
    EXPECT_FALSE(shell->close());
    EXPECT_EQ(boxes.texts(), QStringList{question});
  }
  EXPECT_TRUE(shell->isVisible());
  EXPECT_EQ(frame()->widget(), window);
  EXPECT_FALSE(gcDBKPath.isEmpty()) << "the globals stay";

  // Yes while another workstation holds the record: refused, the window stays.
  {
    PM_DB other;
    other.SETORDER(1);
    ASSERT_TRUE(other.SEEKEXACT(QStringLiteral("NORD")));
    ASSERT_TRUE(other.RLOCK());
    ui::MessageBoxRecorder boxes({ui::IDYES});
    EXPECT_FALSE(frame()->close());
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.texts()[1], QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"));
    EXPECT_EQ(ui->P_NAME->text(), QStringLiteral("Nordwest"));
  }

  // No: closed, nothing stored.
  {
    ui::MessageBoxRecorder boxes({ui::IDNO});
    EXPECT_TRUE(frame()->close());
    EXPECT_EQ(boxes.texts(), QStringList{question});
  }
  EXPECT_EQ(stored(QStringLiteral("Nord"), "P_NAME"), QStringLiteral("Nord"));

  // Yes: stored with the stamp, then closed.
  reopen();
  typeName(QStringLiteral("Nordwest"));
  ui->INFO->setFocus();
  ui->INFO->insertPlainText(QStringLiteral("Neue Beschreibung"));
  {
    ui::MessageBoxRecorder boxes({ui::IDYES});
    EXPECT_TRUE(frame()->close());
    EXPECT_EQ(boxes.texts(), QStringList{question});
  }
  EXPECT_EQ(stored(QStringLiteral("Nordwest"), "INFO"), QStringLiteral("Neue Beschreibung"));
  EXPECT_EQ(stored(QStringLiteral("Nordwest"), "BEARBEITER"), ComputerName().left(20));

  // Without edits nothing is asked.
  ASSERT_TRUE(testsupport::waitUntil("the project window to go", [&] { return !frame(); }));
  shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Süd"));
  ASSERT_TRUE(frame());
  ui::MessageBoxRecorder boxes;
  EXPECT_TRUE(frame()->close());
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The name takes no more characters than its field holds, and a longer name
// pasted or a folder chosen that its field cannot hold is refused with the
// box that names field and value; nothing changes. The description, a memo,
// takes any length. What is saved is what the page shows.
TEST_F(InfoPage, ANameOrFolderItsFieldCannotHoldIsNotTaken) {
  ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDNO});
  const QString name = QStringLiteral("Bebauungsplan Nord ").repeated(12);
  typeName(QString());
  QTest::keyClicks(ui->P_NAME, name.left(205));
  EXPECT_EQ(ui->P_NAME->text(), name.left(200));
  EXPECT_TRUE(boxes.boxes().isEmpty());
  QApplication::clipboard()->setText(name);
  ui->P_NAME->selectAll();
  ui->P_NAME->paste();
  const auto refusal = [](const QString& value, const char* field) {
    return QStringLiteral("Der Wert %1 passt nicht in das Feld %2, Daten nicht gespeichert!").arg(value, QLatin1String(field));
  };
  ASSERT_EQ(boxes.texts(), QStringList{refusal(name.trimmed(), "P_NAME")});
  EXPECT_EQ(ui->P_NAME->text(), name.left(200));

  chosenFolder = QStringLiteral("D:\\") + QStringLiteral("Bauleitplanung\\").repeated(14);
  page->PBSUCHEZ_PFAD();
  ASSERT_EQ(boxes.texts().size(), 2);
  EXPECT_EQ(boxes.texts()[1], refusal(chosenFolder, "Z_PFAD"));
  EXPECT_EQ(ui->Z_PFAD->text(), winpath::toWindows(dir("CAD")) + QLatin1Char('\\'));

  const QString description = QStringLiteral("Zeile der Beschreibung\n").repeated(30);
  ui->INFO->setPlainText(description);
  page->PB_CHANGE();
  EXPECT_EQ(boxes.boxes().size(), 4) << "the two questions of the save";
  EXPECT_EQ(stored(name.left(200).trimmed(), "P_NAME"), name.left(200).trimmed());
  EXPECT_EQ(stored(name.left(200).trimmed(), "Z_PFAD"), winpath::toWindows(dir("CAD")) + QLatin1Char('\\'));
  EXPECT_EQ(stored(name.left(200).trimmed(), "INFO").replace(QStringLiteral("\r\n"), QStringLiteral("\n")), description.trimmed());
}

// The load and delete dialogs: the list of projects with the chosen one's
// description, opening by OK, a double click or a key, deleting after the
// question, and what neither may do: delete an open project, delete or open
// a record the user did not choose, delete past a record lock another
// process holds, or leave the shell's NPROJEKTLADEN behind. Names as planners
// type them, from the wizard through the load and delete dialogs.
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "project/dialogs/wdlgprojektladen.h"
#include "project/window/wdtapm.h"
#include "project/wizard/wdtaprojektneu.h"
#include "tests/project/projectworkfolder.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "ui_WDLGPROJEKTLADEN_VO.h"

namespace {

// Each test builds a load or delete dialog on the stack over the fixture's shell, makes an entry
// of the list current and calls the button's method directly, so most of them need no window on
// the screen. The outcome is read from what the dialogs share with the rest of the program: the
// shell's dialog handle, its open projects, its changed flag and the records of the project table.
// A MessageBoxRecorder has to exist before the step that raises a box, which for some tests is the
// dialog's constructor. ProjectNames extends the fixture to follow one name from the wizard
// through both dialogs.
class Dialogs : public projecttest::WorkFolder {
protected:
  void SetUp() override {
    WorkFolder::SetUp();
    registerProjectWindow();
    registerProjectDialogs();
    // Stored out of alphabetical order, so the sorted list can be told from the table's own order.
    // Alpha Nord stands before Alpha, so a search that took the first name beginning with "Alpha"
    // would hit the wrong record.
    addProjects({{"Beta", "Die Beschreibung von Beta"}, {"Alpha Nord", "Nord"}, {"Alpha", "Erste Zeile\nZweite"}});
  }
  static QStringList items(WDLGPROJEKTLADEN& d) {
    QStringList texts;
    for (int i = 0; i < d.form()->LV_PROJEKTE->count(); ++i) texts << d.form()->LV_PROJEKTE->item(i)->text();
    return texts;
  }
  // Null when no entry has exactly this text. Choosing a null item leaves the list with no current
  // entry, so a caller unsure of the name checks the result first.
  static QListWidgetItem* item(WDLGPROJEKTLADEN& d, const QString& text) {
    const auto found = d.form()->LV_PROJEKTE->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  static void choose(WDLGPROJEKTLADEN& d, const QString& text) {
    d.form()->LV_PROJEKTE->setCurrentItem(item(d, text)); // as a key or a click does
  }
  // Counts every subwindow of the MDI area without looking at its type, so it gives the number of
  // project windows only while a test opens nothing else there.
  int projectWindows() const { return int(shell.mdiArea()->subWindowList().size()); }

  MYSHELLWINDOW shell;
};

} // namespace

TEST_F(Dialogs, LoadDialogListsProjectsAndOpensTheChosenOne) {
  WDLGPROJEKTLADEN d(&shell);
  EXPECT_EQ(d.windowTitle(), "Projekt laden");
  EXPECT_EQ(shell.NPROJEKTLADEN(), &d);
  EXPECT_EQ(items(d), (QStringList{"Alpha", "Alpha Nord", "Beta"}));
  EXPECT_FALSE(d.form()->PB_OK->isEnabled()) << "nothing chosen yet";
  choose(d, "Alpha");
  EXPECT_EQ(d.form()->MLE_INFO->toPlainText(), "Erste Zeile\nZweite") << "the whole name, not Alpha Nord";
  choose(d, "Beta");
  EXPECT_EQ(d.form()->MLE_INFO->toPlainText(), "Die Beschreibung von Beta");
  ASSERT_TRUE(d.form()->PB_OK->isEnabled());
  ui::MessageBoxRecorder boxes;
  d.PB_OK();
  EXPECT_TRUE(d.isEnded());
  // The dialog object still exists here, so ending it has to clear the handle; the destructor
  // would be too late.
  EXPECT_EQ(shell.NPROJEKTLADEN(), nullptr);
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Beta"});
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(Dialogs, DoubleClickOpensOnceAndClosesTheDialog) {
  WDLGPROJEKTLADEN d(&shell);
  d.show();
  ASSERT_TRUE(testsupport::waitForExposed(&d, "the load dialog"));
  QListWidget* list = d.form()->LV_PROJEKTE;
  emit list->itemDoubleClicked(item(d, "Alpha Nord"));
  // The second signal reaches a dialog that has already ended but still has its list. It must
  // neither open a second window nor fail.
  emit list->itemDoubleClicked(item(d, "Alpha Nord"));
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Alpha Nord"});
  EXPECT_EQ(projectWindows(), 1);
  EXPECT_TRUE(d.isEnded());
}

TEST_F(Dialogs, EveryWayOfClosingLetsGoOfTheShell) {
  // Escape, through the shell's command as the user opens it
  testsupport::ModalAnswerer answerer([](QWidget* w) {
    auto* d = dynamic_cast<WDLGPROJEKTLADEN*>(w);
    if (!d) return false;
    // Sent straight to the dialog and handled before sendEvent returns, so the test does not
    // depend on which window has the keyboard focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &escape);
    return true;
  });
  shell.DATEIPROJEKTOEFFNEN();
  EXPECT_EQ(answerer.answered().size(), 1);
  EXPECT_EQ(shell.NPROJEKTLADEN(), nullptr);
  shell.DATEIPROJEKTOEFFNEN(); // and again: a new dialog, not a stale handle
  EXPECT_EQ(answerer.answered().size(), 2);
  {
    WDLGPROJEKTLADEN d(&shell);
    d.close();
    EXPECT_EQ(shell.NPROJEKTLADEN(), nullptr);
  }
  WDLGPROJEKTLOESCHEN d(&shell);
  EXPECT_EQ(d.windowTitle(), "Projekt löschen");
  // Cancelling must free the handle and also leave all three records in the table.
  d.PB_ABBRUCH();
  EXPECT_EQ(shell.NPROJEKTLADEN(), nullptr);
  EXPECT_EQ(projectNames().size(), 3);
}

TEST_F(Dialogs, AnEmptyTableSaysSoAndEndsTheDialog) {
  {
    PM_DB table;
    for (table.GOTOP(); !table.Eof(); table.SKIP()) {
      // Each record is locked before it is deleted and released after the commit. The block
      // destroys this table object before the dialog is built.
      ASSERT_TRUE(table.RLOCK());
      table.DELETE();
      table.COMMIT();
      table.UNLOCK();
    }
  }
  ui::MessageBoxRecorder boxes;
  WDLGPROJEKTLOESCHEN d(&shell);
  // The box comes from the constructor, which is why the recorder is declared above the dialog.
  // The delete dialog reports the empty table under the load dialog's caption.
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Projekt laden");
  EXPECT_EQ(boxes.texts()[0], "Es wurde noch kein Projekt angelegt!\r\nBitte wählen Sie im Menü 'Projekt neu'");
  EXPECT_TRUE(d.isEnded());
  EXPECT_EQ(shell.NPROJEKTLADEN(), nullptr);
}

TEST_F(Dialogs, ListTheWorkFoldersTableAndReportOneThatCannotBeOpened) {
  for (const TableCase& c : kTableCases) {
    prepare(c);
    ui::MessageBoxRecorder boxes;
    WDLGPROJEKTLOESCHEN d(&shell);
    expectOpeningBoxes(c, boxes);
    EXPECT_EQ(items(d), c.damaged ? QStringList{} : (QStringList{"Alpha", "Alpha Nord", "Beta"})) << c.what;
    EXPECT_EQ(d.isEnded(), c.damaged) << c.what;
    // With a damaged table the dialog has already ended by now, so this also checks that
    // cancelling an ended dialog does no harm.
    d.PB_ABBRUCH();
    EXPECT_EQ(shell.NPROJEKTLADEN(), nullptr) << c.what;
  }
}

TEST_F(Dialogs, DeleteDialogAsksAndDeletesTheChosenRecordOnly) {
  struct Case {
    const char* what;
    const char* choice; // null: none
    int answer;
    // In the order of the table, not the sorted order of the dialog's list.
    QStringList left;
    bool changed;
  };
  // The cases run one after another on the same table. The one that deletes Alpha must stay last,
  // because the others expect all three records.
  const Case cases[] = {
      {"Nein", "Alpha", ui::IDNO, {"Beta", "Alpha Nord", "Alpha"}, false},
      {"nothing chosen", nullptr, ui::IDYES, {"Beta", "Alpha Nord", "Alpha"}, false},
      {"Ja on the whole name", "Alpha", ui::IDYES, {"Beta", "Alpha Nord"}, true},
  };
  for (const Case& c : cases) {
    // The flag lives in the shell and outlasts each dialog, so it is reset or one case's result
    // would carry over into the next.
    shell.setPROJEKTCHANGED(false);
    ui::MessageBoxRecorder boxes({c.answer});
    WDLGPROJEKTLOESCHEN d(&shell);
    if (c.choice) choose(d, QString::fromUtf8(c.choice));
    d.PB_OK();
    EXPECT_EQ(projectNames(), c.left) << c.what;
    EXPECT_EQ(shell.PROJEKTCHANGED(), c.changed) << c.what;
    if (c.choice) {
      EXPECT_TRUE(d.isEnded()) << c.what;
      ASSERT_EQ(boxes.boxes().size(), 1) << c.what;
      EXPECT_EQ(boxes.captions()[0], "Projekt löschen");
      EXPECT_EQ(boxes.texts()[0], "Wollen Sie das Projekt Alpha wirklich löschen?");
    } else {
      EXPECT_TRUE(boxes.boxes().isEmpty()) << c.what;
    }
  }
}

TEST_F(Dialogs, DeleteDialogRefusesAnOpenProjectAndOneDeletedMeanwhile) {
  // The first answer goes to the refusal for the open project, the second to the question about
  // Beta.
  ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDYES});
  // Opened in capitals but chosen below as "Alpha Nord": the check for an open project must ignore
  // case.
  shell.DATEIPROJEKTBEARBEITEN("ALPHA NORD");
  {
    WDLGPROJEKTLOESCHEN d(&shell);
    choose(d, "Alpha Nord");
    d.PB_OK();
  }
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.texts()[0], "Ein geöffnetes Projekt kann nicht gelöscht werden!");
  {
    WDLGPROJEKTLOESCHEN d(&shell);
    // Chosen before the record disappears, so the list still shows Beta and OK has to look the
    // record up again.
    choose(d, "Beta");
    { // another workstation deletes Beta
      PM_DB other;
      ASSERT_TRUE(other.SEEKEXACT("BETA"));
      ASSERT_TRUE(other.RLOCK());
      other.DELETE();
      other.COMMIT();
      other.UNLOCK();
    }
    d.PB_OK();
  }
  // One refusal, then the question about Beta, then the report that it is gone, which is therefore
  // at index 2.
  ASSERT_EQ(boxes.boxes().size(), 3);
  EXPECT_EQ(boxes.texts()[2], "Das Projekt Beta wurde nicht gefunden!");
  EXPECT_EQ(projectNames(), (QStringList{"Alpha Nord", "Alpha"}));
}

// A project named in the wizard is found again by the load dialog and by
// the deletion, which tells it apart from a name only Qt's upper case makes
// the same ("Strassen" and "Straße" are two projects to the table).
struct NameCase {
  // Also becomes part of the test's name, where GoogleTest accepts only ASCII letters, digits and
  // underscores; hence "Groesse" for "Größe".
  const char* label;
  const char* name;
  const char* namesake; // another project of the table; null: none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase. Failures then show the label instead of the raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class ProjectNames : public Dialogs, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProjectNames, AreFoundAgainByTheLoadAndDeleteDialogs) {
  const QString name = QString::fromUtf8(GetParam().name);
  // The name is typed with its blanks but expected without them: " Verkehr" and "Verkehr " must
  // both be listed as "Verkehr".
  const QString shown = name.trimmed();
  // the project's folders below drive D:, a folder of the test
  RegistryWrite(HKEY_CURRENT_USER, QString::fromLatin1(winpath::kDriveTableKey), "D:",
                testsupport::makeTempDir("laufwerk-d"));
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "PROJEKT_PFAD", "D:\\Projekte\\");
  {
    // On the heap because WA_DeleteOnClose lets the wizard delete itself; an object on the stack
    // would be destroyed twice.
    auto* w = new WDTAPROJEKTNEU(&shell);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->typeText(name);
    w->PB_WEITER();
    ASSERT_EQ(w->page(), 2);
    // Six presses, one for each page from 2 to 7, before the wizard can be finished.
    for (int page = 2; page <= 7; ++page) w->PB_WEITER();
    ui::MessageBoxRecorder boxes;
    w->PB_FERTIG();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
  }
  EXPECT_EQ(shell.openProjectNames(), QStringList{shown});
  // Finishing the wizard left the project open. It is closed so that the load dialog below has to
  // open it by itself.
  shell.CLOSEPROJEKT();
  QCoreApplication::processEvents();
  ASSERT_TRUE(shell.openProjectNames().isEmpty());
  {
    WDLGPROJEKTLADEN d(&shell);
    ASSERT_TRUE(item(d, shown)) << items(d).join('|').toStdString();
    choose(d, shown);
    d.PB_OK();
  }
  EXPECT_EQ(shell.openProjectNames(), QStringList{shown});
  EXPECT_EQ(projectWindows(), 1);

  ui::MessageBoxRecorder boxes({ui::IDYES});
  {
    WDLGPROJEKTLOESCHEN d(&shell);
    choose(d, shown);
    d.PB_OK();
  }
  EXPECT_EQ(boxes.texts(), QStringList{"Ein geöffnetes Projekt kann nicht gelöscht werden!"});
  if (GetParam().namesake) {
    const QString namesake = QString::fromUtf8(GetParam().namesake);
    // Added only now, while the project itself is still open. QString::toUpper turns "Straßen" and
    // "Strassen" both into "STRASSEN", so a check for open projects built on it would refuse this
    // deletion.
    addProjects({{namesake, ""}});
    WDLGPROJEKTLOESCHEN d(&shell);
    choose(d, namesake);
    d.PB_OK();
    // value(1) yields an empty string if the second box never came, so the comparison fails
    // cleanly instead of reading past the end.
    EXPECT_EQ(boxes.texts().value(1), "Wollen Sie das Projekt " + namesake + " wirklich löschen?");
    EXPECT_FALSE(projectNames().contains(namesake));
  }
  // The open project must survive both its own refused deletion and that of its namesake.
  EXPECT_TRUE(projectNames().contains(shown));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ProjectNames,
                         ::testing::Values(NameCase{"Strassen", "Straßen", "Strassen"},
                                           NameCase{"Groesse", "Größe", "Grösse"},
                                           NameCase{"Gruenflaeche", "Grünfläche", nullptr},
                                           NameCase{"LeadingBlank", " Verkehr", nullptr},
                                           NameCase{"TrailingBlank", "Verkehr ", nullptr},
                                           NameCase{"Root", "Root", nullptr}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST_F(Dialogs, ARecordLockedByAnotherProcessIsNotDeleted) {
  projecttest::RecordLockElsewhere other(dbk, "ALPHA");
  ASSERT_TRUE(other.held());
  ui::MessageBoxRecorder boxes({ui::IDYES});
  {
    WDLGPROJEKTLOESCHEN d(&shell);
    choose(d, "Alpha");
    d.PB_OK();
  }
  // The lock is given up before the table is read again, and a failed release stops the test here.
  ASSERT_TRUE(other.release());
  EXPECT_EQ(projectNames().size(), 3) << "nothing deleted";
  EXPECT_FALSE(shell.PROJEKTCHANGED());
  // The question comes first; the lock is reported only after "Ja", in the second box.
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.texts()[1], "Das Projekt Alpha wird an einem anderen Arbeitsplatz bearbeitet und wurde nicht gelöscht!");
}

TEST_F(Dialogs, Screenshot) {
  // Runs only when this variable names a folder for the pictures; otherwise the test counts as
  // skipped.
  const QString screens = qEnvironmentVariable("CIVITECT_SCREENS");
  if (screens.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENS not set";
  WDLGPROJEKTLOESCHEN d(&shell);
  d.show();
  ASSERT_TRUE(testsupport::waitForExposed(&d, "the delete dialog"));
  choose(d, "Beta");
  d.grab().save(screens + "/delete-dialog.png");
}

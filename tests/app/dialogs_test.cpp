// Every dialog a planner can open in the main program and in its libraries
// (settings, Topobase exchange), left with Escape after the planner has
// worked in it: Escape is "Abbrechen", so the dialog hands back nothing and
// no table, registry value or other file changed because of it. Which
// dialogs there are comes from the forms: a dialog form that no case here
// opens fails the walk. (The designation server's dialogs are walked with
// its tests, in a program of their own.)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>

#include "acad/wdlgacadstart.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/wdlganimation.h"
#include "frame/update/onlineupdate.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/wdlgauswahl.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "objects/pickers/wdlgacadclrwahl.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "objects/profiles/profilejoin.h"
#include "objects/profiles/wdlgupdateobjektdbs.h"
#include "objects/profiles/wdtaobjektprofil.h"
#include "objects/tree/wdlgobjverwsecurity.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "project/database/pm_db.h"
#include "project/dialogs/wdlgprojektladen.h"
#include "project/window/wdtapm.h"
#include "project/wizard/wdtaprojektneu.h"
#include "settings/wdlgextras.h"
#include "settings/wdlgextraspage.h"
#include "tests/acad/projectwindowstub.h"
#include "tests/lib/cv_server/demomaster.h"
#include "tests/project/projectworkfolder.h"
#include "tests/support/modal.h"
#include "tests/support/printto.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "topobase/displaymodel/wdlgtbda.h"
#include "topobase/export/wdlgtbexport.h"
#include "topobase/options/textoptions.h"
#include "topobase/options/wdlgtboptions.h"
#include "ui_WDLGNEUESPROFIL_VO.h"
#include "ui_WDLGOBJPROFJOIN_VO.h"
#include "ui_WDLGPROJEKTLADEN_VO.h"
#include "ui_WDLGTBDA_VO.h"
#include "ui_WDLGTBOPTIONS_VO.h"

namespace {

// What the files below the test home hold (the registry's hives, the work
// folder with its tables, the projects), by path; the logs, which note
// every opening, left out.
using Files = QMap<QString, QByteArray>;
// Walks the whole test home, hidden files and subfolders included, and keeps one MD5 per path. The
// hash serves only to tell whether contents are equal, so two snapshots stay small however large
// the tables are. Being a QMap, the result is sorted by path, which gives changed() its stable
// order.
Files snapshot() {
  Files files;
  QDirIterator it(testsupport::homeDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The suffix is compared without regard to case, so "x.log" is passed over just like "X.LOG".
    if (path.endsWith(QLatin1String(".LOG"), Qt::CaseInsensitive)) continue;
    QFile file(path);
    // A file that cannot be opened stays in the map under a fixed marker. It then does not look
    // deleted, and a file that turns from readable to unreadable counts as changed; one unreadable
    // both times counts as equal.
    files.insert(path, file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5)
                                                      : QByteArray("unreadable"));
  }
  return files;
}

// The files that came, went or changed between two snapshots.
QStringList changed(const Files& before, const Files& after) {
  // The lines come in two groups: first "changed" and "new" in path order, then "gone". An empty
  // list means that both snapshots hold the same paths with the same contents, which is what the
  // callers compare with.
  QStringList out;
  // For a path missing in `before`, value() gives an empty array, which equals neither a 16-byte
  // hash nor the marker, so a new file fails the comparison too. contains() then merely picks the
  // word: with A in both and B only in `after`, a rewritten A gives "changed A" and B gives "new
  // B".
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (before.value(it.key()) != it.value()) out << (before.contains(it.key()) ? "changed " : "new ") + it.key();
  // The first loop sees only paths that still exist afterwards, so deleted files need this second
  // pass from the other side.
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    if (!after.contains(it.key())) out << "gone " + it.key();
  return out;
}

// Escape, where the planner's keys go: into the widget with the focus.
void pressEscape(QWidget* dialog) {
  // The focus may be nowhere or in another window. The key goes to the focused widget only when
  // that widget belongs to this dialog, else to the dialog itself. Sending it to the inner widget
  // matters because a control could swallow Escape before the dialog sees it.
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus && focus->window() == dialog ? focus : dialog, Qt::Key_Escape);
}

// One dialog: the forms it is built from (below resources/forms) and how a
// planner gets to it, works in it and leaves it with Escape. `walk` returns
// the files as they were once the dialog was open and before the planner
// worked in it; the caller compares them with the files afterwards.
struct Case {
  // Also becomes the test's name, with characters other than letters and digits turned into '_',
  // so two names must still differ after that.
  const char* name;
  // Paths relative to the forms folder, written exactly as dialogForms() gives them, subfolder
  // included. The list is empty for a dialog that is built without a form.
  QStringList forms;
  // Must return a snapshot taken before the work, or a change made by the work would be on both
  // sides of the comparison and go unseen. An empty result is taken to mean that the dialog never
  // came up.
  std::function<Files(class DialogWalk&)> walk;
};

// GoogleTest finds this by argument lookup and prints the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Gives each case a work folder of its own, a shell window and a status bar, plus three ways to
// leave a dialog: escapeFrom for a modal dialog the case holds itself, escapeFromModeless for one
// without a modal loop, and escapeFromEach for one created inside the routine that is called. All
// three take the snapshot between opening and work.
class DialogWalk : public projecttest::WorkFolder, public ::testing::WithParamInterface<Case> {
protected:
  void SetUp() override {
    // The base class comes first, since the lines below put the demo master into its folder dbk
    // and make that the work directory.
    WorkFolder::SetUp();
    installDemoMaster(dbk);
    // The path is passed in its Windows form and with a closing backslash.
    settings::setWorkDirectory(winpath::toWindows(dbk) + QLatin1Char('\\'));
    RegistryWrite(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile"), QStringLiteral("Standard"));
    // The global holds a plain pointer to the fixture's own status bar, so TearDown has to clear
    // it before the fixture goes.
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(&status));
    registerProjectWindow();
    registerProjectDialogs();
    registerProjectWizard();
    // The cases for loading, deleting and creating projects rely on exactly these two names.
    addProjects({{"Alpha", "Erste Zeile"}, {"Beta", "Die Beschreibung von Beta"}});
  }
  void TearDown() override {
    settings::setWorkDirectory({});
    // Replaces the pointer to `status` with an empty value, so that the next test does not find a
    // status bar that has been destroyed.
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant());
    WorkFolder::TearDown();
  }

public:
  using WorkFolder::dbk;
  using WorkFolder::projectNames;

  // Runs the modal `dialog` through `show`: once it is on the screen the
  // files are taken, `work` does what the planner does, and Escape follows.
  // Fails when the dialog stays open. Answers the files taken.
  Files escapeFrom(QWidget* dialog, const std::function<void()>& show, const std::function<void()>& work = {}) {
    Files before;
    bool stayed = false;
    testsupport::ModalAnswerer answerer([&](QWidget* open) {
      // Any other modal window is turned down, so that the work and the Escape meant for this
      // dialog do not land in a box that happens to open.
      if (open != dialog) return false;
      EXPECT_TRUE(testsupport::waitForExposed(open, QStringLiteral("the dialog")));
      // The order counts: what the dialog writes while it opens is already in the snapshot and is
      // not blamed on the planner's work, while whatever `work` stores is not in it and shows up
      // later.
      before = snapshot();
      if (work) work();
      pressEscape(open);
      // keyClick delivers the key before it returns, so the dialog has already dealt with Escape
      // here. The result is kept and judged after show() has come back.
      stayed = open->isVisible();
      return true;
    });
    show();
    EXPECT_FALSE(stayed) << "Escape left the dialog open";
    // One answered window means that the dialog really came up and that no second one followed it.
    EXPECT_EQ(answerer.answered().size(), 1);
    return before;
  }
  // The same for a dialog that is not modal.
  Files escapeFromModeless(QWidget* dialog, const std::function<void()>& work = {}) {
    dialog->show();
    EXPECT_TRUE(testsupport::waitForExposed(dialog, QStringLiteral("the dialog")));
    const Files before = snapshot();
    if (work) work();
    // The work may have left another window active; pressEscape uses the focused widget only when
    // it lies in this dialog.
    dialog->activateWindow();
    pressEscape(dialog);
    EXPECT_FALSE(dialog->isVisible()) << "Escape left the dialog open";
    return before;
  }
  // Answers one modal dialog of class D that `open` runs: the planner
  // works in it (`work`), then presses Escape. The files before the work.
  template <class D>
  Files escapeFromEach(const std::function<void()>& open, const std::function<void(D*)>& work = {}) {
    Files before;
    int seen = 0;
    testsupport::ModalAnswerer answerer(testsupport::answerEach<D>([&](D* d) {
      ++seen;
      EXPECT_TRUE(testsupport::waitForExposed(d, QStringLiteral("the dialog")));
      before = snapshot();
      if (work) work(d);
      pressEscape(d);
    }));
    open();
    EXPECT_EQ(seen, 1);
    return before;
  }

  MYSHELLWINDOW shell;
  QStatusBar status;
};

// Typing as the planner does: into the edit, key by key.
void type(QWidget* edit, const QString& text) { QTest::keyClicks(edit, text); }

QStringList profileNames(WDTAOBJEKTPROFIL& w) {
  QStringList names;
  for (int i = 0; i < w.list()->count(); ++i) names << w.list()->item(i)->text();
  return names;
}

// The frame and its six pages are covered by one case, which goes through all the tabs. The list
// has to stand above kCases, which copies it: objects in one source file are initialised from top
// to bottom.
const QStringList kSettingsForms{"wdlgExtras_VO.ui",        "wdlgExtrasAllgemein_VO.ui", "wdlgExtrasACAD_VO.ui",
                                 "wdlgExtrasZusatz_VO.ui",  "wdlgExtrasVerzeichnisse_VO.ui",
                                 "wdlgExtrasOnline_VO.ui",  "wdlgExtrasTopobase_VO.ui"};

// A new dialog form needs an entry here, or DialogWalkCovers fails. Results start at a value the
// dialog should not answer (-1 for those expected to be 0), so a check cannot pass merely because
// the call left the variable alone.
const Case kCases[] = {
    {"choice list of texts", {"WDLGAUSWAHL_VO.ui"},
     [](DialogWalk& t) {
       wdlgAuswahl d(nullptr, QStringLiteral("Linientyp wählen..."), {"continuous", "DASHED", "BAHN"});
       int result = -1;
       const Files before = t.escapeFrom(&d, [&] { result = d.Show(); }, [&] {
         // Row 2 is "BAHN". It is marked but not confirmed, so Auswahl() has to stay empty
         // although a row is selected.
         d.findChild<QListWidget*>("LBAUSWAHL")->setCurrentRow(2);
       });
       EXPECT_EQ(result, 0);
       EXPECT_EQ(d.Auswahl(), "");
       return before;
     }},
    {"choice list of records", {"WDLGAUSWAHL_VO.ui"},
     [](DialogWalk& t) {
       PM_DB table;
       wdlgAuswahl d(nullptr, QStringLiteral("Projekt wählen"), &table, {"P_NAME", "INFO"});
       int result = -1;
       const Files before = t.escapeFrom(&d, [&] { result = d.Show(); });
       EXPECT_EQ(result, 0);
       // 0 stands for no record chosen, although the table behind the list is still open.
       EXPECT_EQ(d.NRECNO(), 0);
       return before;
     }},
    {"text input", {"WDLGEINGABE_VO.ui"},
     [](DialogWalk& t) {
       wdlgEingabe d(nullptr, QStringLiteral("Name des Profils"));
       int result = -1;
       const Files before = t.escapeFrom(&d, [&] { result = d.SHOW(); }, [&] { type(d.edit(), "Gemeinde Sued"); });
       EXPECT_EQ(result, 0);
       EXPECT_EQ(d.EINGABE(), "");
       return before;
     }},
    {"block chooser", {"WDLGDWGCHOICE_VO.ui"},
     [](DialogWalk& t) {
       // The chooser starts with a block already given, and the click then picks from the list.
       // After Escape DWG() is empty rather than either block, which tells the caller to keep its
       // own.
       WDLGDWGCHOICE d(nullptr, {winpath::toWindows(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR))}, QStringLiteral("pz-schule"));
       const Files before = t.escapeFrom(&d, [&] { d.SHOW(); }, [&] { d.OCXDWGCLICK(2); });
       EXPECT_EQ(d.DWG(), "") << "the block stays as it is";
       return before;
     }},
    {"AutoCAD colour", {"WDLGACADCLRWAHL_VO.ui"},
     [](DialogWalk& t) {
       int colour = 0;
       // The colour dialog lives inside GETACADCOLOR, hence the search by class. The expected -1
       // differs both from the 34 passed in and from the 0 that `colour` starts with, so it must
       // come from the cancelled call.
       const Files before = t.escapeFromEach<WDLGACADCLRWAHL>([&] { colour = GETACADCOLOR(34, nullptr, true, false); });
       EXPECT_EQ(colour, -1);
       return before;
     }},
    {"start drawing", {"WDLGACADSTART_VO.ui"},
     [](DialogWalk& t) {
       ProjectWindowStub owner;
       WDLGACADSTART d(&owner);
       const Files before = t.escapeFrom(&d, [&] { d.SHOW(); }, [&] {
         QLineEdit* name = d.findChild<QLineEdit*>("SLE_ZEICHNUNGSNAME");
         name->selectAll();
         type(name, "Bebauungsplan 12");
       });
       EXPECT_NE(d.RESULT(), 1);
       EXPECT_EQ(owner.CZEICHNUNG(), "") << "no drawing is created";
       return before;
     }},
    {"object-management password", {"WDLGOBJVERWSECURITY_VO.ui"},
     [](DialogWalk& t) {
       const QString key = QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6\\Objektverwaltung");
       // Written before the dialog opens, so it is part of the snapshot. The old password typed
       // below is the right one and the two new ones agree, so that Escape, not a refused input,
       // is what keeps "alt" in place.
       RegistryWrite(HKEY_LOCAL_MACHINE, key, QStringLiteral("Passwort"), QStringLiteral("alt"));
       WDLGOBJVERWSECURITY d(&t.shell);
       const Files before = t.escapeFrom(&d, [&] { d.SHOW(); }, [&] {
         type(d.findChild<QLineEdit*>("SLEPWOLD"), "alt");
         type(d.findChild<QLineEdit*>("SLEPWNEW"), "neu");
         type(d.findChild<QLineEdit*>("SLEPWNEWCONFIRM"), "neu");
       });
       EXPECT_EQ(RegistryReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Passwort")), "alt");
       return before;
     }},
    {"profile name: copy and settings", {"WDLGNEUESPROFIL_VO.ui"},
     [](DialogWalk& t) {
       WDTAOBJEKTPROFIL w(nullptr);
       const QStringList profiles = profileNames(w);
       Files first;
       // Both commands open the same dialog class, so one loop over member pointers serves them.
       for (void (WDTAOBJEKTPROFIL::*command)() : {&WDTAOBJEKTPROFIL::PBNEU, &WDTAOBJEKTPROFIL::PBEINSTELL}) {
         const Files before = t.escapeFromEach<WDLGNEUESPROFIL>([&] { (w.*command)(); }, [](WDLGNEUESPROFIL* d) {
           // The name can be locked, depending on the command; then only the information text is
           // edited.
           if (d->form()->SLENAME->isEnabled()) type(d->form()->SLENAME, "Plan Nord");
           type(d->form()->MLEINFO, " neu");
         });
         EXPECT_EQ(profileNames(w), profiles) << "no copy, no new name";
         // Checked after each command, so that a failure points to the command that caused it and
         // not just to the two together.
         EXPECT_EQ(changed(before, snapshot()), QStringList{});
         // The first snapshot is the one handed back, so the caller's comparison spans both
         // rounds.
         if (first.isEmpty()) first = before;
       }
       return first;
     }},
    {"profile join", {"WDLGOBJPROFJOIN_VO.ui"},
     [](DialogWalk& t) {
       WDTAOBJEKTPROFIL w(nullptr);
       {
         // a second profile to join with
         testsupport::ModalAnswerer copy(testsupport::answerEach<WDLGNEUESPROFIL>([](WDLGNEUESPROFIL* d) {
           // Here the dialog is confirmed with PBOK, not left. The enclosing block ends this
           // answerer before the join, whose dialog gets an answerer of its own.
           d->form()->SLENAME->setText("Plan");
           d->PBOK();
         }));
         w.PBNEU();
       }
       // The copy has to exist, or the join below would have no second row to choose as its
       // target.
       EXPECT_EQ(profileNames(w).size(), 2);
       return t.escapeFromEach<WDLGOBJPROFJOIN>([&] { w.PBJOIN(); }, [](WDLGOBJPROFJOIN* d) {
         d->LSTQUELLPROFIL()->setCurrentRow(0);
         d->LSTZIELPROFIL()->setCurrentRow(1);
         d->form()->CHKUSERMOD->click();
       });
     }},
    {"load project", {"WDLGPROJEKTLADEN_VO.ui"},
     [](DialogWalk& t) {
       WDLGPROJEKTLADEN d(&t.shell);
       const Files before = t.escapeFrom(&d, [&] { d.SHOW(); }, [&] {
         d.form()->LV_PROJEKTE->setCurrentItem(d.form()->LV_PROJEKTE->findItems("Beta", Qt::MatchExactly).value(0));
       });
       EXPECT_TRUE(t.shell.openProjectNames().isEmpty()) << "no project opened";
       EXPECT_EQ(t.shell.NPROJEKTLADEN(), nullptr);
       return before;
     }},
    {"delete project", {"WDLGPROJEKTLADEN_VO.ui"},
     [](DialogWalk& t) {
       WDLGPROJEKTLOESCHEN d(&t.shell);
       const Files before = t.escapeFrom(&d, [&] { d.SHOW(); }, [&] {
         d.form()->LV_PROJEKTE->setCurrentItem(d.form()->LV_PROJEKTE->findItems("Alpha", Qt::MatchExactly).value(0));
       });
       EXPECT_EQ(DialogWalk::projectNames(), (QStringList{"Alpha", "Beta"}));
       EXPECT_EQ(t.shell.NPROJEKTLADEN(), nullptr);
       return before;
     }},
    {"new-project wizard", {"WDTAPROJEKTNEU_VO.ui"},
     [](DialogWalk& t) {
       // On the heap and with deletion on close switched off: otherwise Escape would destroy the
       // wizard, and both the visibility check and the delete below would reach a dead object.
       auto* w = new WDTAPROJEKTNEU(&t.shell);
       w->setAttribute(Qt::WA_DeleteOnClose, false);
       const Files before = t.escapeFromModeless(w, [&] {
         w->typeText(QStringLiteral("Neubau Nord"));
         // Goes on from the name page, so Escape has to drop a name that was already accepted
         // there.
         w->PB_WEITER();
       });
       EXPECT_EQ(DialogWalk::projectNames(), (QStringList{"Alpha", "Beta"}));
       delete w;
       return before;
     }},
    {"preferences, every page", kSettingsForms,
     [](DialogWalk& t) {
       Files first;
       for (const QString& tab : wdlgExtras::tabNames()) {
         // A fresh dialog for each tab, so an edit left on one page cannot carry over and hide or
         // fake a change on the next.
         wdlgExtras d(nullptr);
         d.selectTab(tab);
         const Files before = t.escapeFrom(&d, [&] { d.SHOW(); }, [&] {
           // a value changed on the page, the focus left in it
           wdlgExtrasPage* page = d.page(tab);
           // Pages differ in their controls: the first check box is clicked if there is one, and
           // the first line edit that takes input gets an "x". Locked and read-only edits are
           // passed over because typing there would change nothing.
           if (auto* box = page->findChild<QCheckBox*>()) box->click();
           for (QLineEdit* edit : page->findChildren<QLineEdit*>())
             if (edit->isEnabled() && !edit->isReadOnly()) {
               edit->setFocus();
               type(edit, "x");
               break;
             }
         });
         EXPECT_TRUE(d.isEnded()) << tab.toStdString();
         // Changed() has to be false although something was edited, so a caller asking it sees no
         // reason to apply anything.
         EXPECT_FALSE(d.Changed()) << tab.toStdString();
         if (first.isEmpty()) first = before;
         EXPECT_EQ(changed(before, snapshot()), QStringList{}) << tab.toStdString();
       }
       return first;
     }},
    {"Topobase text options", {"CV_TB26/WDLGTBOPTIONS_VO.ui"},
     [](DialogWalk& t) {
       // the options as a planner has set them before
       for (const QString& category : textoptions::categories())
         textoptions::write(category, QStringLiteral("Standard"), QStringLiteral("2.5"));
       const QString first = textoptions::categories().value(0);
       const QString style = textoptions::style(first);
       wdlgTBOptions d(nullptr);
       const Files before = t.escapeFrom(&d, [&] { d.SHOW(); }, [&] {
         // another style for the first category, stored as the planner
         // moves on to the next
         d.form()->SLETEXTSTIL->selectAll();
         type(d.form()->SLETEXTSTIL, "Fett");
         d.form()->CMBTEXTCLASS->setCurrentIndex(1);
         d.ListboxSelect();
         // Proves that "Fett" was really stored while the dialog was open. Without this the check
         // after Escape would also pass if the edit had never been written; with it, the old style
         // coming back shows that Escape undid a stored change.
         EXPECT_EQ(textoptions::style(first), "Fett");
       });
       EXPECT_EQ(textoptions::style(first), style);
       return before;
     }},
    {"Topobase display model", {"CV_TB26/WDLGTBDA_VO.ui"},
     [](DialogWalk& t) {
       wdlgTBDA d(nullptr, winpath::toWindows(t.dbk + QStringLiteral("/CIVITECT.DBF")), QStringLiteral("geheim"));
       const Files before = t.escapeFrom(&d, [&] { d.SHOW(); }, [&] {
         d.form()->SLENAME->selectAll();
         type(d.form()->SLENAME, "Plan");
       });
       return before;
     }},
    {"Topobase export", {"CV_TB26/WDLGTBEXPORT_VO.ui"},
     [](DialogWalk& t) {
       // This inner recorder takes the expected box. Left to the test's own recorder, it would be
       // reported as a failure at the end.
       ui::MessageBoxRecorder noAutoCad; // it says that no drawing is open
       wdlgTBExport d(nullptr, QStringLiteral("geheim"));
       return t.escapeFrom(&d, [&] { d.SHOW(); });
     }},
    {"copy progress", {"WDLGANIMATION_VO.ui"},
     [](DialogWalk& t) {
       WDLGANIMATION d(&t.shell, QStringLiteral("Projektinformationen exportieren"));
       const Files before = t.escapeFromModeless(&d, [&] { d.setINFO(QStringLiteral("PROJEKTE.DBF")); });
       // Escape only hides the window; the progress dialog is then ended by its own call, as after
       // a finished copy.
       d.ENDDIALOG();
       return before;
     }},
    {"profile upgrade progress", {"WDLGUPDATEOBJEKTDBS_VO.ui"},
     [](DialogWalk& t) {
       WDLGUPDATEOBJEKTDBS d(nullptr);
       return t.escapeFromModeless(&d, [&] { d.UPDATEBARDATEI(50); });
     }},
    {"download progress", {},
     [](DialogWalk& t) {
       // Has no form file, so its empty form list adds nothing to the coverage check.
       WDLGMYFTP d(nullptr);
       return t.escapeFromModeless(&d, [&] { d.setFTPSTATUS(QStringLiteral("SP01.EXE")); });
     }},
};

TEST_P(DialogWalk, EscapeHandsBackNothingAndChangesNothing) {
  // Catches boxes for the whole walk, so none waits for an answer. Leaving with Escape should
  // raise none, and each one caught becomes a failure with its text.
  ui::MessageBoxRecorder boxes;
  const Files before = GetParam().walk(*this);
  // Stops here on an empty snapshot, since the comparison below would otherwise list every file in
  // the home as new and bury the real reason.
  ASSERT_FALSE(before.isEmpty()) << "the dialog was not reached";
  EXPECT_EQ(changed(before, snapshot()), QStringList{});
  for (const QString& text : boxes.texts()) ADD_FAILURE() << "a box: " << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogWalk, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           // GoogleTest accepts only letters, digits and '_' in names: "choice
                           // list of texts" becomes "choice_list_of_texts". The cast to uchar
                           // keeps isalnum within its defined range for characters above 127.
                           for (const char c : std::string(info.param.name)) name += std::isalnum(uchar(c)) ? c : '_';
                           return name;
                         });

// The dialog forms of the main program and its libraries: the forms whose
// top is a dialog, the designation server's aside.
QStringList dialogForms() {
  QStringList forms;
  const QDir root(QStringLiteral(CIVITECT_FORMS_DIR));
  QDirIterator it(root.path(), {QStringLiteral("*.ui")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // Relative to the forms folder, for example "CV_TB26/WDLGTBDA_VO.ui", because the cases name
    // their forms like that and the two are compared as text.
    const QString name = root.relativeFilePath(path);
    if (name.startsWith(QLatin1String("CVFSServ/"))) continue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    QXmlStreamReader xml(&file);
    // Reads only as far as the first <widget> element, which in a Qt form is the top one; the
    // break then leaves the while loop, whose whole body is this if. Damaged XML ends the loop as
    // well, because atEnd() turns true after an error, and the form is not listed.
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("widget")) {
        if (xml.attributes().value(QLatin1String("class")) == QLatin1String("QDialog")) forms << name;
        break;
      }
  }
  // The directory iterator promises no order; sorting keeps the list of failures the same from run
  // to run.
  forms.sort();
  return forms;
}

TEST(DialogWalkCovers, EveryDialogForm) {
  QStringList walked;
  for (const Case& c : kCases) walked << c.forms;
  const QStringList forms = dialogForms();
  // Guards against a wrong or nearly empty forms folder, with which the first loop below would
  // have little or nothing to check and would pass.
  ASSERT_GE(forms.size(), 20);
  for (const QString& form : forms) EXPECT_TRUE(walked.contains(form)) << "no case opens " << form.toStdString();
  // The opposite direction catches a misspelt path in a case, or a form that was removed or is no
  // longer a dialog.
  for (const QString& form : walked) EXPECT_TRUE(forms.contains(form)) << form.toStdString() << " is no dialog form";
}

} // namespace


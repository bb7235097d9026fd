// The object-profile manager on a work folder with the dictionary and the
// demo master: opening, copying, renaming, deleting, making current.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "lib/kv_std/inifilespec.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/dbobjverw.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/slestandard.h"
#include "objects/profiles/profilejoin.h"
#include "objects/profiles/profileupgrade.h"
#include "objects/profiles/wdlgupdateobjektdbs.h"
#include "objects/profiles/wdtaobjektprofil.h"
#include "tests/support/wait.h"
#include "platform/automation/automation.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "tests/lib/cv_server/demomaster.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/hiveblock.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "ui_WDLGNEUESPROFIL_VO.h"
#include "ui_WDTAOBJEKTPROFIL_VO.h"

// Texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// Each entry stands in quotes and is followed by a comma, so an empty entry or a stray blank shows
// in a failure message. GoogleTest finds PrintTo through the namespace of the argument's type, so
// both overloads must stay outside the unnamed namespace below.
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{';
  for (const QString& s : list) *os << '"' << s.toStdString() << "\", ";
  *os << '}';
}

namespace {

// Reads the registry afresh at each call, so a test compares what is stored and not what a manager
// window remembers.
QString currentProfile() { return RegistryReadString(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile")); }
// Writes past any open manager, which gets no notice of it. The tests use this to store a name the
// list lacks or to move the current profile away behind a window's back.
void setCurrentProfile(const QString& name) {
  RegistryWrite(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile"), name);
}

// Answers the name dialog with `name` and `info` (OK), or cancels it.
testsupport::ModalAnswerer::Answer nameDialog(const QString& name, const QString& info = {}, bool ok = true) {
  // The lambda copies its captures because it runs only once the dialog is up, after nameDialog
  // has returned. The enabled check is needed because setText also works on a disabled edit:
  // without it the locked name of "Standard" would be overwritten in a way no user could manage.
  return testsupport::answerEach<WDLGNEUESPROFIL>([=](WDLGNEUESPROFIL* d) {
    if (d->form()->SLENAME->isEnabled()) d->form()->SLENAME->setText(name);
    d->form()->MLEINFO->setPlainText(info);
    if (ok) d->PBOK();
    else d->PBABBRUCH();
  });
}

// Every test gets its own work folder with the demo master, in which "Standard" is the table
// CVNT0001, so the first copy becomes CVNT0002. The manager reports the result of a copy in the
// status bar, which it reaches through the global OSTATUSBAR.
class ProfileManager : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk);
    installDemoMaster(dbk);
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(&status));
  }
  void TearDown() override {
    // The global holds a bare pointer to the member `status`. It is cleared here because the
    // fixture, and the status bar with it, is destroyed right after TearDown.
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant());
    DESTROYGLOBALS();
  }
  // Exactly one match is demanded, so this also catches a name listed twice. A failed ASSERT
  // leaves only this helper: the test goes on with the selection it had before.
  static void select(WDTAOBJEKTPROFIL& w, const QString& name) {
    const auto items = w.list()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    w.list()->setCurrentItem(items.first());
  }
  // Copies the selected profile under `name`; the new profile's DATEI.
  QString copy(WDTAOBJEKTPROFIL& w, const QString& name, const QString& info = {}) {
    // The answerer must exist before PBNEU opens its modal dialog and live until the call returns,
    // otherwise nobody would answer the dialog. The manager selects a new profile, so LSTPROFILE
    // then gives the new table, such as CVNT0002; a test that wants to copy "Standard" again has
    // to select it first.
    testsupport::ModalAnswerer answerer(nameDialog(name, info));
    w.PBNEU();
    return w.LSTPROFILE();
  }
  // The names in the order of the list box, which is sorted, so comparisons with it check the
  // order too.
  QStringList names(WDTAOBJEKTPROFIL& w) {
    QStringList out;
    for (int i = 0; i < w.list()->count(); ++i) out << w.list()->item(i)->text();
    return out;
  }
  QString dbk;
  QStatusBar status;
};

// The shell's command opens the manager as a window of its own, centred
// over the shell window.
TEST_F(ProfileManager, OpensCentredOverTheShell) {
  // The manager is opened below by its class name, so the classes have to be registered first.
  registerProfileWindows();
  QWidget shell;
  shell.setGeometry(20, 10, 760, 560);
  shell.show();
  ASSERT_TRUE(testsupport::waitForExposed(&shell, "the shell"));
  QWidget* manager = ui::openWindowClass(QStringLiteral("WDTAOBJEKTPROFIL"), &shell);
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(testsupport::waitForExposed(manager, "the profile manager"));
  EXPECT_TRUE(manager->isWindow());
  // Both centres are rounded to whole pixels, which can shift each axis by one. The sum of both
  // axes may therefore reach 2 without the window being off centre.
  const QPoint offset = manager->frameGeometry().center() - shell.frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << manager->frameGeometry().x() << "," << manager->frameGeometry().y();
  manager->close();
}

TEST_F(ProfileManager, OpeningWithoutStoredProfileWritesStandardAndWithAnUnknownOneWarnsOnce) {
  {
    // With nothing stored the manager falls back to "Standard" silently and writes it to the
    // registry. Only a stored name that the list lacks, as in the second half, brings a box.
    ui::MessageBoxRecorder boxes;
    WDTAOBJEKTPROFIL w(nullptr);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(currentProfile(), "Standard");
    EXPECT_EQ(w.windowTitle(), "Objektprofile verwalten");
    EXPECT_EQ(w.controls()->FTAKTPROFIL->text(), "Aktuelles Profil:\r\nStandard");
    EXPECT_EQ(w.LSTPROFILE(), "CVNT0001");
    EXPECT_FALSE(w.controls()->PBLOESCHEN->isEnabled());
  }
  setCurrentProfile("Fehlt");
  ui::MessageBoxRecorder boxes;
  WDTAOBJEKTPROFIL w(nullptr);
  EXPECT_EQ(boxes.texts(), QStringList{"Ich habe das Profil Fehlt nicht gefunden! Ich setze das Standardprofil"});
  EXPECT_EQ(boxes.captions(), QStringList{"Objektprofil"});
  EXPECT_EQ(w.currentProfileName(), "Standard");
  EXPECT_EQ(currentProfile(), "Fehlt"); // kept until the user makes one current
}

TEST_F(ProfileManager, CopiesAProfileUnderAUniqueNameWithOneBoxPerChange) {
  WDTAOBJEKTPROFIL w(nullptr);
  // Counted inside a lambda so that the table is closed again before it is copied. The number is
  // compared with the records of the copy further down.
  const int objects = [&] {
    dbObjVerw standard("CVNT0001");
    int n = 0;
    for (standard.GOTOP(); !standard.Eof(); standard.SKIP(1)) ++n;
    return n;
  }();
  EXPECT_EQ(copy(w, "Plan", "Bebauungsplan Nord"), "CVNT0002");
  EXPECT_EQ(status.currentMessage(), "CVNT0002 wurde aus CVNT0001 erzeugt!");
  EXPECT_EQ(w.controls()->FTINFO->text(), "Bebauungsplan Nord");
  EXPECT_EQ(currentProfile(), "Standard"); // a new profile is not current
  {
    dbObjVerw plan("CVNT0002");
    int n = 0;
    for (plan.GOTOP(); !plan.Eof(); plan.SKIP(1)) ++n;
    EXPECT_EQ(n, objects);
  }
  // The copy has become the selected profile, so the source is chosen again before each further
  // copy.
  select(w, "Standard");
  {
    ui::MessageBoxRecorder boxes;
    copy(w, "Plan");
    EXPECT_EQ(boxes.boxes().size(), 1);
  }
  select(w, "Standard");
  ui::MessageBoxRecorder boxes;
  copy(w, "Plan");
  // The number is appended to the name tried last, not to the one typed: "Plan" is taken and
  // becomes "Plan1", that is taken too and becomes "Plan12", not "Plan2". Each change has its own
  // box, hence two here and one in the round before.
  EXPECT_EQ(boxes.texts(), (QStringList{"Der von Ihnen eingegebene Name ist bereits vorhanden!\r\nIch ändere den Namen zu Plan1",
                                        "Der von Ihnen eingegebene Name ist bereits vorhanden!\r\nIch ändere den Namen zu Plan12"}));
  EXPECT_EQ(boxes.captions().value(0), "Neues Objektprofil");
  EXPECT_EQ(names(w), (QStringList{"Plan", "Plan1", "Plan12", "Standard"}));
  EXPECT_EQ(w.list()->currentItem()->text(), "Plan12");
}

TEST_F(ProfileManager, ABlankNameACancelledDialogOrAFailedCopyMakesNoProfile) {
  WDTAOBJEKTPROFIL w(nullptr);
  {
    // A name of blanks alone counts as no name.
    ui::MessageBoxRecorder boxes;
    copy(w, "   ");
    EXPECT_EQ(boxes.texts(), QStringList{"Bitte geben Sie einen Namen für das Profil ein!"});
  }
  {
    testsupport::ModalAnswerer answerer(nameDialog("Plan", {}, false));
    w.PBNEU();
  }
  {
    // the memos of Standard lie beyond the end of its memo file: the copy
    // fails and leaves nothing of the new table
    ASSERT_TRUE(QFile(dbk + "/CVNT0001.FPT").resize(512));
    ui::MessageBoxRecorder boxes;
    copy(w, "Plan");
    EXPECT_EQ(status.currentMessage(), "CVNT0002 nicht erzeugt!");
    // All three files of a table are checked, since a copy that breaks off at the memos could
    // leave the others behind.
    for (const char* ext : {".DBF", ".FPT", ".CDX"}) EXPECT_FALSE(QFile::exists(dbk + "/CVNT0002" + ext)) << ext;
  }
  EXPECT_EQ(names(w), QStringList{"Standard"});
  // The list table is opened afresh and its records are counted, because the list box alone would
  // not show a record that was appended and left blank.
  dbObjProf list;
  int n = 0;
  for (list.GOTOP(); !list.Eof(); list.SKIP(1)) ++n;
  EXPECT_EQ(n, 1); // no blank record stays behind
}

TEST_F(ProfileManager, RenamingTheCurrentProfileMovesCurrentProfileAlong) {
  WDTAOBJEKTPROFIL w(nullptr);
  // The copy stays selected, so PBAKTUELL and the renaming below both act on "Plan".
  copy(w, "Plan");
  w.PBAKTUELL(); // no designations server registered: only the registry changes
  EXPECT_EQ(currentProfile(), "Plan");
  {
    testsupport::ModalAnswerer answerer(nameDialog("Nord", "neu beschrieben"));
    w.PBEINSTELL();
  }
  EXPECT_EQ(currentProfile(), "Nord");
  EXPECT_EQ(w.controls()->FTAKTPROFIL->text(), "Aktuelles Profil:\r\nNord");
  EXPECT_EQ(w.controls()->FTINFO->text(), "neu beschrieben");
  {
    ui::MessageBoxRecorder boxes;
    // Renaming to a name in use is refused, whereas copying under such a name goes on with a
    // number appended.
    testsupport::ModalAnswerer answerer(nameDialog("Standard"));
    w.PBEINSTELL();
    EXPECT_EQ(boxes.texts(), QStringList{"Der Name 'Standard' ist bereits vergeben!"});
  }
  select(w, "Standard");
  {
    // the name of "Standard" is locked: only its description changes
    testsupport::ModalAnswerer answerer(nameDialog("Anders", "Vorgabe"));
    w.PBEINSTELL();
  }
  // "Anders" appears nowhere: nameDialog skipped the disabled edit and filled in only the
  // description.
  EXPECT_EQ(names(w), (QStringList{"Nord", "Standard"}));
  EXPECT_EQ(w.controls()->FTINFO->text(), "Vorgabe");
}

// A registry that cannot be written (a hive on a full disk or a read-only
// share): making a profile current, or renaming the current one, says so and
// changes nothing, so that the registry's CurrentProfile, the list and the
// window still name the same profile (a name the registry no longer finds
// would send every program to the standard profile without a word).
struct RefusedCurrent {
  const char* name;
  // Runs while the registry is blocked, with "Plan" selected and current and "Nord" as a further
  // profile.
  std::function<void(WDTAOBJEKTPROFIL&)> act;
  const char* caption;
  const char* text; // the box's text up to the reason
  // The profile that registry, window and a newly opened manager must all still name after the
  // refusal.
  const char* current;
  QStringList names;
};

// Without this GoogleTest would print the struct as raw bytes.
void PrintTo(const RefusedCurrent& c, std::ostream* os) { *os << c.name; }

// ProfileManager is already a test fixture, so only the parameter interface is added.
// TestWithParam would bring in a second ::testing::Test base.
class RefusedCurrentProfile : public ProfileManager, public ::testing::WithParamInterface<RefusedCurrent> {};

TEST_P(RefusedCurrentProfile, ChangesNothingAndSaysSo) {
  const RefusedCurrent& c = GetParam();
  WDTAOBJEKTPROFIL w(nullptr);
  copy(w, "Plan");
  copy(w, "Nord");
  select(w, "Plan");
  w.PBAKTUELL();
  ASSERT_EQ(currentProfile(), "Plan");
  ui::MessageBoxRecorder boxes;
  {
    // The block covers the action alone. The preparation above has to write the registry, and the
    // window opened at the end must find it in its normal state.
    testsupport::HiveBlock block;
    c.act(w);
  }
  ASSERT_EQ(boxes.boxes().size(), 1) << boxes.texts().join('\n').toStdString();
  EXPECT_EQ(boxes.captions()[0], c.caption);
  // The reason follows after the line break and is not compared. Demanding the break as well makes
  // sure that the fixed text ends there.
  EXPECT_TRUE(boxes.texts()[0].startsWith(QString::fromUtf8(c.text) + "\r\n")) << boxes.texts()[0].toStdString();
  EXPECT_EQ(currentProfile(), c.current);
  EXPECT_EQ(w.currentProfileName(), c.current);
  EXPECT_EQ(w.controls()->FTAKTPROFIL->text(), QString("Aktuelles Profil:\r\n") + c.current);
  EXPECT_EQ(names(w), c.names);
  WDTAOBJEKTPROFIL again(nullptr); // finds the stored current profile: no box
  EXPECT_EQ(boxes.boxes().size(), 1) << boxes.texts().join('\n').toStdString();
  EXPECT_EQ(again.currentProfileName(), c.current);
}

INSTANTIATE_TEST_SUITE_P(
    ProfileManager, RefusedCurrentProfile,
    ::testing::Values(
        RefusedCurrent{"MakingCurrent",
                       [](WDTAOBJEKTPROFIL& w) {
                         // The fixture's select is protected and cannot be called from a lambda
                         // outside the class, so the item is looked up here. value(0) gives a null
                         // pointer instead of failing when "Nord" is not listed.
                         const auto items = w.list()->findItems("Nord", Qt::MatchExactly);
                         w.list()->setCurrentItem(items.value(0));
                         w.PBAKTUELL();
                       },
                       "Objektprofil",
                       "Ich konnte das Profil Nord nicht als aktuelles Profil speichern! Aktuell bleibt das Profil Plan.",
                       "Plan", QStringList{"Nord", "Plan", "Standard"}},
        RefusedCurrent{"RenamingTheCurrent",
                       [](WDTAOBJEKTPROFIL& w) {
                         // The test body has left "Plan" selected, which is the current profile,
                         // so this renaming would have to change the registry as well.
                         testsupport::ModalAnswerer answerer(nameDialog("Süd"));
                         w.PBEINSTELL();
                       },
                       "Objektprofil-Eigenschaften",
                       "Ich konnte den neuen Namen des aktuellen Profils nicht speichern! Das Profil heißt weiter Plan.",
                       "Plan", QStringList{"Nord", "Plan", "Standard"}}),
    [](const ::testing::TestParamInfo<RefusedCurrent>& info) { return std::string(info.param.name); });

// The name dialog takes only what the profile list stores, as a bound edit
// does: a name pasted longer than PNAME (60) is refused with the box and the
// edit keeps what it had; a letter the tables' code page lacks, in the name
// or the description, pasted or given before "OK", is refused too, and "OK"
// keeps the dialog open. Nothing is renamed or made, and CurrentProfile
// names the profile as the list does. Typing stops at the width.
TEST_F(ProfileManager, TheNameDialogRefusesWhatTheListCannotStore) {
  const QString typed = "Bebauungsplan Nr. 17 Nord, 2. Änderung, Teilbereich Gewerbegebiet am Kanal"; // 74
  // The ő with its double acute is missing in Windows-1252, which does have the similar ö. The ≥
  // in the description below is missing there too.
  const QString gyor = QString::fromUtf8("Partnerschaft Győr");
  const QString tooLong = "Der Wert " + typed + " passt nicht in das Feld PNAME, Daten nicht gespeichert!";
  const QString letters = "Der Wert " + gyor +
                          QString::fromUtf8(" passt nicht in das Feld PNAME: das Zeichen ő gibt es in seinem Zeichensatz "
                                            "Windows-1252 nicht, Daten nicht gespeichert!");
  const QString info = QString::fromUtf8("Fläche ≥ 1 ha");
  WDTAOBJEKTPROFIL w(nullptr);
  copy(w, "Plan");
  w.PBAKTUELL();
  struct Case {
    const char* what;
    // "Plan" is the selected profile in each round, as the one renamed or as the source of the
    // copy.
    bool rename; // else a copy
    bool paste;  // else given to the edits before "OK"
    QString name;
    QString info;
    QString told;
  };
  const Case cases[] = {
      {"a long name pasted", false, true, typed, {}, tooLong},
      {"a long name given", true, false, typed, {}, tooLong},
      {"a letter pasted into the name", true, true, gyor, {}, letters},
      {"a letter given in the name", true, false, gyor, {}, letters},
      {"a letter given in the name of a copy", false, false, gyor, {}, letters},
      {"a letter pasted into the description", false, true, {}, info,
       "Der Wert " + info +
           QString::fromUtf8(" passt nicht in das Feld INFO: das Zeichen ≥ gibt es in seinem Zeichensatz Windows-1252 "
                             "nicht, Daten nicht gespeichert!")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::MessageBoxRecorder boxes;
    bool stayedOpen = false;
    QString kept;
    {
      // Capturing by reference is fine here, because the answerer ends with this block while the
      // case and the results outlive it.
      testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGNEUESPROFIL>([&](WDLGNEUESPROFIL* d) {
        QLineEdit* name = d->form()->SLENAME;
        const QString before = name->text();
        if (c.paste) {
          // An empty name marks the case that concerns the description, so the same test decides
          // which text goes to the clipboard and which edit receives it.
          QApplication::clipboard()->setText(c.name.isEmpty() ? c.info : c.name);
          if (c.name.isEmpty()) {
            d->form()->MLEINFO->selectAll();
            d->form()->MLEINFO->paste();
            kept = d->form()->MLEINFO->toPlainText();
          } else {
            name->selectAll();
            name->paste();
            // An unchanged name is reported as the word "kept", since the text it starts with
            // differs between renaming and copying. A changed one is reported as it stands, so the
            // failure message shows what got in. The description is empty beforehand and is
            // therefore compared with an empty string.
            kept = name->text() == before ? "kept" : name->text();
          }
        } else {
          name->setText(c.name);
          d->PBOK();
          // Must be read before the cancel below, which closes the dialog in every case so that
          // the modal call in the manager can return.
          stayedOpen = d->isVisible();
        }
        d->PBABBRUCH();
      }));
      if (c.rename) w.PBEINSTELL();
      else w.PBNEU();
    }
    EXPECT_EQ(boxes.texts(), QStringList{c.told});
    EXPECT_EQ(boxes.captions(), QStringList{"Änderungen speichern"});
    if (c.paste) EXPECT_EQ(kept, c.name.isEmpty() ? QString() : QString("kept")) << "the edit keeps what it had";
    else EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(names(w), (QStringList{"Plan", "Standard"}));
    EXPECT_EQ(currentProfile(), "Plan");
    // CVNT0001 and CVNT0002 belong to "Standard" and "Plan", so a copy made in spite of the
    // refusal would have taken CVNT0003.
    EXPECT_FALSE(QFile::exists(dbk + "/CVNT0003.DBF"));
    select(w, "Plan");
  }
  // typing stops at the width: the name is the one the edit shows
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGNEUESPROFIL>([&](WDLGNEUESPROFIL* d) {
      d->form()->SLENAME->selectAll();
      // Key events pass through the edit's own length limit, as a user's typing does. Of the 74
      // characters the first 60 arrive, so the name ends in "Teilbereich Gewerbeg" and is stored
      // without a box.
      QTest::keyClicks(d->form()->SLENAME, typed);
      d->PBOK();
    }));
    w.PBEINSTELL();
  }
  EXPECT_EQ(currentProfile(), typed.left(60));
  EXPECT_EQ(names(w), (QStringList{typed.left(60), "Standard"}));
}

TEST_F(ProfileManager, DeleteFollowsTheStoredCurrentProfileAndSparesAHeldTable) {
  WDTAOBJEKTPROFIL a(nullptr);
  const QString plan = copy(a, "Plan");
  copy(a, "standard"); // "Standard" in any case is spared
  // The copy just made is selected, so the disabled button concerns "standard" in lower case.
  EXPECT_FALSE(a.controls()->PBLOESCHEN->isEnabled());
  select(a, "Plan");
  EXPECT_TRUE(a.controls()->PBLOESCHEN->isEnabled());

  // a second manager makes Plan current meanwhile
  {
    WDTAOBJEKTPROFIL b(nullptr);
    // The manager `a` has no part in this: its button stays enabled from the selection above, so
    // PBLOESCHEN itself must look up the stored current profile. It refuses with a single box and
    // never gets to the question.
    select(b, "Plan");
    b.LISTBOXCLICK();
    EXPECT_EQ(currentProfile(), "Plan");
  }
  {
    ui::MessageBoxRecorder boxes;
    a.PBLOESCHEN();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains("kann nicht gelöscht werden")) << boxes.texts()[0].toStdString();
    EXPECT_TRUE(QFile::exists(dbk + "/" + plan + ".DBF"));
  }
  // With "Standard" current again this obstacle is gone, and each round below meets just one
  // other: an open table, a locked record, or the answer no.
  setCurrentProfile("Standard");
  select(a, "Plan");
  {
    // object management has the table open
    dbObjVerw open(plan);
    ASSERT_TRUE(open.USED());
    // Only the question needs an answer. The second box is the refusal, which shows that the open
    // table is noticed after the user has agreed, and that neither the table nor the list entry
    // has been removed by then.
    ui::MessageBoxRecorder boxes({ui::IDYES});
    a.PBLOESCHEN();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.texts()[0], "Wollen Sie das Profil Plan\r\nwirklich löschen?");
    EXPECT_TRUE(boxes.texts()[1].contains("ist in einem Fenster")) << boxes.texts()[1].toStdString();
    EXPECT_TRUE(QFile::exists(dbk + "/" + plan + ".DBF"));
    EXPECT_TRUE(names(a).contains("Plan"));
  }
  select(a, "Plan");
  {
    // another workstation holds the profile's record
    dbObjProf other;
    ASSERT_TRUE(other.LOCATEPROFILE("Plan"));
    // RLOCK locks the record the list stands on, so LOCATEPROFILE has to come first. The lock ends
    // with `other` at the end of the block, which lets the last deletion succeed.
    ASSERT_TRUE(other.RLOCK());
    ui::MessageBoxRecorder boxes({ui::IDYES});
    a.PBLOESCHEN();
    EXPECT_EQ(boxes.boxes().size(), 2);
    EXPECT_TRUE(boxes.texts().value(1).contains("gesperrt"));
    EXPECT_TRUE(names(a).contains("Plan"));
  }
  select(a, "Plan");
  {
    ui::MessageBoxRecorder boxes({ui::IDNO});
    a.PBLOESCHEN();
    EXPECT_TRUE(names(a).contains("Plan"));
  }
  ui::MessageBoxRecorder boxes({ui::IDYES});
  a.PBLOESCHEN();
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_FALSE(names(a).contains("Plan"));
  for (const char* ext : {".DBF", ".CDX", ".FPT"}) EXPECT_FALSE(QFile::exists(dbk + "/" + plan + ext)) << ext;
  // The deleted entry was the selected one, so the selection must move to a profile that still
  // exists.
  EXPECT_EQ(a.list()->currentItem()->text(), "Standard");
}

// Profile names as planners type them: stored trimmed, made current, found
// again by the table library (GetCurrentProfile) and by a manager opened
// later, refused a second time, deleted.
struct NameCase {
  // Becomes part of the test's name, where GoogleTest allows only ASCII letters, digits and
  // underscores. The umlauts and blanks under test are therefore kept in `name`.
  const char* label;
  const char* name;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class ProfileNames : public ProfileManager, public ::testing::WithParamInterface<NameCase> {
protected:
  // The list keeps its entries sorted.
  static QStringList sorted(QStringList names) {
    names.sort();
    return names;
  }
};

TEST_P(ProfileNames, AreStoredTrimmedAndFoundAgain) {
  const QString name = QString::fromUtf8(GetParam().name);
  const QString shown = name.trimmed();
  WDTAOBJEKTPROFIL w(nullptr);
  const QString file = copy(w, name);
  EXPECT_EQ(file, "CVNT0002");
  EXPECT_EQ(names(w), sorted({shown, "Standard"}));
  select(w, shown);
  w.PBAKTUELL();
  EXPECT_EQ(currentProfile(), shown);
  // With false the function gives the bare table name, here CVNT0002; the designation test below
  // uses true, which gives the path with the extension.
  EXPECT_EQ(GetCurrentProfile(false), file) << "the current profile's table";
  {
    ui::MessageBoxRecorder boxes;
    WDTAOBJEKTPROFIL again(nullptr);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(again.currentProfileName(), shown);
    EXPECT_EQ(again.LSTPROFILE(), file);
  }
  // the same name again, with blanks around it: taken
  select(w, "Standard");
  {
    ui::MessageBoxRecorder boxes;
    // Names are compared without the blanks around them: " Verkehr " meets the stored "Verkehr"
    // and becomes "Verkehr1".
    copy(w, " " + shown + " ");
    EXPECT_EQ(boxes.texts(), QStringList{"Der von Ihnen eingegebene Name ist bereits vorhanden!\r\nIch ändere den Namen zu " +
                                         shown + "1"});
  }
  // renamed to itself with blanks: still the current profile
  select(w, shown);
  {
    ui::MessageBoxRecorder boxes;
    // A profile's own name does not count as taken when it is renamed, so no box appears, and the
    // added blank is trimmed off again.
    testsupport::ModalAnswerer answerer(nameDialog(name + " "));
    w.PBEINSTELL();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
  }
  EXPECT_EQ(currentProfile(), shown);
  EXPECT_EQ(GetCurrentProfile(false), file);
  // deleted once another is current
  select(w, "Standard");
  // The current profile cannot be deleted, so "Standard" takes its place first.
  w.PBAKTUELL();
  select(w, shown);
  ui::MessageBoxRecorder boxes({ui::IDYES});
  w.PBLOESCHEN();
  EXPECT_EQ(boxes.texts(), QStringList{"Wollen Sie das Profil " + shown + "\r\nwirklich löschen?"});
  // The numbered copy made above stays; only the selected profile and its table go.
  EXPECT_EQ(names(w), sorted({shown + "1", "Standard"}));
  EXPECT_FALSE(QFile::exists(dbk + "/" + file + ".DBF"));
}

INSTANTIATE_TEST_SUITE_P(ProfileManager, ProfileNames,
                         ::testing::Values(NameCase{"Strassen", "Straßen"}, NameCase{"Groesse", "Größe"},
                                           NameCase{"Gruenflaeche", "Grünfläche"}, NameCase{"LeadingBlank", " Verkehr"},
                                           NameCase{"TrailingBlank", "Verkehr "}, NameCase{"Root", "Root"}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// The planning-designation server as the manager sees it: it records what
// it is asked to open.
class DesignationServer : public QObject {
  Q_OBJECT
public:
  QStringList opened;
  // Q_INVOKABLE enters the method in the class's meta-object, so it can be called by name from
  // outside.
  Q_INVOKABLE void OPENSERVER(const QString& file) { opened << file; }
};

TEST_F(ProfileManager, MakingCurrentReopensTheProfileInTheRunningDesignationServer) {
  // no AutoCAD runs: the symbol update gives up after a second
  goIni->WriteString(QStringLiteral("ACAD"), QStringLiteral("Timeout"), QStringLiteral("1"));
  const QString classId = QStringLiteral("{5B1F0C3A-7D2E-4A61-9C4B-2E8F6A1D3C70}");
  // The first key leads from the program name to the class id, the second from the class id back
  // to the name. The server below starts under the same id, and it has to be running before the
  // manager makes a profile current.
  ASSERT_TRUE(automation::writeClassKeys({{QStringLiteral("CVFSServ.Application\\CLSID"), classId},
                                          {QStringLiteral("CLSID\\") + classId, QStringLiteral("CVFSServ")}})
                  .ok);
  DesignationServer root;
  automation::Server server(&root, classId);
  ASSERT_TRUE(server.startUp()) << server.errorString().toStdString();
  WDTAOBJEKTPROFIL w(nullptr);
  copy(w, "Plan");
  // Makes the selected profile current, as PBAKTUELL does. The copy has left "Plan" selected.
  w.LISTBOXCLICK();
  EXPECT_EQ(currentProfile(), "Plan");
  EXPECT_EQ(w.currentProfileName(), "Plan");
  ASSERT_EQ(root.opened.size(), 1);
  EXPECT_EQ(root.opened[0], GetCurrentProfile(true));
  EXPECT_TRUE(root.opened[0].endsWith("CVNT0002.DBF")) << root.opened[0].toStdString();
  EXPECT_TRUE(w.controls()->PBOK->isEnabled());
  EXPECT_FALSE(w.controls()->PBLOESCHEN->isEnabled());
}

TEST_F(ProfileManager, TheStartUpCheckFinishesOnlyWhenEveryProfileIsUpgraded) {
  // True means that the program may go on starting, false that the upgrade is finished and a
  // restart is due. The three calls here give true without UPDATE.INI, true while one profile is
  // held, and false once all are done.
  EXPECT_TRUE(CHKUPDATEOBJEKTDBS()); // no UPDATE.INI: nothing happens
  EXPECT_FALSE(QFile::exists(dbk + "/REORG.TXT"));
  QString plan;
  {
    // The block closes the manager before the upgrade, which must find the tables free.
    WDTAOBJEKTPROFIL w(nullptr);
    plan = copy(w, "Plan");
  }
  testsupport::writeFile(dbk + "/UPDATE.INI", "[Update]\r\n");
  {
    dbObjVerw held(plan); // object management has Plan open
    ASSERT_TRUE(held.USED());
    ui::MessageBoxRecorder boxes;
    EXPECT_TRUE(CHKUPDATEOBJEKTDBS()); // the start goes on
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.captions()[0], "Objektprofile aktualisieren");
    EXPECT_TRUE(boxes.texts()[0].contains("Plan (" + plan + ")")) << boxes.texts()[0].toStdString();
  }
  // UPDATE.INI is what asks for the upgrade. It stays as long as one profile is left over, so the
  // next start tries again, and REORG.TXT is written only when the whole upgrade is complete.
  EXPECT_TRUE(QFile::exists(dbk + "/UPDATE.INI"));
  EXPECT_FALSE(QFile::exists(dbk + "/REORG.TXT"));
  {
    ui::MessageBoxRecorder boxes;
    EXPECT_FALSE(CHKUPDATEOBJEKTDBS()); // released: finished, a restart is due
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('\n').toStdString();
  }
  EXPECT_FALSE(QFile::exists(dbk + "/UPDATE.INI"));
  EXPECT_EQ(testsupport::readFile(dbk + "/REORG.TXT"), QByteArray("DBK\\*.NTX\r\nDBK\\*.CDX\r\n"));
}

TEST_F(ProfileManager, PicturesOfTheManagerAndItsDialogs) {
  // Writes the pictures only when asked to (CIVITECT_SCREENSHOT_DIR).
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(QDir().mkpath(dir));
  WDTAOBJEKTPROFIL w(nullptr);
  copy(w, "Bebauungsplan Nord", "Planzeichen des Bebauungsplans Nord\nmit eigenen Signaturen");
  select(w, "Standard");
  copy(w, "Flächennutzungsplan", "FNP 2030");
  select(w, "Bebauungsplan Nord");
  w.show();
  ASSERT_TRUE(testsupport::waitForExposed(&w, "the manager"));
  EXPECT_TRUE(w.grab().save(dir + "/objektprofile.png"));
  w.resize(w.width() + 200, w.height() + 120);
  // Lets the layout and the repainting after the resize run before the picture is taken.
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.grab().save(dir + "/objektprofile-gross.png"));
  {
    WDLGOBJPROFJOIN join(&w, w.profiles());
    join.LSTQUELLPROFIL()->setCurrentRow(0);
    // The lists are sorted, so row 0 is "Bebauungsplan Nord" and row 2 is "Standard", after
    // "Flächennutzungsplan". No join runs: the bar is set by hand.
    join.LSTZIELPROFIL()->setCurrentRow(2);
    join.PROGBJOIN()->setValue(40);
    join.show();
    ASSERT_TRUE(testsupport::waitForExposed(&join, "the join dialog"));
    EXPECT_TRUE(join.grab().save(dir + "/profilabgleich.png"));
  }
  {
    WDLGNEUESPROFIL name(&w, 2);
    name.setPROFILNAME("Standard");
    name.setPROFILINFO("Vorgabeprofil");
    name.show();
    ASSERT_TRUE(testsupport::waitForExposed(&name, "the name dialog"));
    EXPECT_TRUE(name.grab().save(dir + "/profil-aendern.png"));
  }
  {
    // No upgrade runs here either. The values are set directly and show the second of 3 files at
    // record 120 of 200.
    WDLGUPDATEOBJEKTDBS progress;
    progress.setANZAHLDATEIEN(3);
    progress.setANZAHLSAETZE(200);
    progress.setDATEI("Bebauungsplan Nord");
    progress.setSATZ("Allgemeines Wohngebiet (WA)");
    progress.UPDATEBARDATEI(2);
    progress.UPDATEBARSATZ(120);
    progress.show();
    ASSERT_TRUE(testsupport::waitForExposed(&progress, "the upgrade's progress dialog"));
    EXPECT_TRUE(progress.grab().save(dir + "/profile-aktualisieren.png"));
  }
}

} // namespace

#include "manager_test.moc"

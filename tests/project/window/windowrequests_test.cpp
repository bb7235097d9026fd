// The project window's balance-window, object-list and Topobase requests,
// and what it does to AutoCAD when it is activated and closed, against the
// stand-in AutoCAD.
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QEvent>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

#include "acad/acadglobals.h"
#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "lib/kv_server/dictionarysource.h"
#include "platform/automation/dispatcher.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "project/database/pm_db.h"
#include "project/window/wdtapm.h"
#include "tests/acad/acadfixture.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

// Stands in for the balance window and the object list: records how it was
// built and what was done to it.
class RecordingWindow : public QWidget {
  Q_OBJECT
public:
  // One class serves both registered names, so the counts are kept by the name it was built under.
  RecordingWindow(const QString& cls, const QVariantList& args) : m_class(cls), m_args(args) { ++built[cls]; }
  ~RecordingWindow() override { ++gone[m_class]; }
  Q_INVOKABLE void SHOW() {
    ++shown;
    show();
  }
  // close() hides the widget and deletes it only if WA_DeleteOnClose is set, which this class does
  // not do. Whoever holds the window still has to delete it.
  Q_INVOKABLE void ENDWINDOW() {
    ended = true;
    close();
  }
  // Runs a modal dialog of the window's own, as the balance window's
  // outputs do; notes whether the window was gone when the dialog returned.
  Q_INVOKABLE void RUNDIALOG() {
    // exec() runs a nested event loop in which this window could be deleted. The guarded pointer
    // lives on the stack and so can still be read afterwards; members could not, which is why
    // goneDuringDialog is static.
    QPointer<QWidget> self(this);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Ausgabe"));
    dialog.exec();
    if (!self) goneDuringDialog = true;
  }
  const QVariantList& args() const { return m_args; }
  int shown = 0;
  bool ended = false;
  // Static, so that the counts outlive the windows they describe. SetUp clears both maps, since
  // they would otherwise carry over from one case to the next.
  static inline QMap<QString, int> built, gone;
  // Not cleared by SetUp; the case that uses it resets it first.
  static inline bool goneDuringDialog = false;

private:
  QString m_class;
  QVariantList m_args;
};

// Registers the recorder under both names, so that a request for either window builds one. The
// name is captured by value because the factory runs long after the loop variable has gone. The
// owner passed in is not used.
void registerRecordingWindows() {
  for (const QString& cls : {QStringLiteral("WDTAFLBIL"), QStringLiteral("WEXPLOBJTOP")})
    ui::registerWindowClassWithArgs(cls, [cls](QWidget*, const QVariantList& args) -> QWidget* {
      return new RecordingWindow(cls, args);
    });
}

// Fixture for requests to an open project window. It builds on StandinFixture and adds a
// dictionary, the projects Nord and Süd with real Z and S folders on disk, and recorders in place
// of the two windows that the requests open.
class ProjectWindowRequests : public StandinFixture {
protected:
  void SetUp() override {
    // Comes first because the dictionary and the project folders below are written under root.
    makeWorkFolder(iniWithTimeout(5));
    // the table dictionary, then the project table with two projects
    QFile source(QStringLiteral(CIVITECT_DICTIONARY));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QList<DictionaryTable> tables;
    QString error;
    ASSERT_TRUE(parseDictionarySource(QString::fromUtf8(source.readAll()), tables, error));
    ASSERT_TRUE(writeDictionary(tables, root + QStringLiteral("/DBK"), error)) << error.toStdString();
    ASSERT_TRUE(CHKPROJEKTDB());
    PM_DB table;
    for (const char* name : {"Nord", "Süd"}) {
      const QString folder = root + QStringLiteral("/PROJEKTE/") + QString::fromUtf8(name);
      // The folders are created by their native path, while the record below stores the Windows
      // form of the same path with a closing backslash. Only Z and S are set up; these cases need
      // no others.
      for (const char* f : {"Z", "S"}) QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(f));
      table.APPEND();
      table.P_NAME(QString::fromUtf8(name));
      table.FIELDPUT(QStringLiteral("Z_PFAD"), winpath::toWindows(folder + QStringLiteral("/Z")) + QLatin1Char('\\'));
      table.FIELDPUT(QStringLiteral("S_PFAD"), winpath::toWindows(folder + QStringLiteral("/S")) + QLatin1Char('\\'));
      ASSERT_TRUE(table.COMMIT());
    }
    registerProjectWindow();
    registerRecordingWindows();
    RecordingWindow::built.clear();
    RecordingWindow::gone.clear();
  }
  void TearDown() override {
    // The shell and its project windows must go while the base fixture's environment still stands,
    // so it is deleted before the base TearDown.
    delete shell;
    StandinFixture::TearDown();
  }

  // Opens a project and returns it by way of the shell's active document, so it relies on a newly
  // opened project becoming the active one. Boxes raised on the way go to a recorder of its own
  // and do not count in the caller's.
  WDTAPM* open(const QString& name) {
    ui::MessageBoxRecorder quiet;
    shell->DATEIPROJEKTBEARBEITEN(name);
    return qobject_cast<WDTAPM*>(shell->ACTIVEDOCUMENT());
  }
  QMdiSubWindow* frame(WDTAPM* w) const { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
  QString sachdaten(const QString& project) const { return root + QStringLiteral("/PROJEKTE/") + project + QStringLiteral("/S/"); }
  // Writes plain text, not a real table: the recorder never opens the file, so its presence under
  // the given name is enough. The case of the name is kept as passed.
  void makeTable(const QString& project, const QString& file) const {
    testsupport::writeFile(sachdaten(project) + file, "a table");
  }
  // Calls a member by its name through the automation dispatcher, not as a C++ method. It uses
  // EXPECT because ASSERT cannot stand in a function that returns a value, so a failed call is
  // reported and the case goes on.
  QVariant call(WDTAPM* w, const QString& member, const QVariantList& args = {}) {
    const automation::Result r = automation::invokeMember(w, member, args);
    EXPECT_TRUE(r.ok()) << member.toStdString();
    return r.value;
  }

  // Held by pointer so that TearDown can choose when it goes; a member by value would be destroyed
  // only after TearDown.
  MYSHELLWINDOW* shell = new MYSHELLWINDOW;
};

} // namespace

TEST_F(ProjectWindowRequests, TheBalanceWindowIsBuiltOnTheAreaTableAndReplaced) {
  WDTAPM* w = open("Nord");
  ASSERT_NE(w, nullptr);
  {
    ui::MessageBoxRecorder boxes;
    // A missing name and an empty one are treated alike: one message each and the result 0.
    EXPECT_EQ(call(w, "SHOWFLBIL"), 0);
    EXPECT_EQ(call(w, "SHOWFLBIL", {""}), 0);
    EXPECT_EQ(boxes.captions(), (QStringList{"Bilanz", "Bilanz"}));
    EXPECT_EQ(boxes.texts()[0], "Kein Dateiname für Bilanz angegeben!");
    EXPECT_EQ(boxes.boxes()[0].buttons, ui::BoxButtons::Ok);
    EXPECT_EQ(call(w, "SHOWFLBIL", {"PLAN1"}), 0) << "no table of that balance: nothing, silently";
    EXPECT_EQ(boxes.boxes().size(), 2);
  }
  // Without a window both requests must do nothing; above all, REFRESHFLBIL must not build one.
  call(w, "HIDEFLBIL");
  call(w, "REFRESHFLBIL");
  EXPECT_EQ(RecordingWindow::built.value("WDTAFLBIL"), 0);

  // only the length table: the window gets the area table's path, on top
  makeTable("Nord", "li_plan1.dbf");
  // The result is 0 here too, as in the refused calls above, so success shows only in
  // balanceWindow(). The file is in lower case on disk, yet it is found for PLAN1.
  EXPECT_EQ(call(w, "SHOWFLBIL", {"PLAN1"}), 0);
  auto* first = qobject_cast<RecordingWindow*>(w->balanceWindow());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->args(), (QVariantList{w->S_PFAD() + "FL_PLAN1.DBF", true}));
  EXPECT_EQ(first->shown, 1);
  EXPECT_EQ(first->parentWidget(), nullptr) << "a window of its own beside AutoCAD";
  // Hiding keeps the window. REFRESHFLBIL then shows the same object through SHOW again, which is
  // why its count reaches 2 while only one window has been built.
  call(w, "HIDEFLBIL");
  EXPECT_FALSE(first->isVisible());
  call(w, "REFRESHFLBIL");
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->shown, 2);

  // called again, it replaces the window
  call(w, "SHOWFLBIL", {"PLAN1"});
  // Two built and one gone: the old window has been deleted by the time the call returns, without
  // the case having to process events.
  EXPECT_EQ(RecordingWindow::built.value("WDTAFLBIL"), 2);
  EXPECT_EQ(RecordingWindow::gone.value("WDTAFLBIL"), 1);

  // CREATEDB lets go of it for the kinds written exactly so, not for "fl"
  ui::MessageBoxRecorder boxes;
  // The lower-case kind still creates the area table, as the file check shows, but the balance
  // window stays. Only the "LI" call below lets go of it, raising the gone count from 1 to 2.
  EXPECT_EQ(call(w, "CREATEDB", {"PLAN2", "2", "fl"}), "1");
  EXPECT_NE(w->balanceWindow(), nullptr);
  EXPECT_TRUE(QFile::exists(sachdaten("Nord") + "FL_PLAN2.DBF"));
  EXPECT_EQ(call(w, "CREATEDB", {"PLAN2", "2", "LI"}), "1");
  EXPECT_EQ(w->balanceWindow(), nullptr);
  EXPECT_EQ(RecordingWindow::gone.value("WDTAFLBIL"), 2);
  call(w, "CLOSEDB");

  // the balance window outlives the project window, the object list does not
  call(w, "SHOWFLBIL", {"PLAN1"});
  call(w, "SHOWOBJLIST", {"PLAN1"});
  // Taken before the close, because w itself may be deleted with its frame.
  QPointer<QWidget> balance = w->balanceWindow(), list = w->objectList();
  frame(w)->close();
  // No event loop runs here, so pending deleteLater calls are carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(list);
  ASSERT_TRUE(balance);
  // The balance window has outlived its project window, so the case has to delete it itself.
  delete balance.data();
}

TEST_F(ProjectWindowRequests, TheObjectListIsEndedAndReplaced) {
  WDTAPM* w = open("Nord");
  ASSERT_NE(w, nullptr);
  {
    ui::MessageBoxRecorder boxes;
    // A null variant counts as no name and brings the message. A name without a table, as in the
    // next call, brings neither a message nor a window.
    call(w, "SHOWOBJLIST", {QVariant()});
    ASSERT_EQ(boxes.captions(), QStringList{"Objektliste"});
    EXPECT_EQ(boxes.texts()[0], "Kein Dateiname für Objektliste angegeben!");
    call(w, "SHOWOBJLIST", {"PLAN1"});
    EXPECT_EQ(w->objectList(), nullptr);
  }
  makeTable("Nord", "ME_PLAN1.DBF");
  call(w, "SHOWOBJLIST", {"PLAN1"});
  QPointer<RecordingWindow> first = qobject_cast<RecordingWindow*>(w->objectList());
  ASSERT_TRUE(first);
  // The object list receives the folder and the bare name as two arguments, unlike the balance
  // window, which gets one finished path.
  EXPECT_EQ(first->args(), (QVariantList{w->S_PFAD(), "PLAN1"}));
  EXPECT_TRUE(first->isVisible());
  call(w, "SHOWOBJLIST", {"PLAN1"});
  // The guarded pointer must be null as soon as the second call returns, so the replaced list may
  // not linger until a later event.
  EXPECT_FALSE(first) << "ended and gone";
  EXPECT_NE(w->objectList(), nullptr);
  EXPECT_EQ(RecordingWindow::built.value("WEXPLOBJTOP"), 2);
}

TEST_F(ProjectWindowRequests, TopobaseRequestsNameAMissingLibrary) {
  WDTAPM* w = open("Nord");
  ASSERT_NE(w, nullptr);
  ui::MessageBoxRecorder boxes;
  call(w, "WRITE2TB");
  call(w, "TBDWT");
  ASSERT_EQ(boxes.boxes().size(), 2) << "no password is asked for";
  // The message names the library by its native path, so the expected text is converted in the
  // same way.
  const QString library = winpath::toNative(gcDBKPath + "libCV_TB26.so");
  for (const QString& text : boxes.texts())
    EXPECT_EQ(text, library + " ist nicht vorhanden!\r\nBitte installieren Sie Civitect neu!");
}

// With the Topobase library in the work folder, WRITE2TB asks the password
// and builds the export dialog by name with it; an empty password opens
// nothing. Without AutoCAD the dialog offers only "Fertig", which ends it.
TEST_F(ProjectWindowRequests, WriteToTopobaseAsksThePasswordAndOpensTheExportDialog) {
  // Puts the library where the request looks for it; without it the request would end with the
  // message of the previous case.
  ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TB26_LIBRARY), winpath::toNative(gcDBKPath + "libCV_TB26.so")));
  WDTAPM* w = open("Nord");
  ASSERT_NE(w, nullptr);
  ui::MessageBoxRecorder boxes;
  // The answerer captures this by reference, so changing it between the two calls changes what is
  // typed. Three blanks must count as an empty password.
  QString password = QStringLiteral("   ");
  QStringList exportDialogs;
  // Answers both dialogs of the request: the password prompt first, then the export dialog.
  // Returning false marks a dialog as not its own.
  testsupport::ModalAnswerer answerer([&](QWidget* d) {
    if (auto* prompt = qobject_cast<wdlgEingabe*>(d)) {
      prompt->edit()->setText(password);
      prompt->PB_OK();
      return true;
    }
    if (d->objectName() != QLatin1String("wdlgTBExport")) return false;
    exportDialogs << d->windowTitle();
    auto* fertig = d->findChild<QPushButton*>(QStringLiteral("PBCANCEL"));
    EXPECT_TRUE(fertig && fertig->isEnabled());
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("PBSTART"))->isEnabled());
    // The export dialog is modal, so WRITE2TB returns only once something ends it.
    if (fertig) fertig->click();
    return true;
  });
  call(w, "WRITE2TB");
  // The one dialog answered is the password prompt itself.
  EXPECT_EQ(answerer.answered().size(), 1) << "blanks only: no dialog";
  EXPECT_TRUE(exportDialogs.isEmpty());
  password = QStringLiteral("geheim");
  call(w, "WRITE2TB");
  EXPECT_EQ(exportDialogs, QStringList({"Civitect - Topobase - Export"}));
  EXPECT_EQ(boxes.captions(), QStringList({"Datenexport"})) << "no drawing in AutoCAD";
}

TEST_F(ProjectWindowRequests, ThePrototypeDrawingInsertsEveryGfkDrawingAndSaves) {
  registerStandin(16);
  bindStandin();
  const QString gfk = root + QStringLiteral("/GFK/");
  for (const char* name : {"TB_PROTO_LINIEN.DWG", "TB_PROTO_SYMBOLE.DWG"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(CIVITECT_DEMO_GFK_DIR "/") + name, gfk + name));
  // A file of another type in the folder: it must appear neither in the journal nor among the
  // blocks.
  testsupport::writeFile(gfk + "README.TXT", "no drawing");
  WDTAPM* w = open("Nord");
  ASSERT_NE(w, nullptr);
  const QStringList document{"ACTIVEDOCUMENT"};

  {
    ui::MessageBoxRecorder boxes({ui::IDCANCEL});
    EXPECT_EQ(call(w, "CREATETBPROTOTYP"), false);
    ASSERT_EQ(boxes.boxes().size(), 1);
    const ui::MessageBoxRequest& box = boxes.boxes()[0];
    EXPECT_EQ(box.caption, "TB-Civitect Prototyp-Zeichnung erstellen");
    EXPECT_EQ(box.text, "Diese Funktion öffnet\r\nsämtliche Zeichnungen aus dem Verzeichnis " + gcGFKPath +
                            "\r\nund fügt diese als Block in die aktuelle Zeichnungsdatenbank ein!");
    EXPECT_EQ(box.icon, ui::BoxIcon::Information);
    EXPECT_EQ(box.buttons, ui::BoxButtons::OkCancel);
  }
  // The journal holds the commands sent, so an empty one shows that the question comes before the
  // first insert.
  EXPECT_TRUE(journal().isEmpty()) << "Cancel sends nothing";
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "FULLNAME"}), "") << "and saves nothing";

  {
    ui::MessageBoxRecorder boxes({ui::IDOK});
    // The result is false after a full run as well as after Cancel, so the outcome has to be read
    // from the journal and the drawing.
    EXPECT_EQ(call(w, "CREATETBPROTOTYP"), false);
  }
  const QString folder = gcGFKPath;
  // One insert command per drawing, in the order of the names. Backslashes are doubled because the
  // path stands inside a Lisp string: GFK\A.DWG would be sent as GFK\\A.DWG.
  QStringList expected;
  for (const char* name : {"TB_PROTO_LINIEN.DWG", "TB_PROTO_SYMBOLE.DWG"})
    expected << "(Command \"_insert\" \"" + QString(folder + name).replace("\\", "\\\\") +
                    "\" \"0,0,0\" 1 1 0 \"\" \"\" \"\" \"\" \"\" \"\") ";
  EXPECT_EQ(journal(), expected);
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "BLOCKS", "COUNT"}), 2);
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "SAVED"}), true);
  EXPECT_NE(standinGet({"ACTIVEDOCUMENT", "FULLNAME"}), "");
}

TEST_F(ProjectWindowRequests, AnErrorEndsThePrototypeSeriesUnsaved) {
  registerStandin(16);
  bindStandin();
  testsupport::writeFile(root + "/GFK/A.DWG", "AC1018");
  WDTAPM* w = open("Nord");
  ASSERT_NE(w, nullptr);
  standinInvoke({}, "STANDINREFUSE", {1});
  ui::MessageBoxRecorder boxes({ui::IDOK});
  EXPECT_EQ(call(w, "CREATETBPROTOTYP"), false);
  // The single box is the opening question.
  EXPECT_EQ(boxes.boxes().size(), 1) << "no message about the error";
  EXPECT_TRUE(journal().isEmpty());
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "FULLNAME"}), "");

  // an empty folder: saved without an insert
  QFile::remove(root + "/GFK/A.DWG");
  // The first OK was used up by the call above, so the second call needs an answer of its own.
  boxes.answer(ui::IDOK);
  EXPECT_EQ(call(w, "CREATETBPROTOTYP"), false);
  EXPECT_TRUE(journal().isEmpty());
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "SAVED"}), true);
}

TEST_F(ProjectWindowRequests, ActivationMovesThePlotStylesAndTheLastCloseHidesAutoCad) {
  registerStandin(16);
  bindStandin();
  // Set to visible first, so that the hiding at the last close shows up as a change.
  goAcad.put("VISIBLE", true);
  const QStringList plotStyles{"PREFERENCES", "FILES", "PRINTERSTYLESHEETPATH"};
  const QVariant before = standinGet(plotStyles);
  // Written before the windows open, because opening a project activates it too and could already
  // move the plot styles.
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "ACAD-Plotstiltabelle", "0");
  WDTAPM* nord = open("Nord");
  WDTAPM* sued = open("Süd");
  ASSERT_TRUE(nord && sued);
  shell->mdiArea()->setActiveSubWindow(frame(nord));
  EXPECT_EQ(shell->ACTIVEDOCUMENT(), nord);
  EXPECT_EQ(standinGet(plotStyles), before) << "\"0\": the plot styles stay";

  // Changed while both windows are open: the setting is read at each activation, so the next
  // switch already follows it and sets the path to the Z folder of Süd.
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "ACAD-Plotstiltabelle", "1");
  shell->mdiArea()->setActiveSubWindow(frame(sued));
  EXPECT_EQ(shell->ACTIVEDOCUMENT(), sued);
  EXPECT_EQ(standinGet(plotStyles), sued->Z_PFAD());
  shell->mdiArea()->setActiveSubWindow(frame(nord));
  EXPECT_EQ(standinGet(plotStyles), nord->Z_PFAD());

  // Fetched while projects are open. The same action is checked after each close, since it must
  // stay enabled until the last project has gone.
  QAction* show = shell->menu()->action(shell->menu()->MENUGETID("AUTOCADANZEIGEN"));
  ASSERT_NE(show, nullptr);
  // Nord is the active window at this point, so this closes an inactive project.
  frame(sued)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(standinGet({"VISIBLE"}).toBool()) << "one project is still open";
  EXPECT_TRUE(show->isEnabled());
  frame(nord)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(standinGet({"VISIBLE"}).toBool());
  EXPECT_FALSE(show->isEnabled());
  EXPECT_EQ(shell->ACTIVEDOCUMENTNAME(), "");
}

TEST_F(ProjectWindowRequests, ABalanceNameHoldingAFolderShowsNothing) {
  WDTAPM* w = open("Nord");
  ASSERT_NE(w, nullptr);
  // a balance in the project beside this one, reached through a folder
  // that begins like a balance table of this project
  makeTable("Süd", "FL_PLAN1.DBF");
  // Makes the path resolvable. FL_ plus the name gives FL_X/../../../Süd/S/FL_PLAN1: the first
  // step up leaves FL_X for S, the second reaches Nord, the third PROJEKTE, and from there it
  // leads to the table of Süd. A plain check that the file exists would therefore succeed.
  ASSERT_TRUE(QDir(sachdaten("Nord")).mkdir("FL_X"));
  ui::MessageBoxRecorder boxes;
  // The same path with both separators, as either can occur in a name passed by a caller.
  for (const QString& name : {QStringLiteral("X\\..\\..\\..\\Süd\\S\\FL_PLAN1"), QStringLiteral("X/../../../Süd/S/FL_PLAN1")}) {
    EXPECT_EQ(call(w, "SHOWFLBIL", {name}), 0) << name.toStdString();
    call(w, "SHOWOBJLIST", {name});
  }
  // Such a name is treated like one without a table: no window and no message.
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(RecordingWindow::built.value("WDTAFLBIL"), 0);
  EXPECT_EQ(RecordingWindow::built.value("WEXPLOBJTOP"), 0);
}

// A request served while the balance window waits in a dialog of its own
// hides the window and deletes it only once that dialog has returned.
TEST_F(ProjectWindowRequests, TheBalanceWindowGoesOnlyAfterItsOwnDialog) {
  WDTAPM* w = open("Nord");
  ASSERT_NE(w, nullptr);
  makeTable("Nord", "FL_PLAN1.DBF");
  RecordingWindow::goneDuringDialog = false;
  struct Case {
    const char* request;
    QVariantList args;
  };
  // The two ways to lose the window: CREATEDB with a kind that lets go of it, and SHOWFLBIL, which
  // replaces it.
  const Case cases[] = {{"CREATEDB", {"PLAN2", "2", "FL"}}, {"SHOWFLBIL", {"PLAN1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ui::MessageBoxRecorder boxes;
    call(w, "SHOWFLBIL", {"PLAN1"});
    QPointer<QWidget> window = w->balanceWindow();
    ASSERT_TRUE(window);
    bool hiddenMeanwhile = false;
    // Runs inside the dialog's exec(), so the request arrives while RUNDIALOG is still on the call
    // stack. Deleting the window there would pull the object out from under its own running
    // method.
    testsupport::ModalAnswerer answerer(testsupport::answerEach<QDialog>([&](QDialog* d) {
      call(w, QString::fromLatin1(c.request), c.args);
      hiddenMeanwhile = window && !window->isVisible();
      d->accept();
    }));
    // A direct call in the same thread, so it returns only after the dialog has been accepted.
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "RUNDIALOG"));
    EXPECT_FALSE(RecordingWindow::goneDuringDialog);
    EXPECT_TRUE(hiddenMeanwhile);
    // The project window has already let go of the old window, although that one still exists: its
    // deletion waits for the event loop, which the next line lets run.
    EXPECT_NE(w->balanceWindow(), window.data());
    EXPECT_TRUE(testsupport::waitUntil("the old balance window to go", [&] { return !window; }));
  }
  // Without a dialog running, CREATEDB lets go of it at once.
  call(w, "SHOWFLBIL", {"PLAN1"});
  QPointer<QWidget> window = w->balanceWindow();
  ui::MessageBoxRecorder boxes;
  call(w, "CREATEDB", {"PLAN3", "2", "FL"});
  // No events are processed in between, so the deletion must have happened inside the call.
  EXPECT_FALSE(window);
}

TEST_F(ProjectWindowRequests, TheTopobaseExportDialogBelongsToTheShellWindow) {
  ASSERT_TRUE(QFile::copy(TOPOBASE_FAKE_LIBRARY, winpath::toNative(gcDBKPath + "libCV_TB26.so")));
  QWidget* owner = nullptr;
  QVariantList arguments;
  // Takes the place of the export dialog to record what the request passes: the owner and the
  // argument list. The widget is made a child of that owner, which therefore deletes it.
  ui::registerWindowClassWithArgs("wdlgTBExport", [&](QWidget* o, const QVariantList& args) -> QWidget* {
    owner = o;
    arguments = args;
    return new QWidget(o, Qt::Dialog);
  });
  WDTAPM* w = open("Nord");
  ASSERT_NE(w, nullptr);
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgEingabe>([](wdlgEingabe* d) {
    d->edit()->setText(QStringLiteral("geheim"));
    d->PB_OK();
  }));
  call(w, "WRITE2TB");
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
  // The owner is the shell, not the project window that served the request.
  EXPECT_EQ(owner, shell);
  // The order of the arguments counts: first the password as typed, then the dictionary folder.
  EXPECT_EQ(arguments, (QVariantList{"geheim", gcDBKPath}));
}

#include "windowrequests_test.moc"

// Two planners on one work folder: this test process is workstation A, a
// second process (testsupport::Workstation) is workstation B, each with its
// own windows, registry, bus and computer name. What one stores, deletes or
// renames, the other meets: nothing is lost or stored twice without a word.
//
// Where the order of the two matters, B stops inside its step at a write of
// its own (the table engine's write hook): while it appends a new object,
// while its wizard draws the new project's number, while it copies the table
// of a new profile, while it builds the object table's missing index. It
// goes on when A has done its part, or on its own after a while when A
// waits for it. So does B's designation server dialog that makes a new
// symbol, and B's key-number change.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <memory>

#include "balance/schema/wdtaflbildef.h"
#include "designation-server/symbols/symboldialogowner.h"
#include "designation-server/symbols/wdlgnewsymbol.h"
#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/cv_server/dbflbil.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/dbobjverw.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/valueconvert.h"
#include "objects/profiles/wdtaobjektprofil.h"
#include "objects/tree/wdtaobjverw.h"
#include "objects/windowcommands/objverwcommands.h"
#include "platform/automation/automation.h"
#include "platform/automation/object.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/sharedfile.h"
#include "project/database/pm_db.h"
#include "project/dialogs/projectdeletion.h"
#include "project/window/wdtapm.h"
#include "project/wizard/wdtaprojektneu.h"
#include "tests/lib/cv_server/demomaster.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "tests/support/workstation.h"

namespace {

using testsupport::StepResult;
using testsupport::Workstation;

// How long B stops inside a lock when A must wait for it: well within the
// ten seconds A waits for a lock, well beyond what A needs to get there.
constexpr int kPauseMs = 3000;
const QString kTable = QStringLiteral("CVNT0001"); // the demo profile "Standard"

// ---- what both workstations do with their windows

MYSHELLWINDOW*& shellWindow() {
  static MYSHELLWINDOW* shell = nullptr;
  return shell;
}

// The shell of this workstation with the windows the cases open.
void openShell(const QString& dbk) {
  INITGLOBALS(winpath::toWindows(dbk));
  // the drawings of new projects go below the shared folder PROJEKTE
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("PROJEKT_PFAD"),
                winpath::toWindows(QDir(dbk).absoluteFilePath(QStringLiteral("../PROJEKTE"))) + QLatin1Char('\\'));
  registerObjectManagement();
  registerObjectCommands();
  registerProjectWindow();
  registerProjectWizard();
  glFlBilOpen = false;
  shellWindow() = new MYSHELLWINDOW;
  shellWindow()->resize(1400, 900);
  shellWindow()->show();
}

void closeShell() {
  delete std::exchange(shellWindow(), nullptr);
  DESTROYGLOBALS();
}

template <class W>
W* childWindow() {
  for (QMdiSubWindow* sub : shellWindow()->mdiArea()->subWindowList())
    if (auto* w = qobject_cast<W*>(sub->widget())) return w;
  return nullptr;
}

WDTAOBJVERW* objects() { return childWindow<WDTAOBJVERW>(); }

template <class C>
C* control(QWidget* window, const char* name) {
  C* c = window->findChild<C*>(QLatin1String(name));
  EXPECT_TRUE(c) << name;
  return c;
}

// Types `text` key by key, as the user does (QTest::keyClicks knows no
// umlauts).
void typeKeys(QWidget* edit, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
  }
}

// Replaces the text of an edit, as the user does.
void typeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  typeKeys(edit, text);
}

void click(QAbstractButton* button) {
  EXPECT_TRUE(testsupport::waitUntil(button->objectName() + QStringLiteral(" to be enabled"),
                                     [button] { return button->isEnabled(); }));
  QTest::mouseClick(button, Qt::LeftButton);
}

// A click on a tree item, its parents opened first.
void clickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  tree->scrollToItem(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Opens object management as the menu does; the window, or null.
WDTAOBJVERW* openObjects(const QString& code = {}) {
  shellWindow()->EXTRASOBJEKTVERWALTUNG(code);
  return objects();
}

// The object management window's record on the screen: key number, name,
// whether it holds unsaved changes; and whether the tree has `item`.
QStringList objectState(const QString& item = {}) {
  WDTAOBJVERW* w = objects();
  if (!w) return {QStringLiteral("<kein Fenster>")};
  QStringList state{w->table()->Eof() ? QString() : w->table()->FieldGetTrim(QStringLiteral("CODE_NR")),
                    control<QLineEdit>(w, "TYPUS")->text(), w->recordChanged() ? QStringLiteral("geändert") : QString()};
  if (!item.isEmpty()) state << (w->itemNamed(item) ? QStringLiteral("im Baum") : QStringLiteral("nicht im Baum"));
  return state;
}

// The object `code` as the table stores it: whether it is there, deleted,
// and its name.
struct Stored {
  bool found = false;
  bool deleted = false;
  QString name;
};
Stored storedObject(const QString& code) {
  dbObjVerw table(kTable, true, true);
  table.SETDELETED(false);
  Stored s;
  s.found = table.SEEKCODE(code);
  if (s.found) {
    s.deleted = table.DELETED();
    s.name = table.FieldGetTrim(QStringLiteral("TYPUS"));
  }
  return s;
}

int liveRecordsWith(const QString& tableName, const QString& field, const QString& value) {
  MyServer table(MyServer::workFolder() + tableName, true, true);
  int n = 0;
  for (table.GOTOP(); !table.Eof(); table.SKIP(1))
    if (table.FieldGetTrim(field) == value) ++n;
  return n;
}

// ---- B stopping inside its own step

std::atomic<bool> g_hookArmed{false};
char g_hookPattern[64];
char g_hookNot[64];

// B stops once at the first write to a file whose name holds the pattern
// (upper case), unless it holds the exception, says so and waits.
void stopAtWrite(const std::string& path, std::uint64_t, std::size_t) {
  if (!g_hookArmed.load()) return;
  const QString name = QString::fromStdString(path).section(QLatin1Char('/'), -1).toUpper();
  if (!name.contains(QLatin1String(g_hookPattern)) || (g_hookNot[0] && name.contains(QLatin1String(g_hookNot))))
    return;
  g_hookArmed = false;
  testsupport::workstationNote(QStringLiteral("stopped"));
  testsupport::workstationWait(kPauseMs);
}

void armStop(const char* pattern, const char* except = "") {
  qstrncpy(g_hookPattern, pattern, sizeof g_hookPattern);
  qstrncpy(g_hookNot, except, sizeof g_hookNot);
  g_hookArmed = true;
  xbase::setWriteHook(stopAtWrite);
}

void disarmStop() {
  g_hookArmed = false;
  xbase::setWriteHook(nullptr);
}

// "Neu..." of object management with the key number `code` typed into its
// question; whether the key number was asked for again because it was taken
// by then (that question is cancelled; the box that follows is the caller's
// to answer).
bool newObject(const QString& code) {
  int asked = 0;
  testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgEingabe>([&asked, code](wdlgEingabe* d) {
    if (asked++ == 0) {
      typeKeys(d->edit(), code);
      d->PB_OK();
    } else {
      d->PB_ABBRUCH();
    }
  }));
  click(control<QPushButton>(objects(), "PBNEU"));
  return asked > 1;
}

// ---- the new-project wizard, driven by its buttons

// (a wizard that has finished closes itself)
QPointer<WDTAPROJEKTNEU>& wizard() {
  static QPointer<WDTAPROJEKTNEU> w;
  return w;
}

// A wizard on its last page for the project `name`, the folders as proposed.
void wizardUpToTheEnd(const QString& name) {
  wizard() = new WDTAPROJEKTNEU(shellWindow());
  wizard()->show();
  auto* line = control<QLineEdit>(wizard(), "SLE_NEU");
  typeKeys(line, name);
  for (int page = 1; page <= 7; ++page) click(control<QPushButton>(wizard(), "PB_WEITER"));
  EXPECT_EQ(wizard()->page(), 8);
}

// ---- the profile manager

// "&Kopieren..." of the manager with the name `name` typed into its dialog.
void copyProfile(WDTAOBJEKTPROFIL* manager, const QString& name) {
  testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGNEUESPROFIL>([name](WDLGNEUESPROFIL* d) {
    typeKeys(d->findChild<QLineEdit*>(QStringLiteral("SLENAME")), name);
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("PBOK")), Qt::LeftButton);
  }));
  QTest::mouseClick(manager->findChild<QPushButton*>(QStringLiteral("PBNEU")), Qt::LeftButton);
}

QStringList profileNames() {
  dbObjProf list(true, true);
  QStringList names;
  for (list.GOTOP(); !list.Eof(); list.SKIP(1)) names << list.FieldGetTrim(QStringLiteral("PNAME"));
  return names;
}

// ---- the balance-schema manager

QPointer<WDTAFLBILDEF>& schemas() {
  static QPointer<WDTAFLBILDEF> w;
  return w;
}

// The keys of the schema tree, from the top.
QStringList treeKeys() {
  QStringList keys;
  for (QTreeWidgetItemIterator it(schemas()->TRVSCHEMA()); *it; ++it)
    keys << (*it)->data(0, WDTAFLBILDEF::KeyRole).toString();
  return keys;
}

bool listHolds(const QString& code) {
  QListWidget* list = schemas()->LSTFLAECHEN();
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->data(Qt::UserRole).toString() == code) return true;
  return false;
}

// ---- object management's key-number change

// "Ändern..." of object management with `key` typed into its question.
void changeKey(const QString& key) {
  testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgEingabe>([key](wdlgEingabe* d) {
    typeKeys(d->edit(), key);
    d->PB_OK();
  }));
  click(control<QPushButton>(objects(), "PBCHANGECODE"));
}

// ---- the designation server's new-symbol dialog

// What the dialog needs of the designation server: the current profile's
// table in key-number order, and the folder of the tables.
class ProfileOwner : public SymbolDialogOwner {
public:
  ProfileOwner() { openProfileTable(); }
  MyServer* profileTable() override { return m_table.get(); }
  void openProfileTable() override {
    m_table = std::make_unique<MyServer>(MyServer::workFolder() + kTable);
    m_table->SETORDER(QStringLiteral("CODE_NR"));
  }
  QString tableFolder() const override { return GetGlobal(QStringLiteral("CDBKPATH")).toString().toUpper(); }
  void refreshObjectList() override {}

private:
  std::unique_ptr<MyServer> m_table;
};

struct SymbolDialog {
  std::unique_ptr<ProfileOwner> owner;
  std::unique_ptr<WDLGNEWSYMBOL> dialog;
};
SymbolDialog& symbolDialog() {
  static SymbolDialog d;
  return d;
}

// The new-symbol dialog with the key number, the description and the block
// name typed.
void typeSymbol(const QString& key, const QString& name, const QString& block) {
  SymbolDialog& d = symbolDialog();
  d.owner = std::make_unique<ProfileOwner>();
  d.dialog = std::make_unique<WDLGNEWSYMBOL>(d.owner.get(), d.owner->profileTable(), QString());
  d.dialog->show();
  typeInto(control<QLineEdit>(d.dialog.get(), "SLECODE"), key);
  typeInto(control<QLineEdit>(d.dialog.get(), "SLETYPUS"), name);
  typeInto(control<QLineEdit>(d.dialog.get(), "SLEBLOCKNAME"), block);
}

// "&OK" of the dialog; then whether it has ended and its hint line.
QStringList symbolOk() {
  WDLGNEWSYMBOL* d = symbolDialog().dialog.get();
  click(control<QPushButton>(d, "PBOK"));
  return {d->isEnded() ? QStringLiteral("beendet") : QStringLiteral("offen"), control<QLabel>(d, "FTCODEEXISTS")->text()};
}

void closeSymbol() {
  symbolDialog().dialog.reset();
  symbolDialog().owner.reset();
}

} // namespace

// ================================================================ B's steps

WORKSTATION_STEP(begin) {
  openShell(args.value(0));
  return {ComputerName()};
}

WORKSTATION_STEP(end) {
  disarmStop();
  closeSymbol();
  delete wizard().data();
  delete schemas().data();
  closeShell();
  return {};
}

WORKSTATION_STEP(makeCurrent) {
  EXPECT_TRUE(Class_HKCU().WRITESTRING(kProductKey, QStringLiteral("CurrentProfile"), args.value(0)));
  return {};
}

WORKSTATION_STEP(openObjects) {
  WDTAOBJVERW* w = openObjects(args.value(0));
  return {w ? w->caption() : QStringLiteral("<kein Fenster>")};
}

// Opens object management and stops while it builds the missing index of
// the object table.
WORKSTATION_STEP(openObjectsBuildingTheIndex) {
  armStop("CVNT0001.CDX");
  WDTAOBJVERW* w = openObjects();
  disarmStop();
  if (!w) return {QStringLiteral("<kein Fenster>")};
  return {QString::number(w->tree()->topLevelItem(0)->childCount())};
}

// A click on the object `code` in object management's tree; false when the
// tree has no such item.
static bool chooseObject(const QString& code) {
  WDTAOBJVERW* w = objects();
  QTreeWidgetItem* item = w ? w->itemNamed(code) : nullptr;
  EXPECT_TRUE(item) << code.toStdString();
  if (!item) return false;
  clickItem(w->tree(), item);
  // the tree changes once the click has been handled
  QTest::qWait(50);
  EXPECT_TRUE(testsupport::waitUntil(QStringLiteral("the selection to settle"),
                                     [w] { return w->tree()->currentItem() != nullptr; }));
  return true;
}

WORKSTATION_STEP(chooseObject) {
  if (!chooseObject(args.value(0))) return {};
  return objectState(args.value(1));
}

WORKSTATION_STEP(typeName) {
  typeInto(control<QLineEdit>(objects(), "TYPUS"), args.value(0));
  return objectState();
}

WORKSTATION_STEP(storeObject) {
  click(control<QPushButton>(objects(), "PBSAVE"));
  return objectState();
}

WORKSTATION_STEP(closeObjects) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(objects()->parentWidget())) sub->close();
  EXPECT_TRUE(testsupport::waitUntil(QStringLiteral("object management to close"), [] { return !objects(); }));
  return {objects() ? QStringLiteral("offen") : QStringLiteral("geschlossen")};
}

// "Neu..." for the key number `args[0]`, stopping at the first write to the
// object table: inside the append, after the key number was found free.
WORKSTATION_STEP(newObjectStopping) {
  armStop("CVNT0001");
  const bool asked = newObject(args.value(0));
  disarmStop();
  return objectState() << (asked ? QStringLiteral("gefragt") : QString());
}

// "Ändern..." on the object `args[0]` for the key number `args[1]`, stopping
// at the first write to the object table: inside the change, after the key
// number was found free.
WORKSTATION_STEP(changeKeyStopping) {
  if (!chooseObject(args.value(0))) return {};
  armStop("CVNT0001");
  changeKey(args.value(1));
  disarmStop();
  return objectState();
}

// The new symbol `args[0]` (description `args[1]`, block `args[2]`), its
// "&OK" stopping at the first write to the object table: inside the append,
// after the key number was found free.
WORKSTATION_STEP(newSymbolStopping) {
  typeSymbol(args.value(0), args.value(1), args.value(2));
  armStop("CVNT0001");
  const QStringList state = symbolOk();
  disarmStop();
  closeSymbol();
  return state;
}

WORKSTATION_STEP(openProject) {
  shellWindow()->DATEIPROJEKTBEARBEITEN(args.value(0));
  return {childWindow<WDTAPM>() ? QStringLiteral("offen") : QStringLiteral("<kein Fenster>")};
}

WORKSTATION_STEP(typeDescription) {
  auto* info = control<QPlainTextEdit>(childWindow<WDTAPM>(), "INFO");
  info->setFocus();
  info->selectAll();
  typeKeys(info, args.value(0));
  return {info->toPlainText()};
}

WORKSTATION_STEP(storeDescription) {
  WDTAPM* window = childWindow<WDTAPM>();
  auto* save = control<QPushButton>(window, "PB_CHANGEINFO");
  click(save);
  return {control<QPlainTextEdit>(window, "INFO")->toPlainText(), save->isEnabled() ? QStringLiteral("aktiv") : QString()};
}

WORKSTATION_STEP(closeProject) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(childWindow<WDTAPM>()->parentWidget())) sub->close();
  EXPECT_TRUE(testsupport::waitUntil(QStringLiteral("the project window to close"), [] { return !childWindow<WDTAPM>(); }));
  return {childWindow<WDTAPM>() ? QStringLiteral("offen") : QStringLiteral("geschlossen")};
}

WORKSTATION_STEP(wizardUpToTheEnd) {
  wizardUpToTheEnd(args.value(0));
  return {};
}

// "&Fertig", stopping while the new record draws its project number.
WORKSTATION_STEP(finishWizard) {
  armStop("AUTOINC");
  click(control<QPushButton>(wizard(), "PB_FERTIG"));
  disarmStop();
  return {};
}

WORKSTATION_STEP(copyProfile) {
  auto* manager = new WDTAOBJEKTPROFIL(shellWindow());
  manager->setAttribute(Qt::WA_DeleteOnClose);
  manager->show();
  // stops when the new profile's table is written
  armStop("CVNT", "CVNT0001");
  copyProfile(manager, args.value(0));
  disarmStop();
  manager->close();
  return {};
}

WORKSTATION_STEP(openSchemas) {
  schemas() = new WDTAFLBILDEF(shellWindow());
  schemas()->setAttribute(Qt::WA_DeleteOnClose, false);
  schemas()->show();
  QTreeWidgetItem* group = schemas()->itemOfKey(args.value(0));
  EXPECT_TRUE(group) << args.value(0).toStdString();
  if (group) clickItem(schemas()->TRVSCHEMA(), group);
  return treeKeys();
}

// A double click on the area list's entry of `args[0]`; then the schema as
// the window shows it: its tree keys, and whether the list holds the area.
WORKSTATION_STEP(appendArea) {
  QListWidget* list = schemas()->LSTFLAECHEN();
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->data(Qt::UserRole).toString() != args.value(0)) continue;
    const QPoint at = list->visualItemRect(list->item(i)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    break;
  }
  QTest::qWait(50); // what the double click left queued
  QStringList state = treeKeys();
  state << (listHolds(args.value(0)) ? QStringLiteral("in der Liste") : QStringLiteral("nicht in der Liste"));
  return state;
}

// Starts the designation server CVFSServ (a copy in the work folder) through
// its registration, with its boxes written to a log; answers the boxes it
// logged while it opened the current profile, and ends it.
WORKSTATION_STEP(startDesignationServer) {
  const QString log = testsupport::homeDir() + QStringLiteral("/cvfsserv-boxes.jsonl");
  qputenv(ui::kBoxLogVariable, log.toUtf8());
  QProcess registration;
  registration.start(QDir::current().absoluteFilePath(QStringLiteral("CVFSServ")), {QStringLiteral("/REGSERVER")});
  EXPECT_TRUE(testsupport::waitForEnd(registration, QStringLiteral("CVFSServ /REGSERVER")));
  const automation::Result bound = automation::createObject(QStringLiteral("CVFSServ.Application"), 20000);
  EXPECT_TRUE(bound.ok());
  QStringList texts;
  if (bound.ok()) {
    const automation::Object server = automation::Object::from(bound.value);
    server.get(QStringLiteral("NAME")); // answered once its start-up has opened the profile
    for (const QByteArray& line : testsupport::readFile(log).split('\n'))
      if (!line.trimmed().isEmpty())
        texts << QJsonDocument::fromJson(line).object().value(QStringLiteral("caption")).toString() +
                     QStringLiteral(": ") + QJsonDocument::fromJson(line).object().value(QStringLiteral("text")).toString();
    server.invoke(QStringLiteral("QUIT"));
    EXPECT_TRUE(testsupport::waitUntil(QStringLiteral("CVFSServ to end"), [] {
      return !automation::getActiveObject(QStringLiteral("CVFSServ.Application")).ok();
    }));
  }
  qunsetenv(ui::kBoxLogVariable);
  return texts;
}

// ================================================================ A and the tests

class TwoWorkstations : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk, "[ACAD]\r\nTimeout=1\r\n");
    installDemoMaster(dbk);
    ASSERT_TRUE(CHKPROJEKTDB());
    // the profile list with "Standard" and its table, and that table's index
    dbObjVerw(GetCurrentProfile()).CLOSE();
    openShell(dbk);
    b = std::make_unique<Workstation>(QStringLiteral("PLATZ-B"), dbk);
    const StepResult begun = b->run(QStringLiteral("begin"), {dbk});
    EXPECT_EQ(begun.values, QStringList{QStringLiteral("PLATZ-B")}) << "the second workstation has a name of its own";
    EXPECT_NE(ComputerName(), QStringLiteral("PLATZ-B"));
  }
  void TearDown() override {
    if (b) b->run(QStringLiteral("end"));
    b.reset();
    delete wizard().data();
    closeSymbol();
    closeShell();
  }

  // A project "name" with its six folders below ../PROJEKTE.
  void addProject(const QString& name) {
    const QString base = QDir(dbk).absoluteFilePath(QStringLiteral("../PROJEKTE/") + name);
    PM_DB table;
    ASSERT_TRUE(table.APPEND());
    table.FIELDPUT(QStringLiteral("P_NR"), goZaehler->NEWID(QStringLiteral("P_NR")));
    table.FIELDPUT(QStringLiteral("P_NAME"), name);
    for (const char* field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"}) {
      const QString folder = base + QLatin1Char('/') + QLatin1String(field);
      QDir().mkpath(folder);
      table.FIELDPUT(QLatin1String(field), winpath::toWindows(folder) + QLatin1Char('\\'));
    }
    table.FIELDPUT(QStringLiteral("INFO"), QStringLiteral("Beschreibung"));
    ASSERT_TRUE(table.COMMIT());
  }

  QString dbk;
  ui::MessageBoxRecorder boxes;
  std::unique_ptr<Workstation> b;
};

// Case 1: B edits an object, A deletes it, B stores: nothing goes into the
// deleted record, B is told, and B keeps its edits until it leaves the
// record (which it may: the record is gone).
TEST_F(TwoWorkstations, AStoreFindsItsObjectDeletedElsewhereWritesNothingAndSaysSo) {
  b->run(QStringLiteral("openObjects"));
  b->run(QStringLiteral("chooseObject"), {QStringLiteral("0905000000")});
  b->run(QStringLiteral("typeName"), {QStringLiteral("Spielplatz Nord")});

  WDTAOBJVERW* a = openObjects();
  ASSERT_TRUE(a);
  clickItem(a->tree(), a->itemNamed(QStringLiteral("0905000000")));
  boxes.answer(ui::IDYES); // "Civitect Objekt löschen"
  click(control<QPushButton>(a, "PBLOESCHEN"));
  ASSERT_TRUE(storedObject(QStringLiteral("0905000000")).deleted);

  const StepResult stored = b->run(QStringLiteral("storeObject"));
  ASSERT_EQ(stored.boxes.size(), 1) << stored.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(stored.boxes[0].caption, QStringLiteral("Änderungen speichern"));
  EXPECT_EQ(stored.boxes[0].text, QStringLiteral("Ich kann die Änderungen nicht speichern!\r\nDer Datensatz wurde "
                                                 "inzwischen an einem anderen Arbeitsplatz gelöscht."));
  EXPECT_EQ(stored.values, (QStringList{QStringLiteral("0905000000"), QStringLiteral("Spielplatz Nord"),
                                        QStringLiteral("geändert")}))
      << "the edits stay in the window";
  const Stored record = storedObject(QStringLiteral("0905000000"));
  EXPECT_TRUE(record.deleted);
  EXPECT_EQ(record.name, QStringLiteral("Spielplatz")) << "nothing written into the deleted record";

  // Leaving it: "Ja" to the save question cannot store either; B goes on,
  // and the object leaves B's tree.
  const StepResult left =
      b->run(QStringLiteral("chooseObject"), {QStringLiteral("0906000000"), QStringLiteral("0905000000")}, {ui::IDYES});
  EXPECT_EQ(left.texts(), (QStringList{QStringLiteral("Soll ich die geänderten Daten speichern?"),
                                       stored.boxes[0].text}));
  EXPECT_EQ(left.values, (QStringList{QStringLiteral("0906000000"), QStringLiteral("Zeltplatz"), QString(),
                                      QStringLiteral("nicht im Baum")}));
  EXPECT_EQ(b->run(QStringLiteral("closeObjects")).values, QStringList{QStringLiteral("geschlossen")});
  EXPECT_TRUE(storedObject(QStringLiteral("0905000000")).deleted);
}

// Case 1 on the project information page: A deletes the project B edits.
TEST_F(TwoWorkstations, TheInformationPageOfAProjectDeletedElsewhereStoresNothingAndSaysSo) {
  addProject(QStringLiteral("Nord"));
  b->run(QStringLiteral("openProject"), {QStringLiteral("Nord")});
  b->run(QStringLiteral("typeDescription"), {QStringLiteral("Neu von B")});

  PM_DB table;
  ASSERT_TRUE(deleteProject(shellWindow(), table, QStringLiteral("Nord"), DeletionQuestion::Confirmed));

  const StepResult stored = b->run(QStringLiteral("storeDescription"));
  ASSERT_EQ(stored.boxes.size(), 1) << stored.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(stored.boxes[0].text.contains(QStringLiteral("an einem anderen Arbeitsplatz gelöscht")));
  EXPECT_EQ(stored.values, (QStringList{QStringLiteral("Neu von B"), QStringLiteral("aktiv")}))
      << "the edits and the save button stay";
  table.SETDELETED(false);
  table.SETORDER(QStringLiteral("PROJEKTE"));
  ASSERT_TRUE(table.SEEKEXACT(QStringLiteral("NORD")));
  EXPECT_TRUE(table.DELETED());
  EXPECT_EQ(table.FieldGetTrim(QStringLiteral("INFO")), QStringLiteral("Beschreibung"));
  EXPECT_TRUE(table.FieldGetTrim(QStringLiteral("BEARBEITER")).isEmpty()) << "not even the stamp";

  // "Ja" to the close question cannot store either: the window closes.
  const StepResult closed = b->run(QStringLiteral("closeProject"), {}, {ui::IDYES});
  EXPECT_EQ(closed.values, QStringList{QStringLiteral("geschlossen")});
  EXPECT_EQ(closed.texts().size(), 2) << closed.texts().join(QStringLiteral(" | ")).toStdString();
}

// Case 2: the same field changed at both workstations. B is asked; "Nein"
// keeps A's value (and B's window shows it), "Ja" writes B's. A field only
// one of them changed is merged without a question.
TEST_F(TwoWorkstations, TheSameFieldChangedAtBothIsAskedAboutAndOthersMerge) {
  struct Case {
    const char* code;
    int answer;        // B's answer to the question; 0: A changes another field
    const char* shown; // B's window afterwards
    const char* stored;
  };
  const Case cases[] = {{"0902000000", ui::IDNO, "Park von A", "Park von A"},
                        {"0903000000", ui::IDYES, "Garten von B", "Garten von B"},
                        {"0904000000", 0, "Sport von B", "Sport von B"}};
  WDTAOBJVERW* a = openObjects();
  ASSERT_TRUE(a);
  b->run(QStringLiteral("openObjects"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const QString code = QString::fromLatin1(c.code);
    b->run(QStringLiteral("chooseObject"), {code});
    b->run(QStringLiteral("typeName"), {c.answer == ui::IDNO ? QStringLiteral("Park von B")
                                        : c.answer == ui::IDYES ? QStringLiteral("Garten von B")
                                                                : QStringLiteral("Sport von B")});
    clickItem(a->tree(), a->itemNamed(code));
    if (c.answer) {
      typeInto(control<QLineEdit>(a, "TYPUS"), c.answer == ui::IDNO ? QStringLiteral("Park von A")
                                                                     : QStringLiteral("Garten von A"));
    } else {
      a->table()->FIELDPUT(QStringLiteral("SYMB"), QStringLiteral("pz-sport-a"));
    }
    click(control<QPushButton>(a, "PBSAVE"));
    ASSERT_FALSE(a->recordChanged());

    const StepResult stored = b->run(QStringLiteral("storeObject"), {}, {c.answer ? c.answer : ui::IDNO});
    if (c.answer) {
      ASSERT_EQ(stored.boxes.size(), 1) << stored.texts().join(QStringLiteral(" | ")).toStdString();
      EXPECT_EQ(stored.boxes[0].caption, QStringLiteral("Änderungen speichern"));
      EXPECT_TRUE(stored.boxes[0].text.startsWith(
          QStringLiteral("Diese Felder wurden inzwischen an einem anderen Arbeitsplatz geändert:\r\nTYPUS: ")))
          << stored.boxes[0].text.toStdString();
      EXPECT_TRUE(stored.boxes[0].text.endsWith(QStringLiteral("Soll ich sie mit Ihren Änderungen überschreiben?")));
    } else {
      EXPECT_TRUE(stored.boxes.isEmpty()) << stored.texts().join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_EQ(stored.values.value(1), QString::fromUtf8(c.shown));
    EXPECT_TRUE(stored.values.value(2).isEmpty()) << "B's record is stored";
    EXPECT_EQ(storedObject(code).name, QString::fromUtf8(c.stored));
    if (!c.answer) {
      dbObjVerw table(kTable, true, true);
      ASSERT_TRUE(table.SEEKCODE(code));
      EXPECT_EQ(table.FieldGetTrim(QStringLiteral("SYMB")), QStringLiteral("pz-sport-a")) << "A's field stays";
    }
  }
}

// Case 3: B appends an area to a group A deleted meanwhile. Nothing is
// stored under the gone group; B is told and sees the schema as stored,
// the area back in its list.
TEST_F(TwoWorkstations, AnAreaForAGroupDeletedElsewhereIsNotStoredAndStaysInTheList) {
  {
    dbFlBil schemaTable;
    ASSERT_TRUE(schemaTable.APPEND());
    schemaTable.FIELDPUT(QStringLiteral("BIL_NR"), 1);
    schemaTable.FIELDPUT(QStringLiteral("NAME"), QStringLiteral("Bebauungsplan"));
    ASSERT_TRUE(schemaTable.COMMIT());
    dbFlBilDef elements;
    const std::pair<const char*, const char*> rows[] = {{"Summe", "ROOT"}, {"Wohnen", "SUMME"}};
    for (const auto& [name, parent] : rows) {
      ASSERT_TRUE(elements.APPEND());
      elements.FIELDPUT(QStringLiteral("BIL_NR"), 1);
      elements.FIELDPUT(QStringLiteral("NAME"), QString::fromLatin1(name));
      elements.FIELDPUT(QStringLiteral("PARENTNAME"), QString::fromLatin1(parent));
      elements.FIELDPUT(QStringLiteral("EBENE"), QString::fromLatin1(parent) == QLatin1String("ROOT") ? 1 : 2);
      elements.FIELDPUT(QStringLiteral("ART"), 0);
      ASSERT_TRUE(elements.COMMIT());
    }
  }
  EXPECT_EQ(b->run(QStringLiteral("openSchemas"), {QStringLiteral("WOHNEN")}).values,
            (QStringList{QStringLiteral("SUMME"), QStringLiteral("WOHNEN")}));

  // A takes the group out of the schema, as its manager does
  {
    dbFlBilDef elements;
    elements.SETORDER(QStringLiteral("NAME"));
    ASSERT_TRUE(elements.SEEKEXACT(QStringLiteral("  1WOHNEN")));
    ASSERT_TRUE(elements.RLOCK());
    ASSERT_TRUE(elements.EmptyRecord());
    ASSERT_TRUE(elements.DELETE());
    elements.UNLOCK();
  }

  const StepResult appended = b->run(QStringLiteral("appendArea"), {QStringLiteral("0104000000")});
  ASSERT_EQ(appended.boxes.size(), 1) << appended.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(appended.boxes[0].caption, QStringLiteral("Flächenbilanz"));
  EXPECT_TRUE(appended.boxes[0].text.startsWith(QStringLiteral("Ich kann unter \"Wohnen\" nichts anfügen")))
      << appended.boxes[0].text.toStdString();
  EXPECT_EQ(appended.values, (QStringList{QStringLiteral("SUMME"), QStringLiteral("in der Liste")}));
  EXPECT_EQ(liveRecordsWith(QStringLiteral("FLBILDEF"), QStringLiteral("CODE_NR"), QStringLiteral("0104000000")), 0)
      << "no area under a group that is gone";
}

// Case 4: B's current profile is renamed and then deleted at A. B's object
// management and B's designation server say which profile they use in its
// place instead of falling back to "Standard" without a word.
TEST_F(TwoWorkstations, ObjectManagementAndTheDesignationServerSayWhichProfileTheyUseInstead) {
  {
    dbObjProf list;
    ASSERT_TRUE(list.APPEND());
    list.FIELDPUT(QStringLiteral("NR"), 2);
    list.FIELDPUT(QStringLiteral("PNAME"), QStringLiteral("Plan"));
    list.FIELDPUT(QStringLiteral("DATEI"), QStringLiteral("CVNT0002"));
    ASSERT_TRUE(list.COMMIT());
    MyServer standard(MyServer::workFolder() + kTable, true, true);
    ASSERT_TRUE(standard.COPYDB(MyServer::workFolder() + QStringLiteral("CVNT0002")));
  }
  ASSERT_TRUE(QFile::copy(QStringLiteral(CVFSSERV_PROGRAM), dbk + QStringLiteral("/CVFSServ")));
  QFile::setPermissions(dbk + QStringLiteral("/CVFSServ"), QFile::permissions(QStringLiteral(CVFSSERV_PROGRAM)));
  b->run(QStringLiteral("makeCurrent"), {QStringLiteral("Plan")});
  const StepResult opened = b->run(QStringLiteral("openObjects"));
  EXPECT_TRUE(opened.boxes.isEmpty());
  EXPECT_EQ(opened.values, QStringList{QStringLiteral("Objektverwaltung [Plan]")});
  b->run(QStringLiteral("closeObjects"));

  const QString instead = QStringLiteral("\r\nIch verwende an seiner Stelle das Profil Standard.");
  {
    dbObjProf list;
    ASSERT_TRUE(list.LOCATEPROFILE(QStringLiteral("Plan")));
    list.FIELDPUT(QStringLiteral("PNAME"), QStringLiteral("Plan 2026"));
    ASSERT_TRUE(list.SAVERECORD());
  }
  const StepResult renamed = b->run(QStringLiteral("openObjects"));
  EXPECT_EQ(renamed.values, QStringList{QStringLiteral("Objektverwaltung [Standard]")});
  ASSERT_EQ(renamed.boxes.size(), 1) << renamed.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(renamed.boxes[0].caption, QStringLiteral("Objektprofil"));
  EXPECT_EQ(renamed.boxes[0].text, QStringLiteral("Ich habe das aktuelle Profil Plan nicht gefunden!") + instead);
  b->run(QStringLiteral("closeObjects"));
  EXPECT_EQ(b->run(QStringLiteral("startDesignationServer")).values,
            QStringList{QStringLiteral("Objektprofil: Ich habe das aktuelle Profil Plan nicht gefunden!") + instead});

  // B makes the renamed profile current; A then deletes it
  b->run(QStringLiteral("makeCurrent"), {QStringLiteral("Plan 2026")});
  {
    dbObjProf list;
    ASSERT_TRUE(list.LOCATEPROFILE(QStringLiteral("Plan 2026")));
    ASSERT_TRUE(list.DELETE());
  }
  const StepResult deleted = b->run(QStringLiteral("openObjects"));
  ASSERT_EQ(deleted.boxes.size(), 1) << deleted.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(deleted.boxes[0].text, QStringLiteral("Ich habe das aktuelle Profil Plan 2026 nicht gefunden!") + instead);
}

// Case 5: B opens object management at first use (the object table has no
// index yet) and builds the index; A opens it meanwhile. A waits for the
// index and gets its whole window; no window stands empty.
TEST_F(TwoWorkstations, ObjectManagementOpenedWhileAnotherBuildsTheIndexWaitsForIt) {
  ASSERT_TRUE(QFile::remove(dbk + QLatin1Char('/') + kTable + QStringLiteral(".CDX")));
  b->start(QStringLiteral("openObjectsBuildingTheIndex"));
  ASSERT_TRUE(b->waitForNote(QStringLiteral("stopped")));

  WDTAOBJVERW* a = openObjects();
  ASSERT_TRUE(a) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(a->openRefusal().isEmpty());
  ASSERT_TRUE(a->table()->USED());
  const int groups = a->tree()->topLevelItem(0)->childCount();
  EXPECT_GT(groups, 10) << "the tree of the whole profile";

  const StepResult there = b->finish();
  EXPECT_TRUE(there.boxes.isEmpty()) << there.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(there.values, QStringList{QString::number(groups)});
}

// Case 6: objects A deletes while they stand in B's tree. Choosing one says
// so and takes it out of the tree; leaving one with edits lets B go on; the
// window closes.
TEST_F(TwoWorkstations, AnObjectDeletedElsewhereLeavesTheTreeAndTheWindowStillCloses) {
  b->run(QStringLiteral("openObjects"));
  b->run(QStringLiteral("chooseObject"), {QStringLiteral("0907000000")});
  b->run(QStringLiteral("typeName"), {QStringLiteral("Freibad Süd")});
  {
    dbObjVerw table(kTable);
    ASSERT_TRUE(table.FLOCK());
    for (const char* code : {"0907000000", "0908000000"}) {
      ASSERT_TRUE(table.SEEKCODE(QString::fromLatin1(code)));
      ASSERT_TRUE(table.DELETE());
    }
    table.UNLOCK();
  }
  // an object gone meanwhile is not shown as an empty record
  const StepResult gone =
      b->run(QStringLiteral("chooseObject"), {QStringLiteral("0908000000"), QStringLiteral("0908000000")}, {ui::IDYES});
  ASSERT_EQ(gone.boxes.size(), 3) << gone.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(gone.boxes[0].text, QStringLiteral("Soll ich die geänderten Daten speichern?"));
  EXPECT_TRUE(gone.boxes[1].text.contains(QStringLiteral("an einem anderen Arbeitsplatz gelöscht")));
  EXPECT_EQ(gone.boxes[2].caption, QStringLiteral("Objektverwaltung"));
  EXPECT_EQ(gone.boxes[2].text, QStringLiteral("Das Objekt 0908000000 gibt es nicht mehr: es wurde inzwischen an einem "
                                               "anderen Arbeitsplatz gelöscht.\r\nIch nehme es aus der Liste der Objekte."));
  EXPECT_EQ(gone.values.value(3), QStringLiteral("nicht im Baum"));
  EXPECT_NE(gone.values.value(0), QStringLiteral("0908000000"));
  EXPECT_EQ(b->run(QStringLiteral("chooseObject"), {QStringLiteral("0906000000"), QStringLiteral("0907000000")}).values,
            (QStringList{QStringLiteral("0906000000"), QStringLiteral("Zeltplatz"), QString(),
                         QStringLiteral("nicht im Baum")}));
  const StepResult closed = b->run(QStringLiteral("closeObjects"));
  EXPECT_EQ(closed.values, QStringList{QStringLiteral("geschlossen")});
  EXPECT_TRUE(closed.boxes.isEmpty()) << closed.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(storedObject(QStringLiteral("0907000000")).name, QStringLiteral("Badeplatz, Freibad"));
}

// Case 7, key numbers: B makes an object of a new key number and is
// appending it when A makes one of the same key number. A is told the key
// number is taken (as when it is typed); one object has it.
TEST_F(TwoWorkstations, AKeyNumberMadeAtBothIsStoredOnce) {
  const QString code = QStringLiteral("0950000001");
  WDTAOBJVERW* a = openObjects();
  ASSERT_TRUE(a);
  b->run(QStringLiteral("openObjects"));
  b->start(QStringLiteral("newObjectStopping"), {code});
  ASSERT_TRUE(b->waitForNote(QStringLiteral("stopped")));
  boxes.answer(ui::IDNO);
  const bool asked = newObject(code);
  b->release();
  const StepResult there = b->finish();
  EXPECT_TRUE(there.boxes.isEmpty()) << there.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(there.values.value(0), code) << "B stands on its new object";
  EXPECT_EQ(liveRecordsWith(kTable, QStringLiteral("CODE_NR"), code), 1);
  // A found it free before B had stored it, and taken when it looked again
  // under the table's lock; or taken at once, and was asked for another.
  const QString taken = QStringLiteral("Ein Objekt mit der Schlüsselnummer ") + code +
                        QStringLiteral(" ist bereits vorhanden!\r\nWollen Sie die Eingabe wiederholen?");
  EXPECT_TRUE(boxes.texts().contains(taken) || asked) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
  RecordProperty("taken under the lock", boxes.texts().contains(taken) ? 1 : 0);
}

// Case 7, project names: both finish the wizard for one name; B's record is
// being written (it draws its number) when A finishes. A is told the name is
// taken; one project, one folder tree.
TEST_F(TwoWorkstations, AProjectNameFinishedAtBothIsStoredOnce) {
  b->run(QStringLiteral("wizardUpToTheEnd"), {QStringLiteral("Neubau Ost")});
  wizardUpToTheEnd(QStringLiteral("Neubau Ost"));
  b->start(QStringLiteral("finishWizard"));
  ASSERT_TRUE(b->waitForNote(QStringLiteral("stopped")));
  click(control<QPushButton>(wizard(), "PB_FERTIG"));
  b->release();
  const StepResult there = b->finish();
  EXPECT_TRUE(there.boxes.isEmpty()) << there.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(liveRecordsWith(QStringLiteral("PROJEKTE"), QStringLiteral("P_NAME"), QStringLiteral("Neubau Ost")), 1);
  ASSERT_EQ(boxes.boxes().size(), 1) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(boxes.captions()[0], QStringLiteral("Neues Projekt"));
  EXPECT_EQ(boxes.texts()[0], QStringLiteral("Das Projekt >Neubau Ost< existiert bereits! Wählen Sie im Menü 'Projekt "
                                             "öffnen' oder geben Sie einen anderen Projektnamen ein!"));
  EXPECT_EQ(wizard()->page(), 8) << "A's wizard stays open";
}

// Case 7, profile names: B copies a profile as "Plan" and is copying its
// table when A copies one as "Plan" too. A profile is listed only once its
// table is whole, so A's is stored first; B's, listed after it, is named
// anew under the list's lock, with the box the manager gives for a name
// that is taken.
TEST_F(TwoWorkstations, AProfileNameGivenAtBothIsStoredOnce) {
  b->start(QStringLiteral("copyProfile"), {QStringLiteral("Plan")});
  ASSERT_TRUE(b->waitForNote(QStringLiteral("stopped")));
  auto* manager = new WDTAOBJEKTPROFIL(shellWindow());
  manager->setAttribute(Qt::WA_DeleteOnClose);
  manager->show();
  copyProfile(manager, QStringLiteral("Plan"));
  b->release();
  const StepResult there = b->finish();
  manager->close();
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
  QStringList names = profileNames();
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("Plan"), QStringLiteral("Plan1"), QStringLiteral("Standard")}));
  EXPECT_EQ(there.texts(),
            QStringList{QStringLiteral("Der von Ihnen eingegebene Name ist bereits vorhanden!\r\nIch ändere den Namen zu Plan1")});
}

// Case 7, key-number changes: B gives the group "Grünflächen" a new key
// number and is moving its children's links when A gives another object
// the same one. A is told the key number is taken, as when it is typed;
// one object has it, A's keeps its own, the group keeps its children, and
// no change is left to finish.
TEST_F(TwoWorkstations, AKeyNumberChangedToAtBothIsGivenOnce) {
  const QString key = QStringLiteral("0950000002");
  WDTAOBJVERW* a = openObjects();
  ASSERT_TRUE(a);
  clickItem(a->tree(), a->itemNamed(QStringLiteral("0101000000")));
  b->run(QStringLiteral("openObjects"));
  b->start(QStringLiteral("changeKeyStopping"), {QStringLiteral("0900000000"), key});
  ASSERT_TRUE(b->waitForNote(QStringLiteral("stopped")));
  changeKey(key);
  b->release();
  const StepResult there = b->finish();
  EXPECT_TRUE(there.boxes.isEmpty()) << there.texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(there.values.value(0), key) << "B stands on its group under the new key number";
  EXPECT_EQ(liveRecordsWith(kTable, QStringLiteral("CODE_NR"), key), 1);
  EXPECT_EQ(storedObject(key).name, QStringLiteral("Grünflächen"));
  EXPECT_EQ(liveRecordsWith(kTable, QStringLiteral("PARENT_ID"), key), 8) << "the group's children moved with it";
  EXPECT_TRUE(storedObject(QStringLiteral("0101000000")).found) << "A's object keeps its key number";
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!")});
  EXPECT_EQ(boxes.captions(), QStringList{QStringLiteral("Schlüsselnummer ändern")});
  EXPECT_EQ(a->table()->FieldGetTrim(QStringLiteral("CODE_NR")), key) << "A's window stands on the object that has it";
  EXPECT_TRUE(QDir(dbk).entryList({QStringLiteral("*.keychange*")}, QDir::Files | QDir::Hidden).isEmpty())
      << "no change is left to finish";
}

// Case 7, the designation server's new symbols: B makes a symbol of a new
// key number and is storing it when A makes one of the same key number,
// with a new drawing or over one of the user folder. A's dialog says the key
// number is taken and stays open; one object has it; the user folder's
// drawing stays as it was.
TEST_F(TwoWorkstations, ASymbolKeyNumberMadeAtBothIsStoredOnce) {
  const QString usr = QDir(dbk).absoluteFilePath(QStringLiteral("../USR"));
  ASSERT_TRUE(QDir().mkpath(usr));
  testsupport::writeFile(usr + QStringLiteral("/SY-BANK-A.dwg"), "AC1015 Bank von A");
  const struct {
    const char* key;
    const char* block; // A's
    bool replaced;     // A answers the question for the drawing there
  } cases[] = {{"16901", "SY-NEU-A", false}, {"16902", "SY-BANK-A", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const QString key = QString::fromLatin1(c.key);
    typeSymbol(key, QStringLiteral("Bank von A"), QString::fromLatin1(c.block));
    b->start(QStringLiteral("newSymbolStopping"), {key, QStringLiteral("Bank von B"), QStringLiteral("SY-BANK-B")});
    ASSERT_TRUE(b->waitForNote(QStringLiteral("stopped")));
    ui::MessageBoxRecorder asked({ui::IDYES});
    const QStringList here = symbolOk();
    b->release();
    const StepResult there = b->finish();
    closeSymbol();
    EXPECT_TRUE(there.boxes.isEmpty()) << there.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(there.values, (QStringList{QStringLiteral("beendet"), QString()}));
    EXPECT_EQ(here, (QStringList{QStringLiteral("offen"), WDLGNEWSYMBOL::keyExistsHint()}));
    EXPECT_EQ(liveRecordsWith(kTable, QStringLiteral("CODE_NR"), key), 1);
    EXPECT_EQ(storedObject(key).name, QStringLiteral("Bank von B"));
    EXPECT_EQ(asked.boxes().size(), c.replaced ? 1 : 0) << asked.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(QDir(usr).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("SY-BANK-A.dwg")})
        << "nothing put aside or left beside it";
    EXPECT_EQ(testsupport::readFile(usr + QStringLiteral("/SY-BANK-A.dwg")), "AC1015 Bank von A");
  }
}

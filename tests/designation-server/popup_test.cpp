// The designation explorer popup in this process (offscreen) against the
// stand-in AutoCAD: both tree builds over their edge cases, the draw
// commands, object management, hiding and showing, and a client's request
// that arrives while the key-number tree is built.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <signal.h>

#include "designation-server/wexplfstop.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/myserver.h"
#include "platform/automation/automation.h"
#include "platform/automation/server.h"
#include "platform/registry/registry.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "tests/lib/cv_server/hostileobjects.h"
#include "tests/support/printto.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

struct Row {
  QString code;
  QString parent; // "" when the table has no PARENT_ID or none is wanted
  QString typus;
  int kind = 1;
  QString objbef = {};
  QString befehl = {};
};

// An object table with the fields the popup reads and the orders CODE_NR and
// PARENTID; `withParent` and `withObjbef` leave those fields out when false.
// Its key numbers are `codeWidth` wide.
QString makeTable(const QList<Row>& rows, bool withParent = true, bool withObjbef = true, int codeWidth = 10) {
  const QString path = testsupport::makeTempDir(QStringLiteral("popup")) + QStringLiteral("/OBJEKTE.DBF");
  std::vector<xbase::FieldDef> fields{{"CODE_NR", 'C', codeWidth, 0}, {"TYPUS", 'C', 60, 0}, {"FLAECHE", 'N', 2, 0}};
  if (withParent) fields.push_back({"PARENT_ID", 'C', 10, 0});
  if (withObjbef) {
    fields.push_back({"OBJBEF", 'C', 1, 0});
    fields.push_back({"BEFEHL", 'C', 40, 0});
  }
  xbase::Table::create(path.toStdString(), fields, "DBFCDX");
  MyServer table(path, false, false, QStringLiteral("DBFCDX"));
  EXPECT_TRUE(table.USED()) << table.lastError().toStdString();
  for (const Row& r : rows) {
    table.APPEND();
    table.FIELDPUT(QStringLiteral("CODE_NR"), r.code);
    table.FIELDPUT(QStringLiteral("TYPUS"), r.typus);
    table.FIELDPUT(QStringLiteral("FLAECHE"), r.kind);
    if (withParent) table.FIELDPUT(QStringLiteral("PARENT_ID"), r.parent);
    if (withObjbef) {
      table.FIELDPUT(QStringLiteral("OBJBEF"), r.objbef);
      table.FIELDPUT(QStringLiteral("BEFEHL"), r.befehl);
    }
    table.COMMIT();
  }
  EXPECT_TRUE(table.CREATEORDER(QStringLiteral("CODE_NR"), QString(), QStringLiteral("UPPER(CODE_NR)")));
  if (withParent) {
    EXPECT_TRUE(table.CREATEORDER(QStringLiteral("PARENTID"), QString(), QStringLiteral("UPPER(PARENT_ID)")));
  }
  table.CLOSE();
  return path;
}

// The tree below `item` as "name(image)[children]" texts.
QString shape(const QTreeWidgetItem* item) {
  QString s = WEXPLFSTOP::nameOf(item) + QLatin1Char('(') + QString::number(WEXPLFSTOP::imageNumberOf(item)) + QLatin1Char(')');
  if (item->childCount() == 0) return s;
  QStringList children;
  for (int i = 0; i < item->childCount(); ++i) children << shape(item->child(i));
  return s + QLatin1Char('[') + children.join(QLatin1Char(' ')) + QLatin1Char(']');
}

QString treeShape(const WEXPLFSTOP& popup) {
  QStringList top;
  for (int i = 0; i < popup.TreeView()->topLevelItemCount(); ++i) top << shape(popup.TreeView()->topLevelItem(i));
  return top.join(QLatin1Char(' '));
}

// The server object as the popup sees it; its requests can be held.
class Owner : public QObject, public PopupOwner {
  Q_OBJECT
public:
  void popupHidden() override { ++hidden; }
  void popupDestroyed() override { ++destroyed; }
  void holdRequests() override {
    ++holds;
    if (server) server->holdRequests();
  }
  void releaseRequests() override {
    if (server) server->releaseRequests();
  }
  // A client's request: it notes whether a build was under way and moves the
  // shared record pointer, as a SEEK would.
  Q_INVOKABLE int MOVE() {
    ranDuringBuild = popup && popup->building();
    ++moves;
    if (table) table->GOBOTTOM();
    return 1;
  }

  // A client's request that opens the profile table anew, as OPENSERVER
  // does, and has the popup rebuild its tree on it.
  Q_INVOKABLE int REOPEN() {
    ++requests;
    reopened = std::make_unique<MyServer>(tablePath, true, false, QStringLiteral("DBFCDX"));
    reopened->SETORDER(QStringLiteral("CODE_NR"));
    if (popup) popup->INITDATA(reopened.get());
    return 1;
  }
  // Any other client's request.
  Q_INVOKABLE int PING() {
    ++requests;
    return 1;
  }

  automation::Server* server = nullptr;
  WEXPLFSTOP* popup = nullptr;
  MyServer* table = nullptr;
  QString tablePath;
  std::unique_ptr<MyServer> reopened;
  int hidden = 0, destroyed = 0, holds = 0, moves = 0, requests = 0;
  bool ranDuringBuild = false;
};

// korvalis as the popup binds it: STARTOBJVW and the shell window.
class Korvalis : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* APPLICATIONWINDOW READ APPLICATIONWINDOW)
public:
  Q_INVOKABLE QObject* STARTOBJVW(const QVariant& key) {
    opened << key.toString();
    return this;
  }
  QObject* APPLICATIONWINDOW() { return &window; }
  QStringList opened;
  QWidget window;
};

class PopupTest : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("ACAD_STANDIN_JOURNAL", (testsupport::homeDir() + QStringLiteral("/acad-standin.journal")).toUtf8());
    QProcess reg;
    reg.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:16")});
    ASSERT_TRUE(testsupport::waitForEnd(reg, QStringLiteral("the stand-in's registration")));
  }
  void TearDown() override {
    delete popup;
    if (table) table->CLOSE();
    owner.reopened.reset();
    const automation::Result acad = automation::getActiveObject(QStringLiteral("AutoCAD.Application"));
    if (acad.ok()) {
      const QString bus = automation::Object::from(acad.value).service();
      const auto pid = QDBusConnection::sessionBus().interface()->servicePid(bus);
      if (pid.isValid() && pid.value() > 0) ::kill(pid_t(pid.value()), SIGKILL);
    }
  }

  WEXPLFSTOP& open(const QList<Row>& rows, bool withParent = true, bool withObjbef = true, int codeWidth = 10) {
    owner.tablePath = makeTable(rows, withParent, withObjbef, codeWidth);
    table = std::make_unique<MyServer>(owner.tablePath, true, false, QStringLiteral("DBFCDX"));
    table->SETORDER(QStringLiteral("CODE_NR"));
    owner.table = table.get();
    popup = new WEXPLFSTOP(owner, table.get());
    owner.popup = popup;
    return *popup;
  }

  QStringList journal() {
    const automation::Result acad = automation::getActiveObject(QStringLiteral("AutoCAD.Application"));
    if (!acad.ok()) return {};
    return automation::Object::from(acad.value).invoke(QStringLiteral("STANDINJOURNAL")).value.toStringList();
  }

  Owner owner;
  std::unique_ptr<MyServer> table;
  WEXPLFSTOP* popup = nullptr;
};

TEST_F(PopupTest, EmptyTableShowsTheRootAloneExpandedAndTheProfileInTheCaption) {
  RegistryWrite(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6"), QStringLiteral("CurrentProfile"),
                QStringLiteral("Standard"));
  WEXPLFSTOP& p = open({});
  EXPECT_EQ(treeShape(p), QStringLiteral("CVNTROOT(1)"));
  QTreeWidgetItem* root = p.TreeView()->topLevelItem(0);
  EXPECT_TRUE(root->isExpanded());
  EXPECT_TRUE(root->font(0).bold());
  EXPECT_EQ(root->text(0), QStringLiteral("Civitect Objekte"));
  EXPECT_EQ(p.windowTitle(), QStringLiteral("Civitect Objekte [Standard]"));
  EXPECT_EQ(p.geometry(), QRect(10, 10, 300, 500));
  EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
  ASSERT_TRUE(p.contextMenu());
  QStringList items;
  for (QAction* a : p.contextMenu()->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(items, (QStringList{"&Ausblenden", "-", "&Zeichnen", "-", "&Objektverwaltung"}));
}

TEST_F(PopupTest, ParentFieldTreeLeavesOutRecordsBeforeTheirParentAndTakesTableAImages) {
  WEXPLFSTOP& p = open({{"0100000000", "0000000000", "Art"},
                        {"0101000000", "0100000000", "Wohnbau"},
                        {"2000000000", "0000000000", "Bibliothek"},
                        {"3000000000", "0000000000", "Haus"},
                        {"1700000000", "0000000000", "Sechzehn bis"},
                        {"0000000001", "0000000000", "Null"},
                        {"5000000000", "0000000000", "Jenseits"},
                        {"9000000000", "0100000000", "Kind"},
                        {"0102000000", "9999999999", "vor dem Vater"}});
  // Read in the order PARENTID: "0000000000" first, then "0100000000"; the
  // parent "9999999999" never comes.
  EXPECT_EQ(treeShape(p), QStringLiteral("CVNTROOT(1)[0100000000(2)[0101000000(2) 9000000000(0)] 2000000000(17) "
                                         "3000000000(18) 1700000000(25) 0000000001(25) 5000000000(0)]"));
  EXPECT_EQ(p.itemNamed("0101000000")->text(0), QStringLiteral("0101000000 Wohnbau"));
  EXPECT_FALSE(p.itemNamed("0101000000")->font(0).bold());
}

TEST_F(PopupTest, KeyNumberTreeFollowsTheTrailingZeros) {
  // The first record's parent is not "0000000000": the key-number tree.
  WEXPLFSTOP& p = open({{"01000", "", "A"},
                        {"01100", "", "B"},
                        {"01110", "", "C"},
                        {"02000", "", "D"},
                        {"02100", "", "E"},
                        {"011101", "", "unter C"},
                        {"011201", "", "unter 011"},
                        {"991201", "", "ohne Vater"},
                        {"17000", "", "keine Zahl"},
                        {"xx000", "", "Buchstaben"}});
  // Records are read in key order; "011101" hangs under C.
  // "011201" and "991201" find no leading part: beside the root.
  EXPECT_EQ(treeShape(p), QStringLiteral("CVNTROOT(1)[01000(2)[01100(2)[01110(2)[011101(2)]]] 02000(3)[02100(3)] "
                                         "17000(0) xx000(1)] 011201(2) 991201(0)"));
}

TEST_F(PopupTest, TablesWithoutParentFieldAreBuiltByKeyNumbers) {
  WEXPLFSTOP& p = open({{"0100000000", "", "Art"}, {"0101000000", "", "Wohnbau"}}, false, false);
  EXPECT_EQ(treeShape(p), QStringLiteral("CVNTROOT(1)[0100000000(2)[0101000000(2)]]"));
}

TEST_F(PopupTest, ImageTablesOfBothBuilds) {
  struct Case {
    const char* code;
    int parentTree, keyTree;
  };
  for (const Case& c : {Case{"0012", 25, 1}, Case{"0112", 2, 2}, Case{"1512", 16, 16}, Case{"1712", 25, 0},
                        Case{"2012", 17, 17}, Case{"3012", 18, 18}, Case{"3512", 25, 0}, Case{"4012", 19, 19},
                        Case{"4612", 25, 25}, Case{"4712", 0, 0}, Case{"ab12", 25, 1}}) {
    EXPECT_EQ(WEXPLFSTOP::parentTreeImage(QString::fromLatin1(c.code)), c.parentTree) << c.code;
    EXPECT_EQ(WEXPLFSTOP::keyTreeImage(QString::fromLatin1(c.code)), c.keyTree) << c.code;
  }
}

TEST_F(PopupTest, DrawsTheSelectedObjectByItsWholeKey) {
  WEXPLFSTOP& p = open({{"0100000000", "0000000000", "Art", 0},
                        {"0101000000", "0100000000", "Wohnbau", 1},
                        {"0101000001", "0100000000", "Linie", 2},
                        {"0101000002", "0100000000", "Punkt", 3},
                        {"0101000003", "0100000000", "Eigen", 2, "1", "c:zeichne   "}});
  struct Case {
    const char* item;
    const char* command; // nullptr: nothing is sent
  };
  for (const Case& c : {Case{"0101000000", "cv-fläche 0101000000 "}, Case{"0101000001", "cv-markierung 0101000001 "},
                        Case{"0101000002", "cv-punkt 0101000002 "}, Case{"0101000003", "(c:zeichne \"0101000003\") "},
                        Case{"0100000000", nullptr}, Case{"CVNTROOT", nullptr}}) {
    const int before = journal().size();
    p.TreeView()->setCurrentItem(p.itemNamed(QString::fromLatin1(c.item)));
    p.ACADCMD();
    const QStringList sent = journal().mid(before);
    if (c.command)
      EXPECT_EQ(sent, (QStringList{QStringLiteral("(Odcl_SetCmdBarFocus) "), QString::fromUtf8(c.command)})) << c.item;
    else
      EXPECT_TRUE(sent.isEmpty()) << c.item << ": " << sent.join(" | ").toStdString();
  }
  // An object deleted since the tree was built draws nothing, not the next one.
  table->SEEK(QStringLiteral("0101000001"));
  table->DELETE();
  table->UNLOCK();
  const int before = journal().size();
  p.TreeView()->setCurrentItem(p.itemNamed(QStringLiteral("0101000001")));
  p.ACADCMD();
  EXPECT_EQ(journal().size(), before);
  // A double-click draws.
  emit p.TreeView()->itemDoubleClicked(p.itemNamed(QStringLiteral("0101000000")), 0);
  EXPECT_EQ(journal().mid(before),
            (QStringList{QStringLiteral("(Odcl_SetCmdBarFocus) "), QStringLiteral("cv-fläche 0101000000 ")}));
}

// Key numbers and own commands of a table another program wrote (wider than
// the dictionary's fields, any content): the popup sends AutoCAD nothing for
// them, says why in a warning naming the object, and the drawing keeps what
// it held.
TEST_F(PopupTest, KeyNumbersAndCommandsThatWouldLeaveTheirPlaceDrawNothing) {
  QList<Row> rows;
  for (const hostile::Object& h : hostile::objects())
    rows.append({h.code, QStringLiteral("0000000000"), h.name, h.kind, h.objbef, h.befehl});
  WEXPLFSTOP& p = open(rows, true, true, 40);
  const automation::Result acad = automation::getActiveObject(QStringLiteral("AutoCAD.Application"));
  ASSERT_TRUE(acad.ok());
  const automation::Object document =
      automation::Object::from(automation::Object::from(acad.value).get(QStringLiteral("ACTIVEDOCUMENT")).value);
  const automation::Object space = automation::Object::from(document.get(QStringLiteral("MODELSPACE")).value);
  ASSERT_TRUE(space.invoke(QStringLiteral("ADDLIGHTWEIGHTPOLYLINE"), {QVariant(QVariantList{0.0, 0.0, 10.0, 0.0, 10.0, 10.0})}).ok());
  const int before = journal().size();
  QStringList told, expected; // each box's caption and first line
  for (const Row& r : rows) {
    QTreeWidgetItem* item = p.itemNamed(r.code);
    ASSERT_NE(item, nullptr) << r.typus.toStdString();
    p.TreeView()->setCurrentItem(item);
    ui::MessageBoxRecorder boxes;
    p.ACADCMD();
    for (const ui::MessageBoxRequest& box : boxes.boxes()) told << box.caption + " | " + box.text.section("\r\n", 0, 0);
    expected << QString::fromUtf8("Objekt zeichnen | Ich kann das Objekt „") + r.typus + QString::fromUtf8("“ nicht zeichnen:");
  }
  EXPECT_EQ(told, expected);
  EXPECT_EQ(journal().mid(before), QStringList()) << "not even the command bar's focus";
  EXPECT_EQ(space.get(QStringLiteral("COUNT")).value.toInt(), 1) << "model space is untouched";
}

// REFRESHOBJLIST rebuilds the tree: the item selected before is gone with
// it, and "&Zeichnen" draws nothing until an item is selected again.
TEST_F(PopupTest, ARebuildForgetsTheSelectionItDeleted) {
  WEXPLFSTOP& p = open({{"0100000000", "0000000000", "Art", 0}, {"0101000000", "0100000000", "Wohnbau", 1}});
  p.TreeView()->setCurrentItem(p.itemNamed(QStringLiteral("0101000000")));
  ASSERT_EQ(p.selectedItem(), p.itemNamed(QStringLiteral("0101000000")));
  p.INITDATA(table.get());
  EXPECT_EQ(p.selectedItem(), nullptr);
  const int before = journal().size();
  p.ACADCMD();
  EXPECT_EQ(journal().size(), before);
  p.TreeView()->setCurrentItem(p.itemNamed(QStringLiteral("0101000000")));
  p.ACADCMD();
  EXPECT_EQ(journal().mid(before),
            (QStringList{QStringLiteral("(Odcl_SetCmdBarFocus) "), QStringLiteral("cv-fläche 0101000000 ")}));
}

TEST_F(PopupTest, ObjectManagementOpensTheSelectedObjectAndHides) {
  Korvalis korvalis;
  ASSERT_TRUE(registry::writeString(registry::Root::ClassesRoot, "Korvalis2000.Application\\CLSID", "",
                                    "{6FDF7710-2A20-11D3-944A-0000C01B80C4}"));
  automation::Server server(&korvalis, QStringLiteral("{6FDF7710-2A20-11D3-944A-0000C01B80C4}"));
  ASSERT_TRUE(server.startUp()) << server.errorString().toStdString();
  WEXPLFSTOP& p = open({{"0100000000", "0000000000", "Art", 0}, {"0101000000", "0100000000", "Wohnbau", 1}});
  p.SHOW();
  p.STARTOBJVERW(); // nothing selected: nothing happens
  EXPECT_TRUE(korvalis.opened.isEmpty());
  EXPECT_TRUE(p.isVisible());
  p.TreeView()->setCurrentItem(p.itemNamed(QStringLiteral("0101000000")));
  p.STARTOBJVERW();
  EXPECT_EQ(korvalis.opened, QStringList{QStringLiteral("0101000000")});
  EXPECT_FALSE(p.isVisible());
  EXPECT_FALSE(p.VISIBLE());
  EXPECT_EQ(owner.hidden, 1);
  EXPECT_TRUE(korvalis.window.isVisible()) << "the main program's window is shown";
  server.shutDown();
}

TEST_F(PopupTest, CloseBoxHidesAndShowComesBackWhereItWasHidden) {
  WEXPLFSTOP& p = open({{"0100000000", "0000000000", "Art", 0}});
  p.SHOW();
  ASSERT_TRUE(testsupport::waitForExposed(&p, QStringLiteral("the popup")));
  p.move(200, 150);
  EXPECT_FALSE(p.close());
  EXPECT_FALSE(p.isVisible());
  EXPECT_EQ(owner.hidden, 1);
  p.SHOW();
  EXPECT_EQ(p.pos(), QPoint(200, 150));
  EXPECT_TRUE(p.VISIBLE());
  p.AUSBLENDEN();
  EXPECT_FALSE(p.VISIBLE());
  delete popup;
  popup = nullptr;
  EXPECT_EQ(owner.destroyed, 1);
}

// A client's request that arrives while the key-number tree is built waits
// until the build is done: it neither moves the record pointer under the
// build nor sees half a tree.
TEST_F(PopupTest, RequestsArrivingDuringAKeyNumberBuildFollowWhenItIsDone) {
  automation::Server server(&owner, QStringLiteral("{0B5C2D71-1C7E-4B7B-9A53-6E8E2A1F0C11}"));
  ASSERT_TRUE(server.startUp()) << server.errorString().toStdString();
  owner.server = &server;
  QList<Row> rows;
  for (int n = 1; n <= 60; ++n) rows.append({QStringLiteral("01%1").arg(n, 3, 10, QLatin1Char('0')) + QStringLiteral("00000"), "", QStringLiteral("Objekt %1").arg(n)});
  bool sent = false;
  WEXPLFSTOP::setBuildStepHook([&](int record) {
    if (record != 2 || sent) return;
    sent = true;
    QDBusMessage call = QDBusMessage::createMethodCall(server.busName(), QStringLiteral("/"), automation::kInterface,
                                                       QStringLiteral("Invoke"));
    call.setArguments({QStringLiteral("MOVE"), *automation::argsToWire({}, {}, nullptr)});
    // From a connection of its own, as another program's call comes.
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client")).asyncCall(call);
    // The request has reached the server and waits.
    ASSERT_TRUE(testsupport::waitUntil("the request to be held", [&] { return server.heldRequestCount() > 0; }));
  });
  WEXPLFSTOP& p = open(rows);
  WEXPLFSTOP::setBuildStepHook({});
  EXPECT_TRUE(sent);
  int items = 0;
  for (QTreeWidgetItemIterator it(p.TreeView()); *it; ++it) ++items;
  EXPECT_EQ(items, 61) << "the root and every object: " << treeShape(p).toStdString();
  ASSERT_TRUE(testsupport::waitUntil("the held request to run after the build", [&] { return owner.moves == 1; }));
  EXPECT_FALSE(owner.ranDuringBuild);
  EXPECT_FALSE(server.requestsHeld());
  server.shutDown();
  QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

// Without AutoCAD the popup says so and stays empty and inert: no tree, no
// context menu; drawing and object management do nothing.
TEST_F(PopupTest, AutoCadThatCannotBeBoundLeavesAnEmptyPopupThatDoesNothing) {
  qputenv("ACAD_STANDIN_FAILSTART", "1");
  const auto restore = qScopeGuard([] { qunsetenv("ACAD_STANDIN_FAILSTART"); });
  ui::MessageBoxRecorder boxes;
  WEXPLFSTOP& p = open({{"0100000000", "0000000000", "Art", 0}, {"0101000000", "0100000000", "Wohnbau", 1}});
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions().first(), QStringLiteral("Systemfehler"));
  EXPECT_EQ(boxes.texts().first(), QStringLiteral("Ich konnte AutoCAD Map nicht initialisieren"));
  EXPECT_EQ(boxes.boxes().first().owner, nullptr);
  EXPECT_EQ(boxes.boxes().first().buttons, ui::BoxButtons::Ok);
  EXPECT_FALSE(p.hasAutoCad());
  EXPECT_EQ(p.TreeView()->topLevelItemCount(), 0);
  EXPECT_EQ(p.contextMenu(), nullptr);
  p.SHOW();
  p.ACADCMD();
  p.STARTOBJVERW();
  EXPECT_TRUE(p.VISIBLE());
  EXPECT_EQ(owner.hidden, 0);
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_FALSE(automation::getActiveObject(QStringLiteral("AutoCAD.Application")).ok()) << "no AutoCAD runs";
}

struct ClosedTableCase {
  const char* name;
  const char* request; // what a client asks while "&Zeichnen" waits
  bool draws;
};
void PrintTo(const ClosedTableCase& c, std::ostream* os) { *os << c.name; }

class DrawOnClosedTable : public PopupTest, public ::testing::WithParamInterface<ClosedTableCase> {};

// "&Zeichnen" on a profile table that is closed tries the record again
// while the server goes on serving its clients: once a client has opened
// the table anew, the object is drawn; a table that stays closed draws
// nothing when the time is up (15 s; shortened here).
TEST_P(DrawOnClosedTable, TriesAgainWhileTheServerServes) {
  const ClosedTableCase& c = GetParam();
  automation::Server server(&owner, QStringLiteral("{2C6E0B41-7D35-4F8A-9E12-5B3C4D6E7F80}"));
  ASSERT_TRUE(server.startUp()) << server.errorString().toStdString();
  owner.server = &server;
  WEXPLFSTOP& p = open({{"0100000000", "0000000000", "Art", 0}, {"0101000000", "0100000000", "Wohnbau", 1}});
  p.TreeView()->setCurrentItem(p.itemNamed(QStringLiteral("0101000000")));
  const int before = journal().size();
  table->CLOSE();
  const qint64 window = c.draws ? 0 : 1000; // 0: the program's own
  const qint64 programs = WEXPLFSTOP::setDrawRetryWindow(window);
  const auto restore = qScopeGuard([&] { WEXPLFSTOP::setDrawRetryWindow(programs); });

  QDBusMessage call = QDBusMessage::createMethodCall(server.busName(), QStringLiteral("/"), automation::kInterface,
                                                    QStringLiteral("Invoke"));
  call.setArguments({QString::fromLatin1(c.request), *automation::argsToWire({}, {}, nullptr)});
  QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client")).asyncCall(call);
  QElapsedTimer clock;
  clock.start();
  p.ACADCMD();
  const qint64 took = clock.elapsed();
  EXPECT_EQ(owner.requests, 1) << "the request was served while the command waited";
  EXPECT_LT(took, 15000);
  const QStringList sent = journal().mid(before);
  if (c.draws) {
    EXPECT_EQ(sent, (QStringList{QStringLiteral("(Odcl_SetCmdBarFocus) "), QStringLiteral("cv-fläche 0101000000 ")}));
  } else {
    EXPECT_TRUE(sent.isEmpty()) << sent.join(" | ").toStdString();
    EXPECT_GE(took, window);
  }
  server.shutDown();
  QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawOnClosedTable,
                         ::testing::Values(ClosedTableCase{"TableOpenedAgain", "REOPEN", true},
                                           ClosedTableCase{"TableStaysClosed", "PING", false}),
                         [](const ::testing::TestParamInfo<ClosedTableCase>& info) { return std::string(info.param.name); });

// A program that ends (QUIT) while "&Zeichnen" waits for a closed table
// runs no more event loops: the command stops waiting instead of running
// through the rest of its 15 s.
TEST_F(PopupTest, DrawingStopsWaitingWhenTheProgramEnds) {
  WEXPLFSTOP& p = open({{"0100000000", "0000000000", "Art", 0}, {"0101000000", "0100000000", "Wohnbau", 1}});
  p.TreeView()->setCurrentItem(p.itemNamed(QStringLiteral("0101000000")));
  table->CLOSE();
  QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(0); });
  QElapsedTimer clock;
  clock.start();
  p.ACADCMD();
  // (A command that ran on has left a flood of timers behind: no loop then.)
  ASSERT_LT(clock.elapsed(), 5000);
  // The test's own waits need event loops again: a loop that starts and ends.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

// The popup on the demo profile, as a planner sees it after SHOWPOPUP.
TEST_F(PopupTest, PictureOfThePopupOnTheDemoProfile) {
  // Writes the picture only when asked to (CIVITECT_SCREENSHOT_DIR).
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  RegistryWrite(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6"), QStringLiteral("CurrentProfile"),
                QStringLiteral("Standard"));
  table = std::make_unique<MyServer>(QStringLiteral(CIVITECT_MASTER_DIR "/CIVITECT"), true, true, QStringLiteral("DBFCDX"));
  ASSERT_TRUE(table->USED()) << table->lastError().toStdString();
  table->SETORDER(QStringLiteral("CODE_NR"));
  popup = new WEXPLFSTOP(owner, table.get());
  popup->SHOW();
  ASSERT_TRUE(testsupport::waitForExposed(popup, QStringLiteral("the popup")));
  QTreeWidgetItem* group = popup->itemNamed(QStringLiteral("0100000000"));
  ASSERT_TRUE(group);
  group->setExpanded(true);
  popup->itemNamed(QStringLiteral("0600000000"))->setExpanded(true);
  popup->TreeView()->setCurrentItem(popup->itemNamed(QStringLiteral("0104000000")));
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(dir));
  EXPECT_TRUE(popup->grab().save(dir + QStringLiteral("/popup-demo-profile.png")));
}

} // namespace

#include "popup_test.moc"

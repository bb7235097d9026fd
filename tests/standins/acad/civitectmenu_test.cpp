// The stand-in's menu "Civitect": each entry sends the CAD-side add-on's
// request to the suite. Here the suite's servers are stand-ins in this
// process that record what reaches them; civitectmenu_suite_test.cpp runs
// the entries against the real programs.
#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <gtest/gtest.h>
#include <memory>

#include "platform/automation/classregistry.h"
#include "platform/automation/object.h"
#include "platform/automation/server.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "standins/acad/acadapplication.h"
#include "standins/acad/acaddocument.h"
#include "standins/acad/acadentities.h"
#include "standins/acad/civitectmenu.h"
#include "standins/acad/registration.h"
#include "standins/acad/standinwindow.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"

namespace {

// This id is used twice, as the CLSID written under the program id and as the id the fake's
// automation::Server is given. The two must stay the same for the program id to lead to the fake.
const QString kKorvalisClsid = QStringLiteral("{6FDF7710-2A20-11D3-944A-0000C01B80C4}");
const QString kCvfsClsid = QStringLiteral("{4764FE89-13CA-45AE-9BB8-BB85FD32965D}");

// What reached the suite's stand-ins, as "MEMBER argument", and whether the
// menu was off while it was served.
struct Calls {
  // Kept in order of arrival across all fakes, because they share one Calls. The tests compare the
  // whole list, so a surplus, missing or reordered request fails them.
  QStringList list;
  // Goes to true at the first request served with the menu on and is not reset when a test clears
  // the list, so one check late in a test covers all requests before it.
  bool menuWasOn = false;
  // A QPointer turns null when the menu is destroyed. With a null menu, add() still records the
  // call and skips the check of the menu's state.
  QPointer<QMenu> menu;
  void add(const QString& call) {
    list << call;
    if (menu && menu->isEnabled()) menuWasOn = true;
  }
};

class FakeProject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString S_PFAD READ S_PFAD)
public:
  explicit FakeProject(Calls* calls) : m_calls(calls) {}
  Q_INVOKABLE int SHOWFLBIL(const QVariant& name) {
    m_calls->add(QStringLiteral("SHOWFLBIL ") + name.toString());
    return 0;
  }
  Q_INVOKABLE void SHOWOBJLIST(const QVariant& name) { m_calls->add(QStringLiteral("SHOWOBJLIST ") + name.toString()); }
  // The export reads the drawing from AutoCAD while the stand-in waits for
  // the answer to this request.
  Q_INVOKABLE void WRITE2TB() {
    const automation::Result acad = automation::getActiveObject(QStringLiteral("AutoCAD.Application"));
    const automation::Object app = automation::Object::from(acad.value);
    m_calls->add(QStringLiteral("WRITE2TB ") +
                 app.getPath({QStringLiteral("ACTIVEDOCUMENT"), QStringLiteral("NAME")}).value.toString());
  }
  QString S_PFAD() const { return folder; }
  // Set by the test as a Windows path with a closing backslash. The expected message about a
  // missing balance repeats it unchanged.
  QString folder;

private:
  Calls* m_calls;
};

class FakeShell : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* ACTIVEDOCUMENT READ ACTIVEDOCUMENT)
  Q_PROPERTY(QString AKTIVESPROJEKT READ AKTIVESPROJEKT)
public:
  explicit FakeShell(Calls* calls) : m_calls(calls) {}
  // Null stands for korvalis running with no project open, and AKTIVESPROJEKT is then empty too.
  QObject* ACTIVEDOCUMENT() { return project; }
  QString AKTIVESPROJEKT() { return project ? QStringLiteral("Nord") : QString(); }
  Q_INVOKABLE void show() { m_calls->add(QStringLiteral("show")); }
  Q_INVOKABLE void raise() { m_calls->add(QStringLiteral("raise")); }
  // Not owned: it points to the fixture's m_project, or is null after startSuite(false).
  FakeProject* project = nullptr;

private:
  Calls* m_calls;
};

// korvalis as the menu reaches it.
class FakeKorvalis : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* APPLICATIONWINDOW READ APPLICATIONWINDOW)
public:
  explicit FakeKorvalis(Calls* calls) : shell(calls), m_calls(calls) {}
  // The key is recorded as it arrives, so an empty key gives "STARTOBJVW " with the blank at the
  // end. The returned object has no show or raise, so those two entries in the expected lists can
  // come only from the shell.
  Q_INVOKABLE QObject* STARTOBJVW(const QVariant& key) {
    m_calls->add(QStringLiteral("STARTOBJVW ") + key.toString());
    return this;
  }
  QObject* APPLICATIONWINDOW() { return &shell; }
  // A plain member without a QObject parent. It is handed out by address and lives exactly as long
  // as this object.
  FakeShell shell;

private:
  Calls* m_calls;
};

class FakeDesignationServer : public QObject {
  Q_OBJECT
public:
  explicit FakeDesignationServer(Calls* calls) : m_calls(calls) {}
  Q_INVOKABLE QString SHOWPOPUP() {
    m_calls->add(QStringLiteral("SHOWPOPUP"));
    return QStringLiteral("1");
  }

private:
  Calls* m_calls;
};

class CivitectMenuTest : public ::testing::Test {
protected:
  CivitectMenuTest()
      : m_folder(testsupport::makeTempDir(QStringLiteral("acad"))),
        m_app(AcadRelease::make(16), m_folder + QStringLiteral("/acad-standin"),
              m_folder + QStringLiteral("/acad-standin.journal")),
        m_korvalis(&m_calls), m_project(&m_calls), m_designations(&m_calls) {
    m_calls.menu = m_app.window()->findChild<QMenu*>(QStringLiteral("CivitectMenu"));
    automation::writeClassKeys({{QStringLiteral("Korvalis2000.Application\\CLSID"), kKorvalisClsid},
                                {QStringLiteral("CVFSServ.Application\\CLSID"), kCvfsClsid},
                                {QStringLiteral("AutoCAD.Application\\CLSID"), CLSID_ACADAPPLICATION}});
  }

  // Serves the stand-ins of korvalis (with the project open when
  // `withProject`) and of CVFSServ on the bus.
  void startSuite(bool withProject = true) {
    // Set before the servers start, so the first request already sees the right project state.
    m_korvalis.shell.project = withProject ? &m_project : nullptr;
    // Each server gets a connection with its own name. Qt would return the same connection for a
    // repeated name, and the fakes would then share one address on the bus instead of looking like
    // separate programs.
    m_korvalisServer = std::make_unique<automation::Server>(
        &m_korvalis, kKorvalisClsid, QStringList{},
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-korvalis")));
    m_designationServer = std::make_unique<automation::Server>(
        &m_designations, kCvfsClsid, QStringList{},
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-cvfsserv")));
    // the stand-in itself, as the suite reaches it
    m_acadServer = std::make_unique<automation::Server>(
        &m_app, CLSID_ACADAPPLICATION, QStringList{},
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("standin")));
    // An ASSERT returns from this function at the first server that fails, so the ones after it
    // are not started.
    ASSERT_TRUE(m_acadServer->startUp()) << m_acadServer->errorString().toStdString();
    ASSERT_TRUE(m_korvalisServer->startUp()) << m_korvalisServer->errorString().toStdString();
    ASSERT_TRUE(m_designationServer->startUp()) << m_designationServer->errorString().toStdString();
  }

  QMenu* menu() { return m_calls.menu; }
  // The text must match in full, including the "&" that marks the shortcut letter. ADD_FAILURE is
  // used because FAIL returns without a value and can't stand in a function that returns a
  // pointer.
  QAction* entry(const QString& text) {
    for (QAction* a : menu()->actions())
      if (a->text() == text) return a;
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
  }
  // The tests compare the recorded calls as soon as this returns, so an entry has to finish its
  // request within trigger().
  void choose(const QString& text) {
    if (QAction* a = entry(text)) a->trigger();
  }

  // A drawing saved as `name` in the stand-in, with `entities`.
  AcadDocument* drawing(const QString& name, const QList<EntityData>& entities) {
    // The tests choose menu entries straight after this call and rely on the new drawing being the
    // active one.
    AcadDocument* document = m_app.documents()->createUnnamed();
    // Added in the order given, so that entities()[i] in a test is the i-th one it passed in.
    for (const EntityData& e : entities) document->modelSpace()->add(e);
    QString error;
    EXPECT_TRUE(document->saveTo(m_folder + QLatin1Char('/') + name, &error)) << error.toStdString();
    return document;
  }
  // Only the type's own field is filled. An empty `application` leaves the extended data out
  // altogether, which makes an object the suite doesn't know.
  static EntityData entity(const QString& type, const QString& application, const QString& value) {
    EntityData e{type};
    // Flat x, y pairs: three points, (0,0), (10,0) and (10,10), with no return to the first. The
    // pick list shows this polyline as "(offen)".
    if (type == EntityData::kPolyline) e.coordinates = {0, 0, 10, 0, 10, 10};
    if (type == EntityData::kBlockReference) e.name = QStringLiteral("SY-LAUBBAUM");
    if (type == EntityData::kText) e.text = QStringLiteral("WA");
    // In DXF, group 1001 names the application that owns the extended data and 1000 holds a
    // string, so the application has to come before its value.
    if (!application.isEmpty()) e.xdata = {{1001, application}, {1000, value}};
    return e;
  }

  // Must be declared before m_app, whose constructor arguments are built from it.
  QString m_folder;
  AcadApplication m_app;
  Calls m_calls;
  FakeKorvalis m_korvalis;
  FakeProject m_project;
  FakeDesignationServer m_designations;
  // Declared last and so destroyed first: each server is gone before the object it serves.
  std::unique_ptr<automation::Server> m_korvalisServer, m_designationServer, m_acadServer;
};

TEST_F(CivitectMenuTest, OffersTheAddOnsCommands) {
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->title(), QStringLiteral("&Civitect"));
  QStringList entries;
  // Separators have no text to compare, so a "-" marks their place and the grouping is checked
  // along with the order.
  for (QAction* a : menu()->actions()) entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(entries, (QStringList{"Objekt&verwaltung...", "Civitect &Objekte", "-", "&Bilanz der Zeichnung",
                                  "Objekt&liste der Zeichnung", "-", "&Topobase-Export..."}));
}

// The object management opens on the object the user picks among those of
// the drawing that carry a key number; cancelling the pick sends nothing.
TEST_F(CivitectMenuTest, ObjectManagementOpensOnThePickedObjectsKeyNumber) {
  startSuite();
  // Two objects carry data under "Civitect_NT" and the text between them under "Civitect_TB",
  // which must not be offered. The blank before 1601000000 checks that the key number is trimmed,
  // both in the list and in the request.
  AcadDocument* plan = drawing(QStringLiteral("Entwurf.dwg"),
                               {entity(EntityData::kPolyline, QStringLiteral("Civitect_NT"), QStringLiteral("0104000000")),
                                entity(EntityData::kText, QStringLiteral("Civitect_TB"), QStringLiteral("NS")),
                                entity(EntityData::kBlockReference, QStringLiteral("Civitect_NT"), QStringLiteral(" 1601000000"))});
  const QList<AcadEntity*> entities = plan->modelSpace()->entities();
  QStringList rows;
  // Captured by reference, so changing it later makes the same answerer cancel instead of accept.
  bool pick = true;
  testsupport::ModalAnswerer answerer([&](QWidget* w) {
    auto* list = w->findChild<QListWidget*>();
    if (!list || w->windowTitle() != QStringLiteral("Objekt wählen")) return false;
    rows.clear();
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    // Row 1 is the second object offered, the block reference. It is entities[2] in the drawing,
    // because the text is left out of the list.
    if (pick) list->setCurrentRow(1);
    pick ? qobject_cast<QDialog*>(w)->accept() : qobject_cast<QDialog*>(w)->reject();
    return true;
  });
  choose(QStringLiteral("Objekt&verwaltung..."));
  EXPECT_EQ(rows, (QStringList{entities[0]->data().handle + "  AcDbPolyline  Layer 0  (offen)  Schlüsselnummer 0104000000",
                               entities[2]->data().handle + "  AcDbBlockReference  Layer 0  Block SY-LAUBBAUM  Schlüsselnummer 1601000000"}))
      << "only the objects with a key number";
  EXPECT_EQ(m_calls.list, (QStringList{"STARTOBJVW 1601000000", "show", "raise"}));

  pick = false;
  m_calls.list.clear();
  choose(QStringLiteral("Objekt&verwaltung..."));
  EXPECT_TRUE(m_calls.list.isEmpty()) << "cancelled";
  EXPECT_EQ(answerer.answered().size(), 2);

  // A pick prepared through the test control takes the dialog's place.
  m_app.STANDINPICK({entities[1]->data().handle, entities[0]->data().handle});
  // The prepared handles are the text's, then the polyline's. The text has no key number and is
  // passed over, so the request carries the polyline's 0104000000.
  choose(QStringLiteral("Objekt&verwaltung..."));
  EXPECT_EQ(m_calls.list.value(0), QStringLiteral("STARTOBJVW 0104000000")) << "the first prepared with a key number";
  // Still the two dialogs from before, so the prepared pick opened none.
  EXPECT_EQ(answerer.answered().size(), 2);
  EXPECT_FALSE(m_calls.menuWasOn) << "the menu is off while a request waits";
  EXPECT_TRUE(menu()->isEnabled());
}

// A drawing without objects of the suite asks for the key number; an empty
// one opens the object management without an object.
TEST_F(CivitectMenuTest, WithoutObjectsOfTheSuiteTheKeyNumberIsAsked) {
  startSuite();
  drawing(QStringLiteral("Bestand.dwg"), {entity(EntityData::kPolyline, QString(), QString())});
  // One answer for each of the first two runs: a key number with blanks around it, then an empty
  // text. The third run finds the list used up and cancels.
  QStringList typed = {QStringLiteral(" 0901000000 "), QString()};
  QString label;
  testsupport::ModalAnswerer answerer(testsupport::answerEach<QInputDialog>([&](QInputDialog* d) {
    label = d->labelText();
    if (typed.isEmpty()) return d->reject();
    d->setTextValue(typed.takeFirst());
    d->accept();
  }));
  for (int i = 0; i < 3; ++i) choose(QStringLiteral("Objekt&verwaltung..."));
  EXPECT_EQ(label, QStringLiteral("Die Zeichnung enthält keine Civitect-Objekte.\nSchlüsselnummer des Objekts (leer: ohne Objekt):"));
  // The first run sends the trimmed number and the second an empty key. Each is followed by show
  // and raise, and the third run adds nothing.
  EXPECT_EQ(m_calls.list, (QStringList{"STARTOBJVW 0901000000", "show", "raise", "STARTOBJVW ", "show", "raise"}))
      << "the third was cancelled";
}

// The project requests go to the active project with the active drawing's
// name; the popup goes to the designation server.
TEST_F(CivitectMenuTest, RequestsReachTheActiveProjectAndTheDesignationServer) {
  startSuite();
  m_project.folder = winpath::toWindows(testsupport::makeTempDir(QStringLiteral("Sachdaten"))) + QLatin1Char('\\');
  // One of the three tables FL_, LI_ and ME_ is enough for the drawing to count as having a
  // balance, so the first case below must bring no message.
  testsupport::writeFile(winpath::toNative(m_project.folder) + QStringLiteral("/LI_Entwurf.DBF"), "x");
  drawing(QStringLiteral("Entwurf.dwg"), {});
  const struct {
    const char* entry;
    const char* call;
  } cases[] = {{"&Bilanz der Zeichnung", "SHOWFLBIL Entwurf"},
               {"Objekt&liste der Zeichnung", "SHOWOBJLIST Entwurf"},
               {"&Topobase-Export...", "WRITE2TB Entwurf.dwg"},
               {"Civitect &Objekte", "SHOWPOPUP"}};
  ui::MessageBoxRecorder boxes;
  for (const auto& c : cases) {
    m_calls.list.clear();
    choose(QString::fromUtf8(c.entry));
    EXPECT_EQ(m_calls.list, QStringList{QString::fromUtf8(c.call)}) << c.entry;
  }
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
  EXPECT_FALSE(m_calls.menuWasOn);
  // Left by the last case in the table, so reordering the cases changes the expected text.
  EXPECT_EQ(m_app.window()->statusBar()->currentMessage(), QStringLiteral("Civitect Objekte gezeigt"));

  // Civitect shows nothing for a drawing whose balance the project lacks: the stand-in says so.
  drawing(QStringLiteral("Zeichnung9.DWG"), {});
  m_calls.list.clear();
  choose(QStringLiteral("&Bilanz der Zeichnung"));
  // The request is still sent and the message comes in addition to it. The upper-case ".DWG" is
  // cut off as well.
  EXPECT_EQ(m_calls.list, QStringList{"SHOWFLBIL Zeichnung9"});
  EXPECT_EQ(boxes.texts(), QStringList{"Zur Zeichnung „Zeichnung9.DWG“ gibt es im Projekt „Nord“ keine Bilanz: im Ordner " +
                                       m_project.folder +
                                       " liegt keine der Tabellen FL_Zeichnung9.DBF, LI_Zeichnung9.DBF und ME_Zeichnung9.DBF."});
}

// What the project requests need and miss is said, and nothing is sent.
TEST_F(CivitectMenuTest, ProjectRequestsSayWhatIsMissing) {
  drawing(QStringLiteral("Entwurf.dwg"), {});
  ui::MessageBoxRecorder boxes;
  // No server runs yet, so this checks the first obstacle. The steps after it start the suite
  // without a project and then close all drawings, and each choice meets a different obstacle. The
  // expected texts follow that order.
  choose(QStringLiteral("&Topobase-Export..."));
  startSuite(false);
  choose(QStringLiteral("&Bilanz der Zeichnung"));
  while (m_app.documents()->active()) m_app.documents()->close(m_app.documents()->active());
  choose(QStringLiteral("Objekt&liste der Zeichnung"));
  EXPECT_EQ(boxes.texts(), (QStringList{"Civitect läuft nicht: starten Sie Civitect und öffnen Sie das Projekt der Zeichnung.",
                                        "In Civitect ist kein Projekt geöffnet: öffnen Sie das Projekt der Zeichnung.",
                                        "Es ist keine Zeichnung geöffnet: die Objektliste gehört zu einer Zeichnung."}));
  EXPECT_EQ(boxes.captions(), QStringList(3, QStringLiteral("Civitect")));
  EXPECT_TRUE(m_calls.list.isEmpty()) << m_calls.list.join(" | ").toStdString();
}

// Only a closing ".dwg" is removed, in either case: "Plan 2.1.DWG" keeps its inner dot and becomes
// "Plan 2.1", while "Skizze.dxf" stays whole.
TEST(CivitectMenuNames, BalanceNameIsTheDrawingsNameWithoutDwg) {
  EXPECT_EQ(CivitectMenu::balanceName(QStringLiteral("Entwurf.dwg")), QStringLiteral("Entwurf"));
  EXPECT_EQ(CivitectMenu::balanceName(QStringLiteral("Plan 2.1.DWG")), QStringLiteral("Plan 2.1"));
  EXPECT_EQ(CivitectMenu::balanceName(QStringLiteral("Skizze.dxf")), QStringLiteral("Skizze.dxf"));
}

// The menu opened, for the README and a look (CIVITECT_SCREENSHOT_DIR).
TEST_F(CivitectMenuTest, PictureOfTheOpenMenu) {
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  drawing(QStringLiteral("Entwurf.dwg"), {});
  for (const char* line : {"(vl-load-all \"start.lsp\") ", "(vl-load-all \"civitect.vlx\") ", "(F:NEU) "})
    m_app.receiveCommand(QString::fromUtf8(line));
  StandinWindow* window = m_app.window();
  window->show();
  // Lets the window be laid out first, since the menu bar's geometry read below decides where the
  // menu opens.
  QCoreApplication::processEvents();
  QMenuBar* bar = window->menuBar();
  const QRect title = bar->actionGeometry(menu()->menuAction());
  // popup() returns at once, where exec() would wait for a choice and the picture would never be
  // taken.
  menu()->popup(bar->mapToGlobal(title.bottomLeft()));
  menu()->setActiveAction(entry(QStringLiteral("&Bilanz der Zeichnung")));
  QCoreApplication::processEvents();
  QImage picture = window->grab().toImage();
  QPainter painter(&picture);
  // An open menu is a window of its own and isn't part of the window's grab, so it is painted on
  // top at its screen position converted to the window's coordinates.
  painter.drawPixmap(window->mapFromGlobal(menu()->pos()), menu()->grab());
  // The painter must let go of the image before it is saved.
  painter.end();
  menu()->hide();
  ASSERT_TRUE(QDir().mkpath(dir));
  EXPECT_TRUE(picture.save(dir + QStringLiteral("/acad-standin-civitect-menu.png")));
}

} // namespace

#include "civitectmenu_test.moc"

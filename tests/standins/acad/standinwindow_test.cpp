// The stand-in's window: what a person running the demo sees of the command
// lines and drawings the suite sent to AutoCAD.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include "platform/automation/object.h"
#include "platform/automation/server.h"
#include "standins/acad/acadapplication.h"
#include "standins/acad/acaddocument.h"
#include "standins/acad/acadentities.h"
#include "standins/acad/journal.h"
#include "standins/acad/registration.h"
#include "standins/acad/selectionsets.h"
#include "standins/acad/standinwindow.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

class StandinWindowTest : public ::testing::Test {
protected:
  StandinWindowTest()
      : m_folder(testsupport::makeTempDir(QStringLiteral("acad"))),
        m_app(AcadRelease::make(16), m_folder + QStringLiteral("/acad-standin"),
              m_folder + QStringLiteral("/acad-standin.journal")) {}

  QStringList drawings() {
    QStringList list;
    const auto* view = m_app.window()->findChild<QListWidget*>();
    for (int i = 0; i < view->count(); ++i) list.append(view->item(i)->text());
    return list;
  }

  QString journalText() { return m_app.window()->findChild<QPlainTextEdit*>()->toPlainText(); }

  QString m_folder;
  AcadApplication m_app;
};

TEST_F(StandinWindowTest, ShowsTheCaptionTheDrawingsAndTheCommandLines) {
  StandinWindow* window = m_app.window();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("AutoCAD Map 2005 - [Zeichnung1.dwg]"));
  EXPECT_EQ(drawings(), QStringList{QStringLiteral("▶ Zeichnung1.dwg")});

  m_app.receiveCommand(QStringLiteral("(vl-load-all \"start.lsp\") "));
  m_app.receiveCommand(QStringLiteral("(vl-load-all \"civitect.vlx\") "));
  m_app.receiveCommand(QStringLiteral("(F:NEU) "));
  m_app.documents()->createUnnamed();
  m_app.receiveCommand(QStringLiteral("(setvar \"users1\" (map_version)) "));
  m_app.receiveCommand(QStringLiteral("(setvar \"users1\" \"\") "));
  m_app.receiveCommand(QStringLiteral("(34:SYMB_UPDATE \"Grünfläche\")\r\n"));
  m_app.receiveCommand(QStringLiteral("(princ \"a\\nb\")\n")); // a typed "\n", then a line break

  EXPECT_EQ(window->windowTitle(), QStringLiteral("AutoCAD Map 2005 - [Zeichnung2.dwg]"));
  EXPECT_EQ(drawings(), (QStringList{QStringLiteral("   Zeichnung1.dwg"), QStringLiteral("▶ Zeichnung2.dwg")}));
  const QStringList shown = journalText().split(QLatin1Char('\n'));
  ASSERT_EQ(shown.size(), 7);
  EXPECT_TRUE(shown[0].endsWith(QStringLiteral("  (vl-load-all \"start.lsp\") ")));
  EXPECT_TRUE(shown[5].endsWith(QStringLiteral("  (34:SYMB_UPDATE \"Grünfläche\")\\r\\n")));
  EXPECT_TRUE(shown[6].endsWith(QStringLiteral("  (princ \"a\\\\nb\")\\n"))) << shown[6].toStdString();

  m_app.documents()->activate(m_app.documents()->list().first());
  EXPECT_EQ(drawings().first(), QStringLiteral("▶ Zeichnung1.dwg"));
  m_app.journal()->clear();
  EXPECT_TRUE(journalText().isEmpty());
}

TEST_F(StandinWindowTest, ALongRunKeepsOnlyTheLatestLines) {
  // A stand-in that runs for days keeps a bounded part of what it received;
  // the file keeps every line.
  const qsizetype lines = Journal::kKeptLines + 5;
  for (qsizetype i = 0; i < lines; ++i) m_app.journal()->append(QString::number(i), {QString::number(i)});
  const QStringList kept = m_app.journal()->lines();
  ASSERT_EQ(kept.size(), Journal::kKeptLines);
  EXPECT_EQ(kept.first(), QStringLiteral("5"));
  EXPECT_EQ(kept.last(), QString::number(lines - 1));
  EXPECT_EQ(m_app.journal()->inputs().size(), Journal::kKeptLines);
  const QStringList shown = journalText().split(QLatin1Char('\n'));
  ASSERT_EQ(shown.size(), StandinWindow::kShownLines);
  EXPECT_TRUE(shown.last().endsWith(QStringLiteral("  ") + QString::number(lines - 1)));
  QFile file(m_app.journal()->filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().count('\n'), lines);
}

TEST_F(StandinWindowTest, PictureOfTheWindowForTheDemo) {
  // Writes the picture only when asked to (CIVITECT_SCREENSHOT_DIR).
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  for (const char* line : {"(vl-load-all \"start.lsp\") ", "(vl-load-all \"civitect.vlx\") ", "(F:NEU) ",
                           "(setvar \"users1\" (map_version)) ", "(setvar \"users1\" \"\") ",
                           "(vl-load-all \"start.lsp\") ", "(F:NEU) ", "(F:STANDARD) ",
                           "(34:SYMB_UPDATE \"Grünfläche\") "})
    m_app.receiveCommand(QString::fromUtf8(line));
  QString error;
  m_app.documents()->active()->saveTo(m_folder + QStringLiteral("/Bebauungsplan Nord.dwg"), &error);
  m_app.documents()->createUnnamed();
  m_app.window()->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(dir));
  EXPECT_TRUE(m_app.window()->grab().save(dir + QStringLiteral("/acad-standin.png")));
}

} // namespace

// Without a pick prepared, SELECTONSCREEN asks the user: the dialog lists the
// drawing's entities, and what is ticked joins the set; "Abbrechen" adds
// nothing.
TEST_F(StandinWindowTest, SelectOnScreenTakesWhatTheUserTicks) {
  AcadDocument* document = m_app.documents()->active();
  AcadModelSpace* space = document->modelSpace();
  EntityData line;
  line.type = EntityData::kPolyline;
  line.layer = QStringLiteral("Bau-Grenze");
  line.coordinates = {0, 0, 10, 0, 10, 10};
  line.closed = true;
  EntityData tree;
  tree.type = EntityData::kBlockReference;
  tree.name = QStringLiteral("LAUBBAUM");
  EntityData text;
  text.type = EntityData::kText;
  text.text = QStringLiteral("Grünfläche");
  const QList<AcadEntity*> entities = {space->add(line), space->add(tree), space->add(text)};
  auto* set = qobject_cast<AcadSelectionSet*>(document->selectionSets()->ADD(QStringLiteral("TBExport")));
  ASSERT_TRUE(set);
  QStringList rows;
  testsupport::ModalAnswerer answerer([&](QWidget* w) {
    auto* list = w->findChild<QListWidget*>();
    if (!list || w->windowTitle() != QStringLiteral("Objekte wählen")) return false;
    const bool first = rows.isEmpty();
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    if (first) {
      list->item(0)->setCheckState(Qt::Checked);
      list->item(2)->setCheckState(Qt::Checked);
      if (const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/acad-standin-pick.png")));
      }
      qobject_cast<QDialog*>(w)->accept();
    } else {
      list->item(1)->setCheckState(Qt::Checked);
      qobject_cast<QDialog*>(w)->reject();
    }
    return true;
  });
  set->SELECTONSCREEN();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0], entities[0]->data().handle + QStringLiteral("  AcDbPolyline  Layer Bau-Grenze  (geschlossen)"));
  EXPECT_EQ(rows[1], entities[1]->data().handle + QStringLiteral("  AcDbBlockReference  Layer 0  Block LAUBBAUM"));
  EXPECT_EQ(rows[2], entities[2]->data().handle + QStringLiteral("  AcDbText  Layer 0  \"Grünfläche\""));
  EXPECT_EQ(set->entities(), QList<AcadEntity*>({entities[0], entities[2]}));
  set->SELECTONSCREEN();
  EXPECT_EQ(rows.size(), 6);
  EXPECT_EQ(set->COUNT(), 2) << "cancelled: nothing added";
}

// While SELECTONSCREEN's dialog waits, a client deletes the set, or closes
// its drawing: the set and the drawing stay until SELECTONSCREEN has
// answered, and go then.
TEST_F(StandinWindowTest, WhatGoesWhileTheUserPicksStaysUntilThePickIsDone) {
  const QString connectionName = QStringLiteral("standin");
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
  const auto leave = qScopeGuard([&] { QDBusConnection::disconnectFromBus(connectionName); });
  automation::Server server(&m_app, CLSID_ACADAPPLICATION, QStringList{}, bus);
  ASSERT_TRUE(server.startUp()) << server.errorString().toStdString();
  const automation::Object acad = automation::Object::fromRef(QDBusConnection::sessionBus(), {server.busName(), QStringLiteral("/")}, false);

  for (const bool closeTheDrawing : {false, true}) {
    AcadDocument* document = m_app.documents()->createUnnamed();
    EntityData line;
    line.type = EntityData::kPolyline;
    line.coordinates = {0, 0, 10, 0};
    AcadEntity* entity = document->modelSpace()->add(line);
    QPointer<AcadSelectionSet> set = qobject_cast<AcadSelectionSet*>(document->selectionSets()->ADD(QStringLiteral("Wahl")));
    QPointer<AcadDocument> drawing = document;
    const automation::Object drawingOfClient = automation::Object::from(acad.get(QStringLiteral("ACTIVEDOCUMENT")).value);
    const automation::Object setOfClient = automation::Object::from(
        automation::Object::from(drawingOfClient.get(QStringLiteral("SELECTIONSETS")).value)
            .invoke(QStringLiteral("ITEM"), {QStringLiteral("Wahl")})
            .value);
    ASSERT_FALSE(setOfClient.isNull());
    testsupport::ModalAnswerer answerer([&](QWidget* w) {
      auto* list = w->findChild<QListWidget*>();
      if (!list || w->windowTitle() != QStringLiteral("Objekte wählen")) return false;
      const automation::Result r = closeTheDrawing ? drawingOfClient.invoke(QStringLiteral("CLOSE"))
                                                   : setOfClient.invoke(QStringLiteral("DELETE"));
      EXPECT_TRUE(r.ok()) << r.error->description.toStdString();
      // what deleteLater posted is delivered now, not only once the dialog is done
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(set && drawing) << "gone while the dialog waits";
      list->item(0)->setCheckState(Qt::Checked);
      qobject_cast<QDialog*>(w)->accept();
      return true;
    });
    const automation::Result picked = setOfClient.invoke(QStringLiteral("SELECTONSCREEN"));
    ASSERT_TRUE(picked.ok()) << picked.error->description.toStdString();
    EXPECT_EQ(answerer.answered().size(), 1);
    EXPECT_TRUE(testsupport::waitUntil("the set to go once SELECTONSCREEN has answered", [&] { return !set; }));
    EXPECT_EQ(bool(drawing), !closeTheDrawing);
    if (drawing) {
      EXPECT_EQ(drawing->selectionSets()->COUNT(), 0);
      EXPECT_EQ(drawing->modelSpace()->entities(), QList<AcadEntity*>{entity});
    }
  }
}

// A layer or block name a client gave may be megabytes long: the pick
// dialog's row shows its beginning, cut with "…", and the dialog is there
// at once.
TEST_F(StandinWindowTest, APickRowShowsWhatFitsOfAHugeName) {
  AcadDocument* document = m_app.documents()->active();
  EntityData tree;
  tree.type = EntityData::kBlockReference;
  tree.layer = QString(16 << 20, QLatin1Char('L'));
  tree.name = QStringLiteral("LAUBBAUM");
  const QString handle = document->modelSpace()->add(tree)->data().handle;
  auto* set = qobject_cast<AcadSelectionSet*>(document->selectionSets()->ADD(QStringLiteral("Wahl")));
  ASSERT_TRUE(set);
  QString row;
  QElapsedTimer clock;
  testsupport::ModalAnswerer answerer([&](QWidget* w) {
    auto* list = w->findChild<QListWidget*>();
    if (!list || w->windowTitle() != QStringLiteral("Objekte wählen")) return false;
    EXPECT_LT(clock.elapsed(), 1000) << "the dialog came late";
    row = list->item(0)->text();
    qobject_cast<QDialog*>(w)->reject();
    return true;
  });
  clock.start();
  set->SELECTONSCREEN();
  EXPECT_EQ(row, handle + QStringLiteral("  AcDbBlockReference  Layer ") + QString(199 - handle.size() - 28, QLatin1Char('L')) +
                     QStringLiteral("…"));
}

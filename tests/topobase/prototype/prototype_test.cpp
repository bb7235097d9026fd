// CreateTBDWT and TB_test against the stand-in AutoCAD: the command lines
// the prototype drawing's blocks are inserted with (the stand-in's journal),
// and the extended data TB_test traces.
#include <QLoggingCategory>
#include <QProcess>
#include <gtest/gtest.h>

#include "platform/automation/automation.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/support/printto.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "topobase/prototype/prototype.h"

using automation::Object;

namespace {

// A Qt message handler is a plain function pointer and can capture nothing, so the messages are
// collected in this file-wide list; a test clears it before each call it checks.
QStringList traced;

void trace(QtMsgType, const QMessageLogContext&, const QString& message) { traced << message; }

} // namespace

class Prototype : public ::testing::Test {
protected:
  void SetUp() override {
    // Set before any process is started, since a child receives its environment at its start.
    qputenv("ACAD_STANDIN_JOURNAL", (testsupport::homeDir() + QStringLiteral("/acad.journal")).toUtf8());
    QProcess p;
    p.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:16")});
    ASSERT_TRUE(testsupport::waitForEnd(p, QStringLiteral("the stand-in's registration")));
    const automation::Result r = automation::createObject(QStringLiteral("AutoCAD.Application"));
    ASSERT_TRUE(r.ok()) << r.error->description.toStdString();
    acad = Object::from(r.value);
  }

  void TearDown() override {
    // A failed ASSERT in SetUp skips the test body but not TearDown, so the object may still be
    // null here.
    if (acad.isNull()) return;
    acad.invoke(QStringLiteral("QUIT"));
    // The next test's SetUp creates the application again. Waiting until no active object is found
    // keeps that test from meeting the instance that is just ending.
    EXPECT_TRUE(testsupport::waitUntil("the stand-in to end after QUIT", [] {
      return !automation::getActiveObject(QStringLiteral("AutoCAD.Application")).ok();
    }));
  }

  QStringList journal() const { return acad.invoke(QStringLiteral("STANDINJOURNAL")).value.toStringList(); }
  QVariant get(const QStringList& path) const { return acad.getPath(path).value; }

  Object acad;
};

TEST_F(Prototype, TheFolderWithOrWithoutItsBackslashInsertsEveryDrawingAndErasesIt) {
  const QString gfk = testsupport::makeTempDir(QStringLiteral("GFK"));
  for (const char* name : {"A.DWG", "B.dwg", "LIESMICH.TXT"}) testsupport::writeFile(gfk + "/" + name, "x");
  const QString folder = winpath::toWindows(gfk);
  QList<QStringList> journals;
  // Both spellings must lead to the same command lines. The journal is cleared in each pass, so
  // that each list holds only the lines of its own call.
  for (const QString& given : {folder, folder + "\\"}) {
    acad.invoke(QStringLiteral("STANDINCLEARJOURNAL"));
    ui::MessageBoxRecorder boxes({ui::IDOK});
    tbprototype::CreateTBDWT(given);
    ASSERT_EQ(boxes.boxes().size(), 1);
    const ui::MessageBoxRequest& box = boxes.boxes()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, "CVTOPOBASE.DWG erzeugen");
    EXPECT_EQ(box.icon, ui::BoxIcon::Information);
    EXPECT_EQ(box.buttons, ui::BoxButtons::OkCancel);
    EXPECT_EQ(box.text, "Diese Funktion fügt in die aktuelle AutoCAD-Zeichnung\r\nsämtliche Blöcke aus dem Verzeichnis " +
                            folder + "\\ ein!\r\nUm eine Vorlagendatei für Civitect-Topobase zu erstellen, \r\nöffnen Sie bitte "
                            "in AutoCAD eine neue Zeichnung unter Verwendung\r\nder KORVALIS.DWT und starten Sie dann diese "
                            "Funktion.\r\nNach Abschluss der Funktion fügen Sie bitte sämtliche Linientypen \r\naus der Datei "
                            "'civitect.lin' sowie alle von Ihnen erstellten Linientypen in Ihre Zeichnung ein!\r\nSpeichern Sie "
                            "die neue Datei mit dem Namen CVTOPOBASE.DWG ");
    journals << journal();
  }
  EXPECT_EQ(journals[0], journals[1]);
  const QString doubled = QString(folder).replace("\\", "\\\\") + "\\\\";
  // Each insertion is followed by its own erase, the extension counts in either case, and
  // LIESMICH.TXT leaves no line.
  EXPECT_EQ(journals[0], QStringList({"(command \"_insert\" \"" + doubled + "A.DWG\" '(0,0,0) 1 1 0) ",
                                      "(command \"_erase\" \"_all\")  ",
                                      "(command \"_insert\" \"" + doubled + "B.dwg\" '(0,0,0) 1 1 0) ",
                                      "(command \"_erase\" \"_all\")  "}));
  // Two and not four after both passes, because the second pass inserts the same two block names
  // again.
  EXPECT_EQ(get({"ACTIVEDOCUMENT", "BLOCKS", "COUNT"}).toInt(), 2) << "the block definitions stay";
  EXPECT_EQ(get({"ACTIVEDOCUMENT", "MODELSPACE", "COUNT"}).toInt(), 0) << "their references go";
}

// A drawing whose name holds a control character no AutoLISP string can
// carry stops the series before anything is sent; a line break in another
// name would have gone in as "\n".
TEST_F(Prototype, ADrawingNameNoLispStringCarriesSendsNothing) {
  const QString gfk = testsupport::makeTempDir(QStringLiteral("GFK"));
  // The hex escape ends at the dot, so the second name holds character 7, the number the message
  // shows in brackets.
  for (const char* name : {"A.DWG", "B\x07.DWG", "C\nD.DWG"}) testsupport::writeFile(gfk + "/" + name, "x");
  ui::MessageBoxRecorder boxes({ui::IDOK});
  tbprototype::CreateTBDWT(winpath::toWindows(gfk));
  // The first box is the question, answered with OK; the second is the refusal.
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.captions()[1], "CVTOPOBASE.DWG erzeugen");
  EXPECT_TRUE(boxes.texts()[1].startsWith("Ich füge keinen der Blöcke ein:\r\nDer Text „")) << boxes.texts()[1].toStdString();
  EXPECT_TRUE(boxes.texts()[1].contains("B[Steuerzeichen 7].DWG")) << boxes.texts()[1].toStdString();
  // A.DWG could be sent by itself, so an empty journal shows that the names are checked before the
  // first command goes out.
  EXPECT_EQ(journal(), QStringList());
}

TEST_F(Prototype, CancelOrAFolderWithoutDrawingsSendsNothing) {
  const QString gfk = testsupport::makeTempDir(QStringLiteral("GFK"));
  // With a drawing present, the empty journal can only come from the answer Cancel, not from an
  // empty folder.
  testsupport::writeFile(gfk + "/A.DWG", "x");
  {
    ui::MessageBoxRecorder boxes({ui::IDCANCEL});
    tbprototype::CreateTBDWT(winpath::toWindows(gfk));
    EXPECT_EQ(boxes.boxes().size(), 1);
  }
  const QString empty = testsupport::makeTempDir(QStringLiteral("LEER"));
  {
    ui::MessageBoxRecorder boxes({ui::IDOK});
    tbprototype::CreateTBDWT(winpath::toWindows(empty));
    EXPECT_EQ(boxes.boxes().size(), 1);
  }
  // The journal is not cleared between the two halves, so this one check covers both.
  EXPECT_EQ(journal(), QStringList());
}

TEST_F(Prototype, TB_testTracesTheCivitectDataOfEveryEntity) {
  const Object space = Object::from(get({"ACTIVEDOCUMENT", "MODELSPACE"}));
  const auto add = [&](double x) {
    return Object::from(space.invoke("ADDTEXT", {QStringLiteral("t"), QVariant(QVariantList{x, 0.0}), 1.0}).value);
  };
  const auto xdata = [](const Object& entity, const QString& application, const QString& value) {
    // The first list holds the DXF group codes, 1001 for the application's name and 1000 for a
    // string; the second holds their values in the same order.
    entity.invoke("SETXDATA", {QVariant(QVariantList{1001, 1000}), QVariant(QVariantList{application, value})});
  };
  xdata(add(0), "Civitect_TB", "fs");
  traced.clear();
  QtMessageHandler previous = qInstallMessageHandler(trace);
  QLoggingCategory::setFilterRules(QStringLiteral("civitect.trace=true")); // the trace is off by default
  tbprototype::TB_test();
  EXPECT_EQ(traced, QStringList({"1"})) << "no Civitect_NT data: only the count";
  xdata(add(1), "Civitect_NT", "0308000000");
  traced.clear();
  tbprototype::TB_test();
  // Filter rules and handler hold for the whole process, so both are put back before the last
  // check. The EXPECT further up does not leave the test when it fails, so these lines are still
  // reached.
  QLoggingCategory::setFilterRules(QString());
  qInstallMessageHandler(previous);
  // First the number of entities, then the Civitect_NT values numbered from 1; the Civitect_TB
  // text of the first entity does not appear.
  EXPECT_EQ(traced, QStringList({"2", "1 -- Civitect_NT", "2 -- 0308000000"}));
}

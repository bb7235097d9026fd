/*
 * Exercises the ways a running shell can end: a plain close query and the data reorganisation that
 * closes the program itself. Each test starts from a temporary DBK directory with fresh globals,
 * stores settings in the registry, builds a shell and scripts the message box answers. The result
 * is then read back from the registry, the directory, the recorded boxes and the globals. A
 * refused close must leave the globals usable, while an accepted one removes them before the shell
 * object is destroyed.
 */
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include "frame/globals/errorblock.h"
#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/support/testhome.h"

namespace {

const QString kWindow = kProductKey + QStringLiteral("\\Fenster");

// The INI file and the current directory are in place before INITGLOBALS runs. TearDown calls
// DESTROYGLOBALS even when a successful QUERYCLOSE has already cleared the globals, so that call
// has to tolerate a second run.
class ShutDown : public ::testing::Test {
protected:
  void SetUp() override {
    dbk = testsupport::makeTempDir("Civitect") + "/DBK";
    QDir().mkpath(dbk);
    testsupport::writeFile(dbk + "/Civitect.INI", "[System]\r\nLogging=1\r\n");
    QDir::setCurrent(dbk);
    INITGLOBALS(winpath::toWindows(dbk));
  }
  void TearDown() override { DESTROYGLOBALS(); }
  QString dbk;
};

// A child window whose own close question says no.
class Stubborn : public QWidget {
protected:
  // An ignored close event makes Qt's close() return false and leaves the widget open, which in
  // turn keeps its MDI subwindow open.
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

} // namespace

TEST_F(ShutDown, RefusedConfirmationKeepsEverything) {
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "Allgemein-Beenden_Bestätigen", 1);
  MYSHELLWINDOW shell;
  ui::MessageBoxRecorder boxes({ui::IDNO});
  EXPECT_FALSE(shell.QUERYCLOSE());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Civitect");
  EXPECT_EQ(boxes.texts()[0], "Das Programm wird beendet!");
  // Read as a string, a missing value comes back empty and can't be mistaken for a stored number.
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kWindow, "Breite"), "") << "no geometry written";
  EXPECT_FALSE(gcDBKPath.isEmpty()) << "the globals stay";
}

TEST_F(ShutDown, GeometryIsClampedAndTheGlobalsGo) {
  MYSHELLWINDOW shell;
  // Each checked value lies below its limit: x -50 is stored as 0, width 600 as 640 and height 400
  // as 480.
  shell.setGeometry(-50, 10, 600, 400);
  ui::MessageBoxRecorder boxes;
  EXPECT_TRUE(shell.QUERYCLOSE());
  EXPECT_TRUE(boxes.boxes().isEmpty()) << "no question without the setting, no AutoCAD running";
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kWindow, "X"), 0);
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kWindow, "Breite"), 640);
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kWindow, "Hoehe"), 480);
  EXPECT_TRUE(gcDBKPath.isEmpty());
  EXPECT_EQ(goLog, nullptr);
  const QStringList log = QString::fromUtf8(testsupport::readFile(dbk + "/" + QDir(dbk).entryList({"*.LOG"}).value(0)))
                              .split('\n', Qt::SkipEmptyParts);
  // Guards the index below: the end mark is expected in the second to last line, so at least two
  // non-empty lines must exist.
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[log.size() - 2].endsWith("\tEnde..."));
  // from the AutoCAD step on, errors are handed on without a word
  EXPECT_FALSE(errorBlock() == &STANDARDERRORHANDLER);
  EXPECT_TRUE(errorBlock()({"Civitect", 0, "nach dem Ende", ""}));
  EXPECT_TRUE(boxes.boxes().isEmpty());
  // The handler installed during shutdown is reached through a global accessor, so it is reset
  // here rather than left in place for later tests.
  ERRORBLOCK(nullptr);
}

TEST_F(ShutDown, GeometryOffKeepsTheStoredValues) {
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "Allgemein-Größe_merken", 0); // as the settings write it
  RegistryWrite(HKEY_CURRENT_USER, kWindow, "Breite", 1000);
  MYSHELLWINDOW shell;
  // 700 is above the minimum width of 640, so a stored 1000 afterwards shows that nothing was
  // written, not that a clamp took effect.
  shell.resize(700, 500);
  EXPECT_TRUE(shell.QUERYCLOSE());
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kWindow, "Breite"), 1000);
}

TEST_F(ShutDown, AChildWindowThatStaysOpenKeepsTheProgramRunning) {
  MYSHELLWINDOW shell;
  auto* mdi = shell.findChild<QMdiArea*>();
  ASSERT_NE(mdi, nullptr);
  mdi->addSubWindow(new Stubborn)->show();
  EXPECT_FALSE(shell.QUERYCLOSE());
  EXPECT_FALSE(gcDBKPath.isEmpty()) << "the globals the window needs are still there";
}

TEST_F(ShutDown, ReorganisationDeletesIndexesAndEndsWithoutTheQuestion) {
  // With the confirmation switched on, a plain close would ask; only then does the missing end
  // question below prove that the reorganisation suppresses it.
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "Allgemein-Beenden_Bestätigen", 1);
  testsupport::writeFile(dbk + "/ALT.CDX", "x");
  MYSHELLWINDOW shell;
  shell.show();
  {
    ui::MessageBoxRecorder no({ui::IDNO});
    shell.EXTRASREORGANISATION();
    EXPECT_TRUE(QFile::exists(dbk + "/ALT.CDX")) << "No changes nothing";
    EXPECT_FALSE(shell.LREORGEXIT());
  }
  // One answer is scripted for two boxes, since only the first is a question and the second just
  // announces the end.
  ui::MessageBoxRecorder yes({ui::IDYES});
  shell.EXTRASREORGANISATION();
  EXPECT_FALSE(QFile::exists(dbk + "/ALT.CDX"));
  // Both patterns are listed although ALT.CDX is already deleted: the file holds wildcards for the
  // next start, not the names of leftover files.
  EXPECT_EQ(testsupport::readFile(dbk + "/REORG.TXT"), QByteArray("DBK\\*.NTX\r\nDBK\\*.CDX\r\n"));
  EXPECT_TRUE(shell.LREORGEXIT());
  EXPECT_EQ(yes.captions(), (QStringList{"Datenreorganisation", "Datenreorganisation"})) << "no end question";
  EXPECT_EQ(yes.texts()[1], "Reorganisation abgeschlossen, das Programm wird beendet!");
  EXPECT_FALSE(shell.isVisible()) << "the program ended";
}

// The rest left for the next start is a file: one that cannot be written
// makes the reorganisation not done, and the box says so, naming the file.
TEST_F(ShutDown, AReorganisationThatCannotLeaveItsRestIsNotToldAsDone) {
  // A directory occupying the name REORG.TXT makes opening a file of that name for writing fail.
  ASSERT_TRUE(QDir().mkpath(dbk + "/REORG.TXT"));
  MYSHELLWINDOW shell;
  shell.show();
  ui::MessageBoxRecorder yes({ui::IDYES});
  shell.EXTRASREORGANISATION();
  ASSERT_EQ(yes.texts().size(), 2);
  EXPECT_EQ(yes.captions()[1], "Datenreorganisation");
  EXPECT_TRUE(yes.texts()[1].startsWith("Ich konnte die Reorganisation nicht abschließen: die Indexdateien, die noch "
                                        "in Gebrauch waren, bleiben.\r\n"))
      << yes.texts()[1].toStdString();
  EXPECT_TRUE(yes.texts()[1].contains("REORG.TXT")) << yes.texts()[1].toStdString();
  EXPECT_EQ(yes.boxes()[1].icon, ui::BoxIcon::Warning);
}

TEST_F(ShutDown, AReorganisationWhoseEndIsRefusedLeavesItForTheNextStart) {
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "Allgemein-Beenden_Bestätigen", 1);
  MYSHELLWINDOW shell;
  shell.show();
  auto* mdi = shell.findChild<QMdiArea*>();
  ASSERT_NE(mdi, nullptr);
  mdi->addSubWindow(new Stubborn)->show();
  {
    ui::MessageBoxRecorder yes({ui::IDYES});
    shell.EXTRASREORGANISATION();
    EXPECT_TRUE(shell.isVisible()) << "the child window kept the program running";
    EXPECT_FALSE(shell.LREORGEXIT());
    EXPECT_TRUE(QFile::exists(dbk + "/REORG.TXT")) << "the next start carries out the rest";
    // The three boxes are the opening question, the completion message and the notice that the
    // program stays open; the end question is not among them.
    ASSERT_EQ(yes.texts().size(), 3);
    EXPECT_EQ(yes.captions()[2], "Datenreorganisation");
    EXPECT_EQ(yes.texts()[2], "Das Programm wird nicht beendet!\r\n"
                              "Die Reorganisation wird beim nächsten Programmstart abgeschlossen.");
  }
  // The stubborn child alone would make QUERYCLOSE return false, so the recorded text is what
  // shows that the confirmation is active again once LREORGEXIT has been reset.
  ui::MessageBoxRecorder no({ui::IDNO});
  EXPECT_FALSE(shell.QUERYCLOSE());
  EXPECT_EQ(no.texts(), QStringList{"Das Programm wird beendet!"}) << "a later end asks again";
}

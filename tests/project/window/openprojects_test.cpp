/*
 * Drives the shell window inside the test process and checks that its views of the open projects
 * agree: the MDI windows, the list of names, the active project and the recent list in the
 * registry. The fixture fills a project table with three names, and the tests open, activate and
 * close windows on them. One project appears in several spellings: "Müller Straße" as title,
 * "Mueller_Strasse" as active project and "MUELLER_STRASSE" as document name. Message boxes go to
 * a recorder, so a test can check their text or that none came.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/projectkey.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/dictionarysource.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "project/database/pm_db.h"
#include "project/window/wdtapm.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/testhome.h"

namespace {

const QString kRecent = kProductKey + QStringLiteral("\\Projekte");

QStringList recent() {
  QStringList out;
  for (int i = 1; i <= 5; ++i) out << RegistryReadString(HKEY_CURRENT_USER, kRecent, QString::number(i));
  return out;
}

void setRecent(const QStringList& names) {
  // value() gives an empty string past the end of the list, so a short list clears the remaining
  // slots instead of leaving names from the case before.
  for (int i = 1; i <= 5; ++i) RegistryWrite(HKEY_CURRENT_USER, kRecent, QString::number(i), names.value(i - 1));
}

class OpenProjects : public ::testing::Test {
protected:
  void SetUp() override {
    QString dbk;
    // The work folder has to exist before the project table is checked, and the table before
    // records are appended to it.
    makeDictionaryWorkFolder(dbk);
    ASSERT_TRUE(CHKPROJEKTDB());
    PM_DB table;
    for (const char* name : {"Altstadt", "Müller Straße", "Hafen"}) {
      table.APPEND();
      table.P_NAME(QString::fromUtf8(name));
      ASSERT_TRUE(table.COMMIT());
    }
    registerProjectWindow();
  }
  void TearDown() override { DESTROYGLOBALS(); }
  int windows() const { return int(shell.findChild<QMdiArea*>()->subWindowList().size()); }
  // The frame of the project window with that caption.
  QMdiSubWindow* frame(const QString& caption) const {
    // Compares the title of the inner widget, exactly and with case. Without a match the result is
    // null, and callers use it unchecked, so they pass the title as stored in the table.
    for (QMdiSubWindow* sub : shell.mdiArea()->subWindowList())
      if (sub->widget()->windowTitle() == caption) return sub;
    return nullptr;
  }

  // As a member it is built before SetUp() creates the work folder and destroyed after TearDown(),
  // so it is still alive while DESTROYGLOBALS() runs.
  MYSHELLWINDOW shell;
};

} // namespace

TEST_F(OpenProjects, RecentListKeepsFiveNamesMostRecentFirst) {
  struct Case {
    QStringList before;
    const char* open;
    QStringList after;
  };
  // A known name moves to the front: C in A B C D E gives C A B D E. A new one pushes out the
  // last. Case counts, so "a" is new beside "A" and E drops out. Outer blanks are cut off, and a
  // name of blanks only leaves the list alone.
  const Case cases[] = {
      {{"B", "C", "", "", ""}, "A", {"A", "B", "C", "", ""}},
      {{"A", "B", "C", "D", "E"}, "C", {"C", "A", "B", "D", "E"}},
      {{"A", "B", "C", "D", "E"}, "a", {"a", "A", "B", "C", "D"}},
      {{"A", "B", "C", "D", "E"}, "F", {"F", "A", "B", "C", "D"}},
      {{"A", "B", "C", "D", "E"}, "A", {"A", "B", "C", "D", "E"}},
      {{"A", "B", "", "", ""}, "  C  ", {"C", "A", "B", "", ""}},
      {{"A", "B", "", "", ""}, "   ", {"A", "B", "", "", ""}},
  };
  for (const Case& c : cases) {
    setRecent(c.before);
    ui::MessageBoxRecorder boxes; // none of these names is a project: "… nicht gefunden!"
    shell.DATEIPROJEKTBEARBEITEN(c.open);
    // The name enters the list even though no such project is found.
    EXPECT_EQ(recent(), c.after) << c.open;
  }
  EXPECT_EQ(windows(), 0);
}

TEST_F(OpenProjects, OpeningFindsTheWholeNameAndBringsAnOpenWindowForward) {
  ui::MessageBoxRecorder boxes;
  shell.DATEIPROJEKTBEARBEITEN("Müller Straße");
  ASSERT_EQ(windows(), 1);
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Müller Straße"});
  // The key writes "ü" as "ue", "ß" as "ss" and the blank as "_"; the document name is the same in
  // capitals.
  EXPECT_EQ(shell.AKTIVESPROJEKT(), "Mueller_Strasse");
  EXPECT_EQ(shell.ACTIVEDOCUMENTNAME(), "MUELLER_STRASSE");
  EXPECT_NE(shell.ACTIVEDOCUMENT(), nullptr);
  // without regard to case as the project table compares names ("ß" stays):
  // "Müller Strasse" is another project
  for (const QString& name : {dbUpper("Müller Straße"), QString("müller straße")})
    EXPECT_TRUE(shell.ISOPENPROJEKT(name)) << name.toStdString();
  for (const QString& name : {QString("MÜLLER STRASSE"), QString("Müller Strasse"), QString("Hafen")})
    EXPECT_FALSE(shell.ISOPENPROJEKT(name)) << name.toStdString();
  EXPECT_EQ(shell.statusBar()->currentMessage(), "1 Projekt geöffnet");

  // The open window is found although the case differs, so the count stays at one.
  shell.DATEIPROJEKTBEARBEITEN("müller straße");
  EXPECT_EQ(windows(), 1) << "no second window";
  shell.DATEIPROJEKTBEARBEITEN("Hafen");
  EXPECT_EQ(windows(), 2);
  EXPECT_EQ(shell.statusBar()->currentMessage(), "2 Projekte geöffnet");
  EXPECT_TRUE(boxes.boxes().isEmpty());

  // A name has to match in full. The box quotes it in capitals, and no window is added.
  shell.DATEIPROJEKTBEARBEITEN("Alt"); // only the beginning of "Altstadt"
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Projekt laden");
  EXPECT_EQ(boxes.texts()[0], "ALT nicht gefunden!");
  EXPECT_EQ(windows(), 2);
}

TEST_F(OpenProjects, ClosingTheActiveProjectLeavesTheLists) {
  ui::MessageBoxRecorder boxes;
  shell.DATEIPROJEKTBEARBEITEN("Hafen");
  shell.DATEIPROJEKTBEARBEITEN("Müller Straße");
  ASSERT_EQ(shell.AKTIVESPROJEKT(), "Mueller_Strasse");
  shell.CLOSEPROJEKT();
  QCoreApplication::processEvents();
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Hafen"});
  EXPECT_EQ(windows(), 1);
  EXPECT_EQ(shell.REMOVEPROJEKT("gibt es nicht"), 1);
}

TEST_F(OpenProjects, RecentMenuItemsOpenTheirProject) {
  setRecent({"Hafen", "Altstadt", "", "", ""});
  ui::MessageBoxRecorder boxes;
  // Opens the second entry, "Altstadt", which then changes places with "Hafen" at the front.
  shell.OPENPROJECT2();
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Altstadt"});
  EXPECT_EQ(recent(), (QStringList{"Altstadt", "Hafen", "", "", ""}));
}

TEST_F(OpenProjects, TheActiveProjectFollowsTheActivatedWindow) {
  ui::MessageBoxRecorder boxes;
  shell.DATEIPROJEKTBEARBEITEN("Hafen");
  shell.DATEIPROJEKTBEARBEITEN("Müller Straße");
  shell.DATEIPROJEKTBEARBEITEN("Altstadt");
  ASSERT_EQ(shell.AKTIVESPROJEKT(), "Altstadt");

  // Activating the window is enough to change the active project; the shell is not asked to open
  // anything.
  shell.mdiArea()->setActiveSubWindow(frame("Hafen"));
  EXPECT_EQ(shell.AKTIVESPROJEKT(), "Hafen");
  EXPECT_EQ(shell.ACTIVEDOCUMENTNAME(), "HAFEN");

  // bringing an open project forward activates it, also from an icon
  frame("Müller Straße")->showMinimized();
  shell.DATEIPROJEKTBEARBEITEN("MÜLLER STRAßE");
  EXPECT_EQ(shell.mdiArea()->activeSubWindow(), frame("Müller Straße"));
  EXPECT_FALSE(frame("Müller Straße")->isMinimized());
  EXPECT_EQ(shell.AKTIVESPROJEKT(), "Mueller_Strasse");

  shell.mdiArea()->setActiveSubWindow(frame("Hafen"));
  shell.CLOSEPROJEKT(); // the active one, not the last opened
  // No event loop is running, so a pending deleteLater() would stay queued. Sending these events
  // destroys the closed window before the lists are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shell.openProjectNames(), (QStringList{"Müller Straße", "Altstadt"}));
  // the frame activates another window when one goes: that one is active now
  ASSERT_NE(shell.mdiArea()->activeSubWindow(), nullptr);
  // Which window comes next is left to the MDI area, so the expected key is worked out from the
  // title of the one it chose.
  const QString next = shell.mdiArea()->activeSubWindow()->widget()->windowTitle();
  EXPECT_EQ(shell.ACTIVEDOCUMENTNAME(), PROJECTKEY(next));
  EXPECT_NE(shell.ACTIVEDOCUMENT(), nullptr);
}

TEST_F(OpenProjects, AClosingWindowLeavesTheListsByItselfNotByItsRecord) {
  ui::MessageBoxRecorder boxes;
  {
    PM_DB table; // "A B" and "A_B" share the window key A_B
    for (const char* name : {"A B", "A_B"}) {
      table.APPEND();
      table.P_NAME(QString::fromUtf8(name));
      ASSERT_TRUE(table.COMMIT());
    }
  }
  shell.DATEIPROJEKTBEARBEITEN("Altstadt");
  shell.DATEIPROJEKTBEARBEITEN("Hafen");
  QWidget* hafen = frame("Hafen")->widget();

  // an automation client cannot turn a window to another project
  QVariant answer;
  ASSERT_TRUE(ui::invokeMethod(hafen, "FINDPROJECT", {QString("ALTSTADT")}, &answer));
  EXPECT_EQ(answer.toString(), "");
  EXPECT_EQ(hafen->windowTitle(), "Hafen");
  EXPECT_EQ(shell.OPENPROJECTS()->Item("ALTSTADT"), frame("Altstadt")->widget());

  // the window's record moves to another project before it closes
  auto* table = hafen->findChild<PM_DB*>();
  ASSERT_NE(table, nullptr);
  // From here the window's record says "Altstadt" while its title still says "Hafen".
  ASSERT_TRUE(table->SEEK("ALTSTADT"));
  // Going to the other window and back forces a real activation, as "Hafen" was already the active
  // window.
  shell.mdiArea()->setActiveSubWindow(frame("Altstadt"));
  shell.mdiArea()->setActiveSubWindow(frame("Hafen"));
  EXPECT_EQ(shell.AKTIVESPROJEKT(), "Hafen") << "active under the name it was opened with";
  frame("Hafen")->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Had the window gone by its record, "Altstadt" would have left the list and "Hafen" stayed.
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Altstadt"});

  shell.DATEIPROJEKTBEARBEITEN("A B");
  shell.DATEIPROJEKTBEARBEITEN("A_B");
  QWidget* second = frame("A_B")->widget();
  // Both windows have the key A_B, and the one opened later holds the entry. Closing the first
  // must therefore compare the window and not just the key before it removes anything.
  ASSERT_EQ(shell.OPENPROJECTS()->Item("A_B"), second);
  frame("A B")->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shell.OPENPROJECTS()->Item("A_B"), second) << "the other window's entry stays";
  EXPECT_EQ(shell.openProjectNames(), (QStringList{"Altstadt", "A_B"}));
}

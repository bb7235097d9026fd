#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/dictionarysource.h"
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
  for (int i = 1; i <= 5; ++i) RegistryWrite(HKEY_CURRENT_USER, kRecent, QString::number(i), names.value(i - 1));
}

class OpenProjects : public ::testing::Test {
protected:
  void SetUp() override {
    QString dbk;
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

  MYSHELLWINDOW shell;
};

} // namespace

TEST_F(OpenProjects, RecentListKeepsFiveNamesMostRecentFirst) {
  struct Case {
    QStringList before;
    const char* open;
    QStringList after;
  };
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
    EXPECT_EQ(recent(), c.after) << c.open;
  }
  EXPECT_EQ(windows(), 0);
}

TEST_F(OpenProjects, OpeningFindsTheWholeNameAndBringsAnOpenWindowForward) {
  ui::MessageBoxRecorder boxes;
  shell.DATEIPROJEKTBEARBEITEN("Müller Straße");
  ASSERT_EQ(windows(), 1);
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Müller Straße"});
  EXPECT_EQ(shell.AKTIVESPROJEKT(), "Mueller_Strasse");
  EXPECT_EQ(shell.ACTIVEDOCUMENTNAME(), "MUELLER_STRASSE");
  EXPECT_NE(shell.ACTIVEDOCUMENT(), nullptr);
  EXPECT_TRUE(shell.ISOPENPROJEKT("MÜLLER STRASSE") || shell.ISOPENPROJEKT("müller straße"));
  EXPECT_EQ(shell.statusBar()->currentMessage(), "1 Projekt geöffnet");

  shell.DATEIPROJEKTBEARBEITEN("müller straße");
  EXPECT_EQ(windows(), 1) << "no second window";
  shell.DATEIPROJEKTBEARBEITEN("Hafen");
  EXPECT_EQ(windows(), 2);
  EXPECT_EQ(shell.statusBar()->currentMessage(), "2 Projekte geöffnet");
  EXPECT_TRUE(boxes.boxes().isEmpty());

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
  shell.OPENPROJECT2();
  EXPECT_EQ(shell.openProjectNames(), QStringList{"Altstadt"});
  EXPECT_EQ(recent(), (QStringList{"Altstadt", "Hafen", "", "", ""}));
}

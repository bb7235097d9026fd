// Pieces of the start-up that can be tried in this process: the shell's
// menu additions.
#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/startup.h"
#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/shellmenu.h"
#include "lib/kv_class/registryaccess.h"

namespace {

// The captions of the popup that holds "&Beenden", separators as "---".
QStringList exitPopup(MYSHELLWINDOW& shell) {
  QAction* exit = shell.menu()->action(shell.menu()->MENUGETID("AUSIS"));
  QMenu* popup = nullptr;
  // An action can be attached to several objects, so other holders are skipped; with more than one
  // menu the last wins.
  for (QObject* holder : exit->associatedObjects())
    if (auto* m = qobject_cast<QMenu*>(holder)) popup = m;
  QStringList out;
  for (QAction* a : popup->actions()) out << (a->isSeparator() ? QStringLiteral("---") : a->text());
  return out;
}

} // namespace

TEST(ShellMenuAtStart, RecentProjectsStandBeforeBeendenWithASeparator) {
  const QString key = kProductKey + "\\Projekte";
  // The numbers 1, 3 and 5 leave gaps on purpose: the captions below must keep the stored number,
  // not count up 1, 2, 3.
  RegistryWrite(HKEY_CURRENT_USER, key, "1", "Altstadt");
  RegistryWrite(HKEY_CURRENT_USER, key, "3", "Hafen");
  RegistryWrite(HKEY_CURRENT_USER, key, "5", "Müller Straße");
  MYSHELLWINDOW shell;
  const QStringList before = exitPopup(shell);
  PREPARESHELLMENU(&shell);
  const QStringList after = exitPopup(shell);
  // Three projects plus one separator make the 4 new entries.
  ASSERT_EQ(after.size(), before.size() + 4);
  // A missing caption gives -1, which must stop the test before the slice is taken from it.
  const qsizetype at = after.indexOf(QRegularExpression("^&1 Altstadt$"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(after.mid(at, 5), (QStringList{"&1 Altstadt", "&3 Hafen", "&5 Müller Straße", "---",
                                           shell.menu()->action(shell.menu()->MENUGETID("AUSIS"))->text()}));
  // The id is the project number plus one, so project 5 is label 6 below.
  EXPECT_EQ(shell.menu()->MENUGETID("OpenProject3"), 4);
  EXPECT_EQ(shell.menu()->label(6)->description, "Projekt Müller Straße öffnen");
}

// Holds only while no projects are stored, so values written by the test above must not carry
// over.
TEST(ShellMenuAtStart, NoRecentProjectsNoSeparator) {
  MYSHELLWINDOW shell;
  const QStringList before = exitPopup(shell);
  PREPARESHELLMENU(&shell);
  EXPECT_EQ(exitPopup(shell), before);
  // An id of 0 means the menu has no such entry.
  EXPECT_EQ(shell.menu()->MENUGETID("EXTRASFESTSETZUNGEN"), 0) << "only with Civitect=CVNT14";
}

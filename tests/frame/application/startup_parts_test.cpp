// Pieces of the start-up that can be tried in this process: the shell's
// menu additions and the application's error handler.
#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "frame/application/startup.h"
#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/shellmenu.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/messagebox.h"

namespace {

// The captions of the popup that holds "&Beenden", separators as "---".
QStringList exitPopup(MYSHELLWINDOW& shell) {
  QAction* exit = shell.menu()->action(shell.menu()->MENUGETID("AUSIS"));
  QMenu* popup = nullptr;
  for (QObject* holder : exit->associatedObjects())
    if (auto* m = qobject_cast<QMenu*>(holder)) popup = m;
  QStringList out;
  for (QAction* a : popup->actions()) out << (a->isSeparator() ? QStringLiteral("---") : a->text());
  return out;
}

} // namespace

TEST(ShellMenuAtStart, RecentProjectsStandBeforeBeendenWithASeparator) {
  const QString key = kProductKey + "\\Projekte";
  RegistryWrite(HKEY_CURRENT_USER, key, "1", "Altstadt");
  RegistryWrite(HKEY_CURRENT_USER, key, "3", "Hafen");
  RegistryWrite(HKEY_CURRENT_USER, key, "5", "Müller Straße");
  MYSHELLWINDOW shell;
  const QStringList before = exitPopup(shell);
  PREPARESHELLMENU(&shell);
  const QStringList after = exitPopup(shell);
  ASSERT_EQ(after.size(), before.size() + 4);
  const qsizetype at = after.indexOf(QRegularExpression("^&1 Altstadt$"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(after.mid(at, 5), (QStringList{"&1 Altstadt", "&3 Hafen", "&5 Müller Straße", "---",
                                           shell.menu()->action(shell.menu()->MENUGETID("AUSIS"))->text()}));
  EXPECT_EQ(shell.menu()->MENUGETID("OpenProject3"), 4);
  EXPECT_EQ(shell.menu()->label(6)->description, "Projekt Müller Straße öffnen");
}

TEST(ShellMenuAtStart, NoRecentProjectsNoSeparator) {
  MYSHELLWINDOW shell;
  const QStringList before = exitPopup(shell);
  PREPARESHELLMENU(&shell);
  EXPECT_EQ(exitPopup(shell), before);
  EXPECT_EQ(shell.menu()->MENUGETID("EXTRASFESTSETZUNGEN"), 0) << "only with Civitect=CVNT14";
}

TEST(ApplicationErrorHandler, EachKindOfErrorAsTheProgramAnswersIt) {
  struct Case {
    ApplicationError error;
    bool handled;
    QString caption, text; // empty: no box
  };
  const Case cases[] = {
      {{"OLE Automation Client", 0, "Server nicht erreichbar", ""}, true, "", ""},
      {{"AutoCAD", 0, "Zeichnung ist schreibgeschützt", ""}, true, "Systemmeldung", "Zeichnung ist schreibgeschützt"},
      {{"DwgThumbnail", 0, "x", ""}, true, "Systemmeldung", "Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!"},
      {{"DWGTHU~", 0, "x", ""}, true, "Systemmeldung", "Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!"},
      {{"BASE", 21, "open error", "C:\\DBK\\FEHLT.DBF"}, true, "Fehler", "Ich konnte die Datei C:\\DBK\\FEHLT.DBF nicht öffnen!"},
      {{"BASE", 22, "other", ""}, false, "", ""},
      {{"autocad", 0, "lower case is another sub-system", ""}, false, "", ""},
  };
  for (const Case& c : cases) {
    ui::MessageBoxRecorder boxes;
    EXPECT_EQ(APPLICATIONERRORHANDLER(c.error), c.handled) << c.error.subSystem.toStdString();
    if (c.caption.isEmpty()) {
      EXPECT_TRUE(boxes.boxes().isEmpty()) << c.error.subSystem.toStdString();
    } else {
      ASSERT_EQ(boxes.boxes().size(), 1) << c.error.subSystem.toStdString();
      EXPECT_EQ(boxes.captions()[0], c.caption);
      EXPECT_EQ(boxes.texts()[0], c.text);
    }
  }
}

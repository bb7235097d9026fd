// A table window over a real DBF file, with a second workstation (a worker
// process) holding the record lock.
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "frame/shell/myshellwindow.h"
#include "lib/kv_server/myserver.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "tests/lib/kv_server/workerprocess.h"
#include "tests/support/testhome.h"

namespace {

TEST(TableWindow, DroppedTableIsEditedAndSavedUnderTheRecordLockOfOtherWorkstations) {
  const QString path = testsupport::makeTempDir("tabelle") + "/OBJEKTE.DBF";
  xbase::Table::create(path.toStdString(), {{"CODE_NR", 'C', 20, 0}, {"BEZEICHN", 'C', 40, 0}});
  {
    MyServer s(path);
    ASSERT_TRUE(s.APPEND());
    s.FIELDPUT("CODE_NR", "1001");
    s.FIELDPUT("BEZEICHN", "Wohngebiet");
    ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
  }

  ui::MessageBoxRecorder boxes;
  MYSHELLWINDOW shell;
  shell.resize(900, 600);
  shell.show();
  shell.DROP({path});
  ASSERT_EQ(shell.ADATAWINDOWS().size(), 1);
  STDDATAWINDOW* window = shell.ADATAWINDOWS().first();
  auto* name = window->form()->findChild<QLineEdit*>("BEZEICHN");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text().trimmed(), "Wohngebiet");

  name->setFocus();
  name->selectAll();
  QTest::keyClicks(name, "Mischgebiet");
  auto storedName = [&] {
    MyServer reader(path);
    return reader.FIELDGET("BEZEICHN").toString().trimmed();
  };

  auto worker = startWorker({"lock", path, "1"});
  window->SAVERECORD();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.texts().first(), "Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!");
  EXPECT_EQ(storedName(), "Wohngebiet"); // nothing written
  EXPECT_EQ(name->text(), "Mischgebiet"); // the edit is still there
  EXPECT_TRUE(window->SERVER()->isChanged());
  stopWorker(*worker);

  window->SAVERECORD();
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(storedName(), "Mischgebiet");
}

// An edit the table does not take (a text longer than its field, as a
// program puts it) keeps the window open on it when it is closed: the
// refusal is told, and only a "Ja" to the question gives the edit up.
TEST(TableWindow, AnEditTheTableRefusedKeepsTheWindowOpenUntilGivenUp) {
  const QString path = testsupport::makeTempDir("tabelle") + "/OBJEKTE.DBF";
  xbase::Table::create(path.toStdString(), {{"CODE_NR", 'C', 20, 0}, {"BEZEICHN", 'C', 10, 0}});
  {
    MyServer s(path);
    ASSERT_TRUE(s.APPEND());
    s.FIELDPUT("BEZEICHN", "Wiese");
    ASSERT_TRUE(s.COMMIT()) << s.lastError().toStdString();
  }
  MYSHELLWINDOW shell;
  shell.show();
  {
    ui::MessageBoxRecorder quiet;
    shell.DROP({path});
  }
  ASSERT_EQ(shell.ADATAWINDOWS().size(), 1);
  STDDATAWINDOW* window = shell.ADATAWINDOWS().first();
  window->SERVER()->FIELDPUT("BEZEICHN", "Streuobstwiese");
  const auto close = [&] {
    window->recordMenu()->action(15204)->trigger(); // "&Schliessen"
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  const auto stored = [&] {
    MyServer reader(path);
    return reader.FieldGetTrim("BEZEICHN");
  };

  ui::MessageBoxRecorder kept; // the question's default: "Nein"
  close();
  ASSERT_EQ(kept.boxes().size(), 2);
  EXPECT_EQ(kept.texts()[0], "Der Wert Streuobstwiese passt nicht in das Feld BEZEICHN, Daten nicht gespeichert!");
  EXPECT_EQ(kept.texts()[1], "Die Änderungen am Datensatz sind nicht gespeichert. Wollen Sie das Fenster trotzdem "
                             "schließen? Die Änderungen gehen dann verloren.");
  EXPECT_EQ(kept.boxes()[1].buttons, ui::BoxButtons::YesNo);
  EXPECT_EQ(kept.boxes()[1].defaultButton, ui::IDNO);
  ASSERT_EQ(shell.ADATAWINDOWS().size(), 1) << "the window stays open on the edit";
  EXPECT_EQ(window->SERVER()->FIELDGET("BEZEICHN").toString(), "Streuobstwiese");

  ui::MessageBoxRecorder givenUp({ui::IDOK, ui::IDYES});
  close();
  EXPECT_EQ(givenUp.boxes().size(), 2);
  EXPECT_TRUE(shell.ADATAWINDOWS().isEmpty());
  EXPECT_EQ(stored(), "Wiese");
}

} // namespace

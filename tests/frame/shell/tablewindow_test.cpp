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

} // namespace

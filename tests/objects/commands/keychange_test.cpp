// A key-number change moves an object and its children as one: killed at
// any moment, the next opening of the table finishes it, and no child is
// left on a key number no object has. A stopped change that cannot be
// finished is said and left as it stands.
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/cv_server/dbobjverw.h"
#include "lib/cv_server/keychange.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "objects/commands/keynumber.h"
#include "platform/disk/disk.h"
#include "platform/ui/messagebox.h"
#include "tests/objects/objecthost.h"
#include "tests/support/killharness.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"

namespace killtest = testsupport::killtest;
using objecttest::Host;
using objecttest::Row;

namespace {

const QString kGroup = QStringLiteral("0100000000");
const QString kNew = QStringLiteral("0200000000");

// A group with seventeen children, one of them with a child of its own, and
// objects that only look related.
QList<Row> family() {
  QList<Row> rows{{kGroup, "0000000000", "Wohnbauflächen", 99, "0", {}, "Flächen für das Wohnen"}};
  for (int i = 1; i <= 17; ++i)
    rows.append({QStringLiteral("01010000%1").arg(i, 2, 10, QLatin1Char('0')), kGroup,
                 QStringLiteral("Wohngebiet %1").arg(i), 1, "0", {}, QStringLiteral("Beschreibung %1").arg(i)});
  rows.append({"0101000100", "0101000001", "Teilfläche", 1});
  rows.append({"0102000000", "01000", "Fremd", 99});
  rows.append({"0300000000", "0000000000", "Gemischte Bauflächen", 99});
  return rows;
}

testsupport::ModalAnswerer::Answer typeInto(const QString& text) {
  return testsupport::answerEach<wdlgEingabe>([text](wdlgEingabe* d) {
    d->edit()->setText(text);
    d->PB_OK();
  });
}

QString tableOf(const QString& folder) { return folder + QStringLiteral("/OBJEKTE.DBF"); }

// The table, and the files beside it (the engine's record journal aside).
killtest::State look(const QString& folder) {
  QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  files = files.filter(QRegularExpression(QStringLiteral("^(?!\\..*\\.jrn$)")));
  return {{QStringLiteral("OBJEKTE"), killtest::tableLines(tableOf(folder))}, {QStringLiteral("Dateien"), files}};
}

TEST(KeyChangeKilled, TheObjectAndItsChildrenMoveTogether) {
  killtest::Case c;
  c.prepare = [](const QString& folder) { objecttest::createObjectTable(folder, family()); };
  c.operation = [](const QString& folder) {
    Host host(tableOf(folder));
    host.selectTreeItem(kGroup);
    ui::MessageBoxRecorder boxes;
    testsupport::ModalAnswerer answerer(typeInto(kNew));
    changeKeyNumber(host);
    if (host.currentCode() != kNew || !boxes.boxes().isEmpty())
      throw std::runtime_error("not renumbered: " + boxes.texts().join(' ').toStdString());
  };
  // object management opens the table
  c.start = [](const QString& folder) {
    dbObjVerw table(tableOf(folder));
    if (!table.USED()) throw std::runtime_error("the table does not open");
    table.CLOSE();
  };
  c.look = look;
  EXPECT_TRUE(killtest::underKills(c));
}

class KeyChange : public ::testing::Test {
protected:
  void SetUp() override { path = objecttest::createObjectTable(dir.path(), family()); }
  // The mark a change from kGroup to `to` leaves when its process is killed
  // right after making it, at the group's record.
  void markKilled(const QString& to = kNew) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      new std::pair<wholefile::Mark, wholefile::Result>(keychange::mark(path, 1, kGroup, to));
      ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_GT(::waitpid(pid, &status, 0), 0);
    ASSERT_EQ(markCount(), 1);
  }
  int markCount() const {
    return QDir(dir.path()).entryList({QStringLiteral(".*.keychange*")}, QDir::Files | QDir::Hidden).size();
  }
  // Moves the children of `from` with a record number up to `upTo` to `to`,
  // as a change killed half-way leaves them.
  void moveChildren(const QString& from, const QString& to, int upTo) {
    MyServer table(path, true);
    for (table.GOTOP(); !table.Eof(); table.SKIP())
      if (table.RECNO() <= upTo && table.FieldGetTrim("PARENT_ID").trimmed() == from) {
        table.FIELDPUT("PARENT_ID", to);
        ASSERT_TRUE(table.COMMIT());
      }
    table.CLOSE();
  }
  QString field(const QString& code, const char* name) {
    Host host(path);
    return host.fieldOf(code, QString::fromLatin1(name));
  }

public:
  QTemporaryDir dir;
  QString path;
};

// A change killed after some children moved is finished at the next opening,
// as the user asked for it: every child on the new key number, the object
// under it, marked as changed by the user; and it is said once.
TEST_F(KeyChange, AChangeKilledHalfWayIsFinishedAtTheNextOpening) {
  markKilled();
  moveChildren(kGroup, kNew, 9);
  const QStringList said = keychange::finishStopped(path);
  EXPECT_EQ(said, QStringList{"Die Änderung der Schlüsselnummer 0100000000 in 0200000000 (Tabelle OBJEKTE) war "
                              "unterbrochen; ich habe sie abgeschlossen."});
  EXPECT_EQ(markCount(), 0);
  EXPECT_EQ(field(kNew, "TYPUS"), "Wohnbauflächen");
  EXPECT_EQ(field(kNew, "USERMOD"), "T");
  for (int i = 1; i <= 17; ++i)
    EXPECT_EQ(field(QStringLiteral("01010000%1").arg(i, 2, 10, QLatin1Char('0')), "PARENT_ID"), kNew) << i;
  EXPECT_EQ(field("0101000100", "PARENT_ID"), "0101000001");
  EXPECT_EQ(field("0102000000", "PARENT_ID"), "01000");
  EXPECT_TRUE(keychange::finishStopped(path).isEmpty());
}

// Who finds the mark of a change still at work, or a record of the family
// locked by another, leaves it for the next opening.
TEST_F(KeyChange, AChangeAtWorkOrAFamilyLockedElsewhereWaits) {
  auto [atWork, made] = keychange::mark(path, 1, kGroup, kNew);
  ASSERT_TRUE(made) << made.error.toStdString();
  EXPECT_TRUE(keychange::finishStopped(path).isEmpty());
  EXPECT_EQ(markCount(), 1);
  atWork.remove();
  EXPECT_EQ(markCount(), 0);

  markKilled();
  {
    MyServer other(path, true);
    other.GOTO(5);
    ASSERT_TRUE(other.RLOCK());
    EXPECT_TRUE(keychange::finishStopped(path).isEmpty());
    EXPECT_EQ(markCount(), 1);
    EXPECT_EQ(field(kGroup, "TYPUS"), "Wohnbauflächen");
    other.UNLOCK();
  }
  // object management's opening finishes it
  dbObjVerw opened(path);
  ASSERT_TRUE(opened.USED());
  opened.CLOSE();
  EXPECT_EQ(markCount(), 0);
  EXPECT_EQ(field(kNew, "TYPUS"), "Wohnbauflächen");
}

// A change that can no longer be finished is said, and nothing is changed.
TEST_F(KeyChange, AChangeThatCannotBeFinishedIsSaidAndLeft) {
  struct Case {
    const char* name;
    std::function<void(KeyChange*)> meanwhile;
    QString said;
  };
  const QList<Case> cases{
      {"the object is gone",
       [](KeyChange* t) {
         MyServer table(t->path, true);
         table.GOTO(1);
         ASSERT_TRUE(table.DELETE());
         table.CLOSE();
       },
       "das Objekt gibt es nicht mehr. Ich habe nichts geändert."},
      {"another object took the new key number",
       [](KeyChange* t) {
         MyServer table(t->path, true);
         table.GOTO(21);
         table.FIELDPUT("CODE_NR", kNew);
         ASSERT_TRUE(table.COMMIT());
         table.CLOSE();
       },
       "ein anderes Objekt hat die Schlüsselnummer 0200000000 inzwischen. Ich habe nichts geändert."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString table = QStringLiteral("FALL%1").arg(++n);
    path = objecttest::createObjectTable(dir.path(), family(), table);
    markKilled();
    c.meanwhile(this);
    const QStringList said = keychange::finishStopped(path);
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0], "Die Änderung der Schlüsselnummer 0100000000 in 0200000000 (Tabelle " + table +
                           ") war unterbrochen; " + c.said);
    EXPECT_EQ(markCount(), 0);
    EXPECT_EQ(field("0101000001", "PARENT_ID"), kGroup);
  }
}

// The tree is rebuilt after the records are on the disk, and the records
// wait for the disk once.
TEST_F(KeyChange, TheRecordsWaitForTheDiskOnceAndTheTreeAfterThem) {
  Host host(path);
  host.selectTreeItem(kGroup);
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(typeInto(kNew));
  const std::uint64_t syncs = disk::syncCount();
  changeKeyNumber(host);
  ASSERT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
  EXPECT_EQ(host.currentCode(), kNew);
  EXPECT_FALSE(host.rebuiltUnderOperation);
  EXPECT_EQ(host.itemByName("0101000017")->parent(), host.itemByName(kNew));
  // the mark (its file and folder), the table and its index once each
  EXPECT_LE(disk::syncCount() - syncs, 5u);
  EXPECT_EQ(markCount(), 0);
}

} // namespace

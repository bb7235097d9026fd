// Calls that come while a box of the server waits for its user. The test
// holds the server's boxes open (CIVITECT_MESSAGEBOX_HOLD) as a user who
// has not answered yet: meanwhile the server serves other clients, a table
// let go of or replaced meanwhile stays until the member that shows the box
// has answered, and a box shows only what fits on a screen.
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include "platform/ui/messagebox.h"
#include "tests/designation-server/serverfixture.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

using namespace cvfstest;
using automation::Object;
using automation::Result;

namespace {

class BoxWaitTest : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    m_hold = testsupport::homeDir() + QStringLiteral("/boxes.hold");
    // the server the automation layer starts inherits it
    qputenv(ui::kBoxHoldVariable, m_hold.toUtf8());
  }
  void TearDown() override {
    answerBoxes();
    qunsetenv(ui::kBoxHoldVariable);
    ServerTest::TearDown();
  }

  // The server with the demo's tables; the session bus's connection reaches
  // it directly.
  Object startServer() {
    const QString program = preparedWorkFolder();
    m_dbk = QFileInfo(program).absolutePath();
    const Object server = startThroughRegistration(program);
    EXPECT_TRUE(testsupport::waitUntil("the direct connection to CVFSServ", [&] { return server.isDirect(); }));
    m_boxesSeen = testsupport::readFile(m_boxLog).count('\n'); // those of the start
    return server;
  }
  void holdBoxes() { testsupport::writeFile(m_hold, QByteArray()); }
  void answerBoxes() { QFile::remove(m_hold); }
  // The box with `caption` that the server shows (and holds) now: the next
  // whole line of the log with it (the log is read, never emptied, while
  // the server may be writing into it).
  QJsonObject boxShown(const QString& caption) {
    QJsonObject shown;
    EXPECT_TRUE(testsupport::waitUntil("the box \"" + caption + "\" of CVFSServ", [&] {
      const QList<QByteArray> lines = testsupport::readFile(m_boxLog).split('\n');
      for (qsizetype i = m_boxesSeen; i + 1 < lines.size(); ++i) { // the last one is not yet whole
        const QJsonObject box = QJsonDocument::fromJson(lines[i]).object();
        if (box.value(QStringLiteral("caption")).toString() != caption) continue;
        m_boxesSeen = i + 1;
        shown = box;
        return true;
      }
      return false;
    }));
    return shown;
  }

  QString m_hold;
  QString m_dbk;          // the server's work folder
  qsizetype m_boxesSeen = 0; // lines of the box log looked at
};

// The root object for the calls of `connection`, over the bus (it never
// looked the server up).
Object rootOn(const QDBusConnection& connection) {
  return Object::fromRef(connection, {busName(), QStringLiteral("/")}, false);
}

// A client, the holder, has a table and changes its current record;
// another client, without a reference of its own, calls SAVERECORD, whose
// box waits while the table goes from under it.
struct TableCase {
  const char* name;
  enum class Meanwhile {
    Released,  // the holder releases its two references
    HolderEnds, // the holder's process ends: it leaves the bus
    Replaced,   // another client opens the profile table anew (OPENSERVER)
  } meanwhile;
  QString table;       // OPENDB of the work folder's CIVITECT.DBF read-only, or SERVER
  QVariantList change; // FIELDPUT's arguments
  QString boxText;
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class TableGoesDuringABox : public BoxWaitTest, public ::testing::WithParamInterface<TableCase> {};

// The holder in a process of its own, over the bus: opens the table
// read-only, changes its first record, prints its unique bus name and the
// table's path and ends (releasing nothing) once its standard input ends.
const char* const kHolder = R"(
import dbus, sys
bus = dbus.SessionBus()
def invoke(path, member, *args):
    o = dbus.Interface(bus.get_object(sys.argv[1], path, introspect=False), 'org.civitect.Automation')
    return o.Invoke(member, dbus.Array(args, signature='v'), signature='sav')
path = invoke('/', 'OPENDB', sys.argv[2], True, True)[1][1]
invoke(path, 'GOTO', 1)
invoke(path, 'FIELDPUT', 1, 'XX')
print(bus.get_unique_name(), path, flush=True)
sys.stdin.read()
)";

const QString kReadOnly =
    QStringLiteral("Die Änderungen wurden nicht gespeichert:\r\nDie Tabelle CIVITECT.DBF ist nur zum Lesen geöffnet.");

TEST_P(TableGoesDuringABox, TheServerAnswersTheCallAndLives) {
  const TableCase& c = GetParam();
  const Object server = startServer();
  ASSERT_FALSE(server.isNull());
  const QString table = m_dbk + QStringLiteral("/CIVITECT.DBF");
  const auto disconnect = qScopeGuard([&] {
    QDBusConnection::disconnectFromBus(QStringLiteral("holder"));
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
  });
  const Object caller = rootOn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller")));

  // The holder: this process over a bus connection of its own, or a process
  // of its own.
  const Object holder = rootOn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("holder")));
  QList<Object> references;
  automation::ObjectRef ref{busName(), QString()};
  QProcess python;
  QString pythonName;
  if (c.meanwhile == TableCase::Meanwhile::HolderEnds) {
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kHolder), busName(), table});
    ASSERT_TRUE(testsupport::waitUntil("the holder's table", [&] { return python.canReadLine(); }))
        << python.readAllStandardError().toStdString();
    const QStringList said = QString::fromUtf8(python.readLine()).split(QLatin1Char(' '));
    ASSERT_EQ(said.size(), 2);
    pythonName = said[0];
    ref.path = said[1].trimmed();
  } else {
    const Result opened = c.table == QLatin1String("SERVER")
                              ? holder.get(c.table)
                              : holder.invoke(c.table, {table, true, true});
    ASSERT_TRUE(opened.ok()) << opened.error->description.toStdString();
    references.append(Object::from(opened.value));
    ASSERT_FALSE(references[0].isNull());
    ref = references[0].ref();
    ASSERT_TRUE(references[0].invoke(QStringLiteral("GOTO"), {1}).ok());
    // FIELDPUT answers the table: a second reference of the holder's
    const Result put = references[0].invoke(QStringLiteral("FIELDPUT"), c.change);
    ASSERT_TRUE(put.ok()) << put.error->description.toStdString();
    references.append(Object::from(put.value));
    ASSERT_EQ(references[1], references[0]);
  }

  QJsonObject box;
  QTimer::singleShot(0, [&] {
    box = boxShown(QStringLiteral("Änderungen speichern"));
    switch (c.meanwhile) {
    case TableCase::Meanwhile::Released:
      // The releases go over the holder's bus connection, and so does a
      // call after them: once it is answered, the server has served them.
      references.clear();
      EXPECT_TRUE(holder.get(QStringLiteral("NAME")).ok());
      break;
    case TableCase::Meanwhile::HolderEnds:
      // Once the bus no longer knows the holder, it has told the server so,
      // before a call sent after that.
      python.closeWriteChannel();
      EXPECT_TRUE(testsupport::waitForEnd(python, QStringLiteral("the holder")));
      EXPECT_TRUE(testsupport::waitUntil("the bus to forget the holder", [&] {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(pythonName).value();
      }));
      EXPECT_TRUE(caller.get(QStringLiteral("NAME")).ok());
      break;
    case TableCase::Meanwhile::Replaced: {
      // The table's change cannot be stored as it is closed: OPENSERVER
      // answers that error, and opens the table anew all the same.
      const Result r = caller.invoke(QStringLiteral("OPENSERVER"));
      if (!r.ok()) {
        EXPECT_EQ(r.error->subSystem, QStringLiteral("DBFCDX")) << r.error->description.toStdString();
      }
      // the table replaced is still there while its SAVERECORD waits
      const Result used = Object::fromRef(QDBusConnection(QStringLiteral("caller")), ref, false).get(QStringLiteral("USED"));
      EXPECT_TRUE(used.ok()) << used.error->description.toStdString();
      break;
    }
    }
    answerBoxes();
  });
  holdBoxes();
  const Result r = Object::fromRef(QDBusConnection(QStringLiteral("caller")), ref, false).invoke(QStringLiteral("SAVERECORD"));
  EXPECT_EQ(box.value(QStringLiteral("text")).toString().toStdString(), c.boxText.toStdString());
  // SAVERECORD's own answer (the record was not stored), not a server that went away
  if (r.ok()) {
    EXPECT_EQ(r.value, QVariant(false));
  } else {
    EXPECT_EQ(r.error->subSystem, QStringLiteral("DBFCDX")) << r.error->description.toStdString();
  }
  const Result name = caller.get(QStringLiteral("NAME"));
  EXPECT_TRUE(name.ok()) << name.error->description.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    CVFSServ, TableGoesDuringABox,
    ::testing::Values(
        TableCase{"OpenedReadOnlyAndReleased", TableCase::Meanwhile::Released, QStringLiteral("OPENDB"),
                  {1, QStringLiteral("XX")}, kReadOnly},
        TableCase{"OpenedReadOnlyAndItsHolderLeavesTheBus", TableCase::Meanwhile::HolderEnds, QStringLiteral("OPENDB"),
                  {1, QStringLiteral("XX")}, kReadOnly},
        TableCase{"TheProfileTableReplaced", TableCase::Meanwhile::Replaced, QStringLiteral("SERVER"),
                  {QStringLiteral("CODE_NR"), QString(40, QLatin1Char('9'))},
                  QStringLiteral("Der Wert 9999999999999999999999999999999999999999 passt nicht in das Feld CODE_NR, "
                                 "Daten nicht gespeichert!")}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// SHOWMESSAGE with a text of megabytes: the box shows its beginning, cut
// with the mark, while it waits another client is served at once, and the
// call is answered once the box is.
TEST_F(BoxWaitTest, AHugeMessageIsCutAndOthersAreServedMeanwhile) {
  const Object server = startServer();
  ASSERT_FALSE(server.isNull());
  const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("other")); });
  const Object other = rootOn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other")));
  for (const qsizetype megabytes : {1, 16}) {
    const std::string what = std::to_string(megabytes) + " MB";
    QString text(megabytes << 20, QLatin1Char('w'));
    for (qsizetype i = 6; i < text.size(); i += 7) text[i] = QLatin1Char(' ');
    QJsonObject box;
    qint64 otherWaited = -1;
    QTimer::singleShot(0, [&] {
      box = boxShown(QStringLiteral("Civitect"));
      QElapsedTimer clock;
      clock.start();
      const Result name = other.get(QStringLiteral("NAME"));
      otherWaited = clock.elapsed();
      EXPECT_TRUE(name.ok()) << what;
      answerBoxes();
    });
    holdBoxes();
    QElapsedTimer clock;
    clock.start();
    const Result r = server.invoke(QStringLiteral("SHOWMESSAGE"), {QStringLiteral("INFO"), text});
    EXPECT_TRUE(r.ok()) << what << ": " << r.error->description.toStdString();
    EXPECT_LT(clock.elapsed(), 20000) << what;
    EXPECT_LT(otherWaited, 2000) << what;
    const QString shown = box.value(QStringLiteral("text")).toString();
    EXPECT_LE(shown.size(), ui::kBoxTextCharacters + 2 + ui::kBoxTextCutMark.size()) << what;
    EXPECT_TRUE(shown.endsWith(ui::kBoxTextCutMark)) << what;
    EXPECT_TRUE(text.startsWith(shown.chopped(ui::kBoxTextCutMark.size() + 2))) << what;
  }
}

} // namespace

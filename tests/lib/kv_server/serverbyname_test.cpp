// A table server worked by name over the bus: a server program hands the
// client a table object; every call crosses the session bus on a connection
// of its own, as the CAD side's calls do.
#include <QDBusConnection>
#include <QFile>
#include <gtest/gtest.h>

#include "lib/kv_server/dbserverbyname.h"
#include "platform/automation/automation.h"
#include "platform/xbase/table.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

// Registers a class, serves its root object on the session bus and drives tables through a second
// connection in the same process, comparing the answers with the file itself. The fixture prepares
// the server, the client's root object and a new table file; OPEN on the root yields a table
// object whose members are then invoked by string name. Steps that must succeed go through call(),
// which records a test failure on an error object, while tests that expect an error invoke
// directly and read the result. Closing a table and releasing its object are separate steps with
// different outcomes.
const QString kClassId = QStringLiteral("{5E0C1A77-0B1D-4C39-9E51-2D6A1F3B7C10}");
const QString kProgId = QStringLiteral("Civitect.TableTest");

// The serving program's root: hands out tables by name.
class Tables : public QObject {
  Q_OBJECT
public:
  // Q_INVOKABLE enters the method in the meta-object, which lets it be found by its name at run
  // time.
  Q_INVOKABLE QObject* OPEN(const QString& fileName) {
    // The driver name given here is what the failed-open test expects back as the error's
    // subSystem.
    auto* server = dbServerByName::openForClient<dbServerByName>(fileName, true, false, QStringLiteral("DBFCDX"));
    return server ? automation::handOver(server) : nullptr;
  }
};

class ServerByName : public ::testing::Test {
protected:
  void SetUp() override {
    // The client asks by kProgId while the server starts under kClassId; these keys link the two
    // names, so they must be written before either side starts.
    const automation::RegistrationOutcome r = automation::writeClassKeys({
        {kProgId, QStringLiteral("Tabellen")},
        {kProgId + QStringLiteral("\\CLSID"), kClassId},
        {QStringLiteral("CLSID\\") + kClassId, QStringLiteral("Tabellen")},
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    server = std::make_unique<automation::Server>(&tables, kClassId, QStringList{QStringLiteral("test")});
    ASSERT_TRUE(server->startUp()) << server->errorString().toStdString();
    client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("cadside"));
    // A fatal failure in SetUp skips the test body, but TearDown still runs and so must cope with
    // a half-built fixture.
    ASSERT_TRUE(client.isConnected());
    const automation::Result bound = automation::getActiveObject(kProgId, client);
    ASSERT_TRUE(bound.ok());
    root = automation::Object::from(bound.value);

    dir = testsupport::makeTempDir();
    path = dir + QStringLiteral("/FLAECHEN.DBF");
    // The field order matters: the tests address WERT as position 2 over the bus, and NAME as
    // index 0 in the engine's own table.
    xbase::Table::create(path.toStdString(), {{"NAME", 'C', 20, 0},
                                              {"WERT", 'N', 10, 2},
                                              {"DATUM", 'D', 8, 0},
                                              {"AKTIV", 'L', 1, 0},
                                              {"INFO", 'M', 10, 0}});
  }
  void TearDown() override {
    root = {};
    server.reset();
    // Frees the name for the next test's connectToBus; the connection itself lasts until the
    // client member, which still refers to it, is destroyed.
    QDBusConnection::disconnectFromBus(QStringLiteral("cadside"));
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
  // the caller still gets an object and has to check it.
  automation::Object open(const QString& file) {
    const automation::Result r = root.invoke(QStringLiteral("OPEN"), {file});
    EXPECT_TRUE(r.ok()) << (r.error ? r.error->description.toStdString() : std::string());
    return automation::Object::from(r.value);
  }
  QVariant call(const automation::Object& table, const QString& member, const QVariantList& args = {}) {
    const automation::Result r = table.invoke(member, args);
    EXPECT_TRUE(r.ok()) << member.toStdString() << ": "
                        << (r.error ? r.error->description.toStdString() : std::string());
    return r.value;
  }

  // Declared before server, which keeps a pointer to it: members are destroyed in reverse order,
  // so the root outlives the server.
  Tables tables;
  std::unique_ptr<automation::Server> server;
  // QDBusConnection has no default constructor; an unknown name gives a disconnected placeholder
  // until SetUp assigns the real one.
  QDBusConnection client{QStringLiteral("none")};
  automation::Object root;
  QString dir, path;
};

TEST_F(ServerByName, ClientAppendsWalksAndSeeksByName) {
  automation::Object t = open(path);
  ASSERT_FALSE(t.isNull());
  for (const auto& [name, value] : {std::pair{QStringLiteral("Nord"), 12.5}, {QStringLiteral("Süd"), 3.25}}) {
    EXPECT_EQ(call(t, QStringLiteral("APPEND")), QVariant(true));
    // The lower-case field name here and the lower-case member name in the commit below check that
    // case does not matter; the next line addresses a field by its position, counted from 1.
    call(t, QStringLiteral("FIELDPUT"), {QStringLiteral("name"), name});
    call(t, QStringLiteral("FIELDPUT"), {2, value});
    EXPECT_EQ(call(t, QStringLiteral("commit")), QVariant(true));
  }
  EXPECT_EQ(call(t, QStringLiteral("LASTREC")).toInt(), 2);
  EXPECT_EQ(call(t, QStringLiteral("FCOUNT")).toInt(), 5);
  EXPECT_EQ(call(t, QStringLiteral("FIELDPOS"), {QStringLiteral("wert")}).toInt(), 2);
  EXPECT_EQ(call(t, QStringLiteral("FIELDSPEC"), {QStringLiteral("WERT")}),
            QVariant(QVariantList{QStringLiteral("WERT"), QStringLiteral("N"), 10, 2}));

  call(t, QStringLiteral("GOTOP"));
  QStringList names;
  while (!call(t, QStringLiteral("EOF")).toBool()) {
    // NAME is stored padded to 20 characters, so the comparison needs the trimmed value.
    names << call(t, QStringLiteral("FieldGetTrim"), {QStringLiteral("NAME")}).toString();
    call(t, QStringLiteral("SKIP"));
  }
  EXPECT_EQ(names, (QStringList{QStringLiteral("Nord"), QStringLiteral("Süd")}));
  // Skipping past the last record leaves the position one beyond it: two records, so 3.
  EXPECT_EQ(call(t, QStringLiteral("RECNO")).toInt(), 3) << "at the end of the table";

  // The walk ended behind the last record, so a record has to be chosen again before reading.
  call(t, QStringLiteral("GOTO"), {2});
  EXPECT_DOUBLE_EQ(call(t, QStringLiteral("FIELDGET"), {QStringLiteral("WERT")}).toDouble(), 3.25);
  EXPECT_EQ(call(t, QStringLiteral("DELETE")), QVariant(true));
  EXPECT_EQ(call(t, QStringLiteral("DELETED")), QVariant(true));
  EXPECT_EQ(call(t, QStringLiteral("CLOSE")), QVariant(true));

  // What the client wrote is in the file for everyone.
  xbase::Table check(path.toStdString());
  // Record 2 was deleted above but still counts, because DELETE only marks it.
  ASSERT_EQ(check.recCount(), 2u);
  check.goTo(1);
  // Four letters and 16 blanks make up the field width of 20.
  EXPECT_EQ(check.get(0).asText(), "Nord                ");
}

TEST_F(ServerByName, MissingOrDamagedFileReachesTheClientAsErrorObject) {
  QFile damaged(dir + QStringLiteral("/KAPUTT.DBF"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(QByteArray(40, '\x03')); // a header that promises what the file lacks
  // Closing writes out the buffered bytes, so that OPEN finds them in the file.
  damaged.close();

  struct Case {
    QString file;
    qint64 code;
  };
  for (const Case& c : {Case{dir + QStringLiteral("/FEHLT.DBF"), dbServerByName::EG_OPEN},
                        Case{damaged.fileName(), dbServerByName::EG_CORRUPTION}}) {
    const automation::Result r = root.invoke(QStringLiteral("OPEN"), {c.file});
    // Must be fatal, since the lines below dereference r.error.
    ASSERT_FALSE(r.ok()) << c.file.toStdString() << " opened";
    EXPECT_EQ(r.error->kind, automation::ErrorKind::Exception);
    EXPECT_EQ(r.error->subSystem, QStringLiteral("DBFCDX"));
    EXPECT_EQ(r.error->code, c.code) << c.file.toStdString() << ": " << r.error->description.toStdString();
    EXPECT_TRUE(r.error->description.contains(c.file)) << r.error->description.toStdString();
  }
  // The root is not part of this count, which is 0 although the root is being served.
  EXPECT_EQ(server->exportedObjectCount(), 0) << "a table that did not open stays with nobody";
}

TEST_F(ServerByName, FaultsOfAnOpenTableAreErrorObjectsButARefusedLockIsFalse) {
  automation::Object t = open(path);
  call(t, QStringLiteral("APPEND"));
  // Stores record 1 in the file, so that the second table opened below can go to it and lock it.
  call(t, QStringLiteral("COMMIT"));

  const automation::Result unknown = t.invoke(QStringLiteral("FIELDGET"), {QStringLiteral("FEHLT")});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error->code, dbServerByName::EG_ARG);
  EXPECT_TRUE(unknown.error->description.contains(QStringLiteral("FEHLT")));

  // Another workstation holds the record: the lock is refused without an error.
  xbase::Table other(path.toStdString());
  other.goTo(1);
  ASSERT_TRUE(other.lockRecord(1));
  // call() also expects an answer without error, so this checks both that the refusal is a plain
  // value and that it is false.
  EXPECT_EQ(call(t, QStringLiteral("RLOCK")), QVariant(false));
  // The edit is accepted despite the foreign lock because it is only buffered; COMMIT is the step
  // that needs the record and answers false.
  call(t, QStringLiteral("FIELDPUT"), {QStringLiteral("NAME"), QStringLiteral("gesperrt")});
  EXPECT_EQ(call(t, QStringLiteral("COMMIT")), QVariant(false));
  other.unlockRecord(1);

  call(t, QStringLiteral("CLOSE"));
  // CLOSE shuts the table but leaves its object reachable, so the call still gets an answer, here
  // an error with its own code.
  const automation::Result closed = t.invoke(QStringLiteral("GOTOP"));
  ASSERT_FALSE(closed.ok()) << "a closed table answers with an error object";
  EXPECT_EQ(closed.error->code, dbServerByName::EG_NOTABLE);
}

TEST_F(ServerByName, ReleasedTableIsClosedAndGone) {
  automation::Object t = open(path);
  EXPECT_EQ(server->exportedObjectCount(), 1);
  t.release();
  // The release takes effect on the serving side with a delay, so the count is polled instead of
  // being read once.
  ASSERT_TRUE(testsupport::waitUntil("the released table to be dropped", [&] { return server->exportedObjectCount() == 0; }));
  // Exclusive use proves that no handle stayed open.
  xbase::OpenOptions exclusive;
  exclusive.shared = false;
  EXPECT_NO_THROW(xbase::Table(path.toStdString(), exclusive));
}

} // namespace

#include "serverbyname_test.moc"

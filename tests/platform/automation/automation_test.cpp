// The automation layer over a real session bus: a server and its clients on
// separate bus connections of this process, so every call crosses the bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/automation/automation.h"
#include "platform/automation/ddechannel.h"
#include "platform/automation/direct.h"
#include "platform/home/civitecthome.h"
#include "tests/support/createatonce.h"
#include "tests/support/modal.h"
#include "tests/support/program.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "platform/registry/registry.h"
#include "tests/platform/automation/testobjects.h"

using namespace automation;

namespace {

// Exports test applications through Server and calls them through Object, comparing values, errors
// and lifetimes on the two ways a call can take: the session bus and a direct socket. A client
// finds the server by the class keys that set-up writes, gets its root object and calls members by
// name. The first tests use the bus and cover dispatch, start-up and released objects; DirectTest
// adds the direct connection, which opens after a look-up. The last groups run the server as a
// process of its own, to send it raw frames, crowds of connections and signals and to measure its
// memory.
const QString kClassId = QStringLiteral("{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}");
const QString kProgId = QStringLiteral("Civitect.Test.Application");

void registerTestClass(const QString& progId, const QString& classId) {
  const RegistrationOutcome r = writeClassKeys({
      {progId, QStringLiteral("Testserver")},
      {progId + QStringLiteral("\\CurVer"), progId + QStringLiteral(".3")},
      {progId + QStringLiteral(".3"), QStringLiteral("Testserver")},
      {progId + QStringLiteral(".3\\CLSID"), classId},
      {QStringLiteral("CLSID\\") + classId, QStringLiteral("Testserver")},
  });
  ASSERT_TRUE(r.ok) << r.error.toStdString();
}

// Compares two values by kind and content: NIL, "" and 0 differ; 32- and
// 64-bit integers and floats are kinds of their own, and so are string lists
// and lists; object references compare by where they lead.
bool sameValue(const QVariant& a, const QVariant& b) {
  // The order of the checks matters. NIL is settled first, then object references by their own
  // comparison, and only then the exact type, so that an int 7 and a 64-bit 7 differ. Lists are
  // walked element by element, because QVariant's own comparison converts between number types and
  // would call a list of 1 equal to one of 1.0.
  if (a.isValid() != b.isValid()) return false;
  if (!a.isValid()) return true;
  const Object oa = Object::from(a), ob = Object::from(b);
  if (!oa.isNull() || !ob.isNull()) return !oa.isNull() && !ob.isNull() && oa == ob;
  if (a.metaType() != b.metaType()) return false;
  if (a.typeId() != QMetaType::QVariantList) return a == b;
  const QVariantList la = a.toList(), lb = b.toList();
  if (la.size() != lb.size()) return false;
  for (qsizetype i = 0; i < la.size(); ++i)
    if (!sameValue(la[i], lb[i])) return false;
  return true;
}

class AutomationTest : public ::testing::Test {
protected:
  // The keys are written before the server starts, and the client gets a named bus connection of
  // its own; on the server's connection its calls would not show what crossing the bus does to
  // them.
  void SetUp() override {
    registerTestClass(kProgId, kClassId);
    m_server = std::make_unique<Server>(&m_app, kClassId, QStringList{QStringLiteral("test")});
    ASSERT_TRUE(m_server->startUp()) << m_server->errorString().toStdString();
    m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    ASSERT_TRUE(m_client.isConnected());
  }
  void TearDown() override {
    // The server goes first, while the application object it exports is still alive, and the
    // client's connection is closed after it.
    m_server.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
  }

  Object bind(const QDBusConnection& connection) {
    const Result r = getActiveObject(kProgId, connection);
    EXPECT_TRUE(r.ok()) << (r.error ? r.error->description.toStdString() : std::string());
    return Object::from(r.value);
  }
  Object bind() { return bind(m_client); }

  TestApplication m_app;
  std::unique_ptr<Server> m_server;
  // QDBusConnection has no default constructor; this one is not connected until SetUp assigns the
  // real connection.
  QDBusConnection m_client{QString()};
};

// ---------------------------------------------------------------- values

struct ValueCase {
  const char* name;
  QVariant value;
  const char* valType; // what the server sees
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ValueRoundTrip : public AutomationTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueRoundTrip, ArrivesAndReturnsUnchanged) {
  const ValueCase& c = GetParam();
  const Object app = bind();
  // VALTYPE tells what kind arrived at the server, ECHO what came back. With ECHO alone, a value
  // changed on the way there and changed back on the return would look untouched.
  const Result type = app.invoke(QStringLiteral("VALTYPE"), {c.value});
  ASSERT_TRUE(type.ok()) << type.error->description.toStdString();
  EXPECT_EQ(type.value.toString().toStdString(), c.valType);
  const Result echo = app.invoke(QStringLiteral("ECHO"), {c.value});
  ASSERT_TRUE(echo.ok()) << echo.error->description.toStdString();
  EXPECT_TRUE(sameValue(echo.value, c.value))
      << "sent " << c.value.toString().toStdString() << " (" << c.value.typeName() << "), got "
      << echo.value.toString().toStdString() << " (" << (echo.value.isValid() ? echo.value.typeName() : "NIL") << ")";
}

// The cases sit where kinds are easily mixed up: NIL, empty text, 0 and false next to each other,
// a number of 2 to the 40th that does not fit 32 bits, a date with and without a time, and NIL as
// an element inside nested arrays, where it must keep its place.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueRoundTrip,
    ::testing::Values(
        ValueCase{"Nil", QVariant(), "U"},
        ValueCase{"EmptyText", QString(""), "C"},
        ValueCase{"Zero", 0, "N"},
        ValueCase{"False", false, "L"},
        ValueCase{"TextWithUmlauts", QStringLiteral("Grünfläche \"Süd\"\r\n|x"), "C"},
        ValueCase{"NegativeInteger", -17, "N"},
        ValueCase{"BeyondThirtyTwoBits", qlonglong(1) << 40, "N"},
        ValueCase{"Float", 1234.5678, "N"},
        ValueCase{"Date", QDate(2024, 2, 29), "D"},
        ValueCase{"DateTime", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120)), "D"},
        ValueCase{"EmptyArray", QVariantList{}, "A"},
        ValueCase{"NestedArrayWithNil",
                  QVariantList{1, QVariantList{QStringLiteral("a"), QVariant(), QVariantList{QDate(2001, 1, 2), 0.5}},
                               QString(""), QVariant()},
                  "A"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST_F(AutomationTest, PropertyKeepsNilApartFromEmptyTextAndZero) {
  const Object app = bind();
  for (const QVariant& v : {QVariant(), QVariant(QString("")), QVariant(0)}) {
    const Result put = app.put(QStringLiteral("CAPTION"), v);
    ASSERT_TRUE(put.ok());
    // Checks the answer of the assignment and a separate read, because a value could be answered
    // faithfully and yet be stored as something else.
    EXPECT_TRUE(sameValue(put.value, v));
    EXPECT_TRUE(sameValue(app.get(QStringLiteral("CAPTION")).value, v));
  }
}

// ---------------------------------------------------------------- names

TEST_F(AutomationTest, MemberNamesMatchWithoutCase) {
  const Object app = bind();
  for (const QString& name : {QStringLiteral("ADD"), QStringLiteral("add"), QStringLiteral("Add")})
    EXPECT_EQ(app.invoke(name, {2, 3}).value.toInt(), 5) << name.toStdString();
  EXPECT_EQ(app.get(QStringLiteral("name")).value.toString(), QStringLiteral("Testserver"));
  EXPECT_EQ(app.put(QStringLiteral("Counter"), 7).value.toInt(), 7);
  EXPECT_EQ(app.get(QStringLiteral("COUNTER")).value.toInt(), 7);
  // A method without arguments reads like a property, a property is invoked like one.
  EXPECT_TRUE(app.get(QStringLiteral("bump")).ok());
  // 7 was assigned and reading bump made it 8, which shows that the read really ran the method.
  EXPECT_EQ(m_app.counter(), 8);
  EXPECT_EQ(app.invoke(QStringLiteral("Name")).value.toString(), QStringLiteral("Testserver"));
}

TEST(AutomationDispatch, TheMostDerivedDeclarationOfAMemberIsCalled) {
  TestDerivedApplication app;
  // The base class's addition would give 3. The result 103 comes from the declaration in the
  // derived class, on the guarded and the unguarded way, and the name is listed once although two
  // classes declare it.
  EXPECT_EQ(invokeMember(&app, QStringLiteral("add"), {1, 2}).value.toInt(), 103);
  EXPECT_EQ(callMethodUnguarded(&app, QStringLiteral("add"), {1, 2}).value.toInt(), 103);
  EXPECT_EQ(memberNames(&app).count(QStringLiteral("ADD")), 1);
}

TEST(AutomationDispatch, UnguardedCallReachesOnlyMethodsAndLetsExceptionsThrough) {
  TestApplication app;
  EXPECT_TRUE(hasMethod(&app, QStringLiteral("join"), 1)); // default arguments left out
  EXPECT_FALSE(hasMethod(&app, QStringLiteral("ADD"), 1));
  EXPECT_FALSE(hasMethod(&app, QStringLiteral("NAME"), 0)); // a property is no method
  const Result property = callMethodUnguarded(&app, QStringLiteral("NAME"), {});
  ASSERT_FALSE(property.ok());
  EXPECT_EQ(int(property.error->kind), int(ErrorKind::UnknownMember));
  // Two integers are expected; a text that is no number is refused before the method runs, on the
  // unguarded way too.
  EXPECT_EQ(int(callMethodUnguarded(&app, QStringLiteral("ADD"), {QStringLiteral("zwei"), 1}).error->kind),
            int(ErrorKind::TypeMismatch));
  EXPECT_THROW(callMethodUnguarded(&app, QStringLiteral("THROWS"), {}), std::runtime_error);
  // Not guarded: the member's raised error is no concern of the caller here.
  EXPECT_TRUE(callMethodUnguarded(&app, QStringLiteral("REFUSE"), {}).ok());
  // REFUSE has raised an error that the unguarded call did not report. The guarded call after it
  // has to give 2, so the raised error must not spill over into the next call.
  EXPECT_EQ(invokeMember(&app, QStringLiteral("ADD"), {1, 1}).value.toInt(), 2);
}

TEST_F(AutomationTest, MembersListsWhatClientsMayCall) {
  const QStringList names = bind().members().value.toStringList();
  EXPECT_TRUE(names.contains(QStringLiteral("ADD")));
  EXPECT_TRUE(names.contains(QStringLiteral("CAPTION")));
  EXPECT_EQ(names.count(QStringLiteral("JOIN")), 1); // overloads from default arguments once
  EXPECT_FALSE(names.contains(QStringLiteral("deleteLater")));
  EXPECT_FALSE(names.contains(QStringLiteral("objectName")));
}

TEST_F(AutomationTest, DefaultArgumentsMayBeLeftOut) {
  const Object app = bind();
  // Left out, the second argument is a dash and the third is empty, which gives a- for a; with all
  // three given the result is a+b.
  EXPECT_EQ(app.invoke(QStringLiteral("JOIN"), {QStringLiteral("a")}).value.toString(), QStringLiteral("a-"));
  EXPECT_EQ(app.invoke(QStringLiteral("JOIN"), {QStringLiteral("a"), QStringLiteral("+"), QStringLiteral("b")}).value.toString(),
            QStringLiteral("a+b"));
}

// ---------------------------------------------------------------- errors

struct ErrorCase {
  const char* name;
  // Selects the kind of call. For get the arguments are ignored, and for put the first one is the
  // value assigned.
  const char* call; // "invoke", "get" or "put"
  const char* member;
  QVariantList args;
  ErrorKind kind;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CallErrors : public AutomationTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CallErrors, AnswerAnErrorObjectAndTheServerGoesOn) {
  const ErrorCase& c = GetParam();
  const Object app = bind();
  const QString member = QString::fromLatin1(c.member);
  const std::string call = c.call;
  const Result r = call == "invoke" ? app.invoke(member, c.args)
                   : call == "get"  ? app.get(member)
                                    : app.put(member, c.args.value(0));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(c.kind)) << r.error->description.toStdString();
  EXPECT_EQ(r.error->subSystem, kClientSubSystem);
  // The code is derived from the kind, so the expected one is built in the same way instead of
  // being written into each case. These errors arise in the automation layer and therefore carry
  // the client's sub-system, unlike those raised by a member.
  EXPECT_EQ(r.error->code, Error::make(c.kind, {}).code);
  EXPECT_FALSE(r.error->description.isEmpty());
  // One ordinary call after the refusal, on the same reference, shows that the server still
  // answers.
  EXPECT_EQ(app.invoke(QStringLiteral("ADD"), {1, 1}).value.toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CallErrors,
    ::testing::Values(
        ErrorCase{"UnknownMethod", "invoke", "NOSUCHTHING", {}, ErrorKind::UnknownMember},
        ErrorCase{"UnknownProperty", "get", "NOSUCHTHING", {}, ErrorKind::UnknownMember},
        ErrorCase{"NoDefaultValue", "get", "", {}, ErrorKind::UnknownMember},
        ErrorCase{"UnknownAssign", "put", "NOSUCHTHING", {1}, ErrorKind::UnknownMember},
        ErrorCase{"QObjectMembersAreHidden", "invoke", "deleteLater", {}, ErrorKind::UnknownMember},
        ErrorCase{"QObjectPropertiesAreHidden", "put", "objectName", {QStringLiteral("x")}, ErrorKind::UnknownMember},
        ErrorCase{"TooFewArguments", "invoke", "ADD", {1}, ErrorKind::BadArgumentCount},
        ErrorCase{"TooManyArguments", "invoke", "ECHO", {1, 2}, ErrorKind::BadArgumentCount},
        ErrorCase{"ArgumentsToAProperty", "invoke", "NAME", {1}, ErrorKind::BadArgumentCount},
        ErrorCase{"TextForANumber", "invoke", "ADD", {QStringLiteral("zwei"), 1}, ErrorKind::TypeMismatch},
        ErrorCase{"ArrayForANumberProperty", "put", "COUNTER", {QVariantList{1}}, ErrorKind::TypeMismatch},
        ErrorCase{"ReadOnlyProperty", "put", "NAME", {QStringLiteral("x")}, ErrorKind::ReadOnly}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(AutomationTest, ErrorRaisedByAMemberKeepsItsSubSystem) {
  const Result r = bind().invoke(QStringLiteral("refuse"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(ErrorKind::Exception));
  // The member's own sub-system, text and code 42 have to cross the bus unchanged; the layer adds
  // just the kind. Replacing them by its own words would hide from the caller which program
  // refused.
  EXPECT_EQ(r.error->subSystem, QStringLiteral("AutoCAD"));
  EXPECT_EQ(r.error->description, QStringLiteral("Die Zeichnung ist gesperrt."));
  EXPECT_EQ(r.error->code, 42);
}

TEST_F(AutomationTest, AnExceptionInAMemberAnswersTheCallAndTheServerGoesOn) {
  const Result r = bind().invoke(QStringLiteral("THROWS"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(ErrorKind::Exception));
  EXPECT_EQ(r.error->description, QStringLiteral("Tabelle beschädigt"));
  EXPECT_EQ(bind().invoke(QStringLiteral("ADD"), {1, 2}).value.toInt(), 3);
}

TEST_F(AutomationTest, MalformedRequestsFromOtherBindingsAreRefused) {
  // A raw call with the wrong signature, and a dictionary as an argument.
  QDBusMessage m = QDBusMessage::createMethodCall(m_server->busName(), "/", kInterface, "Invoke");
  // The numbers are sent as plain integers, while Invoke expects an array of variants as its
  // second argument. No member fits that signature, and the answer is the standard D-Bus error.
  m.setArguments({QStringLiteral("ADD"), 1, 2});
  QDBusMessage reply = m_client.call(m, QDBus::BlockWithGui);
  EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));

  QDBusArgument args;
  args.beginArray(QMetaType::fromType<QDBusVariant>());
  // Here the signature is right, an array of variants, but one of them holds a dictionary. The
  // message therefore reaches the server, whose conversion of the values refuses it with an error
  // of its own.
  args << QDBusVariant(QVariant::fromValue(QVariantMap{{QStringLiteral("a"), 1}}));
  args.endArray();
  m.setArguments({QStringLiteral("ECHO"), QVariant::fromValue(args)});
  reply = m_client.call(m, QDBus::BlockWithGui);
  EXPECT_EQ(reply.errorName(), kErrorPrefix + QStringLiteral("TypeMismatch"));
  EXPECT_EQ(bind().invoke(QStringLiteral("ADD"), {1, 1}).value.toInt(), 2);
}

// ---------------------------------------------------------------- identity

TEST_F(AutomationTest, ProgIdResolvesWithoutCaseThroughCurVer) {
  for (const QString& id : {kProgId, kProgId.toUpper(), QStringLiteral("civitect.test.APPLICATION")}) {
    const Result r = classIdForProgId(id);
    ASSERT_TRUE(r.ok()) << id.toStdString();
    EXPECT_EQ(r.value.toString(), kClassId);
    EXPECT_EQ(bind().service(), m_server->busName());
  }
  // Class ids in any spelling name one bus name.
  EXPECT_EQ(busNameForClassId(kClassId.toLower()), busNameForClassId(kClassId.mid(1, 36)));
}

TEST_F(AutomationTest, BindingFailsForUnknownOrStoppedServers) {
  Result r = getActiveObject(QStringLiteral("Nicht.Registriert"), m_client);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(ErrorKind::ClassNotRegistered));

  const Object app = bind();
  // The class keys stay in the registry after the shutdown. The program id therefore still
  // resolves, and the binding fails for want of a running server, not for want of a class.
  m_server->shutDown();
  r = getActiveObject(kProgId, m_client);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(ErrorKind::ServerUnavailable));
  r = app.get(QStringLiteral("NAME"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->subSystem, kClientSubSystem);
  EXPECT_EQ(r.error->description, QStringLiteral("Der Server ist nicht erreichbar.")) << "the bus's words, in German";
  // Without LocalServer32 the server cannot be created either.
  r = createObject(kProgId, 1000, m_client);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(ErrorKind::ClassNotRegistered));
  // A program that ends without taking the bus name is not waited for.
  ASSERT_TRUE(writeClassKeys({{QStringLiteral("CLSID\\") + kClassId + QStringLiteral("\\LocalServer32"),
                               QStringLiteral("/bin/true /Automation")}}).ok);
  // The program of this command ends at once. The limit given below is 60000 ms, but the call has
  // to be back within 10000, which shows that it watches the process and not just the clock.
  QElapsedTimer clock;
  clock.start();
  r = createObject(kProgId, 60000, m_client);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(ErrorKind::ServerUnavailable));
  EXPECT_TRUE(r.error->description.contains(QStringLiteral("beendet"))) << r.error->description.toStdString();
  EXPECT_LT(clock.elapsed(), 10000);
  // One that keeps running without taking it runs into the time-out.
  const QString silent = testsupport::homeDir() + QStringLiteral("/silent-server");
  // The script lives for three seconds and never asks for a bus name, so with a limit of 300 ms it
  // is still running when the time is up. The message has to name the limit.
  testsupport::writeFile(silent, "#!/bin/sh\nsleep 3\n");
  QFile::setPermissions(silent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(writeClassKeys({{QStringLiteral("CLSID\\") + kClassId + QStringLiteral("\\LocalServer32"),
                               silent + QStringLiteral(" /Automation")}}).ok);
  r = createObject(kProgId, 300, m_client);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(ErrorKind::ServerUnavailable));
  EXPECT_TRUE(r.error->description.contains(QStringLiteral("300 ms"))) << r.error->description.toStdString();
  // And one that does not exist cannot be started.
  ASSERT_TRUE(writeClassKeys({{QStringLiteral("CLSID\\") + kClassId + QStringLiteral("\\LocalServer32"),
                               QStringLiteral("/gibt/es/nicht /Automation")}}).ok);
  r = createObject(kProgId, 300, m_client);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(ErrorKind::ServerUnavailable));
}

TEST_F(AutomationTest, ASecondServerOfTheClassIsRefused) {
  TestApplication other;
  QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
  // The rival serves the same class and so claims the same bus name on another connection. It has
  // to report the name as taken, and the first server has to go on answering.
  Server rival(&other, kClassId, QStringList{QStringLiteral("x")}, second);
  EXPECT_FALSE(rival.startUp());
  EXPECT_FALSE(rival.errorString().isEmpty());
  EXPECT_TRUE(rival.nameTaken());
  EXPECT_EQ(bind().get(QStringLiteral("NAME")).value.toString(), QStringLiteral("Testserver"));
}

// ---------------------------------------------------------------- one start at a time

// A server program whose start-up takes a while: it writes its process id
// to a file, takes its bus name after half a second and serves until it is
// ended; or, when `takesName` is false, ends after that half second without
// taking it.
class SlowServer {
public:
  static inline const QString kProgId = QStringLiteral("Civitect.Test.Slow");
  static inline const QString kClassId = QStringLiteral("{5E1F0A2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B}");

  explicit SlowServer(bool takesName) {
    const QString dir = testsupport::makeTempDir(QStringLiteral("slow"));
    m_pidFile = dir + QStringLiteral("/pids");
    const QString script = dir + QStringLiteral("/slow-server");
    // The command line passes /Automation first, then the file for the process ids, then the bus
    // name or a dash. Each start appends its id as a line before it waits, so the number of lines
    // is the number of processes started, even of those that ended without the name.
    testsupport::writeFile(script, "#!/usr/bin/python3\n"
                                   "import dbus, os, sys, time\n"
                                   "with open(sys.argv[2], 'a') as f: f.write('%d\\n' % os.getpid())\n"
                                   "time.sleep(0.5)\n"
                                   "if sys.argv[3] != '-':\n"
                                   "    dbus.SessionBus().request_name(sys.argv[3], dbus.bus.NAME_FLAG_DO_NOT_QUEUE)\n"
                                   "    time.sleep(100)\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    registerTestClass(kProgId, kClassId);
    const QString command = script + QStringLiteral(" /Automation ") + m_pidFile + QLatin1Char(' ') +
                            (takesName ? busName() : QStringLiteral("-"));
    EXPECT_TRUE(writeClassKeys({{QStringLiteral("CLSID\\") + kClassId + QStringLiteral("\\LocalServer32"), command}}).ok);
  }
  // A server that took its name would sleep on for 100 seconds and keep the name on the bus, where
  // later tests of the same class would find it.
  ~SlowServer() {
    for (const QString& pid : pids()) ::kill(pid_t(pid.toLongLong()), SIGKILL);
  }
  static QString busName() { return busNameForClassId(kClassId); }
  // The processes started so far.
  QStringList pids() const {
    return QString::fromLatin1(testsupport::readFile(m_pidFile)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

private:
  QString m_pidFile;
};

TEST_F(AutomationTest, ClientsThatCreateAServerAtOneMomentStartOneProcess) {
  SlowServer slow(true);
  // Both clients have to end up bound to the same name, while the file of process ids holds a
  // single line.
  const QStringList answers = testsupport::createAtOnce(SlowServer::kProgId, 2);
  EXPECT_EQ(answers, QStringList(2, QStringLiteral("bound ") + SlowServer::busName()));
  EXPECT_EQ(slow.pids().size(), 1) << "started: " << slow.pids().join(' ').toStdString();
}

struct NestedStartCase {
  const char* name;
  bool takesName;
};
void PrintTo(const NestedStartCase& c, std::ostream* os) { *os << c.name; }

class NestedStart : public AutomationTest, public ::testing::WithParamInterface<NestedStartCase> {};

// A client's call that this process serves while it waits for the start of
// a server, and that creates the same server, waits for that start: it
// starts no second process, and when the start fails it fails with it at
// once instead of waiting out its time.
TEST_P(NestedStart, ACallServedDuringTheStartWaitsForIt) {
  const NestedStartCase& c = GetParam();
  SlowServer slow(c.takesName);
  QDBusMessage call = QDBusMessage::createMethodCall(m_server->busName(), QStringLiteral("/"), kInterface,
                                                    QStringLiteral("Invoke"));
  call.setArguments({QStringLiteral("CREATE"), *argsToWire({SlowServer::kProgId}, {}, nullptr)});
  // The nested call is only sent here. This process can serve it no sooner than createObject below
  // waits and lets events through, and that is what places it inside the running start.
  QDBusPendingCall nested = m_client.asyncCall(call);
  QElapsedTimer clock;
  clock.start();
  // The limit of 20000 ms is far above the half second that the server needs. When the server ends
  // without its name, both answers have to say so within 10000 ms, so neither may sit out its
  // limit.
  const Result outer = createObject(SlowServer::kProgId, 20000);
  ASSERT_TRUE(testsupport::waitUntil("the answer of the call served meanwhile", [&] { return nested.isFinished(); }));
  // The reply wraps the value in a D-Bus variant, which has to be opened before the text can be
  // read. CREATE answers with bound and the bus name, or with failed and the reason.
  const QString answer = nested.reply().arguments().value(0).value<QDBusVariant>().variant().toString();
  if (c.takesName) {
    ASSERT_TRUE(outer.ok()) << outer.error->description.toStdString();
    EXPECT_EQ(Object::from(outer.value).service(), SlowServer::busName());
    EXPECT_EQ(answer, QStringLiteral("bound ") + SlowServer::busName());
  } else {
    ASSERT_FALSE(outer.ok());
    EXPECT_TRUE(outer.error->description.contains(QStringLiteral("beendet"))) << outer.error->description.toStdString();
    EXPECT_TRUE(answer.startsWith(QStringLiteral("failed ")) && answer.contains(QStringLiteral("beendet")))
        << answer.toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
  }
  EXPECT_EQ(slow.pids().size(), 1) << "started: " << slow.pids().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Start, NestedStart,
                         ::testing::Values(NestedStartCase{"ServerComes", true},
                                           NestedStartCase{"ServerEndsWithoutItsName", false}),
                         [](const ::testing::TestParamInfo<NestedStartCase>& info) { return std::string(info.param.name); });

TEST(AutomationIdentity, InteractiveUnlessStartedByAnAutomationClient) {
  EXPECT_FALSE(startedByAutomation({QStringLiteral("/opt/x/korvalis")}));
  EXPECT_TRUE(startedByAutomation({QStringLiteral("korvalis"), QStringLiteral("/Automation")}));
  EXPECT_TRUE(startedByAutomation({QStringLiteral("korvalis"), QStringLiteral("-AUTOMATION")}));
  EXPECT_TRUE(startedByAutomation({QStringLiteral("korvalis"), QStringLiteral("-Embedding")}));
  // The program's own path does not count.
  EXPECT_FALSE(startedByAutomation({QStringLiteral("/Automation")}));
}

TEST(AutomationIdentity, ServerCommandLineKeepsBlanksInTheProgramPath) {
  // The path has a blank and no quotes, so cutting at the first blank would give /opt/Civitect.
  // The split comes where the switch begins; with quotes it comes at the closing one, and -x and
  // -y follow as arguments.
  ServerCommand c = splitServerCommand(QStringLiteral("/opt/Civitect Suite/DBK/korvalis /Automation"));
  EXPECT_EQ(c.program, QStringLiteral("/opt/Civitect Suite/DBK/korvalis"));
  EXPECT_EQ(c.arguments, QStringList{QStringLiteral("/Automation")});
  c = splitServerCommand(QStringLiteral("\"/opt/a b/CVFSServ\" /automation -x"));
  EXPECT_EQ(c.program, QStringLiteral("/opt/a b/CVFSServ"));
  EXPECT_EQ(c.arguments, (QStringList{QStringLiteral("/automation"), QStringLiteral("-x")}));
  c = splitServerCommand(QStringLiteral("\"/opt/a b/tool\" -y"));
  EXPECT_EQ(c.program, QStringLiteral("/opt/a b/tool"));
  EXPECT_EQ(c.arguments, QStringList{QStringLiteral("-y")});
}

// ---------------------------------------------------------------- objects

TEST_F(AutomationTest, HandedOutObjectLivesUntilItsClientReleasesIt) {
  const Object app = bind();
  Object table = Object::from(app.invoke(QStringLiteral("OPENDB"), {QStringLiteral("FL_Nord")}).value);
  ASSERT_FALSE(table.isNull());
  EXPECT_EQ(TestTable::alive, 1);
  const Result field = table.invoke(QStringLiteral("fieldget"), {QStringLiteral("name")});
  ASSERT_TRUE(field.ok()) << field.error->description.toStdString();
  EXPECT_EQ(field.value.toString(), QStringLiteral("FL_Nord"));
  EXPECT_EQ(app.invoke(QStringLiteral("VALTYPE"), {QVariant::fromValue(table)}).value.toString(), QStringLiteral("O"));
  // A copy shares the reference; the object goes with the last one.
  Object copy = table;
  table.release();
  // Gives a release sent by mistake the chance to arrive. If letting go of the first reference had
  // dropped the table, the read through the copy below would fail.
  QCoreApplication::processEvents();
  EXPECT_EQ(copy.get(QStringLiteral("ALIAS")).value.toString(), QStringLiteral("FL_Nord"));
  // The path is noted while the reference is still held, to ask for the same object again after
  // the last release. The server then has to answer that it knows no such object, although it is
  // running itself.
  const QString path = copy.path();
  copy.release();
  EXPECT_TRUE(testsupport::waitUntil("the released table to go", [] { return TestTable::alive == 0; }));
  EXPECT_EQ(m_server->exportedObjectCount(), 0);
  // A reference kept elsewhere no longer reaches it.
  const Result r = Object::fromRef(m_client, {m_server->busName(), path}, false).get(QStringLiteral("ALIAS"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(ErrorKind::UnknownObject));
}

TEST_F(AutomationTest, HandedOutObjectIsReleasedWhenItsClientLeavesTheBus) {
  Object mine = Object::from(bind().invoke(QStringLiteral("OPENDB"), {QStringLiteral("B")}).value);
  // gdbus opens a table and leaves the bus without releasing it.
  QProcess gdbus;
  gdbus.start(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                        m_server->busName(), QStringLiteral("--object-path"), QStringLiteral("/"),
                                        QStringLiteral("--method"), QStringLiteral("org.civitect.Automation.Invoke"),
                                        QStringLiteral("OpenDB"), QStringLiteral("[<'A'>]")});
  ASSERT_TRUE(testsupport::waitForEnd(gdbus, QStringLiteral("gdbus call OpenDB")));
  EXPECT_TRUE(QString::fromUtf8(gdbus.readAllStandardOutput()).contains(QStringLiteral("/objects/")));
  // Two tables were opened, one by each client. The count has to fall to one and not to zero: the
  // server lets go of what the departed client held and keeps what this client still holds.
  EXPECT_TRUE(testsupport::waitUntil("gdbus's table to go with gdbus", [] { return TestTable::alive == 1; }));
  EXPECT_EQ(m_server->exportedObjectCount(), 1);
  EXPECT_EQ(mine.get(QStringLiteral("ALIAS")).value.toString(), QStringLiteral("B"));
}

TEST_F(AutomationTest, HandedOutObjectNobodyWaitsForIsDeleted) {
  // A call that expects no reply (dbus-python's ignore_reply) opens a table.
  const int before = TestTable::alive;
  // The number alive is the same before the table is made and after it is deleted. Counting those
  // ever made tells the two apart, so the test waits first for the making and then for the
  // deletion.
  const int madeBefore = TestTable::made;
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import dbus, sys; b = dbus.SessionBus(); "
                               "dbus.Interface(b.get_object(sys.argv[1], '/', introspect=False), "
                               "'org.civitect.Automation').Invoke('OPENDB', dbus.Array(['X'], signature='v'), "
                               "signature='sav', ignore_reply=True); "
                               "b.flush()"),
                m_server->busName()});
  ASSERT_TRUE(testsupport::waitForEnd(python, QStringLiteral("the Python client")));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  // The call was served (the table was made) and the table is gone again.
  ASSERT_TRUE(testsupport::waitUntil("the call to be served", [&] { return TestTable::made == madeBefore + 1; }));
  EXPECT_TRUE(testsupport::waitUntil("the table nobody waits for to go", [&] { return TestTable::alive == before; }));
  EXPECT_EQ(m_server->exportedObjectCount(), 0);
}

TEST_F(AutomationTest, ObjectsOwnedByTheServerStayWhenReleased) {
  const Object app = bind();
  const Result chain = app.getPath({QStringLiteral("WINDOW"), QStringLiteral("objectName")});
  ASSERT_FALSE(chain.ok()); // QObject's own property is not offered
  // The window belongs to the application, which hands out the same object at each read. Two reads
  // give equal references and one exported object; the release takes it off the bus but must not
  // delete it, as the check of its name at the end shows.
  Object window = Object::from(app.get(QStringLiteral("window")).value);
  ASSERT_FALSE(window.isNull());
  EXPECT_EQ(Object::from(app.get(QStringLiteral("WINDOW")).value), window); // one path per object
  EXPECT_EQ(m_server->exportedObjectCount(), 1);
  window.release();
  EXPECT_TRUE(testsupport::waitUntil("the released window to leave the bus", [&] { return m_server->exportedObjectCount() == 0; }));
  EXPECT_EQ(m_app.windowObject()->objectName(), QStringLiteral("window")); // still alive
  // The root object passes as a reference to itself.
  EXPECT_EQ(Object::from(app.invoke(QStringLiteral("ECHO"), {QVariant::fromValue(app)}).value), app);
}

TEST_F(AutomationTest, PropertyChainFollowsObjects) {
  const Object app = bind();
  const Result r = app.getPath({QStringLiteral("window"), QStringLiteral("NOPE")});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(int(r.error->kind), int(ErrorKind::UnknownMember));
  // NAME is a text, so the second step has nothing to ask and the error is UnknownObject. In the
  // chain above, window is an object that merely lacks the member, which is UnknownMember.
  const Result notObject = app.getPath({QStringLiteral("NAME"), QStringLiteral("X")});
  ASSERT_FALSE(notObject.ok());
  EXPECT_EQ(int(notObject.error->kind), int(ErrorKind::UnknownObject));
}

// ---------------------------------------------------------------- re-entrancy

// "The caller": a second server of this process, on a bus connection of its
// own, so that the test server can call back into this process.
struct CallerServer {
  static inline const QString progId = QStringLiteral("Civitect.Test.Caller");
  static inline const QString classId = QStringLiteral("{11111111-2222-3333-4444-555555555555}");

  CallerServer() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"))) {
    registerTestClass(progId, classId);
    server = std::make_unique<Server>(&app, classId, QStringList{QStringLiteral("x")}, bus);
    // A constructor cannot use ASSERT, which returns a value-less result, so success is kept in a
    // field and asserted by the test.
    started = server->startUp();
  }
  // The server is shut down and deleted before the bus connection it serves on is closed. The
  // application is declared first and therefore outlives both.
  ~CallerServer() {
    server->shutDown();
    server.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
  }
  // The caller's root object, as handed to the other server.
  Object root() const { return Object::fromRef(bus, {server->busName(), QStringLiteral("/")}, false); }

  TestApplication app{QStringLiteral("Aufrufer")};
  QDBusConnection bus;
  std::unique_ptr<Server> server;
  bool started = false;
};

TEST_F(AutomationTest, ServerCallsBackIntoTheWaitingCaller) {
  // This process is also "the caller's" server: it calls the other server,
  // which calls back into it before it answers.
  CallerServer caller;
  ASSERT_TRUE(caller.started);

  const Object other = bind(caller.bus);
  const Object me = caller.root();
  // While this call waits for its answer, the other server calls add on the object it was given,
  // and that object lives in this very process. The wait has to serve incoming calls; if it did
  // not, each side would wait for the other.
  const Result r = other.invoke(QStringLiteral("CALLBACK"), {QVariant::fromValue(me), QStringLiteral("add")});
  ASSERT_TRUE(r.ok()) << r.error->description.toStdString();
  EXPECT_EQ(r.value.toInt(), 42);
}

TEST_F(AutomationTest, ModalMemberAnswersWhenItsDialogClosesAndOthersAreServedMeanwhile) {
  QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
  const Object other = bind(second);
  QString seenDuringDialog;
  // Once the dialog is open, another client calls; the dialog then closes itself.
  testsupport::ModalAnswerer answerer([&](QWidget* dialog) {
    seenDuringDialog = other.get(QStringLiteral("NAME")).value.toString();
    EXPECT_TRUE(testsupport::waitUntil("MODAL's dialog to close itself", [&] { return !dialog->isVisible(); }));
    return true;
  });
  QElapsedTimer clock;
  clock.start();
  const Result r = bind().invoke(QStringLiteral("MODAL"), {600});
  ASSERT_TRUE(r.ok()) << r.error->description.toStdString();
  EXPECT_TRUE(r.value.toBool());
  // The dialog is asked to stay for 600 ms; 50 ms are allowed for the coarseness of timers. A call
  // that answered before its dialog closed would come back well below that.
  EXPECT_GE(clock.elapsed(), 550);
  EXPECT_EQ(seenDuringDialog, QStringLiteral("Testserver"));
  EXPECT_EQ(answerer.answered().size(), 1);
}

// ---------------------------------------------------------------- a server that hangs

// A server that takes its bus names and then never reads a call (Python
// without a main loop): it hangs without leaving the bus.
TEST_F(AutomationTest, InTheTestEnvironmentACallToAHangingServerGivesUpNamingServerAndMember) {
  const QString appName = busNameForClassId(QStringLiteral("{99999999-8888-7777-6666-555555555555}"));
  const QString ddeName = busNameForDde(QStringLiteral("hangs"), QStringLiteral("SYSTEM"));
  QProcess server;
  server.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import dbus, sys, time; b = dbus.SessionBus(); "
                               "[b.request_name(n) for n in sys.argv[1:]]; time.sleep(100)"),
                appName, ddeName});
  // The names are the sign that the script has come as far as its sleep. Calling earlier would
  // meet a name that nobody owns and give another error than the time-out.
  ASSERT_TRUE(testsupport::waitUntil("the hanging server's bus names", [&] {
    return m_client.interface()->isServiceRegistered(appName).value() &&
           m_client.interface()->isServiceRegistered(ddeName).value();
  })) << server.readAllStandardError().toStdString();

  const QByteArray before = qgetenv(kCallTimeoutSwitch);
  // The switch lives in the environment of the whole test program. The guard puts the old value
  // back on each way out, including a failed ASSERT.
  const auto restore = qScopeGuard([&] { qputenv(kCallTimeoutSwitch, before); });
  qputenv(kCallTimeoutSwitch, "500");
  const Object hanging = Object::fromRef(m_client, {appName, QStringLiteral("/")}, false);
  struct Case {
    const char* member;
    std::function<Result()> call;
  };
  // The name of each case is at the same time a part of the message expected from it, so the error
  // has to name the call and its member along with the server and the limit of 500 ms.
  const Case cases[] = {{"Invoke(\"QUIT\")", [&] { return hanging.invoke(QStringLiteral("QUIT")); }},
                        {"Get(\"CAPTION\")", [&] { return hanging.get(QStringLiteral("CAPTION")); }},
                        {"Put(\"VISIBLE\")", [&] { return hanging.put(QStringLiteral("VISIBLE"), true); }},
                        {"Members", [&] { return hanging.members(); }}};
  QElapsedTimer clock;
  for (const Case& c : cases) {
    clock.restart();
    const Result r = c.call();
    ASSERT_FALSE(r.ok()) << c.member;
    EXPECT_GE(clock.elapsed(), 500) << c.member;
    EXPECT_LT(clock.elapsed(), testsupport::kWaitMs) << c.member;
    // The server is still on the bus, so it does not count as unavailable; what failed is the
    // transport of the answer.
    EXPECT_EQ(int(r.error->kind), int(ErrorKind::Transport)) << c.member;
    EXPECT_EQ(r.error->subSystem, kClientSubSystem) << c.member;
    for (const QString& part : {appName, QString::fromLatin1(c.member), QStringLiteral("500 ms")})
      EXPECT_TRUE(r.error->description.contains(part)) << r.error->description.toStdString();
  }
  QString error;
  clock.restart();
  EXPECT_FALSE(ddeExecute(QStringLiteral("hangs"), QStringLiteral("SYSTEM"), QStringLiteral("(F:NEU) "), &error));
  EXPECT_LT(clock.elapsed(), testsupport::kWaitMs);
  EXPECT_TRUE(error.contains(ddeName) && error.contains(QStringLiteral("Execute"))) << error.toStdString();

  // Without the switch a call waits as long as the server stays: here until
  // it is ended, and the bus answers for it.
  qunsetenv(kCallTimeoutSwitch);
  // The timer fires while the call below is waiting, so the wait has to let events through. Once
  // the process is killed its name leaves the bus, and that ends the call after at least 1500 ms,
  // without a word of the time-out switch in the message.
  QTimer::singleShot(1500, &server, [&] { server.kill(); });
  clock.restart();
  const Result r = hanging.get(QStringLiteral("CAPTION"));
  ASSERT_FALSE(r.ok());
  EXPECT_GE(clock.elapsed(), 1500) << r.error->description.toStdString();
  EXPECT_FALSE(r.error->description.contains(QLatin1String(kCallTimeoutSwitch))) << r.error->description.toStdString();
}

// ---------------------------------------------------------------- direct connections

// A client of the suite reaches the server directly once it has looked it up
// on the bus (bind); another bus connection of this process, which never
// looked it up, reaches it over the bus only.
class DirectTest : public AutomationTest {
protected:
  void SetUp() override {
    AutomationTest::SetUp();
    // This connection never looks the server up, which keeps its calls on the bus and gives the
    // tests a second way to compare with.
    m_busOnly = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("busonly"));
    ASSERT_TRUE(m_busOnly.isConnected());
  }
  void TearDown() override {
    AutomationTest::TearDown();
    QDBusConnection::disconnectFromBus(QStringLiteral("busonly"));
  }
  // Binds the server of `progId` on `connection` and waits for the direct
  // connection that opens after the look-up.
  static Object bindDirectly(const QString& progId, const QDBusConnection& connection) {
    const Result r = getActiveObject(progId, connection);
    EXPECT_TRUE(r.ok()) << (r.error ? r.error->description.toStdString() : std::string());
    const Object o = Object::from(r.value);
    // The look-up returns before the direct connection stands. Without this wait the first calls
    // could still go over the bus, and a test of the direct way would check the wrong one.
    EXPECT_TRUE(testsupport::waitUntil("the direct connection to " + progId, [&] { return o.isDirect(); }));
    return o;
  }
  Object direct() { return bindDirectly(kProgId, m_client); }
  Object overBus() const { return Object::fromRef(m_busOnly, {m_server->busName(), QStringLiteral("/")}, false); }

  QDBusConnection m_busOnly{QString()};
};

// The same result as a client sees it: values by kind and content, errors by
// kind, sub-system, code and text.
::testing::AssertionResult sameResult(const Result& a, const Result& b) {
  const auto text = [](const Result& r) {
    if (r.ok()) return QStringLiteral("%1 (%2)").arg(r.value.toString().left(200), QString::fromLatin1(r.value.typeName()));
    return QStringLiteral("error %1 [%2, %3]: %4")
        .arg(int(r.error->kind))
        .arg(r.error->subSystem)
        .arg(r.error->code)
        .arg(r.error->description);
  };
  // A success never equals an error. Values are compared by sameValue, so kinds count as well;
  // errors have to agree in all four parts, down to the text a user would read.
  const bool same = a.ok() == b.ok() &&
                    (a.ok() ? sameValue(a.value, b.value)
                            : a.error->kind == b.error->kind && a.error->subSystem == b.error->subSystem &&
                                  a.error->code == b.error->code && a.error->description == b.error->description);
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text(a).toStdString() << " against " << text(b).toStdString();
}

// One way to the server: its root and the bus connection its calls start from.
struct Way {
  Object root;
  QDBusConnection connection;
};

struct AlikeCase {
  const char* name;
  bool ok; // what the call answers
  // The first argument is the way under test. The second is the opposite one, for cases that fetch
  // an object there and use it here.
  std::function<Result(const Way& way, const Way& other)> call;
};
void PrintTo(const AlikeCase& c, std::ostream* os) { *os << c.name; }

class AnswersAlike : public DirectTest, public ::testing::WithParamInterface<AlikeCase> {};

TEST_P(AnswersAlike, OverTheDirectConnectionAndOverTheBus) {
  const AlikeCase& c = GetParam();
  const Way directly{direct(), m_client};
  const Way bus{overBus(), m_busOnly};
  ASSERT_FALSE(bus.root.isDirect());
  // The same call runs twice with the roles exchanged. Both ways reach one server, so what the
  // first run changes is there for the second; a case has to give the same answer regardless.
  const Result viaDirect = c.call(directly, bus);
  const Result viaBus = c.call(bus, directly);
  // A direct connection that broke down during the call would leave the bus to answer both runs,
  // and the comparison would pass without having compared anything.
  EXPECT_TRUE(directly.root.isDirect()) << "the calls went over the bus";
  // The expected outcome is checked on the bus's answer alone; the comparison that follows carries
  // it over to the direct one. Without it, two equal failures would pass for a success.
  EXPECT_EQ(viaBus.ok(), c.ok) << (viaBus.ok() ? std::string() : viaBus.error->description.toStdString());
  EXPECT_TRUE(sameResult(viaDirect, viaBus));
}

Result echo(const Way& way, const QVariant& value) { return way.root.invoke(QStringLiteral("ECHO"), {value}); }

// An array `depth` deep around `innermost`.
QVariant nested(int depth, const QVariant& innermost) {
  QVariant v = innermost;
  // Wraps once per round: depth 0 gives the inner value itself, depth 2 around 1 gives [[1]].
  for (int i = 0; i < depth; ++i) v = QVariantList{v};
  return v;
}

// A call of VALTYPE with a text that makes it `over` bytes past the largest
// message (what travels back is small: the text goes one way only).
Result kindOfLongText(const Way& way, qint64 over) {
  const QString name = QStringLiteral("VALTYPE");
  // What is left for the characters once the call, its path and name and the fixed share of a text
  // are taken off the largest message. Each x is one byte in UTF-8, so with over at 0 the message
  // is exactly full and at 1 it is one byte too long.
  const qint64 room = kLargestMessage - *callCost(QStringLiteral("/"), name, nullptr) - kTextOverhead;
  return way.root.invoke(name, {QString(qsizetype(room + over), QLatin1Char('x'))});
}

// Each case states whether the call succeeds and how it is made. Limits come in pairs, one exactly
// at the bound and one just past it, for nesting and for size, so a bound that is off by one on
// either way shows up. The same holds for surrogates: the pair travels, a lone half is refused.
INSTANTIATE_TEST_SUITE_P(
    Calls, AnswersAlike,
    ::testing::Values(
        AlikeCase{"Nil", true, [](const Way& w, const Way&) { return echo(w, QVariant()); }},
        AlikeCase{"EmptyText", true, [](const Way& w, const Way&) { return echo(w, QString("")); }},
        AlikeCase{"Text", true, [](const Way& w, const Way&) { return echo(w, QStringLiteral("Grünfläche \"Süd\"\r\n|x")); }},
        AlikeCase{"Zero", true, [](const Way& w, const Way&) { return echo(w, 0); }},
        AlikeCase{"Logic", true, [](const Way& w, const Way&) { return echo(w, false); }},
        AlikeCase{"BeyondThirtyTwoBits", true, [](const Way& w, const Way&) { return echo(w, qlonglong(1) << 40); }},
        AlikeCase{"SmallWideInteger", true, [](const Way& w, const Way&) { return echo(w, qulonglong(7)); }},
        AlikeCase{"Float", true, [](const Way& w, const Way&) { return echo(w, 1234.5678f); }},
        AlikeCase{"Date", true, [](const Way& w, const Way&) { return echo(w, QDate(2024, 2, 29)); }},
        AlikeCase{"DateTimeInUtc", true,
                  [](const Way& w, const Way&) {
                    return echo(w, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120), Qt::UTC));
                  }},
        AlikeCase{"InvalidDateIsNil", true, [](const Way& w, const Way&) { return echo(w, QDate()); }},
        AlikeCase{"NestedArrayWithNil", true,
                  [](const Way& w, const Way&) {
                    return echo(w, QVariantList{1, QVariantList{QStringLiteral("a"), QVariant(), QDate(2001, 1, 2)},
                                                QStringList{QStringLiteral("b")}});
                  }},
        AlikeCase{"KindOfAnArray", true,
                  [](const Way& w, const Way&) { return w.root.invoke(QStringLiteral("VALTYPE"), {QVariant(QVariantList{})}); }},
        AlikeCase{"Property", true, [](const Way& w, const Way&) { return w.root.get(QStringLiteral("name")); }},
        AlikeCase{"AssignmentAnswersTheValue", true,
                  [](const Way& w, const Way&) { return w.root.put(QStringLiteral("CAPTION"), QString("")); }},
        AlikeCase{"AssignmentOfNil", true,
                  [](const Way& w, const Way&) { return w.root.put(QStringLiteral("CAPTION"), QVariant()); }},
        AlikeCase{"Members", true, [](const Way& w, const Way&) { return w.root.members(); }},
        AlikeCase{"SeveralPropertiesTogether", true,
                  [](const Way& w, const Way&) {
                    // each answer in its place, a refusal among them too
                    QVariantList each;
                    // Four names are asked for together and one of them does not exist. Its
                    // refusal is turned into a text, so that the whole answer can be compared as
                    // one list, with each entry at the position of its name.
                    for (const Result& r : w.root.getEach({QStringLiteral("NAME"), QStringLiteral("NOSUCHTHING"),
                                                           QStringLiteral("WINDOW"), QStringLiteral("COUNTER")}))
                      each.append(r.ok() ? r.value : QVariant(QStringLiteral("Fehler: ") + r.error->description));
                    return Result{each, {}};
                  }},
        AlikeCase{"ObjectOfTheServer", true, [](const Way& w, const Way&) { return w.root.get(QStringLiteral("WINDOW")); }},
        AlikeCase{"TheRootAsAnArgument", true,
                  [](const Way& w, const Way&) { return w.root.invoke(QStringLiteral("ECHO"), {QVariant::fromValue(w.root)}); }},
        AlikeCase{"HandedOutObject", true,
                  [](const Way& w, const Way&) {
                    const Object table = Object::from(w.root.invoke(QStringLiteral("OPENDB"), {QStringLiteral("Nord")}).value);
                    return table.invoke(QStringLiteral("FIELDGET"), {QStringLiteral("name")});
                  }},
        AlikeCase{"ObjectHandedOutOnTheOtherWay", true,
                  [](const Way& w, const Way& other) {
                    // handed out on the other way, passed on this one and used on what comes back
                    const Object table = Object::from(other.root.invoke(QStringLiteral("OPENDB"), {QStringLiteral("Süd")}).value);
                    const Object back = Object::from(w.root.invoke(QStringLiteral("ECHO"), {QVariant::fromValue(table)}).value);
                    return back.get(QStringLiteral("ALIAS"));
                  }},
        AlikeCase{"ReferenceOfTheOtherWayUsedHere", true,
                  [](const Way& w, const Way& other) {
                    const Object table = Object::from(other.root.invoke(QStringLiteral("OPENDB"), {QStringLiteral("Ost")}).value);
                    return Object::fromRef(w.connection, table.ref(), false).invoke(QStringLiteral("FIELDGET"), {QStringLiteral("NAME")});
                  }},
        AlikeCase{"ObjectThatIsGone", false,
                  [](const Way& w, const Way&) {
                    // A well-formed path on the right server under which no object was handed out;
                    // the failure has to come from the server's look-up of the object.
                    return Object::fromRef(w.connection, {w.root.service(), QStringLiteral("/objects/999")}, false)
                        .get(QStringLiteral("ALIAS"));
                  }},
        AlikeCase{"UnknownMethod", false, [](const Way& w, const Way&) { return w.root.invoke(QStringLiteral("NOSUCHTHING")); }},
        AlikeCase{"UnknownProperty", false, [](const Way& w, const Way&) { return w.root.get(QStringLiteral("NOSUCHTHING")); }},
        AlikeCase{"UnknownAssignment", false,
                  [](const Way& w, const Way&) { return w.root.put(QStringLiteral("NOSUCHTHING"), 1); }},
        AlikeCase{"NoDefaultValue", false, [](const Way& w, const Way&) { return w.root.get(QString()); }},
        AlikeCase{"TooFewArguments", false, [](const Way& w, const Way&) { return w.root.invoke(QStringLiteral("ADD"), {1}); }},
        AlikeCase{"TooManyArguments", false,
                  [](const Way& w, const Way&) { return w.root.invoke(QStringLiteral("ECHO"), {1, 2}); }},
        AlikeCase{"TextForANumber", false,
                  [](const Way& w, const Way&) { return w.root.invoke(QStringLiteral("ADD"), {QStringLiteral("zwei"), 1}); }},
        AlikeCase{"ReadOnlyProperty", false, [](const Way& w, const Way&) { return w.root.put(QStringLiteral("NAME"), 1); }},
        AlikeCase{"ValueThatCannotTravel", false,
                  [](const Way& w, const Way&) { return echo(w, QVariant::fromValue(QPoint(1, 2))); }},
        AlikeCase{"NumberTooLarge", false,
                  [](const Way& w, const Way&) { return echo(w, std::numeric_limits<qulonglong>::max()); }},
        AlikeCase{"ErrorRaisedByTheMember", false, [](const Way& w, const Way&) { return w.root.invoke(QStringLiteral("REFUSE")); }},
        AlikeCase{"Exception", false, [](const Way& w, const Way&) { return w.root.invoke(QStringLiteral("THROWS")); }},
        // kinds told apart
        AlikeCase{"IntegersWideIntegersAndFloats", true,
                  [](const Way& w, const Way&) { return echo(w, QVariantList{1, qlonglong(1) << 40, 1.0, 2.5f, -0.0}); }},
        AlikeCase{"StringListComesBackAsAList", true,
                  [](const Way& w, const Way&) { return echo(w, QStringList{QStringLiteral("a"), QString()}); }},
        // texts
        AlikeCase{"TextWithNul", false,
                  [](const Way& w, const Way&) { return echo(w, QString::fromUtf16(u"a\0b", 3)); }},
        AlikeCase{"LoneHighSurrogate", false,
                  [](const Way& w, const Way&) { return echo(w, QString(QChar(0xD83D)) + QStringLiteral("x")); }},
        AlikeCase{"LoneLowSurrogateInAnArray", false,
                  [](const Way& w, const Way&) { return echo(w, QVariantList{QStringLiteral("x") + QChar(0xDE00)}); }},
        AlikeCase{"SurrogatePair", true, [](const Way& w, const Way&) { return echo(w, QStringLiteral("Baum \U0001F333")); }},
        AlikeCase{"NameWithNul", false,
                  [](const Way& w, const Way&) { return w.root.invoke(QString::fromUtf16(u"EC\0HO", 5), {1}); }},
        // nesting
        AlikeCase{"NestingAtTheLimit", true,
                  [](const Way& w, const Way&) { return echo(w, nested(kDeepestNesting, QVariant())); }},
        AlikeCase{"NestingAtTheLimitAroundAReference", true,
                  [](const Way& w, const Way&) { return echo(w, nested(kDeepestNesting, QVariant::fromValue(w.root))); }},
        AlikeCase{"AssignmentNestedAtTheLimit", true,
                  [](const Way& w, const Way&) { return w.root.put(QStringLiteral("CAPTION"), nested(kDeepestNesting, QDate(2024, 1, 2))); }},
        AlikeCase{"NestingPastTheLimit", false,
                  [](const Way& w, const Way&) { return echo(w, nested(kDeepestNesting + 1, 1)); }},
        // size
        AlikeCase{"SizeAtTheLimit", true, [](const Way& w, const Way&) { return kindOfLongText(w, 0); }},
        AlikeCase{"SizePastTheLimit", false, [](const Way& w, const Way&) { return kindOfLongText(w, 1); }},
        AlikeCase{"ThreeMillionNils", false,
                  [](const Way& w, const Way&) { return echo(w, QVariantList(3'000'000, QVariant())); }}),
    [](const ::testing::TestParamInfo<AlikeCase>& info) { return std::string(info.param.name); });

TEST_F(DirectTest, EachHoldGoesTheWayItCameAndAReferenceWorksOnBothWays) {
  const Object app = direct();
  const Object bus = overBus();
  Object table = Object::from(app.invoke(QStringLiteral("OPENDB"), {QStringLiteral("Nord")}).value);
  Object busTable = Object::from(bus.invoke(QStringLiteral("OPENDB"), {QStringLiteral("Süd")}).value);
  ASSERT_TRUE(table.isDirect());
  ASSERT_FALSE(busTable.isDirect());
  EXPECT_EQ(TestTable::alive, 2);
  // Either reference reaches its table on the other way too.
  EXPECT_EQ(Object::fromRef(m_busOnly, table.ref(), false).get(QStringLiteral("ALIAS")).value.toString(),
            QStringLiteral("Nord"));
  // The table was handed out over the bus, but a reference made for a connection that has a direct
  // way uses that way. The way belongs to the connection, not to the object.
  const Object reached = Object::fromRef(m_client, busTable.ref(), false);
  EXPECT_TRUE(reached.isDirect());
  EXPECT_EQ(reached.get(QStringLiteral("ALIAS")).value.toString(), QStringLiteral("Süd"));
  EXPECT_EQ(bus.invoke(QStringLiteral("VALTYPE"), {QVariant::fromValue(table)}).value.toString(), QStringLiteral("O"));
  EXPECT_EQ(app.invoke(QStringLiteral("VALTYPE"), {QVariant::fromValue(busTable)}).value.toString(), QStringLiteral("O"));
  // The release of each goes where its hold was counted.
  table.release();
  // One table goes and the other stays, which shows that the release was counted against the right
  // hold. Had it been sent on the other way, the number alive would have stayed at two.
  EXPECT_TRUE(testsupport::waitUntil("the table held directly to go", [] { return TestTable::alive == 1; }));
  busTable.release();
  EXPECT_TRUE(testsupport::waitUntil("the table held over the bus to go", [] { return TestTable::alive == 0; }));
  EXPECT_EQ(m_server->exportedObjectCount(), 0);
}

TEST_F(DirectTest, WhatADirectClientHoldsGoesWhenItEnds) {
  // A client in a process of its own opens a table directly and ends
  // without releasing it.
  const QStringList lines = testsupport::programOutput(QStringLiteral(AUTOMATION_TESTSERVER_PROGRAM),
                                                       {QStringLiteral("--client"), kProgId});
  ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("direct"));
  EXPECT_TRUE(testsupport::waitUntil("the table of the client that ended to go", [] { return TestTable::alive == 0; }));
  EXPECT_EQ(m_server->exportedObjectCount(), 0);
  // Its reference leads nowhere any more.
  const Result gone = Object::fromRef(m_busOnly, {m_server->busName(), lines[1]}, false).get(QStringLiteral("ALIAS"));
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(int(gone.error->kind), int(ErrorKind::UnknownObject)) << gone.error->description.toStdString();
}

TEST_F(DirectTest, CallsHeldOverBothWaysAreServedInTheOrderTheyCame) {
  const Object app = direct();
  // From here on requests pile up in the server instead of being served. The Put over the bus is
  // sent first and seen to be held before the direct call starts, which fixes the order of
  // arrival.
  m_server->holdRequests();
  QDBusMessage put = QDBusMessage::createMethodCall(m_server->busName(), QStringLiteral("/"), kInterface, QStringLiteral("Put"));
  put.setArguments({QStringLiteral("COUNTER"), QVariant::fromValue(QDBusVariant(5))});
  const QDBusPendingCall first = m_busOnly.asyncCall(put);
  ASSERT_TRUE(testsupport::waitUntil("the call over the bus to be held", [&] { return m_server->heldRequestCount() == 1; }));
  // The direct call waits, held behind it, until both are let go.
  QTimer letGo;
  letGo.setInterval(10);
  // The direct call below blocks this thread until it is answered, so nothing after it could
  // release the requests. The timer fires during that wait, checks every 10 ms whether both calls
  // are held and then lets them go.
  QObject::connect(&letGo, &QTimer::timeout, [&] {
    if (m_server->heldRequestCount() < 2) return;
    letGo.stop();
    m_server->releaseRequests();
  });
  letGo.start();
  const Result bump = app.invoke(QStringLiteral("BUMP"));
  ASSERT_TRUE(bump.ok()) << bump.error->description.toStdString();
  ASSERT_TRUE(testsupport::waitUntil("the answer over the bus", [&] { return first.isFinished(); }));
  // The counter tells the order: 5 assigned and then bumped gives 6. Served the other way round,
  // the bump would count up from the old value and the assignment would leave 5.
  EXPECT_EQ(m_app.counter(), 6) << "5 assigned first, then bumped";
}

TEST_F(DirectTest, CallsOnTheConnectionOfAMemberThatWaitsAreServedInTheirOrder) {
  // While MODAL's dialog runs, the same client calls again over the same
  // connection: several calls at once, then one more.
  const Object app = direct();
  QVariantList seen;
  testsupport::ModalAnswerer answerer([&](QWidget* dialog) {
    // Sets a known value first: the three reads sent together have to find 1, and the single read
    // after the bump has to find 2. An answer given to the wrong call would show as a number in
    // the place of a text.
    app.put(QStringLiteral("COUNTER"), 1);
    for (const Result& r : app.getEach({QStringLiteral("NAME"), QStringLiteral("COUNTER"), QStringLiteral("NAME")}))
      seen.append(r.ok() ? r.value : QVariant(r.error->description));
    app.invoke(QStringLiteral("BUMP"));
    seen.append(app.get(QStringLiteral("COUNTER")).value);
    EXPECT_TRUE(testsupport::waitUntil("MODAL's dialog to close itself", [&] { return !dialog->isVisible(); }));
    return true;
  });
  const Result r = app.invoke(QStringLiteral("MODAL"), {300});
  ASSERT_TRUE(r.ok()) << r.error->description.toStdString();
  EXPECT_TRUE(r.value.toBool());
  EXPECT_EQ(seen, (QVariantList{QStringLiteral("Testserver"), 1, QStringLiteral("Testserver"), 2}));
  EXPECT_TRUE(app.isDirect());
}

// A client holds a table; another calls its member LINGER, which lets
// events through as a box does, and meanwhile the table is let go of: the
// table stays until LINGER has answered, and goes then.
class LetGoWhileItsMemberRuns;
struct LetGoCase {
  const char* name;
  bool direct;       // the holder reaches the server directly
  bool holderLeaves; // the holder is a process that ends (leaves the bus, its direct connection closes)
  // What happens while LINGER runs (for a holder of this process).
  std::function<void(LetGoWhileItsMemberRuns& test, Object& table)> letGo;
};
void PrintTo(const LetGoCase& c, std::ostream* os) { *os << c.name; }

class LetGoWhileItsMemberRuns : public DirectTest, public ::testing::WithParamInterface<LetGoCase> {
public:
  // The cases' functions are not members of the fixture and could not reach its protected
  // connection otherwise.
  const QDBusConnection& busOnly() const { return m_busOnly; }
  void waitForNoReferences() {
    // Waiting for the count of references makes sure that the server has already dealt with the
    // release while LINGER is still running. Without it the check that the table is alive could
    // pass just because the release had not arrived.
    EXPECT_TRUE(testsupport::waitUntil("the server to let go of the holder's references",
                                       [this] { return m_server->heldReferenceCount() == 0; }));
  }
};

TEST_P(LetGoWhileItsMemberRuns, TheObjectStaysUntilTheMemberHasAnswered) {
  const LetGoCase& c = GetParam();
  // Both counters are static and shared by the tests of this program, so the checks compare with
  // the values found here and not with fixed numbers.
  const int aliveBefore = TestTable::alive;
  const int destroyedBefore = TestTable::destroyedLingering;
  QProcess holder;
  Object table; // the holder's, when it is this process
  ObjectRef ref;
  if (c.holderLeaves) {
    holder.start(QStringLiteral(AUTOMATION_TESTSERVER_PROGRAM),
                 {QStringLiteral("--hold"), kProgId, c.direct ? QStringLiteral("direct") : QStringLiteral("bus")});
    // The holder writes the path of its table once it has opened it, and then keeps running until
    // its input is closed. Its line is therefore both the signal to go on and the reference to
    // use.
    ASSERT_TRUE(testsupport::waitUntil("the holder's table", [&] { return holder.canReadLine(); }))
        << holder.readAllStandardError().toStdString();
    ref = {m_server->busName(), QString::fromUtf8(holder.readLine()).trimmed()};
  } else {
    const Object root = c.direct ? direct() : overBus();
    table = Object::from(root.invoke(QStringLiteral("OPENDB"), {QStringLiteral("Nord")}).value);
    ASSERT_FALSE(table.isNull());
    ASSERT_EQ(table.isDirect(), c.direct);
    ref = table.ref();
  }
  ASSERT_EQ(TestTable::alive, aliveBefore + 1);
  // Called from inside LINGER, that is with the table's own member still on the stack. It lets the
  // holder go and then checks that the table has not been deleted under the running member.
  TestTable::whileLingering = [&] {
    if (c.holderLeaves) {
      holder.closeWriteChannel();
      EXPECT_TRUE(testsupport::waitForEnd(holder, QStringLiteral("the holder")));
      waitForNoReferences();
    } else {
      c.letGo(*this, table);
    }
    EXPECT_EQ(TestTable::alive, aliveBefore + 1) << "the table went while LINGER ran";
  };
  // The function refers to local variables of this test but is stored in a static member. It has
  // to be cleared before they go, also when an ASSERT returns early.
  const auto forget = qScopeGuard([] { TestTable::whileLingering = nullptr; });
  // The caller of LINGER holds no reference of its own.
  const Result r = Object::fromRef(m_busOnly, ref, false).invoke(QStringLiteral("LINGER"));
  ASSERT_TRUE(r.ok()) << r.error->description.toStdString();
  EXPECT_EQ(r.value.toString(), QStringLiteral("Nord"));
  // Counts tables destroyed while lingering. The number must not have risen, although the table is
  // gone shortly after the member has answered.
  EXPECT_EQ(TestTable::destroyedLingering, destroyedBefore);
  EXPECT_TRUE(testsupport::waitUntil("the table to go once LINGER has answered",
                                     [&] { return TestTable::alive == aliveBefore; }));
  EXPECT_EQ(m_server->exportedObjectCount(), 0);
}

void releaseIt(LetGoWhileItsMemberRuns& test, Object& table) {
  table.release();
  test.waitForNoReferences();
}

INSTANTIATE_TEST_SUITE_P(
    Automation, LetGoWhileItsMemberRuns,
    ::testing::Values(
        LetGoCase{"ReleasedOverTheBus", false, false, releaseIt},
        LetGoCase{"ReleasedDirectly", true, false, releaseIt},
        LetGoCase{"ItsHolderLeavesTheBus", false, true, {}},
        LetGoCase{"ItsHoldersDirectConnectionCloses", true, true, {}},
        // another member deletes the table (later) while the holder keeps it
        LetGoCase{"DeletedByAnotherMember", false, false,
                  [](LetGoWhileItsMemberRuns& test, Object& table) {
                    const Result r = Object::fromRef(test.busOnly(), table.ref(), false).invoke(QStringLiteral("DISCARD"));
                    EXPECT_TRUE(r.ok()) << r.error->description.toStdString();
                    // what deleteLater posted is delivered now, not only once LINGER's loop is left
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                  }}),
    [](const ::testing::TestParamInfo<LetGoCase>& info) { return std::string(info.param.name); });

TEST_F(DirectTest, ServerAndCallerCallEachOtherDirectly) {
  // This process also serves "the caller", on a bus connection of its own.
  CallerServer caller;
  ASSERT_TRUE(caller.started);
  // The caller reaches the server directly; the server (whose outgoing
  // calls start from the session bus connection) reaches the caller so too.
  const Object other = bindDirectly(kProgId, caller.bus);
  // The look-up has to be made on the session bus connection, because the server's outgoing calls
  // start there and a direct way belongs to the connection that looked the other side up. The
  // assertion below confirms it before the nested call is made.
  const Object back = bindDirectly(CallerServer::progId, QDBusConnection::sessionBus());
  const Object me = caller.root();
  ASSERT_TRUE(Object::fromRef(QDBusConnection::sessionBus(), me.ref(), false).isDirect());
  const Result r = other.invoke(QStringLiteral("CALLBACK"), {QVariant::fromValue(me), QStringLiteral("add")});
  ASSERT_TRUE(r.ok()) << r.error->description.toStdString();
  EXPECT_EQ(r.value.toInt(), 42);
}

TEST_F(DirectTest, AServerThatEndsIsReportedAsOverTheBus) {
  const QString endingProgId = QStringLiteral("Civitect.Test.Ending");
  const QString endingClass = QStringLiteral("{7E57E4D5-0000-4000-8000-0000000000E1}");
  registerTestClass(endingProgId, endingClass);
  const QString name = busNameForClassId(endingClass);
  struct Seen {
    Result during; // the call in which the server ends
    Result after;  // a call once it has gone
  };
  const auto endServer = [&](bool directly) {
    Seen seen;
    QProcess server;
    server.start(QStringLiteral(AUTOMATION_TESTSERVER_PROGRAM), {endingClass});
    // ASSERT_TRUE returns without a value, which a function returning Seen does not allow. The
    // lambda around it takes the return; a failure is recorded, and the surrounding function goes
    // on.
    [&] {
      ASSERT_TRUE(testsupport::waitUntil("the test server to be ready", [&] { return server.canReadLine(); }))
          << server.readAllStandardError().toStdString();
    }();
    const Object app = directly ? bindDirectly(endingProgId, m_client)
                                : Object::fromRef(m_busOnly, {name, QStringLiteral("/")}, false);
    EXPECT_EQ(app.get(QStringLiteral("NAME")).value.toString(), QStringLiteral("Testserver"));
    EXPECT_EQ(app.isDirect(), directly);
    seen.during = app.invoke(QStringLiteral("END"));
    EXPECT_TRUE(testsupport::waitForEnd(server, QStringLiteral("the test server after END")));
    // The process has ended, but the bus may need a moment longer to drop its name. The second
    // call waits for that, so that both runs meet the same state and their errors can be compared.
    EXPECT_TRUE(testsupport::waitUntil("the ended server's bus name to go",
                                       [&] { return !m_busOnly.interface()->isServiceRegistered(name).value(); }));
    seen.after = app.get(QStringLiteral("NAME"));
    return seen;
  };
  const Seen bus = endServer(false);
  const Seen directly = endServer(true);
  ASSERT_FALSE(bus.during.ok());
  // The two moments differ in kind: a call whose server ends under it fails in transport, a call
  // made afterwards finds no server. The direct way has to report the same two errors with the
  // same words.
  EXPECT_EQ(int(bus.during.error->kind), int(ErrorKind::Transport)) << bus.during.error->description.toStdString();
  ASSERT_FALSE(bus.after.ok());
  EXPECT_EQ(int(bus.after.error->kind), int(ErrorKind::ServerUnavailable)) << bus.after.error->description.toStdString();
  EXPECT_TRUE(sameResult(directly.during, bus.during));
  EXPECT_TRUE(sameResult(directly.after, bus.after));
}

TEST_F(DirectTest, OnlyThisUserReachesTheSocketAndOnlyTheServerItNames) {
  // A runtime folder that others may enter is closed when a server listens in it.
  const QByteArray folder = QFile::encodeName(home::runtimeDir());
  // Opens the folder to others on purpose. Starting a server in it has to narrow the rights to the
  // owner's, 0700, and must not rely on how the folder was created.
  ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
  TestApplication otherApp;
  const QString otherClass = QStringLiteral("{0F0F0F0F-1111-4222-8333-444455556666}");
  Server other(&otherApp, otherClass, QStringList{QStringLiteral("x")},
               QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other")));
  ASSERT_TRUE(other.startUp());
  struct stat st {};
  ASSERT_EQ(::stat(folder.constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The bus tells the socket's path; the socket is the user's alone.
  QDBusMessage ask = QDBusMessage::createMethodCall(other.busName(), QStringLiteral("/"), direct::kPeerInterface,
                                                    direct::kAddressMethod);
  const QDBusMessage answer = m_busOnly.call(ask, QDBus::BlockWithGui);
  ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
  const QByteArray path = QFile::encodeName(answer.arguments().value(0).toString());
  ASSERT_TRUE(path.startsWith(folder + '/')) << path.toStdString();
  ASSERT_EQ(::stat(path.constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A client that names another server than the one listening is sent away.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies the path without a terminating zero; the structure was zeroed above, which supplies it.
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  direct::Socket socket(fd);
  QList<QByteArray> frames;
  bool closed = false;
  socket.onFrame = [&](const QByteArray& f) { frames.append(f); };
  socket.onClosed = [&] { closed = true; };
  // The greeting names the fixture's server but goes to the socket of the other one. The server
  // compares the name with its own, answers with a refusing welcome and closes, so exactly one
  // frame arrives before the end.
  ASSERT_TRUE(socket.send(direct::helloFrame({direct::kProtocol, m_busOnly.baseService(), m_server->busName()})));
  ASSERT_TRUE(testsupport::waitUntil("the server to close the connection", [&] { return closed; }));
  ASSERT_EQ(frames.size(), 1);
  EXPECT_EQ(direct::readWelcome(frames.first()), std::optional<bool>(false));
  other.shutDown();
  QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(DirectTest, APythonClientReachesEveryObjectWhileTheSuiteCallsDirectly) {
  const Object app = direct();
  const Object table = Object::from(app.invoke(QStringLiteral("OPENDB"), {QStringLiteral("Nord")}).value);
  ASSERT_TRUE(table.isDirect());
  // The script covers a plain call, a table that the other client holds directly, the list of
  // members and a table of its own. An answered object arrives as a pair inside a variant, from
  // which t[1][1] takes the path.
  const QStringList lines = testsupport::programOutput(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import dbus, sys\n"
                      "bus = dbus.SessionBus()\n"
                      "def at(path): return dbus.Interface(bus.get_object(sys.argv[1], path), 'org.civitect.Automation')\n"
                      "print(at('/').Invoke('ADD', dbus.Array([2, 3], signature='v')))\n"
                      "print(at(sys.argv[2]).Get('ALIAS'))\n"
                      "print(at(sys.argv[2]).Invoke('FIELDGET', dbus.Array(['name'], signature='v')))\n"
                      "print(' '.join(sorted(str(m) for m in at(sys.argv[2]).Members())))\n"
                      "t = at('/').Invoke('OPENDB', dbus.Array(['Süd'], signature='v'))\n"
                      "print(at(str(t[1][1])).Get('ALIAS'))\n"),
       m_server->busName(), table.path()});
  EXPECT_EQ(lines, (QStringList{QStringLiteral("5"), QStringLiteral("Nord"), QStringLiteral("Nord"),
                                QStringLiteral("ALIAS DISCARD FIELDGET LINGER"), QStringLiteral("Süd")}));
  // What the suite's client holds directly is still its own.
  EXPECT_EQ(table.get(QStringLiteral("ALIAS")).value.toString(), QStringLiteral("Nord"));
}

TEST_F(DirectTest, CopiesOfAnObjectAreUsedFromTwoThreadsAtOnce) {
  // The main thread calls directly while another thread calls through a
  // copy of the same object (over the bus), and both ask, as fast as they
  // can, which way the object's calls take.
  const Object app = direct();
  // Written by both threads, so it has to be atomic. Wrong answers are counted and checked once at
  // the end, rather than asserted inside the loops.
  std::atomic<int> wrong{0};
  std::atomic<bool> wentDirectly{false};
  std::atomic<bool> asking{true};
  std::unique_ptr<QThread> other(QThread::create([&] {
    const Object copy = app;
    // Keeps asking until the main thread has finished its 200,000 questions, so that the two
    // really overlap; the calls begin after that.
    while (asking)
      if (copy.isDirect()) wentDirectly = true;
    for (int i = 0; i < 300; ++i) {
      const Object another = app;
      if (another.isDirect()) wentDirectly = true;
      const Result r = another.invoke(QStringLiteral("ADD"), {i, 1});
      // The sum depends on the round, i + 1 here and i + 2 in the main thread. An answer delivered
      // to the wrong caller would therefore be counted as wrong.
      if (!r.ok() || r.value.toInt() != i + 1) ++wrong;
    }
  }));
  other->start();
  for (int i = 0; i < 200'000; ++i)
    if (!app.isDirect()) ++wrong;
  asking = false;
  int i = 0;
  while (!other->isFinished()) {
    const Object copy = app;
    const Result r = copy.invoke(QStringLiteral("ADD"), {i, 2});
    if (!r.ok() || r.value.toInt() != i + 2) ++wrong;
    ++i;
    // The server lives in this thread, so the other thread's calls are answered only when events
    // are handled here. Doing so regularly lets its loop come to an end while this one keeps
    // calling.
    if (i % 64 == 0) QCoreApplication::processEvents();
  }
  ASSERT_TRUE(other->wait(testsupport::kWaitMs));
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(wentDirectly) << "a call of the other thread went over the direct connection";
  EXPECT_TRUE(app.isDirect());
}

// ---------------------------------------------------------------- a server of another process

// A connected socket to the server at `path` that writes what it is told,
// byte for byte, and reads within bounded waits (the server is another
// process: nothing of this one needs to run meanwhile).
class RawClient {
public:
  // Not connected when the server's queue of connections is full.
  explicit RawClient(const QByteArray& path) {
    // Connects without blocking: when the queue of a Unix socket is full, connect fails at once
    // instead of waiting for the server. After a successful connect the flags are set back, so
    // sends block as usual. On failure the descriptor is closed and -1 marks the client as not
    // connected.
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::fcntl(m_fd, F_SETFL, 0) != 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~RawClient() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // The object owns its descriptor; a copy would close it a second time.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return m_fd >= 0; }
  int fd() const { return m_fd; }
  // Writes all of `bytes`; false when the server has closed.
  bool write(const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would
      // otherwise end the test program. A signal in between is no failure, and a partial write
      // goes on from where it stopped.
      const ssize_t n = ::send(m_fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += n;
    }
    return true;
  }
  // The next frame the server sends; nothing when the connection ended or
  // `ms` passed.
  std::optional<QByteArray> frame(int ms = testsupport::kWaitMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      // Looks into the buffer first, because one read may have brought several frames, and the
      // next one must not wait for new bytes. Then it reads with what is left of the time. An end
      // of the stream is remembered, so later calls return at once after the buffered frames are
      // used up.
      if (std::optional<QByteArray> f = m_in.take()) return f;
      if (m_ended || !readable(int(ms - clock.elapsed()))) return std::nullopt;
      char chunk[4096];
      const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
      if (n > 0) m_in.append(QByteArrayView(chunk, n));
      else if (!(n < 0 && (errno == EINTR || errno == EAGAIN))) m_ended = true;
    }
  }
  // Whether the server closes the connection within `ms` (what it sends
  // meanwhile is read and dropped).
  bool closedWithin(int ms) {
    QElapsedTimer clock;
    // Stops at the end of the connection or when the time is up, whichever comes first. Each frame
    // read on the way shortens the wait of the next.
    clock.start();
    while (!m_ended && clock.elapsed() < ms) frame(int(ms - clock.elapsed()));
    return m_ended;
  }
  // Says Hello to the server of `busName` for the client of the bus
  // connection `client` (a server lets go of the connections of a client
  // that is not on the bus); true when it welcomes it.
  bool hello(const QString& busName, const QDBusConnection& client) {
    return write(direct::framed(direct::helloFrame({direct::kProtocol, client.baseService(), busName}))) &&
           frame() == direct::welcomeFrame(true);
  }

private:
  bool readable(int ms) {
    pollfd p{m_fd, POLLIN, 0};
    // The check for a positive time is needed because poll takes a negative one as a wait without
    // end, and the caller's remaining time can fall below zero.
    return ms > 0 && ::poll(&p, 1, ms) > 0;
  }

  int m_fd = -1;
  bool m_ended = false;
  // Accepts frames up to the largest length the 32-bit count can state, so a limit on the length
  // is the server's to enforce, not this client's.
  direct::FrameBuffer m_in{std::numeric_limits<quint32>::max()};
};

QByteArray bytesOf(const std::function<void(direct::ByteWriter&)>& write) {
  QByteArray bytes;
  direct::ByteWriter out(bytes);
  write(out);
  return bytes;
}

QByteArray callOf(direct::Method method, const QString& name, const QByteArray& values = {}) {
  // The call number is 1 throughout and the object is the root; the tests using it look at one
  // reply at a time.
  return direct::framed(direct::callFrame(1, method, QStringLiteral("/"), name, values));
}

// What a process has used of the processor (in clock ticks) and its memory.
qint64 cpuTicks(qint64 pid) {
  const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
  // The program's name stands in parentheses in this line and may itself hold blanks or
  // parentheses, so counting starts behind the last closing one. The first field after it is the
  // process state; entries 11 and 12 are then the time spent in user and in system mode. If the
  // process has gone, the list is too short and the result is -1.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}
qint64 residentKb(qint64 pid) {
  for (const QByteArray& line : testsupport::readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// The test server (automation_testserver.cpp) in a process of its own, of
// a class of its own; `inChild` runs in the process before the program.
class ServerProcess {
public:
  static inline const QString progId = QStringLiteral("Civitect.Test.Other");
  static inline const QString classId = QStringLiteral("{7E57E4D5-0000-4000-8000-0000000000F2}");

  explicit ServerProcess(const QDBusConnection& bus, std::function<void()> inChild = {},
                         const QProcessEnvironment& environment = {}) {
    registerTestClass(progId, classId);
    busName = busNameForClassId(classId);
    // The function runs in the new process after the fork and before the program is loaded.
    // Resource limits set there survive the loading and so apply to the server alone, not to the
    // tests.
    if (inChild) process.setChildProcessModifier(inChild);
    if (!environment.isEmpty()) process.setProcessEnvironment(environment);
    process.start(QStringLiteral(AUTOMATION_TESTSERVER_PROGRAM), {classId});
    // The program writes a line once it serves. If that does not happen, the constructor returns
    // early with an empty socket path, and ready() reports it.
    if (!testsupport::waitUntil("the test server to be ready", [&] { return process.canReadLine(); })) return;
    QDBusMessage ask = QDBusMessage::createMethodCall(busName, QStringLiteral("/"), direct::kPeerInterface,
                                                      direct::kAddressMethod);
    // The path of the socket is asked for over the bus, in the same way a client of the suite
    // learns it.
    socketPath = QFile::encodeName(bus.call(ask).arguments().value(0).toString());
    pid = process.processId();
  }
  ~ServerProcess() {
    process.kill();
    process.waitForFinished(testsupport::kWaitMs);
  }
  bool ready() const { return !socketPath.isEmpty(); }
  // A call over the bus, to see whether it still serves.
  Result get(const QDBusConnection& bus, const QString& property) const {
    return Object::fromRef(bus, {busName, QStringLiteral("/")}, false).get(property);
  }

  QProcess process;
  QString busName;
  QByteArray socketPath;
  qint64 pid = 0;
};

// What a client of the socket sees of a frame no client of the suite sends.
enum class Seen { Closed, Refused };

struct BadInputCase {
  const char* name;
  bool hello;    // said Hello first
  Seen seen;
  std::function<void(RawClient&)> send;
};
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public DirectTest, public ::testing::WithParamInterface<BadInputCase> {};

// The server takes it as the bus would: a closed connection or an error,
// the member never runs, and it goes on serving.
TEST_P(BadInput, ClosesOrRefusesAndTheServerGoesOn) {
  const BadInputCase& c = GetParam();
  ServerProcess server(m_busOnly);
  ASSERT_TRUE(server.ready());
  RawClient client(server.socketPath);
  ASSERT_TRUE(client.connected());
  if (c.hello) {
    ASSERT_TRUE(client.hello(server.busName, m_busOnly));
  }
  c.send(client);
  // Two outcomes are told apart. A frame that cannot be read ends the connection, since nothing
  // after it could be trusted to start in the right place. A frame that reads well but holds an
  // argument the server will not take gets an error reply, and the connection has to answer the
  // next call.
  if (c.seen == Seen::Closed) {
    EXPECT_TRUE(client.closedWithin(testsupport::kWaitMs)) << "the server kept the connection";
  } else {
    const std::optional<direct::Reply> reply = direct::readReply(client.frame().value_or(QByteArray()));
    ASSERT_TRUE(reply.has_value()) << "no reply";
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->errorName, Error::make(ErrorKind::TypeMismatch, {}).dbusName()) << reply->description.toStdString();
    // the connection serves on
    ASSERT_TRUE(client.write(callOf(direct::Method::Get, QStringLiteral("NAME"))));
    const std::optional<direct::Reply> name = direct::readReply(client.frame().value_or(QByteArray()));
    ASSERT_TRUE(name && name->ok);
  }
  EXPECT_EQ(server.process.state(), QProcess::Running) << server.process.readAllStandardError().toStdString();
  // Asked over the bus, so it works after the socket was closed. The server process is new for
  // each case and counts from 0, so a BUMP that ran in spite of the bad frame would show as 1.
  const Result counter = server.get(m_busOnly, QStringLiteral("COUNTER"));
  ASSERT_TRUE(counter.ok()) << counter.error->description.toStdString();
  EXPECT_EQ(counter.value.toInt(), 0) << "BUMP ran";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BadInput,
    ::testing::Values(
        BadInputCase{"ArraysNestedThirtyThousandDeep", true, Seen::Refused,
                     [](RawClient& c) {
                       c.write(callOf(direct::Method::Invoke, QStringLiteral("ECHO"), bytesOf([](direct::ByteWriter& out) {
                                        // The count of arguments, then 30,000 times an array of
                                        // one element, and NIL in the middle. The frame is
                                        // complete and correct in form, which is why it is refused
                                        // with a reply and not by closing; the depth must not
                                        // exhaust the server's stack.
                                        out.u32(1);
                                        for (int i = 0; i < 30000; ++i) {
                                          out.u8('A');
                                          out.u32(1);
                                        }
                                        out.u8('N');
                                      })));
                     }},
        BadInputCase{"ArgumentCutOff", true, Seen::Closed,
                     [](RawClient& c) {
                       // Announces one argument and ends there.
                       c.write(callOf(direct::Method::Invoke, QStringLiteral("BUMP"),
                                      bytesOf([](direct::ByteWriter& out) { out.u32(1); })));
                     }},
        BadInputCase{"BytesAfterTheArguments", true, Seen::Closed,
                     [](RawClient& c) {
                       c.write(callOf(direct::Method::Invoke, QStringLiteral("BUMP"), bytesOf([](direct::ByteWriter& out) {
                                        // The reverse of the case before: no arguments are
                                        // announced, yet a byte follows. Leftover bytes count as
                                        // an error of the frame, even though the call itself could
                                        // be made out.
                                        out.u32(0);
                                        out.u8('N');
                                      })));
                     }},
        BadInputCase{"BytesAfterAGet", true, Seen::Closed,
                     [](RawClient& c) { c.write(callOf(direct::Method::Get, QStringLiteral("BUMP"), "N")); }},
        BadInputCase{"UnknownKindOfValue", true, Seen::Closed,
                     [](RawClient& c) {
                       c.write(callOf(direct::Method::Invoke, QStringLiteral("ECHO"), bytesOf([](direct::ByteWriter& out) {
                                        out.u32(1);
                                        out.u8('Z');
                                      })));
                     }},
        BadInputCase{"TextThatIsNoUtf8", true, Seen::Closed,
                     [](RawClient& c) {
                       c.write(callOf(direct::Method::Invoke, QStringLiteral("ECHO"), bytesOf([](direct::ByteWriter& out) {
                                        out.u32(1);
                                        out.u8('s');
                                        out.u32(3);
                                        // These three bytes have the form of a UTF-8 sequence but
                                        // would decode to a surrogate, which UTF-8 does not allow.
                                        out.u8(0xED); // a surrogate in UTF-8
                                        out.u8(0xA0);
                                        out.u8(0x80);
                                      })));
                     }},
        BadInputCase{"ArrayCountPastTheFrame", true, Seen::Closed,
                     [](RawClient& c) {
                       c.write(callOf(direct::Method::Invoke, QStringLiteral("ECHO"), bytesOf([](direct::ByteWriter& out) {
                                        out.u32(1);
                                        out.u8('A');
                                        // Announces more than two thousand million elements in a
                                        // frame that ends right here. The count has to be measured
                                        // against the bytes that are left and must not be taken as
                                        // a size to reserve.
                                        out.u32(0x7FFFFFFF);
                                      })));
                     }},
        BadInputCase{"UnknownMethod", true, Seen::Closed,
                     [](RawClient& c) { c.write(callOf(direct::Method(7), QStringLiteral("BUMP"))); }},
        BadInputCase{"UnknownFrame", true, Seen::Closed,
                     [](RawClient& c) { c.write(direct::framed(QByteArray(1, char(9)))); }},
        BadInputCase{"EmptyFrame", true, Seen::Closed, [](RawClient& c) { c.write(direct::framed({})); }},
        BadInputCase{"CallWithoutHello", false, Seen::Closed,
                     [](RawClient& c) { c.write(callOf(direct::Method::Invoke, QStringLiteral("BUMP"), QByteArray(4, '\0'))); }},
        BadInputCase{"NoHello", false, Seen::Closed, [](RawClient&) {}},
        BadInputCase{"HelloPastItsLength", false, Seen::Closed,
                     [](RawClient& c) {
                       c.write(direct::framed(direct::helloFrame({direct::kProtocol, QString(8192, QLatin1Char('x')), {}})));
                     }},
        BadInputCase{"StalledInsideAFrame", true, Seen::Closed,
                     [](RawClient& c) {
                       // Announces 1 MB and delivers half of it. Nothing in the bytes is wrong so
                       // far; it is the lack of progress that has to end the connection.
                       c.write(bytesOf([](direct::ByteWriter& out) { out.u32(1 << 20); }) + QByteArray(512 * 1024, 'N'));
                     }},
        BadInputCase{"FrameAnnouncedPastTheLongest", true, Seen::Closed, [](RawClient& c) {
                       // 100 MB of a frame of 200 MB: the server reads none of it
                       const QByteArray chunk(1 << 20, 'N');
                       int written = 0;
                       // The announced length alone has to be enough for the refusal. Writing
                       // stops as soon as the server has closed; if all 100 MB went through, the
                       // server would have been reading them.
                       if (c.write(bytesOf([](direct::ByteWriter& out) { out.u32(200u << 20); })))
                         while (written < 100 && c.write(chunk)) ++written;
                       EXPECT_LT(written, 100);
                     }}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

TEST_F(DirectTest, AClientThatReadsNoRepliesIsReadNoFurther) {
  ServerProcess server(m_busOnly);
  ASSERT_TRUE(server.ready());
  RawClient client(server.socketPath);
  ASSERT_TRUE(client.connected() && client.hello(server.busName, m_busOnly));
  const qint64 before = residentKb(server.pid);
  // Requests of the names, their replies never read, until the server
  // takes no more (or half a million went).
  QByteArray stream;
  qsizetype sent = 0;
  int calls = 0;
  // The socket must not block here: a full one is the very state the test waits for, and a
  // blocking send would hang in it.
  ASSERT_EQ(::fcntl(client.fd(), F_SETFL, O_NONBLOCK), 0);
  // Writes what the socket takes, beginning new requests while `more`;
  // true when it takes no more for `waitMs`.
  const auto push = [&](int waitMs, bool more) {
    for (;;) {
      // A new request begins only when the last one is completely written, so the stream never
      // breaks off inside a frame for good. The rest of an unfinished request stays in stream and
      // sent for the next call of push.
      if (sent == stream.size()) {
        if (!more || calls == 500'000) return true;
        stream = direct::framed(direct::callFrame(++calls, direct::Method::Members, QStringLiteral("/"), {}, {}));
        sent = 0;
      }
      const ssize_t n = ::send(client.fd(), stream.constData() + sent, size_t(stream.size() - sent), MSG_NOSIGNAL);
      if (n > 0) {
        sent += n;
        continue;
      }
      pollfd p{client.fd(), POLLOUT, 0};
      // A full socket is given waitMs to drain before it counts as closed for more; with 0 it
      // returns immediately. Another error than a full socket gives false.
      if (n < 0 && errno == EAGAIN && waitMs > 0 && ::poll(&p, 1, waitMs) > 0) continue;
      return n < 0 && errno == EAGAIN;
    }
  };
  ASSERT_TRUE(push(500, true));
  const qint64 grown = residentKb(server.pid) - before;
  // Members needs a small request and has a larger reply, so unread replies pile up quickly. The
  // server has to stop reading once they do; both the number of requests taken and its growth,
  // below 64 MB, have to stay bounded.
  EXPECT_LT(calls, 500'000) << "the server read every request";
  EXPECT_LT(grown, 64 * 1024) << "the server grew by " << grown << " KB";
  // Once the client reads, every reply comes, in order (and the server
  // takes the rest of the last request).
  int answered = 0;
  while (answered < calls) {
    // The last request may have gone out only in part. Its rest is sent as room appears, otherwise
    // the server could not answer it and the loop would wait for a reply that cannot come.
    push(0, false);
    const std::optional<QByteArray> frame = client.frame();
    ASSERT_TRUE(frame.has_value()) << "reply " << answered + 1 << " of " << calls;
    // Requests are numbered from 1 in the order they were sent, and the replies have to carry the
    // same numbers without a gap. Pausing the reading must neither drop nor reorder a call.
    ASSERT_EQ(direct::replyId(*frame), std::optional<quint64>(++answered));
  }
  EXPECT_TRUE(server.get(m_busOnly, QStringLiteral("NAME")).ok());
}

// The server of the sanitizer build without ASan's quarantine, which keeps
// freed memory resident for a while to catch uses after free: only so its
// resident memory shows what the server gave back.
QProcessEnvironment givingMemoryBack() {
  // Outside the sanitizer build this stays empty, which ServerProcess takes as the sign to leave
  // the inherited environment alone.
  QProcessEnvironment environment;
#ifdef __SANITIZE_ADDRESS__
  environment = QProcessEnvironment::systemEnvironment();
  QStringList options = environment.value(QStringLiteral("ASAN_OPTIONS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
  // Added behind the options already set, so that those stay in force.
  environment.insert(QStringLiteral("ASAN_OPTIONS"), (options << QStringLiteral("quarantine_size_mb=0")).join(QLatin1Char(':')));
#endif
  return environment;
}

TEST_F(DirectTest, AFrameThatStallsIsClosedAndItsMemoryGivenBack) {
  ServerProcess server(m_busOnly, {}, givingMemoryBack());
  ASSERT_TRUE(server.ready());
  RawClient client(server.socketPath);
  ASSERT_TRUE(client.connected() && client.hello(server.busName, m_busOnly));
  const qint64 before = residentKb(server.pid);
  // 48 MB of a frame of 64 MB, then silence (the connection stays open)
  const QByteArray chunk(1 << 20, 'N');
  ASSERT_TRUE(client.write(bytesOf([](direct::ByteWriter& out) { out.u32(64u << 20); })));
  for (int i = 0; i < 48; ++i) ASSERT_TRUE(client.write(chunk)) << "closed after " << i << " MB";
  // Makes sure that the server really holds a large part of the frame, more than 32 MB. Without
  // this step the later check that memory was given back could pass on a server that had not taken
  // the bytes in yet.
  ASSERT_TRUE(testsupport::waitUntil("the server to hold what came of the frame",
                                     [&] { return residentKb(server.pid) - before > 32 * 1024; }));
  EXPECT_TRUE(client.closedWithin(testsupport::kWaitMs)) << "the server kept the stalled connection";
  // Closing the connection is not enough: the growth has to fall below 8 MB, so the buffer must be
  // freed and returned to the system, not kept for reuse.
  EXPECT_TRUE(testsupport::waitUntil("the server to give the frame's memory back",
                                     [&] { return residentKb(server.pid) - before < 8 * 1024; }))
      << "it holds " << residentKb(server.pid) - before << " KB more than before";
  EXPECT_TRUE(server.get(m_busOnly, QStringLiteral("NAME")).ok());
}

struct CrowdCase {
  const char* name;
  rlim_t descriptors; // the server's limit
  int connections;
};
void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.name; }

class Crowd : public DirectTest, public ::testing::WithParamInterface<CrowdCase> {};

// Connections that never say Hello: those past the bound are refused at
// once, the server never spins, each is closed after its time, and then a
// client of the suite gets through again.
TEST_P(Crowd, IsTurnedAwayWithoutSpinningAndServedAgainAfter) {
  const CrowdCase& c = GetParam();
  // Each connection costs this process a descriptor too, and 1100 may be more than its soft limit
  // allows. It is raised to the hard limit, which is checked first to leave 100 to spare, and put
  // back at the end.
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  ASSERT_GE(own.rlim_max, rlim_t(c.connections + 100));
  rlimit raised = own;
  raised.rlim_cur = own.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
  const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &own); });
  const rlim_t descriptors = c.descriptors;
  ServerProcess server(m_busOnly, [descriptors] {
    // Sets both limits, soft and hard, so the server cannot raise its own again.
    rlimit l{descriptors, descriptors};
    ::setrlimit(RLIMIT_NOFILE, &l);
  });
  ASSERT_TRUE(server.ready()) << server.process.readAllStandardError().toStdString();

  std::vector<std::unique_ptr<RawClient>> crowd;
  for (int i = 0; i < c.connections; ++i) crowd.push_back(std::make_unique<RawClient>(server.socketPath));
  const qint64 ticks = cpuTicks(server.pid);
  QThread::msleep(1000);
  const qint64 spent = cpuTicks(server.pid) - ticks;
  // At the usual 100 ticks a second, 20 ticks in the measured second are a fifth of a processor. A
  // loop that keeps waking for connections it cannot accept would use close to 100.
  EXPECT_LT(spent, 20) << "the server used " << spent << "% of a processor for a second";
  int refused = 0;
  // A connection counts as refused when it could not be made or when the server has closed it by
  // now; the 1 ms is just enough to notice an end that has already arrived.
  for (const auto& client : crowd) refused += !client->connected() || client->closedWithin(1);
  // At most kMostConnections may be waiting for their greeting at a time, so at least the number
  // beyond that has to have been refused by now. The rest get their full time and are checked in
  // the next line.
  EXPECT_GE(refused, c.connections - direct::kMostConnections);
  for (const auto& client : crowd) ASSERT_TRUE(!client->connected() || client->closedWithin(testsupport::kWaitMs));
  crowd.clear();

  EXPECT_EQ(server.get(m_busOnly, QStringLiteral("NAME")).value.toString(), QStringLiteral("Testserver"));
  // Direct binding again, not just a call over the bus: the places the crowd held have to be free
  // for a new connection.
  const Object again = bindDirectly(ServerProcess::progId, m_client);
  EXPECT_EQ(again.get(QStringLiteral("NAME")).value.toString(), QStringLiteral("Testserver"));
}

// The first case has descriptors enough and runs into the server's own bound. In the second the
// server is out of descriptors long before: with 40 of them it cannot accept 200 connections, and
// a listening socket that cannot be emptied stays ready, which is where a loop would spin.
INSTANTIATE_TEST_SUITE_P(Connections, Crowd,
                         ::testing::Values(CrowdCase{"PastTheBound", 1024, 1100},
                                           CrowdCase{"PastTheDescriptors", 40, 200}),
                         [](const ::testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

class EndedBySignal : public DirectTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndedBySignal, AServerRemovesItsSocket) {
  ServerProcess server(m_busOnly);
  ASSERT_TRUE(server.ready());
  ASSERT_TRUE(QFile::exists(QFile::decodeName(server.socketPath)));
  ASSERT_EQ(::kill(pid_t(server.pid), GetParam()), 0);
  ASSERT_TRUE(testsupport::waitForEnd(server.process, QStringLiteral("the test server after the signal")));
  // CrashExit is Qt's word for a process ended by a signal. The server has to remove its socket
  // and still end by the signal itself, so that whoever started it sees the true reason.
  EXPECT_EQ(server.process.exitStatus(), QProcess::CrashExit) << "it ended by the signal";
  EXPECT_FALSE(QFile::exists(QFile::decodeName(server.socketPath)));
}

// The abbreviated names, TERM, INT and HUP, become the names of the tests.
INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(DirectTest, SocketsOfServersThatNoLongerRunAreClearedInTheirFolder) {
  // The id of a process that has ended.
  qint64 gone = 0;
  ASSERT_TRUE(QProcess::startDetached(QStringLiteral("/bin/true"), {}, {}, &gone));
  // Signal 0 is not delivered; it merely asks whether the process exists. Waiting until that fails
  // gives a number that belonged to a real process and no longer does.
  ASSERT_TRUE(testsupport::waitUntil("a process to end", [&] { return ::kill(pid_t(gone), 0) != 0; }));
  const QString folder = home::runtimeDir();
  QTemporaryDir elsewhere;
  const auto socketAt = [](const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::copy(native.begin(), native.end(), address.sun_path);
    // Binding creates the file, and closing the descriptor does not remove it. That is the state a
    // server leaves that ended without clearing up.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd); // nobody listens: left behind
    return bound;
  };
  struct Entry {
    QString path;
    bool socket;
    bool stays;
  };
  // The name holds the process id between direct- and a number; the clearing decides by it whether
  // the owner still runs.
  const QString deadName = QStringLiteral("direct-%1-").arg(gone);
  // Just the first entry may go. Each of the others differs from it in one respect: it is an
  // ordinary file, its process is still running, its name has another beginning, or it lies in
  // another folder. Clearing that skipped one of these conditions would remove one entry too many.
  const QList<Entry> entries = {
      {folder + QLatin1Char('/') + deadName + QStringLiteral("1"), true, false},
      {folder + QLatin1Char('/') + deadName + QStringLiteral("2"), false, true},  // no socket
      {folder + QStringLiteral("/direct-%1-77").arg(QCoreApplication::applicationPid()), true, true}, // runs
      {folder + QStringLiteral("/other-%1-1").arg(gone), true, true},           // not a server's
      {elsewhere.path() + QLatin1Char('/') + deadName + QStringLiteral("1"), true, true}}; // another folder
  for (const Entry& e : entries) {
    if (e.socket) ASSERT_TRUE(socketAt(e.path)) << e.path.toStdString();
    else testsupport::writeFile(e.path, "x");
  }
  TestApplication otherApp;
  Server other(&otherApp, QStringLiteral("{0F0F0F0F-1111-4222-8333-444455556667}"), QStringList{QStringLiteral("x")},
               QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other")));
  // Starting any server clears the folder; the entries are checked right after it, before the
  // server is shut down.
  ASSERT_TRUE(other.startUp());
  for (const Entry& e : entries) EXPECT_EQ(QFileInfo::exists(e.path), e.stays) << e.path.toStdString();
  other.shutDown();
  QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(DirectTest, AWaitEndsWhenTheProgramQuitsAsOverTheBus) {
  ServerProcess server(m_busOnly);
  ASSERT_TRUE(server.ready());
  // A client calls SLEEP(5000) and quits 300 ms into the call.
  QStringList seen[2];
  for (int directly = 0; directly < 2; ++directly) {
    // The program prints two lines, the time its call took and the error it ended with. The order
    // of the runs is bus first, direct second, as the index of seen.
    seen[directly] = testsupport::programOutput(
        QStringLiteral(AUTOMATION_TESTSERVER_PROGRAM),
        {QStringLiteral("--quit-while-waiting"), ServerProcess::progId, directly ? QStringLiteral("direct") : QStringLiteral("bus")});
    ASSERT_EQ(seen[directly].size(), 2) << seen[directly].join(QLatin1Char('|')).toStdString();
    // SLEEP would take 5000 ms. Coming back below 4000 shows that quitting ended the wait and not
    // the answer; the error has to read the same on both ways and name the member.
    EXPECT_LT(seen[directly][0].toInt(), 4000) << (directly ? "directly" : "over the bus");
  }
  EXPECT_EQ(seen[1][1].toStdString(), seen[0][1].toStdString());
  EXPECT_TRUE(seen[1][1].contains(QStringLiteral("SLEEP"))) << seen[1][1].toStdString();
}

TEST_F(DirectTest, NestedCallsKeepNoReadBufferOnTheStack) {
  // Two servers call each other back, 40 calls deep, one of them with a
  // stack of 1 MB.
  ServerProcess server(m_busOnly, [] {
    // Limits the stack before the program starts. If half of the 40 nested calls land in this
    // process, 1 MB leaves at most about 52 KB for each, with all the frames between two calls, so
    // a large local buffer per level would overflow it.
    rlimit l{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_STACK, &l);
  });
  ASSERT_TRUE(server.ready());
  const Object other = bindDirectly(ServerProcess::progId, m_client);
  const Result r = other.invoke(QStringLiteral("NEST"), {kProgId, ServerProcess::progId, 40});
  ASSERT_TRUE(r.ok()) << r.error->description.toStdString();
  // The answer counts the levels; 40 shows that the calls went all the way down and came back.
  EXPECT_EQ(r.value, QVariant(40)) << r.value.toString().toStdString();
  EXPECT_EQ(server.process.state(), QProcess::Running);
}

// ---------------------------------------------------------------- other bindings

TEST_F(AutomationTest, GdbusCanIntrospectAndCall) {
  QProcess gdbus;
  gdbus.start(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                        m_server->busName(), QStringLiteral("--object-path"), QStringLiteral("/")});
  ASSERT_TRUE(testsupport::waitForEnd(gdbus, QStringLiteral("gdbus introspect")));
  const QString xml = QString::fromUtf8(gdbus.readAllStandardOutput());
  EXPECT_TRUE(xml.contains(QStringLiteral("interface org.civitect.Automation"))) << xml.toStdString();
  EXPECT_TRUE(xml.contains(QStringLiteral("Invoke(in  s member,"))) << xml.toStdString();

  // Two texts are given and the third argument is left to its default. The second one is put
  // behind the first, as the dash is in other calls, and the empty third ends it: Flur, stück and
  // nothing give Flurstück. The member is named in lower case.
  gdbus.start(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                        m_server->busName(), QStringLiteral("--object-path"), QStringLiteral("/"),
                                        QStringLiteral("--method"), QStringLiteral("org.civitect.Automation.Invoke"),
                                        QStringLiteral("join"), QStringLiteral("[<'Flur'>, <'stück'>]")});
  ASSERT_TRUE(testsupport::waitForEnd(gdbus, QStringLiteral("gdbus call join")));
  EXPECT_EQ(QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed(), QStringLiteral("(<'Flurstück'>,)"))
      << gdbus.readAllStandardError().toStdString();
}

// ---------------------------------------------------------------- registration

TEST(AutomationRegistration, KeysAreWrittenInOrderAndRemoved) {
  // The last entry has no value. Such a key has to exist without a default value, which is not the
  // same as an empty text, and the reads below tell the two apart.
  const QList<ClassKey> keys = {{QStringLiteral("Test.App"), QStringLiteral("Server")},
                                {QStringLiteral("Test.App\\CLSID"), kClassId},
                                {QStringLiteral("APPID\\TEST"), std::nullopt}};
  const RegistrationOutcome r = writeClassKeys(keys);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(registry::readValue(registry::Root::ClassesRoot, "Test.App\\CLSID", QString())->toString(), kClassId);
  EXPECT_TRUE(registry::keyExists(registry::Root::ClassesRoot, "APPID\\TEST"));
  EXPECT_FALSE(registry::readValue(registry::Root::ClassesRoot, "APPID\\TEST", QString()).has_value());
  // The inner key is removed before the one that holds it. A key that does not exist is in the
  // list as well and must not stop the removal of the others.
  removeClassKeys({QStringLiteral("Test.App\\CLSID"), QStringLiteral("Test.App"), QStringLiteral("APPID\\TEST"),
                   QStringLiteral("Gibt.Es.Nicht")});
  EXPECT_FALSE(registry::keyExists(registry::Root::ClassesRoot, "Test.App"));
  EXPECT_FALSE(registry::keyExists(registry::Root::ClassesRoot, "APPID\\TEST"));
}

TEST(AutomationRegistration, StopsAtTheFirstFailedWriteAndSaysWhich) {
  // Written while the file still allows it: this makes sure that the file exists before its rights
  // are changed, and gives a key that has to survive the failed attempt.
  ASSERT_TRUE(writeClassKeys({{QStringLiteral("Vorher"), QStringLiteral("x")}}).ok);
  const QString hive = registry::hiveFile(registry::Root::ClassesRoot);
  ASSERT_TRUE(QFile::setPermissions(hive, QFileDevice::ReadOwner));
  const RegistrationOutcome r = writeClassKeys({{QStringLiteral("Neu"), QStringLiteral("y")},
                                                {QStringLiteral("Neu2"), std::nullopt}});
  // The rights are put back before the checks, so that a failing one cannot leave the registry
  // read-only for the tests that follow.
  QFile::setPermissions(hive, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_FALSE(r.ok);
  // The index points at the first entry, and neither that one nor the second exists afterwards:
  // writing stopped at the failure instead of trying the rest.
  EXPECT_EQ(r.failedIndex, 0);
  EXPECT_TRUE(r.error.contains(QStringLiteral("schreibgeschützt"))) << r.error.toStdString();
  EXPECT_FALSE(registry::keyExists(registry::Root::ClassesRoot, "Neu"));
  EXPECT_FALSE(registry::keyExists(registry::Root::ClassesRoot, "Neu2"));
  EXPECT_TRUE(registry::keyExists(registry::Root::ClassesRoot, "Vorher"));
}

} // namespace

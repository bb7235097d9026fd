// The server program: its switches and registration, its start by a client
// and by hand, its general properties, the request log and QUIT.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "lib/kv_server/myserver.h"
#include "platform/registry/registry.h"
#include "platform/ui/messagebox.h"
#include "tests/designation-server/serverfixture.h"
#include "tests/support/createatonce.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

using namespace cvfstest;
using automation::Object;
using automation::Result;
using registry::Root;

namespace {

// One registry key a registration must leave behind. An empty optional means that the key must
// exist without a value of its own, which is a different expectation from a value that is an empty
// text.
struct ExpectedKey {
  QString key;
  std::optional<QString> value;
};

// The sixteen keys below HKEY_CLASSES_ROOT, in the order they are written.
QList<ExpectedKey> expectedKeys(const QString& program, const QString& fileName) {
  // The class id occurs both as part of key names and as the value of others, so the keys form a
  // ring: the program names lead to the class, and the class leads back to them through ProgID and
  // VersionIndependentProgID.
  const QString clsid = QStringLiteral("CLSID\\") + kClsid;
  const QString server = QStringLiteral("Civitect_ActiveXServer");
  // The registered command line carries the /Automation switch, so a start through the
  // registration differs from a start by hand, which passes no switch.
  const QString command = program + QStringLiteral(" /Automation");
  // The order counts: the registration test walks this list and demands that each header it looks
  // up stands further down in the hive file than the one before. A new key has to be inserted at
  // the place where the program writes it, and the number 16 in the switch test goes up with it.
  return {{"CVFSServ.Application.6", server},
          {"CVFSServ.Application.6\\CLSID", kClsid},
          {"CVFSServ.Application", server},
          {"CVFSServ.Application\\CLSID", kClsid},
          {"CVFSServ.Application\\CurVer", QStringLiteral("CVFSServ.Application.6")},
          {clsid, server},
          {clsid + "\\LocalServer", command},
          {clsid + "\\LocalServer32", command},
          {clsid + "\\ProgID", QStringLiteral("CVFSServ.Application.6")},
          {clsid + "\\Programmable", std::nullopt},
          {clsid + "\\Implemented Categories", std::nullopt},
          {clsid + "\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}", std::nullopt},
          {clsid + "\\VersionIndependentProgID", QStringLiteral("CVFSServ.Application")},
          {"APPID\\" + kClsid, server},
          {"APPID\\" + fileName, std::nullopt},
          {"APPID\\" + fileName + "\\APPID", kClsid}};
}

// Counts existence only, one per key found, and does not look at values. The program path enters
// nothing but the values of the expected keys, so it cannot change the count; the file name does,
// as two of the APPID keys are built from it. 16 stands for a complete registration, 0 for none,
// and anything between for a partial one.
int registeredKeyCount(const QString& program, const QString& fileName = QStringLiteral("CVFSSERV")) {
  int n = 0;
  for (const ExpectedKey& k : expectedKeys(program, fileName)) n += registry::keyExists(Root::ClassesRoot, k.key);
  return n;
}

// Uses EXPECT because a GoogleTest ASSERT returns without a value and so cannot stand in a
// function that returns one. After a failed read the test goes on with whatever value the result
// holds, and the failure message names the property. The error is tested before its description is
// read, since a result may carry none.
QVariant get(const Object& server, const QString& name) {
  const Result r = server.get(name);
  EXPECT_TRUE(r.ok()) << name.toStdString() << ": " << (r.error ? r.error->description.toStdString() : "");
  return r.value;
}

} // namespace

// ---------------------------------------------------------------- registration

TEST_F(ServerTest, RegServerWritesTheSixteenKeysInOrderAndUnregServerRemovesThemAlone) {
  const QString program = preparedProgram();
  const ProgramRun r = run({QStringLiteral("/REGSERVER")}, program);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.boxes.isEmpty());
  // The order of writing cannot be seen through key lookups, so the hive file itself is read as
  // text and searched for the key headers.
  const QString hive = QString::fromUtf8(testsupport::readFile(registry::hiveFile(Root::ClassesRoot)));
  // Starts at -1 so that a header at position 0 would still count as later. As indexOf also
  // answers -1 for a text it does not find, a missing header can never be greater than the
  // previous position and fails the same check.
  qsizetype previous = -1;
  for (const ExpectedKey& k : expectedKeys(program, QStringLiteral("CVFSSERV"))) {
    // Ends the test at the first missing key, as the value and position checks below would only
    // add follow-up failures.
    ASSERT_TRUE(registry::keyExists(Root::ClassesRoot, k.key)) << k.key.toStdString();
    const auto value = registry::readValue(Root::ClassesRoot, k.key, QString());
    if (k.value) {
      ASSERT_TRUE(value.has_value()) << k.key.toStdString();
      EXPECT_EQ(value->toString(), *k.value) << k.key.toStdString();
    } else {
      EXPECT_FALSE(value.has_value()) << k.key.toStdString();
    }
    // A key without values shows in the path of the key below it.
    if (registry::valueNames(Root::ClassesRoot, k.key).isEmpty() && !registry::subKeyNames(Root::ClassesRoot, k.key).isEmpty())
      continue;
    // The closing bracket makes the search match whole keys. Without it, looking for
    // CVFSServ.Application would hit the header of CVFSServ.Application.6, which stands earlier,
    // and the order check would fail. The search respects case, so the spelling of the key is
    // checked as well.
    const qsizetype at = hive.indexOf(QStringLiteral("\\Classes\\") + k.key + QStringLiteral("]"));
    EXPECT_GT(at, previous) << k.key.toStdString() << " is not written in its place";
    previous = at;
  }
  EXPECT_FALSE(serverRunning());

  // A foreign key beside the server's own below APPID. If unregistering removed the whole APPID
  // branch and not just its own keys, this one would vanish too and the last check would fail.
  ASSERT_TRUE(registry::writeString(Root::ClassesRoot, "APPID\\ANDERES", "", "y"));
  const ProgramRun u = run({QStringLiteral("/UNREGSERVER")}, program);
  EXPECT_EQ(u.exitCode, 0);
  EXPECT_TRUE(u.boxes.isEmpty());
  EXPECT_EQ(registeredKeyCount(program), 0);
  EXPECT_TRUE(registry::keyExists(Root::ClassesRoot, "APPID\\ANDERES"));
}

// One command line and the state expected once all its switches have been carried out, not after
// each of them.
struct SwitchCase {
  const char* name;
  QStringList args;
  bool registeredAfter;
  const char* box; // expected text, "" for none
};
// GoogleTest finds this function through the type's own namespace and prints the case by its name;
// otherwise it would fall back to dumping the bytes of the struct.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class Switches : public ServerTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, CarryOutEverySwitchAndTellTheLast) {
  const SwitchCase& c = GetParam();
  const QString program = preparedProgram();
  const ProgramRun r = run(c.args, program);
  EXPECT_EQ(r.exitCode, 0);
  // Comparing with exactly 16 or 0 also catches a half-done registration: 15 keys would fail in
  // either direction.
  EXPECT_EQ(registeredKeyCount(program), c.registeredAfter ? 16 : 0);
  // Tests the first character, so an empty text takes the branch that expects no box at all.
  if (*c.box) {
    // Must be an ASSERT, since the next lines index the first box. Exactly one box is allowed even
    // when two switches were given.
    ASSERT_EQ(r.boxes.size(), 1);
    EXPECT_EQ(r.boxes[0][QStringLiteral("text")].toString(), QString::fromUtf8(c.box));
    EXPECT_EQ(r.boxes[0][QStringLiteral("caption")].toString(), QStringLiteral("Command Line Switch Processing"));
  } else {
    EXPECT_TRUE(r.boxes.isEmpty());
  }
  EXPECT_FALSE(serverRunning());
}

// The cases mix upper and lower case and both switch signs, / and -. In the two with a pair of
// switches the second undoes the first, so no keys remain, and the box depends on the last switch
// alone: /UNREGSERVER leaves the run silent although /REGISTER came first, while -unregister
// reports its own success. The names become parts of test names and may therefore hold only
// letters, digits and underscores, and must be unique.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Switches,
    ::testing::Values(SwitchCase{"Register", {"/Register"}, true, "Server successfully registered!"},
                      SwitchCase{"RegServerInLowerCaseIsSilent", {"/regserver"}, true, ""},
                      SwitchCase{"RegisterThenUnregServerIsSilent", {"/REGISTER", "/UNREGSERVER"}, false, ""},
                      SwitchCase{"RegisterThenUnregisterTellsTheLast", {"-REGISTER", "-unregister"}, false,
                                 "Server successfully unregistered!"}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(ServerTest, ProgramFileEndingInDbgWritesNoKeysButTellsSuccess) {
  const QString program = preparedProgram(QByteArray(), QStringLiteral("CVFSServ.dbg"));
  const ProgramRun r = run({QStringLiteral("/REGISTER")}, program);
  EXPECT_EQ(r.exitCode, 0);
  // These two keys do not contain the name of the program file, so their absence is meaningful
  // although the file is called differently here.
  EXPECT_FALSE(registry::keyExists(Root::ClassesRoot, "CVFSServ.Application"));
  EXPECT_FALSE(registry::keyExists(Root::ClassesRoot, "CLSID\\" + kClsid));
  ASSERT_EQ(r.boxes.size(), 1);
  EXPECT_EQ(r.boxes[0][QStringLiteral("text")].toString(), QStringLiteral("Server successfully registered!"));
}

// A registration that fails shows its error box alone and ends with a
// status that says so.
TEST_F(ServerTest, FailedRegistrationShowsOnlyTheErrorBoxAndFails) {
  const QString program = preparedProgram();
  // Writes a value first so that the hive file exists; the permissions below can only be changed
  // on a file that is there.
  ASSERT_TRUE(registry::writeString(Root::ClassesRoot, "Vorhanden", "", "x"));
  const QString hive = registry::hiveFile(Root::ClassesRoot);
  // With the file readable but not writable, the program can still read the registry but fails
  // when it stores its keys.
  ASSERT_TRUE(QFile::setPermissions(hive, QFileDevice::ReadOwner));
  const ProgramRun r = run({QStringLiteral("/REGISTER")}, program);
  // Restored before the first check, because a failing ASSERT leaves the test at once and would
  // otherwise leave the hive read-only.
  QFile::setPermissions(hive, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_NE(r.exitCode, 0);
  ASSERT_EQ(r.boxes.size(), 1);
  EXPECT_EQ(r.boxes[0][QStringLiteral("text")].toString(), QStringLiteral("ActiveX Server Registration Error Encountered"));
  EXPECT_EQ(r.boxes[0][QStringLiteral("caption")].toString(), QString());
  // A failed registration must not leave some of its keys behind either.
  EXPECT_EQ(registeredKeyCount(program), 0);
}

// ---------------------------------------------------------------- serving

TEST_F(ServerTest, ClientStartsTheServerAndUsesItsGeneralProperties) {
  // Logging is switched on here because the last part of the test reads the request log.
  const QString program = preparedProgram("[System]\r\nDBLogging=1\r\n");
  const Object server = startThroughRegistration(program);
  ASSERT_FALSE(server.isNull());
  const QString fullName = QStringLiteral("C:") + QString(program).replace('/', '\\');
  const QString folder = fullName.left(fullName.lastIndexOf('\\') + 1);

  EXPECT_EQ(get(server, "NAME").toString(), QStringLiteral("Civitect_ActiveXServer"));
  EXPECT_EQ(get(server, "").toString(), QStringLiteral("Civitect_ActiveXServer"));
  EXPECT_EQ(get(server, "FullName").toString(), fullName);
  EXPECT_EQ(get(server, "FULLNAMEDIRECTORY").toString(), folder);
  EXPECT_EQ(get(server, "WORKINGDIRECTORY").toString(), folder);
  // Names the same folder as WORKINGDIRECTORY, but answers in upper case.
  EXPECT_EQ(get(server, "WORKDIR").toString(), folder.toUpper());
  EXPECT_EQ(get(server, "DEFAULTFILEPATH").toString(), folder);
  EXPECT_EQ(get(server, "REGISTRATIONEXIT"), QVariant(false));
  EXPECT_EQ(get(server, "INTERACTIVE"), QVariant(false)); // started by a client
  EXPECT_FALSE(get(server, "APPLICATIONWINDOW").isValid());
  // Both APPLICATION and PARENT lead back to the server object itself, so a client that follows
  // them stays on the same object.
  EXPECT_EQ(Object::from(get(server, "APPLICATION")), server);
  EXPECT_EQ(Object::from(get(server, "PARENT")), server);
  EXPECT_EQ(Object::from(get(server, "COMCOMPONENT")).get(QStringLiteral("LOCKED")).value, QVariant(false));
  EXPECT_EQ(get(server, "ERRORMESSAGE").toString(), QString());

  EXPECT_EQ(get(server, "CAPTION").toString(), QStringLiteral("Civitect"));
  // A put answers with the value the property has afterwards, which need not be the one sent. The
  // checks below rely on this: the path comes back without its outer blanks and with a closing
  // backslash, the number 7 leaves the former path standing, VISIBLE stays false, and a text sent
  // to INTERACTIVE leaves it true.
  EXPECT_EQ(server.put(QStringLiteral("Caption"), QStringLiteral("Planung")).value.toString(), QStringLiteral("Planung"));
  EXPECT_EQ(server.put(QStringLiteral("DefaultFilePath"), QStringLiteral("  C:\\Projekte  ")).value.toString(),
            QStringLiteral("C:\\Projekte\\"));
  EXPECT_EQ(server.put(QStringLiteral("DefaultFilePath"), 7).value.toString(), QStringLiteral("C:\\Projekte\\"));
  EXPECT_EQ(server.put(QStringLiteral("VISIBLE"), true).value, QVariant(false));
  EXPECT_EQ(server.put(QStringLiteral("INTERACTIVE"), true).value, QVariant(true));
  EXPECT_EQ(server.put(QStringLiteral("INTERACTIVE"), QStringLiteral("ja")).value, QVariant(true));
  // These names must be refused as unknown members. Checking the kind of error matters, as a
  // member that was reachable but failed for another reason would also give a result that is not
  // ok.
  for (const char* internal : {"PROCESSCOMMANDLINE", "REGISTERCOMPONENT", "POSTINIT"}) {
    const Result r = server.invoke(QString::fromLatin1(internal));
    ASSERT_FALSE(r.ok()) << internal;
    EXPECT_EQ(int(r.error->kind), int(automation::ErrorKind::UnknownMember)) << internal;
  }

  // A second client reaches the same object.
  const Result again = automation::createObject(QStringLiteral("CVFSSERV.Application.6"), 1000);
  ASSERT_TRUE(again.ok());
  // The caption was changed through the first client's object, so reading it here proves shared
  // state and not merely a second server that looks the same.
  EXPECT_EQ(Object::from(again.value).get(QStringLiteral("CAPTION")).value.toString(), QStringLiteral("Planung"));

  // The request log: the start-up's lines, then a client's, none after CLOSELOG.
  ASSERT_EQ(Object::from(server.invoke(QStringLiteral("Logging"), {QStringLiteral("Zeile vom Client")}).value), server);
  ASSERT_EQ(Object::from(server.invoke(QStringLiteral("CLOSELOG")).value), server);
  // The result is left unchecked on purpose of the comparison below: what counts is that this text
  // does not turn up in the file.
  server.invoke(QStringLiteral("LOGGING"), {QStringLiteral("nach CLOSELOG")});
  // Read while the server is still running and before QUIT, so the last line can be expected to be
  // the client's.
  const QString log = QString::fromUtf8(testsupport::readFile(logFile(QFileInfo(program).absolutePath())));
  const QStringList lines = log.split('\n', Qt::SkipEmptyParts);
  // Also protects the calls of first and last below, which need a list that is not empty.
  ASSERT_GE(lines.size(), 4) << log.toStdString();
  // Each line has to open with a date and a time in fixed digits, then a blank, then a field of at
  // least one character without a tab, and a tab before the message. The message checks below
  // therefore begin with that tab.
  const QRegularExpression dated(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d [^\t]+\t"));
  for (const QString& line : lines) EXPECT_TRUE(dated.match(line).hasMatch()) << line.toStdString();
  EXPECT_TRUE(lines.first().endsWith(QStringLiteral("\tStarte Protokoll..."))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("\tCVFSSERV initialisiert!"))) << log.toStdString();
  EXPECT_TRUE(lines.last().endsWith(QStringLiteral("\tZeile vom Client"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("nach CLOSELOG")));

  quit(server);
  // A work folder without a profile table (see requests_test.cpp) tells so.
  const QList<QJsonObject> shown = boxes();
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.last()[QStringLiteral("caption")].toString(), QStringLiteral("Systeminitialisierung"));
}

// The contents of the ini file for one case in which no log may come into being.
struct LogCase {
  const char* name;
  QByteArray ini;
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LoggingOff : public ServerTest, public ::testing::WithParamInterface<LogCase> {};

// LOGGING must still succeed for the client when nothing is written, so that callers need not know
// whether the log is on. The file is looked for while the server is running, after the request
// that would have written to it.
TEST_P(LoggingOff, CreatesNoLogAndLoggingIsSilent) {
  const QString program = preparedProgram(GetParam().ini);
  const Object server = startThroughRegistration(program);
  ASSERT_FALSE(server.isNull());
  EXPECT_TRUE(server.invoke(QStringLiteral("LOGGING"), {QStringLiteral("Zeile")}).ok());
  EXPECT_FALSE(QFile::exists(logFile(QFileInfo(program).absolutePath())));
  quit(server);
}

// Three ways of being off: the key set to 0, no ini contents given, and the key set to 1 under a
// section other than System, which must not count.
INSTANTIATE_TEST_SUITE_P(Ini, LoggingOff,
                         ::testing::Values(LogCase{"DBLoggingZero", "[System]\r\nDBLogging=0\r\n"},
                                           LogCase{"NoIniFile", QByteArray()},
                                           LogCase{"KeyInAnotherSection", "[ACAD]\r\nDBLogging=1\r\n"}),
                         [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

TEST_F(ServerTest, StartedByHandIsInteractiveLockedAndEndsOnQuit) {
  const QString program = preparedProgram("[System]\r\nDBLogging=1\r\n");
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  QProcess p;
  p.setProcessEnvironment(environment());
  // No switches at all, which is what makes this a start by hand. INTERACTIVE and LOCKED are
  // expected to be true below, where the server started by a client answers false to both.
  p.start(program, {});
  // Starting the process returns before the server can be reached, so binding to it has to wait
  // until it is on the bus.
  ASSERT_TRUE(testsupport::waitUntil("CVFSServ on the bus", [] { return serverRunning(); }))
      << p.readAllStandardError().toStdString();
  // Bound as the main program binds it to end it (the ProgID in upper case).
  const Result bound = automation::getActiveObject(QStringLiteral("CVFSSERV.Application"));
  ASSERT_TRUE(bound.ok()) << bound.error->description.toStdString();
  const Object server = Object::from(bound.value);
  EXPECT_EQ(get(server, "INTERACTIVE"), QVariant(true));
  // Goes through COMCOMPONENT to its LOCKED in one call, where the client test above fetches the
  // inner object first.
  EXPECT_EQ(server.getPath({QStringLiteral("COMCOMPONENT"), QStringLiteral("LOCKED")}).value, QVariant(true));
  // QUIT is sent directly because this test owns the process and examines how it ends: normally,
  // with status 0 and with its name gone from the bus.
  ASSERT_TRUE(server.invoke(QStringLiteral("QUIT")).ok());
  ASSERT_TRUE(testsupport::waitForEnd(p, QStringLiteral("CVFSServ after QUIT")));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_FALSE(serverRunning());
}

// ---------------------------------------------------------------- one server process

// Clients that create the server at one moment bind one process; after QUIT
// none is left, and nothing holds the profile table open any more.
TEST_F(ServerTest, ClientsCreatingTheServerAtOneMomentBindOneProcess) {
  const QString program = preparedWorkFolder();
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  const QStringList answers = testsupport::createAtOnce(QStringLiteral("CVFSServ.Application"), 2);
  // Compares number and contents at once: both answers must report a binding, and to the same bus
  // name.
  EXPECT_EQ(answers, QStringList(2, QStringLiteral("bound ") + busName()));
  EXPECT_EQ(processesOf(program).size(), 1);

  const Result bound = automation::getActiveObject(QStringLiteral("CVFSServ.Application"));
  ASSERT_TRUE(bound.ok()) << bound.error->description.toStdString();
  quit(Object::from(bound.value));
  // The table is opened only after the last process has gone, as one still shutting down could
  // hold it.
  EXPECT_TRUE(testsupport::waitUntil("every CVFSServ process to end", [&] { return processesOf(program).isEmpty(); }));
  const QString dbk = QFileInfo(program).absolutePath();
  const QStringList profiles = QDir(dbk).entryList({QStringLiteral("CVNT*.DBF")});
  // Guards the index below and shows that the work folder holds a single profile table.
  ASSERT_EQ(profiles.size(), 1);
  MyServer exclusive(dbk + QLatin1Char('/') + profiles[0], false, false, QStringLiteral("DBFCDX"));
  EXPECT_TRUE(exclusive.USED()) << exclusive.lastError().toStdString();
  exclusive.CLOSE();
}

// Two servers started at one moment by the registered command line, as a
// client starts one that does not take the suite's start lock: the one that
// takes the bus name serves, with its profile table; the other learns at
// once that the name is taken, before it opens any table the first one may
// hold (the profile's, while the first builds its orders; the profile list,
// while the first adds the standard profile), says why in the log and ends
// with status 2 within seconds.
TEST_F(ServerTest, TwoStartedAtOneMomentByTheRegistrationLeaveOne) {
  const QString program = preparedWorkFolder();
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  const auto servers = testsupport::startRegisteredAtOnce(kClsid, 2, environment());
  QProcess* left = nullptr;
  // Fills in the process that is still running. The pointer is null until then, so the test must
  // stop here if this fails.
  ASSERT_TRUE(testsupport::oneServerLeft(servers, busName(), &left));

  const Result bound = automation::getActiveObject(QStringLiteral("CVFSServ.Application"));
  ASSERT_TRUE(bound.ok()) << bound.error->description.toStdString();
  const Object server = Object::from(bound.value);
  // An answer to a request shows that the remaining server works with its table and does not
  // merely hold the name.
  EXPECT_EQ(server.invoke(QStringLiteral("SEEK"), {QStringLiteral("0101000000")}).value.toString(), QStringLiteral("1"));
  EXPECT_TRUE(boxes().isEmpty()) << "a box of the profile table's open";
  const QStringList log = QString::fromUtf8(testsupport::readFile(logFile(QFileInfo(program).absolutePath()))).split('\n');
  // Counts the lines that contain the text. Both servers run from the same folder and write to one
  // log, so the counts below are sums over the two.
  const auto count = [&](const QString& text) { return log.filter(text).size(); };
  EXPECT_EQ(count(QStringLiteral("\tStarte Protokoll...")), 2) << log.join('\n').toStdString();
  EXPECT_EQ(count(QStringLiteral("\tActiveX-Anfrage: OpenServer CVNT0001 Ergebnis: Erfolg")), 1)
      << "the profile table is opened by the one left alone:\n" << log.join('\n').toStdString();
  // This text is the beginning of the one counted before, so the 2 includes the profile table's
  // open and leaves room for just one other. Had the second server opened a table too, the sum
  // would be higher.
  EXPECT_EQ(count(QStringLiteral("\tActiveX-Anfrage: OpenServer")), 2) << log.join('\n').toStdString();
  EXPECT_EQ(count(QStringLiteral("\tIch bin für die Clients nicht erreichbar und beende mich: Der Name ") + busName()), 1)
      << log.join('\n').toStdString();

  quit(server);
  ASSERT_TRUE(testsupport::waitForEnd(*left, QStringLiteral("the CVFSServ left, after QUIT")));
  // Status 0 for the server that served until QUIT, as opposed to the 2 of the one that found the
  // name taken.
  EXPECT_EQ(left->exitCode(), 0);
  EXPECT_TRUE(processesOf(program).isEmpty());
}

// How the second server is started; the outcome expected is the same for every case.
struct SecondCase {
  const char* name;
  QStringList args;
};
void PrintTo(const SecondCase& c, std::ostream* os) { *os << c.name; }

class SecondServer : public ServerTest, public ::testing::WithParamInterface<SecondCase> {};

// A second server of the class serves nobody: it closes its tables and its
// log, says why there (and only there) and ends with a status that says so,
// while the first goes on serving.
TEST_P(SecondServer, ThatCannotTakeTheNameSaysWhyAndEnds) {
  const QString program = preparedWorkFolder();
  const Object first = startThroughRegistration(program);
  ASSERT_FALSE(first.isNull());
  const ProgramRun second = run(GetParam().args, program);
  // The exit status alone tells the caller, as neither a box nor the standard error may carry the
  // reason.
  EXPECT_EQ(second.exitCode, 2);
  EXPECT_TRUE(second.boxes.isEmpty());
  EXPECT_FALSE(second.standardError.contains(QStringLiteral("erreichbar"))) << second.standardError.toStdString();
  const QStringList log =
      QString::fromUtf8(testsupport::readFile(logFile(QFileInfo(program).absolutePath()))).split(QLatin1Char('\n'));
  const QStringList why = log.filter(QStringLiteral("\tIch bin für die Clients nicht erreichbar und beende mich: "));
  ASSERT_EQ(why.size(), 1) << log.join('\n').toStdString();
  // Takes the last field after a tab, so date and time do not disturb the comparison, and trims
  // what is left of the line end. The whole sentence is compared here, including the bus name.
  EXPECT_EQ(why[0].trimmed().section(QLatin1Char('\t'), -1).toStdString(),
            (QStringLiteral("Ich bin für die Clients nicht erreichbar und beende mich: Der Name ") + busName() +
             QStringLiteral(" ist schon vergeben."))
                .toStdString());
  // Asked after the second server has ended, to show that its start and end did not disturb the
  // first one.
  EXPECT_EQ(first.invoke(QStringLiteral("SEEK"), {QStringLiteral("0101000000")}).value.toString(), QStringLiteral("1"));
  quit(first);
}

// One start with the switch of the registered command line and one without any switch, since both
// kinds of server have to give way.
INSTANTIATE_TEST_SUITE_P(Start, SecondServer,
                         ::testing::Values(SecondCase{"ForAClient", {QStringLiteral("/Automation")}},
                                           SecondCase{"ByHand", {}}),
                         [](const ::testing::TestParamInfo<SecondCase>& info) { return std::string(info.param.name); });

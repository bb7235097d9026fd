// The application object: the program korvalis started with its switches in
// this test's registry, bound by automation clients, and the object itself.
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>
#include <signal.h>

#include "app/krv2000.h"
#include "platform/automation/automation.h"
#include "platform/registry/registry.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/support/createatonce.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

using namespace automation;
using registry::Root;

namespace {

// The path is built in by the build system, so the tests start the program from this build.
const QString kProgram = QStringLiteral(KORVALIS_PROGRAM);
const QString kClsid = QStringLiteral("{6FDF7710-2A20-11D3-944A-0000C01B80C4}");

QString busName() { return busNameForClassId(kClsid); }

// Asks for the bus name, not for a process: true as soon as some korvalis holds the name, and
// false again once it has given it up, even if the process is still ending.
bool serverRunning() {
  return QDBusConnection::sessionBus().interface()->isServiceRegistered(busName()).value();
}

// The thirteen keys below HKEY_CLASSES_ROOT, in the order they are written.
struct ExpectedKey {
  QString key;
  // nullopt means that the key has to exist but carry no default value, as opposed to an empty
  // text.
  std::optional<QString> value;
};

// The list is checked for contents and for order, so its sequence is part of the expectation. The
// program's path goes only into the two server commands, while its file name forms two of the key
// names under APPID.
QList<ExpectedKey> expectedKeys(const QString& program, const QString& programFileName) {
  const QString clsid = QStringLiteral("CLSID\\") + kClsid;
  const QString server = QStringLiteral("Korvalis2000-ActiveXServer");
  const QString command = program + QStringLiteral(" /Automation");
  return {{"Korvalis2000.Application.15", server},
          {"Korvalis2000.Application.15\\CLSID", kClsid},
          {"Korvalis2000.Application", server},
          {"Korvalis2000.Application\\CLSID", kClsid},
          {"Korvalis2000.Application\\CurVer", QStringLiteral("Korvalis2000.Application.15")},
          {clsid, server},
          {clsid + "\\LocalServer", command},
          {clsid + "\\LocalServer32", command},
          {clsid + "\\ProgID", QStringLiteral("Korvalis2000.Application.15")},
          {clsid + "\\VersionIndependentProgID", QStringLiteral("Korvalis2000.Application")},
          {"APPID\\" + kClsid, server},
          {"APPID\\" + programFileName, std::nullopt},
          {"APPID\\" + programFileName + "\\APPID", kClsid}};
}

// Adds one for each expected key that exists: 13 means fully registered, 0 means nothing left, and
// a number between shows a half-done job. Only the keys are counted, not their values, so
// `fileName` affects the result and `program` does not.
int registeredKeyCount(const QString& program = kProgram, const QString& fileName = QStringLiteral("KORVALIS")) {
  int n = 0;
  for (const ExpectedKey& k : expectedKeys(program, fileName)) n += registry::keyExists(Root::ClassesRoot, k.key);
  return n;
}

struct ProgramRun {
  // -1 stands for a run that did not end by itself, whether it crashed or had to be killed.
  int exitCode = -1;
  QList<QJsonObject> boxes;
};

// The programs started here share this test's home and so its registry, and write their boxes to
// one log file. The tests read from outside what such a program did: its exit code, the hive, the
// log and the bus name.
class KorvalisTest : public ::testing::Test {
protected:
  // A korvalis the automation layer starts (LocalServer32) inherits this
  // process's environment: it too logs its boxes instead of ending at the
  // start-up's last one.
  void SetUp() override { qputenv("CIVITECT_MESSAGEBOX_LOG", m_boxLog.toUtf8()); }
  void TearDown() override {
    qunsetenv("CIVITECT_MESSAGEBOX_LOG");
    // A server a test left behind must not outlive it.
    const auto pid = QDBusConnection::sessionBus().interface()->servicePid(busName());
    // A server started through the bus is no child of a QProcess here, so it is found by the owner
    // of the name. The check for a pid above 0 is needed because kill() with 0 would hit the
    // test's own process group.
    if (pid.isValid() && pid.value() > 0) ::kill(pid_t(pid.value()), SIGKILL);
  }

  // Built anew on each call from the current process environment, so variables set with qputenv
  // beforehand reach the program too. CIVITECT_HOME makes the child use the same registry files
  // that the test reads.
  QProcessEnvironment environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CIVITECT_HOME"), testsupport::homeDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CIVITECT_MESSAGEBOX_LOG"), m_boxLog);
    return env;
  }

  // Reading uses the log up: the file is removed afterwards, so the next call returns only boxes
  // that were written since. Each line is one JSON object; the empty piece after the last line
  // break is skipped.
  QList<QJsonObject> boxes() {
    QList<QJsonObject> list;
    for (const QByteArray& line : testsupport::readFile(m_boxLog).split('\n'))
      if (!line.trimmed().isEmpty()) list.append(QJsonDocument::fromJson(line).object());
    QFile::remove(m_boxLog);
    return list;
  }

  // A work folder in which korvalis can run its whole start-up: a copy of
  // the program, the dictionary, an INI with a short AutoCAD time-out, and the
  // stand-in AutoCAD registered in this test's registry. Returns the program.
  QString preparedProgram(const QString& below = QString()) {
    const QString root = testsupport::makeTempDir(QStringLiteral("Civitect")) + below;
    const QString dbk = root + QStringLiteral("/DBK");
    for (const char* sub : {"DBK", "SYS"}) QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    const QString program = dbk + QStringLiteral("/korvalis");
    const QDir samples(QStringLiteral(SAMPLE_DBK));
    for (const QString& f : samples.entryList({QStringLiteral("*.DBF"), QStringLiteral("*.rpt")}, QDir::Files))
      QFile::copy(samples.filePath(f), dbk + QLatin1Char('/') + f);
    EXPECT_TRUE(QFile::copy(kProgram, program));
    // The copy gets the original's permissions, because without the execute right it could not be
    // started.
    QFile::setPermissions(program, QFile::permissions(kProgram));
    const QDir dictionary(QStringLiteral(DICTIONARY_DIR));
    for (const QString& f : dictionary.entryList(QDir::Files)) QFile::copy(dictionary.filePath(f), dbk + QLatin1Char('/') + f);
    testsupport::writeFile(dbk + QStringLiteral("/Civitect.INI"), "[System]\r\nLoadMap=1\r\n[ACAD]\r\nTimeout=5\r\n");
    qputenv("ACAD_STANDIN_JOURNAL", (testsupport::homeDir() + QStringLiteral("/acad-standin.journal")).toUtf8());
    QProcess reg;
    reg.setProcessEnvironment(environment());
    reg.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER")});
    EXPECT_TRUE(testsupport::waitForEnd(reg, QStringLiteral("the stand-in's registration")));
    return program;
  }

  // Runs the program to its end.
  ProgramRun run(const QStringList& args, const QString& program = kProgram) {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    ProgramRun r;
    // A program that hangs is killed and reported, and the result keeps exit code -1 and no boxes,
    // so the caller's own checks fail as well instead of waiting on.
    if (const auto ended = testsupport::waitForEnd(p, QStringLiteral("korvalis ") + args.join(' ')); !ended) {
      p.kill();
      ADD_FAILURE() << ended.message();
      return r;
    }
    // After a crash exitCode() has no meaning, so -1 is put in its place.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.boxes = boxes();
    return r;
  }

  // Runs a Python client of `program` to its end (longer than the client's
  // own waits, which say what they waited for); it ends korvalis with QUIT.
  void runPythonClient(const QString& script, const QString& program, int ms) {
    QProcess python;
    python.setProcessEnvironment(environment());
    // Puts error output and normal output in one stream, so a Python traceback appears in its
    // place among the client's own lines.
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"), {script, program});
    const auto ended = testsupport::waitForEnd(python, QStringLiteral("the Python client ") + script, ms);
    const QString output = QString::fromUtf8(python.readAll());
    ASSERT_TRUE(ended) << "its output so far:\n" << output.toStdString();
    EXPECT_EQ(python.exitCode(), 0) << output.toStdString();
    // Exit code 0 alone would also come from a script that stopped early without an error; the
    // "ok" it prints is asked for too.
    EXPECT_TRUE(output.contains(QStringLiteral("ok"))) << output.toStdString();
    // QUIT is answered before the program is gone, so the end is waited for; otherwise the next
    // test could still meet this server.
    EXPECT_TRUE(testsupport::waitUntil("korvalis to leave the bus after QUIT", [] { return !serverRunning(); }));
  }

  QString m_boxLog = testsupport::homeDir() + QStringLiteral("/boxes.jsonl");
};

// ---------------------------------------------------------------- registration

TEST_F(KorvalisTest, RegServerWritesTheThirteenKeysInOrderSilently) {
  const ProgramRun r = run({QStringLiteral("/REGSERVER")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.boxes.isEmpty());
  const QString hive = QString::fromUtf8(testsupport::readFile(registry::hiveFile(Root::ClassesRoot)));
  // Starts below every possible position, so the first key passes wherever it stands, and a key
  // that is not found (-1) fails the comparison.
  qsizetype previous = -1;
  for (const ExpectedKey& k : expectedKeys(kProgram, QStringLiteral("KORVALIS"))) {
    ASSERT_TRUE(registry::keyExists(Root::ClassesRoot, k.key)) << k.key.toStdString();
    // The empty value name addresses the key's default value.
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
    // The closing bracket makes the match exact: "Korvalis2000.Application" would otherwise be
    // found already in "Korvalis2000.Application.15" or in its own subkeys, and the order would be
    // measured at the wrong place.
    const qsizetype at = hive.indexOf(QStringLiteral("\\Classes\\") + k.key + QStringLiteral("]"));
    EXPECT_GT(at, previous) << k.key.toStdString() << " is not written in its place";
    previous = at;
  }
  // The key has its default value and nothing besides.
  EXPECT_EQ(registry::valueNames(Root::ClassesRoot, "Korvalis2000.Application").size(), 1);
  EXPECT_FALSE(serverRunning());
  // The balance export's spreadsheet application, registered as Excel is,
  // names a program that is there.
  EXPECT_EQ(registry::readValue(Root::ClassesRoot, "Excel.Application\\CurVer", QString())->toString(),
            "Excel.Application.16");
  const QString server = automation::localServerCommand("{00024500-0000-0000-C000-000000000046}");
  ASSERT_TRUE(server.endsWith(" /automation")) << server.toStdString();
  // " /automation" is 12 characters long with its blank, so chopped(12) leaves the bare program
  // path, which is then turned from its Windows form into one this system can look up.
  EXPECT_TRUE(QFileInfo(winpath::toNative(server.chopped(12))).isFile()) << server.toStdString();
}

// A machine hive the program cannot read is set aside unchanged, and the
// program says so and goes on with an empty one.
TEST_F(KorvalisTest, UnreadableHiveIsSetAsideAndSaidInABox) {
  // The length is given because the text contains zero bytes; without it the array would end after
  // the first two bytes.
  const QByteArray damaged = QByteArray("\xFE\xFF\0W\0i\0n\0d\0o\0w\0s", 16);
  testsupport::writeFile(registry::hiveFile(Root::LocalMachine), damaged);
  const ProgramRun r = run({QStringLiteral("/REGSERVER")});
  EXPECT_EQ(r.exitCode, 0);
  const QString aside = registry::hiveFile(Root::LocalMachine) + QStringLiteral(".unlesbar");
  // Compared byte for byte: the damaged hive has to be kept as it was, not rewritten or partly
  // converted.
  EXPECT_EQ(testsupport::readFile(aside), damaged);
  ASSERT_EQ(r.boxes.size(), 1);
  EXPECT_EQ(r.boxes[0][QStringLiteral("caption")].toString(), QStringLiteral("Einstellungen"));
  const QString text = r.boxes[0][QStringLiteral("text")].toString();
  EXPECT_TRUE(text.contains(registry::hiveFile(Root::LocalMachine) + QStringLiteral(" kann nicht gelesen werden")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(aside)) << text.toStdString();
  // The trouble with one hive must not stop the registration in the other.
  EXPECT_EQ(registeredKeyCount(), 13);
}

TEST_F(KorvalisTest, UnregServerRemovesTheKeysAndNothingElse) {
  // The two foreign keys lie under CLSID and APPID, where the program's own keys go as well. They
  // would vanish if unregistering deleted those parents instead of just its own entries.
  ASSERT_TRUE(registry::writeString(Root::ClassesRoot, "CLSID\\{00000000-0000-0000-0000-000000000001}", "", "x"));
  ASSERT_TRUE(registry::writeString(Root::ClassesRoot, "APPID\\ANDERES", "", "y"));
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}).exitCode, 0);
  ASSERT_EQ(registeredKeyCount(), 13);
  const ProgramRun r = run({QStringLiteral("/UNREGSERVER")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.boxes.isEmpty());
  EXPECT_EQ(registeredKeyCount(), 0);
  // The spreadsheet application is registered along with the program, so it has to go with it too.
  EXPECT_FALSE(registry::keyExists(Root::ClassesRoot, "Excel.Application"));
  EXPECT_TRUE(registry::keyExists(Root::ClassesRoot, "CLSID\\{00000000-0000-0000-0000-000000000001}"));
  EXPECT_TRUE(registry::keyExists(Root::ClassesRoot, "APPID\\ANDERES"));
  // Unregistering what is not registered is quiet too.
  EXPECT_EQ(run({QStringLiteral("-unregserver")}).exitCode, 0);
}

struct SwitchCase {
  const char* name;
  QStringList args;
  // When true, the test registers silently first, so that the switch under test has something to
  // remove.
  bool registeredBefore;
  bool registeredAfter;
  const char* box; // expected text, "" for none
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class Switches : public KorvalisTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, RegisterOrUnregisterWithTheirMessageAndEnd) {
  const SwitchCase& c = GetParam();
  if (c.registeredBefore) {
    ASSERT_EQ(run({QStringLiteral("/REGSERVER")}).exitCode, 0);
  }
  // The run returns only the boxes of this call, because the preparing run has already used up its
  // own.
  const ProgramRun r = run(c.args);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(registeredKeyCount(), c.registeredAfter ? 13 : 0);
  // An empty text means that the switch works silently; then even a single box is an error.
  if (*c.box) {
    ASSERT_EQ(r.boxes.size(), 1);
    EXPECT_EQ(r.boxes[0][QStringLiteral("text")].toString(), QString::fromUtf8(c.box));
    EXPECT_EQ(r.boxes[0][QStringLiteral("caption")].toString(), QStringLiteral("Command Line Switch Processing"));
    EXPECT_EQ(r.boxes[0][QStringLiteral("buttons")].toInt(), int(ui::BoxButtons::Ok));
    // The switches are handled before there is a window, so the box has no owner.
    EXPECT_FALSE(r.boxes[0][QStringLiteral("owner")].toBool());
  } else {
    EXPECT_TRUE(r.boxes.isEmpty());
  }
  EXPECT_FALSE(serverRunning());
}

// The combined rows show the rules: switches act one after the other, so /REGISTER with
// /UNREGISTER leaves no keys and one box, that of the last; a silent switch beside a loud one
// silences the whole run. Case, a leading dash and text around the switch make no difference. The
// names go to GoogleTest unchanged, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Switches,
    ::testing::Values(
        SwitchCase{"RegisterInLowerCase", {"/register"}, false, true, "Server successfully registered!"},
        SwitchCase{"RegisterWithDashInMixedCase", {"-ReGiStEr"}, false, true, "Server successfully registered!"},
        SwitchCase{"SwitchAfterOtherArguments", {"projekt.ini", "/Register"}, false, true, "Server successfully registered!"},
        SwitchCase{"SwitchInsideAnArgument", {"x/REGISTERy"}, false, true, "Server successfully registered!"},
        SwitchCase{"RegServerIsSilent", {"-regserver"}, false, true, ""},
        SwitchCase{"UnregisterInMixedCase", {"/UnRegister"}, true, false, "Server successfully unregistered!"},
        SwitchCase{"UnregServerIsSilent", {"/unregserver"}, true, false, ""},
        SwitchCase{"RegisterAndRegServerRegisterSilently", {"/REGISTER", "/REGSERVER"}, false, true, ""},
        SwitchCase{"RegisterThenUnregisterTellsTheLast", {"/REGISTER", "/UNREGISTER"}, false, false,
                   "Server successfully unregistered!"},
        SwitchCase{"RegisterThenUnregServerIsSilent", {"/REGISTER", "-UNREGSERVER"}, false, false, ""}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// The copy is the same program under another name, so it is the file name alone that decides.
TEST_F(KorvalisTest, ProgramFileEndingInDbgIsNeverRegistered) {
  const QString copy = testsupport::makeTempDir(QStringLiteral("dbg")) + QStringLiteral("/korvalis.dbg");
  ASSERT_TRUE(QFile::copy(kProgram, copy));
  ProgramRun r = run({QStringLiteral("/REGISTER")}, copy);
  EXPECT_EQ(r.exitCode, 0);
  // The count needs the copy's own file name, since two of the keys would be formed from it; with
  // the default name those two would be looked for in the wrong place.
  EXPECT_EQ(registeredKeyCount(copy, QStringLiteral("KORVALIS.DBG")), 0);
  EXPECT_FALSE(registry::keyExists(Root::ClassesRoot, "Korvalis2000.Application"));
  ASSERT_EQ(r.boxes.size(), 1);
  // The message still reports success, although no key was written.
  EXPECT_EQ(r.boxes[0][QStringLiteral("text")].toString(), QStringLiteral("Server successfully registered!"));
  r = run({QStringLiteral("/REGSERVER")}, copy);
  EXPECT_TRUE(r.boxes.isEmpty());
  EXPECT_FALSE(registry::keyExists(Root::ClassesRoot, "Korvalis2000.Application"));
}

TEST_F(KorvalisTest, FailedRegistrationShowsOnlyTheErrorBoxAndFails) {
  // The value makes sure that the hive file exists, since the next step takes the write permission
  // from it.
  ASSERT_TRUE(registry::writeString(Root::ClassesRoot, "Vorhanden", "", "x"));
  const QString hive = registry::hiveFile(Root::ClassesRoot);
  ASSERT_TRUE(QFile::setPermissions(hive, QFileDevice::ReadOwner));
  const ProgramRun r = run({QStringLiteral("/REGISTER")});
  // Given back before the first check, because a failed ASSERT leaves the test at once and would
  // leave the hive read-only behind it.
  QFile::setPermissions(hive, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_NE(r.exitCode, 0);
  ASSERT_EQ(r.boxes.size(), 1);
  // The success message must not follow the error, so exactly one box is expected, and it has no
  // caption.
  EXPECT_EQ(r.boxes[0][QStringLiteral("text")].toString(), QStringLiteral("ActiveX Server Registration Error Encountered"));
  EXPECT_EQ(r.boxes[0][QStringLiteral("caption")].toString(), QString());
  EXPECT_EQ(registeredKeyCount(), 0);
  EXPECT_FALSE(serverRunning());
}

// A korvalis started without a display (a server, QT_QPA_PLATFORM=offscreen)
// and without anybody to answer its boxes writes each box to standard error
// and takes its default answer; in the test environment (the abort switch)
// the same box ends it, naming the box.
TEST_F(KorvalisTest, WithoutADisplayABoxGoesToStandardErrorUnlessTheTestEnvironmentAborts) {
  for (const bool testEnvironment : {false, true}) {
    QProcessEnvironment env = environment();
    // With the log variable set, the box would go to the file; it has to be absent for the program
    // to fall back on standard error.
    env.remove(QStringLiteral("CIVITECT_MESSAGEBOX_LOG"));
    // The test run itself may have the abort switch set. It is removed first, so that the round
    // without it really runs without it.
    env.remove(QString::fromLatin1(ui::kAbortSwitch));
    if (testEnvironment) env.insert(QString::fromLatin1(ui::kAbortSwitch), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kProgram, {QStringLiteral("/REGISTER")});
    ASSERT_TRUE(testsupport::waitForEnd(p, QStringLiteral("korvalis /REGISTER")));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("Command Line Switch Processing")) && err.contains(QStringLiteral("Server successfully registered!")))
        << err.toStdString();
    if (testEnvironment) {
      // An abort counts as a crash for QProcess, which tells it from an ordinary exit with an
      // error code.
      EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "the box ended the program";
    } else {
      EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(p.exitCode(), 0) << "the program went on after the box";
    }
    EXPECT_EQ(registeredKeyCount(), 13) << "the box comes after the registration";
    EXPECT_TRUE(boxes().isEmpty());
  }
}

// ---------------------------------------------------------------- automation clients

TEST_F(KorvalisTest, ClientStartsTheServerThroughLocalServer32AndUsesItsProperties) {
  const QString program = preparedProgram();
  // Registers the copy, not the built original, so LocalServer32 names the copy and the client
  // below starts it in the prepared folder.
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  ASSERT_FALSE(serverRunning());
  // The name is written in mixed case on purpose; class names are looked up without regard to
  // case. No server is running yet, so the call also has to start one and gets a long wait.
  const Result bound = createObject(QStringLiteral("KORVALIS2000.application"), 20000);
  ASSERT_TRUE(bound.ok()) << bound.error->description.toStdString();
  const Object app = Object::from(bound.value);

  // The program reports Windows paths: /tmp/a/DBK/korvalis becomes C:\tmp\a\DBK\korvalis, and the
  // folder is everything up to and including the last backslash, C:\tmp\a\DBK\.
  const QString fullName = QStringLiteral("C:") + QString(program).replace('/', '\\');
  const QString folder = fullName.left(fullName.lastIndexOf('\\') + 1);
  // A property that fails is reported under its name and yields an empty value, so the remaining
  // ones are still checked.
  const auto get = [&](const char* name) {
    const Result r = app.get(QString::fromLatin1(name));
    EXPECT_TRUE(r.ok()) << name << ": " << (r.error ? r.error->description.toStdString() : "");
    return r.value;
  };
  EXPECT_EQ(get("NAME").toString(), QStringLiteral("Korvalis2000-ActiveXServer"));
  EXPECT_EQ(get("DefaultValueDefinition").toString(), QStringLiteral("NAME"));
  // An empty member name asks for the object's default property, which DefaultValueDefinition has
  // just named as NAME.
  EXPECT_EQ(get("").toString(), QStringLiteral("Korvalis2000-ActiveXServer")); // the object's value
  EXPECT_EQ(get("FULLNAME").toString(), fullName);
  EXPECT_EQ(get("FULLNAMEDIRECTORY").toString(), folder);
  EXPECT_EQ(get("WORKINGDIRECTORY").toString(), folder);
  EXPECT_EQ(get("DEFAULTFILEPATH").toString(), folder);
  EXPECT_EQ(get("REGISTRATIONEXIT").toBool(), false);
  EXPECT_EQ(get("INTERACTIVE"), QVariant(false)); // started by a client
  // the start-up creates the shell window (calls are served between its steps)
  ASSERT_TRUE(testsupport::waitUntil("the shell window (APPLICATIONWINDOW)", [&] { return get("APPLICATIONWINDOW").isValid(); }));
  EXPECT_EQ(Object::from(get("APPLICATION")), app);
  EXPECT_EQ(Object::from(get("PARENT")), app);
  const Object component = Object::from(get("COMCOMPONENT"));
  ASSERT_FALSE(component.isNull());
  // Started by a client, the component is not locked; the interactive start further down expects
  // the opposite.
  EXPECT_EQ(component.get(QStringLiteral("LOCKED")).value, QVariant(false));

  // put() answers with the value as it is stored afterwards, not as it was sent: the trailing
  // blanks are gone and a backslash is added.
  EXPECT_EQ(app.put(QStringLiteral("DefaultFilePath"), QStringLiteral("C:\\Projekte  ")).value.toString(),
            QStringLiteral("C:\\Projekte\\"));
  EXPECT_EQ(app.put(QStringLiteral("VISIBLE"), true).value, QVariant(true));
  EXPECT_EQ(app.put(QStringLiteral("Interactive"), true).value, QVariant(true));

  // These are methods of the program's own start-up. A client must be told that they do not exist;
  // the count after the loop also shows that UNREGISTERCOMPONENT did not run.
  for (const char* internal : {"PROCESSCOMMANDLINE", "REGISTERCOMPONENT", "UNREGISTERCOMPONENT", "START"}) {
    const Result r = app.invoke(QString::fromLatin1(internal));
    ASSERT_FALSE(r.ok()) << internal;
    EXPECT_EQ(int(r.error->kind), int(ErrorKind::UnknownMember)) << internal;
  }
  EXPECT_EQ(registeredKeyCount(program), 13);

  // A second binding reaches the same running server.
  const Result again = createObject(QStringLiteral("Korvalis2000.Application.15"), 1000);
  ASSERT_TRUE(again.ok());
  // The path set through the first binding is seen through the second, which would not be so in a
  // newly started program.
  EXPECT_EQ(Object::from(again.value).get(QStringLiteral("DEFAULTFILEPATH")).value.toString(), QStringLiteral("C:\\Projekte\\"));

  const Result quit = app.invoke(QStringLiteral("quit"));
  EXPECT_TRUE(quit.ok()) << (quit.error ? quit.error->description.toStdString() : "");
  // The answer to quit comes before the program has finished, so the bus name may still be there
  // for a moment.
  EXPECT_TRUE(testsupport::waitUntil("korvalis to leave the bus after QUIT", [] { return !serverRunning(); }));
}

// Two korvalis started for clients at one moment by the registered command
// line, as a client starts one that does not take the suite's start lock:
// the one that takes the bus name runs its start-up and serves; the other
// learns at once that the name is taken, says why in the log and ends with
// status 2 within seconds.
TEST_F(KorvalisTest, TwoStartedForClientsAtOneMomentLeaveOne) {
  const QString program = preparedProgram();
  const QString dbk = QFileInfo(program).absolutePath();
  // Replaces the prepared INI with one that also turns logging on, because the losing program says
  // in the log why it ends. It must be written before either program starts.
  testsupport::writeFile(dbk + QStringLiteral("/Civitect.INI"),
                         "[System]\r\nLogging=1\r\nLoadMap=1\r\n[ACAD]\r\nTimeout=5\r\n");
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  const auto servers = testsupport::startRegisteredAtOnce(kClsid, 2, environment());
  QProcess* left = nullptr;
  // `left` then points to the process that kept the name. It is one of `servers`, so that list has
  // to live until the end of the test.
  ASSERT_TRUE(testsupport::oneServerLeft(servers, busName(), &left));

  const QStringList logs = QDir(dbk).entryList({QStringLiteral("*.LOG")});
  // Both programs run in the same folder, and one log file is expected there for the two of them.
  ASSERT_EQ(logs.size(), 1) << logs.join(' ').toStdString();
  const QString log = QString::fromUtf8(testsupport::readFile(dbk + QLatin1Char('/') + logs[0]));
  // Counted, not just looked for: exactly one of the two may give up. Two such lines would mean
  // that nobody serves, none that the loser ended without a reason.
  EXPECT_EQ(log.count(QStringLiteral("\tIch bin für die Clients nicht erreichbar und beende mich: Der Name ") + busName()), 1)
      << log.toStdString();
  const Result bound = getActiveObject(QStringLiteral("Korvalis2000.Application"));
  ASSERT_TRUE(bound.ok()) << bound.error->description.toStdString();
  const Object app = Object::from(bound.value);
  // Waits until the start-up has made its window, so that quit reaches a program that is fully up
  // and not one in the middle of starting.
  ASSERT_TRUE(testsupport::waitUntil("the shell window of the korvalis left (APPLICATIONWINDOW)",
                                     [&] { return app.get(QStringLiteral("APPLICATIONWINDOW")).value.isValid(); }));
  EXPECT_TRUE(app.invoke(QStringLiteral("quit")).ok());
  ASSERT_TRUE(testsupport::waitForEnd(*left, QStringLiteral("the korvalis left, after QUIT")));
  EXPECT_EQ(left->exitStatus(), QProcess::NormalExit);
}

TEST_F(KorvalisTest, InteractiveStartIsLockedAndQuitRestoresTheForegroundLockTimeout) {
  // Set before the start, so that there is a known value for the program to remember and put back.
  ASSERT_TRUE(registry::writeDword(Root::CurrentUser, "Control Panel\\Desktop", "ForegroundLockTimeout", 200000));
  const QString program = preparedProgram();
  QProcess p;
  p.setProcessEnvironment(environment());
  // No switch at all, as when a user starts the program; this is what makes it interactive and
  // locked.
  p.start(program, {});
  ASSERT_TRUE(testsupport::waitUntil("korvalis on the bus", [] { return serverRunning(); }))
      << p.readAllStandardError().toStdString();
  // The name is on the bus from INIT on; START zeroes the time-out right after.
  EXPECT_TRUE(testsupport::waitUntil("START to zero the foreground lock time-out", [] {
    // Another process writes the value, so the registry is read again on each try until the 0
    // appears.
    return registry::readValue(Root::CurrentUser, "Control Panel\\Desktop", "ForegroundLockTimeout")->toUInt() == 0u;
  }));

  // Binding by program name needs the registered keys, and this start has not been registered yet.
  // A second, short run does it while the first goes on serving.
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  const Result bound = getActiveObject(QStringLiteral("Korvalis2000.Application"));
  ASSERT_TRUE(bound.ok()) << bound.error->description.toStdString();
  const Object app = Object::from(bound.value);
  EXPECT_EQ(app.get(QStringLiteral("INTERACTIVE")).value, QVariant(true));
  // The path is followed on the server: first COMCOMPONENT, then LOCKED of what it returns.
  EXPECT_EQ(app.getPath({QStringLiteral("COMCOMPONENT"), QStringLiteral("LOCKED")}).value, QVariant(true));
  EXPECT_EQ(app.put(QStringLiteral("INTERACTIVE"), false).value, QVariant(false));
  // A text is not taken as true or false; the property keeps its false and the call is no error.
  EXPECT_EQ(app.put(QStringLiteral("INTERACTIVE"), QStringLiteral("ja")).value, QVariant(false)); // not a logical

  // korvalis may well end while the call still waits for its answer.
  ASSERT_TRUE(app.invoke(QStringLiteral("QUIT")).ok());
  ASSERT_TRUE(testsupport::waitForEnd(p, QStringLiteral("korvalis after QUIT")));
  EXPECT_EQ(p.exitCode(), 0);
  // Read only after the process has ended, so that the restored value has reached the hive.
  EXPECT_EQ(registry::readValue(Root::CurrentUser, "Control Panel\\Desktop", "ForegroundLockTimeout")->toUInt(), 200000u);
  EXPECT_FALSE(serverRunning());
}

TEST_F(KorvalisTest, PythonClientBindsByProgIdAndUsesTheObject) {
  const QString program = preparedProgram();
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  runPythonClient(QStringLiteral(PYTHON_CLIENT), program, 75000);
}

// The CAD side's requests from a Python client, in a work folder whose path
// holds "DBK" twice.
TEST_F(KorvalisTest, PythonCadSidePlaysEveryRequest) {
  // The program then lies in .../DBK_ALT/DBK/korvalis, so code that looks for the first "DBK" in
  // the path would end up in the wrong folder.
  const QString program = preparedProgram(QStringLiteral("/DBK_ALT"));
  const QString points = QFileInfo(program).absolutePath() + QStringLiteral("/IMPPOINT");
  ASSERT_TRUE(QFile::copy(QStringLiteral(POINTS_PROGRAM), points));
  QFile::setPermissions(points, QFile::permissions(QStringLiteral(POINTS_PROGRAM)));
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  // The points program is a server of its own and registers itself separately, before the client
  // begins to ask for it.
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, points).exitCode, 0);
  runPythonClient(QStringLiteral(CAD_CLIENT), program, 90000);
  QStringList shown;
  // The runs above have used up their boxes, so the log now holds those raised during the client's
  // requests. Other boxes may be among them; the two checks only ask for these two texts.
  for (const QJsonObject& box : boxes()) shown << box.value("caption").toString() + ": " + box.value("text").toString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Civitect: Erste Zeile\r\nZweite Zeile"))) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Programmfehler: Messagebox vom Typ HINWEIS nicht verfügbar!")))
      << shown.join(" | ").toStdString();
}

// ---------------------------------------------------------------- the object itself

struct PathCase {
  const char* name;
  // A QVariant, so that a case can also assign something that is not a text, such as a number or
  // nothing at all.
  QVariant assigned;
  const char* stored; // nullptr: unchanged
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// Works on an object created in the test's own process, without starting the program or using the
// bus.
class DefaultFilePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DefaultFilePath, AssignTakesTextsOnly) {
  const PathCase& c = GetParam();
  KRV2000 app({QStringLiteral("korvalis"), QStringLiteral("/Automation")});
  const QString before = app.DEFAULTFILEPATH().toString();
  // The starting value is the program's folder; the cases whose input is ignored are expected to
  // come back to it.
  EXPECT_EQ(before, app.FULLNAMEDIRECTORY());
  const Result r = putProperty(&app, QStringLiteral("defaultfilepath"), c.assigned);
  // An ignored value is not reported as an error: the assignment succeeds and answers with the old
  // path.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.toString(), c.stored ? QString::fromUtf8(c.stored) : before);
}

// The rule is to cut trailing blanks, then add a backslash unless one is there: "C:\Daten  "
// becomes "C:\Daten\", "C:\Daten\" stays as it is, and the empty text becomes a lone backslash.
// Leading blanks are kept.
INSTANTIATE_TEST_SUITE_P(
    KRV2000, DefaultFilePath,
    ::testing::Values(PathCase{"EmptyTextIsOneBackslash", QString(""), "\\"},
                      PathCase{"TrailingBlanksGoAndABackslashComes", QStringLiteral("C:\\Daten  "), "C:\\Daten\\"},
                      PathCase{"LeadingBlanksStay", QStringLiteral("  C:\\x"), "  C:\\x\\"},
                      PathCase{"FinalBackslashKept", QStringLiteral("C:\\Daten\\"), "C:\\Daten\\"},
                      PathCase{"NumberIsIgnored", 5, nullptr},
                      PathCase{"NilIsIgnored", QVariant(), nullptr}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(KRV2000Object, VisibleNeedsTheApplicationWindow) {
  KRV2000 app({QStringLiteral("korvalis"), QStringLiteral("/Automation")});
  // Without a window there is nothing to show, so the property answers false even though true was
  // assigned.
  EXPECT_EQ(putProperty(&app, QStringLiteral("VISIBLE"), true).value, QVariant(false));
  QWidget window;
  app.setApplicationWindow(&window);
  EXPECT_EQ(putProperty(&app, QStringLiteral("VISIBLE"), true).value, QVariant(true));
  EXPECT_TRUE(window.isVisible());
  // INTERACTIVE follows VISIBLE here in both directions: showing the window turns it on and hiding
  // it below turns it off.
  EXPECT_EQ(app.INTERACTIVE(), QVariant(true));
  // "nein" is a text, not a logical value, so the window stays visible and the answer is still
  // true.
  EXPECT_EQ(putProperty(&app, QStringLiteral("VISIBLE"), QStringLiteral("nein")).value, QVariant(true));
  EXPECT_EQ(putProperty(&app, QStringLiteral("VISIBLE"), false).value, QVariant(false));
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(app.INTERACTIVE(), QVariant(false));
  EXPECT_EQ(getProperty(&app, QStringLiteral("APPLICATIONWINDOW")).value.value<QObject*>(), &window);
}

// SHOWMESSAGE with megabytes as its text, or as a type no box has (whose
// box "Programmfehler" names it): the box shows the beginning, cut with the
// mark, at once (the request copies the text a few times, for its log line).
TEST(KRV2000Object, AHugeMessageIsShownCutAtOnce) {
  KRV2000 app({QStringLiteral("korvalis"), QStringLiteral("/Automation")});
  // 16 << 20 is 16,777,216 characters, or 32 MB in memory at two bytes each.
  const QString huge(16 << 20, QLatin1Char('x'));
  struct Case {
    // `begins` is how the shown text has to start. In the second case the huge text is the type,
    // and the expected XXX shows that the box names it in capitals.
    QString type, text, caption, begins;
  } cases[] = {{QStringLiteral("WARNING"), huge, QStringLiteral("Civitect"), QStringLiteral("xxx")},
               {huge, QStringLiteral("Text"), QStringLiteral("Programmfehler"), QStringLiteral("Messagebox vom Typ XXX")}};
  for (const Case& c : cases) {
    ui::MessageBoxRecorder boxes;
    QElapsedTimer clock;
    clock.start();
    const Result r = invokeMember(&app, QStringLiteral("SHOWMESSAGE"), {c.type, c.text});
    // A wide limit of ten seconds: it is there to catch work that grows out of hand with the
    // length, not to measure speed.
    EXPECT_LT(clock.elapsed(), 10000) << c.caption.toStdString();
    ASSERT_TRUE(r.ok()) << r.error->description.toStdString();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.captions()[0], c.caption);
    const QString shown = boxes.texts()[0];
    EXPECT_TRUE(shown.startsWith(c.begins)) << c.caption.toStdString();
    EXPECT_TRUE(shown.endsWith(ui::kBoxTextCutMark)) << c.caption.toStdString();
    // The bound allows the permitted characters, the mark, and two characters more.
    EXPECT_LE(shown.size(), ui::kBoxTextCharacters + 2 + ui::kBoxTextCutMark.size());
  }
}

TEST(KRV2000Object, QuitBeforeStartLeavesTheForegroundLockTimeoutAlone) {
  ASSERT_TRUE(registry::writeDword(Root::CurrentUser, "Control Panel\\Desktop", "ForegroundLockTimeout", 1234));
  KRV2000 app({QStringLiteral("korvalis")});
  // No /Automation among the arguments, so the component counts as started by a user and is
  // locked.
  EXPECT_TRUE(app.component()->isLocked());
  app.QUIT();
  EXPECT_FALSE(app.component()->isStarted());
  // The time-out is set to zero by START, which has not run here. QUIT therefore has no remembered
  // value to put back, and the user's 1234 has to stay.
  EXPECT_EQ(registry::readValue(Root::CurrentUser, "Control Panel\\Desktop", "ForegroundLockTimeout")->toUInt(), 1234u);
}

} // namespace

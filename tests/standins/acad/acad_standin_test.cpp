// The stand-in AutoCAD as the suite meets it: registered by its own
// /REGSERVER in this test's registry, started through createObject from its
// LocalServer32 command, and called by name.
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/automation/automation.h"
#include "platform/automation/ddechannel.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/registry/registry.h"
#include "platform/winpath/winpath.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

using namespace automation;
using registry::Root;

namespace {

const QString kProgram = QStringLiteral(ACAD_STANDIN_PROGRAM);
const QString kAppClsid = QStringLiteral("{122C5A83-C956-41DD-B8B6-B732ADD46A52}");
const QString kContainersClsid = QStringLiteral("{93117BEA-4BC1-47C5-82AD-908B9E1B89EC}");
const QString kAutodesk = QStringLiteral("Software\\Autodesk\\AutoCAD");
// The profile that registration creates. It becomes the active one unless the user's registry
// already names another.
const QString kUnnamed = QStringLiteral("<<Unnamed Profile>>");
// The code that refused calls carry next to the text "Call was rejected by callee.". It is
// compared as a signed number, hence the minus sign.
constexpr qint64 kRejectedCode = -2147418111;

// Looks only at who holds the bus name, so asking does not start a server. Without an argument it
// asks for the application class, which is also what quit() waits on.
bool running(const QString& clsid = kAppClsid) {
  return QDBusConnection::sessionBus().interface()->isServiceRegistered(busNameForClassId(clsid)).value();
}

// Any release other than 14 and 15 gets the key of 16, so a new release needs a branch of its own
// here before it joins the parameter lists.
QString productKey(int release) {
  return release == 14 ? QStringLiteral("ACAD-1:407") : release == 15 ? QStringLiteral("ACAD-3001:407") : QStringLiteral("ACAD-201:407");
}

// The path is relative to a root and is used below both LocalMachine and CurrentUser.
// productPath(15), for example, gives Software\Autodesk\AutoCAD\R15.0\ACAD-3001:407.
QString productPath(int release) { return kAutodesk + QStringLiteral("\\R%1.0\\").arg(release) + productKey(release); }
// The default value of this key names the active profile, and each subkey is one profile whose
// settings lie in its General key.
QString profilesPath(int release) { return productPath(release) + QStringLiteral("\\Profiles"); }

// A missing value becomes the text "<absent>", so that it differs from an empty one and shows up
// readably when a comparison fails. An empty value name reads the key's default value.
QString readText(Root root, const QString& key, const QString& value) {
  const auto v = registry::readValue(root, key, value);
  return v ? v->toString() : QStringLiteral("<absent>");
}

QString describe(const Result& r) {
  return r.ok() ? QStringLiteral("ok") : r.error->subSystem + QStringLiteral(": ") + r.error->description;
}

// Carries a test through its usual course: register the program for a release, start it through
// createObject, drive it by member names, and look at the registry, the journal and the drawing
// files for the effects. The helpers record a failure and still return, so a test that must not go
// on with a missing object asserts that itself.
class StandinTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_journal = testsupport::homeDir() + QStringLiteral("/acad.journal");
    qputenv("ACAD_STANDIN_JOURNAL", m_journal.toUtf8());
    qunsetenv("ACAD_STANDIN_FAILSTART");
    qunsetenv("ACAD_STANDIN_FORGETSUPPORTPATH");
  }

  void TearDown() override {
    // No stand-in outlives its test.
    for (const QString& id : {kAppClsid, kContainersClsid}) {
      const auto pid = QDBusConnection::sessionBus().interface()->servicePid(busNameForClassId(id));
      if (pid.isValid() && pid.value() > 0) ::kill(pid_t(pid.value()), SIGKILL);
    }
  }

  // Runs the program to its end and answers its exit status.
  int run(const QStringList& args, const QString& program = kProgram) {
    QProcess p;
    p.start(program, args);
    // A program that does not end in time is killed and reported, and the -1 keeps the caller's
    // comparison with an expected status from passing by chance.
    if (const auto ended = testsupport::waitForEnd(p, QStringLiteral("acad-standin ") + args.join(' ')); !ended) {
      p.kill();
      ADD_FAILURE() << ended.message();
      return -1;
    }
    // After a crash QProcess has no meaningful exit code, so a crash is answered as -1, which
    // differs from the statuses 0, 2 and 3 that the tests expect.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  // The ASSERT leaves just this helper, not the test that called it. After a failed registration
  // the test goes on, and its next start or registry check fails too, so the first message is the
  // one to read.
  void registerAs(int release, const QString& program = kProgram) {
    ASSERT_EQ(run({QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:%1").arg(release)}, program), 0);
  }

  // Starts (or binds) the registered stand-in.
  Object start(const QString& progId = QStringLiteral("AutoCAD.Application")) {
    // A failed start is recorded with its description and the test continues. Where the following
    // lines make no sense without a server, the test checks isNull on the returned object.
    const Result r = createObject(progId, 20000);
    EXPECT_TRUE(r.ok()) << describe(r).toStdString();
    return Object::from(r.value);
  }

  Object startAs(int release) {
    registerAs(release);
    return start();
  }

  // Goes on after a failure and returns whatever value the result holds, so several checks can
  // report in one run. Calls that are meant to fail use invoke directly, because this helper would
  // count the error as a test failure.
  static QVariant call(const Object& o, const QString& member, const QVariantList& args = {}) {
    const Result r = o.invoke(member, args);
    EXPECT_TRUE(r.ok()) << member.toStdString() << ": " << describe(r).toStdString();
    return r.value;
  }

  // Splits the path at its dots, so "PREFERENCES.FILES.SUPPORTPATH" reaches getPath as three
  // member names. A path without a dot is a plain property read.
  static QVariant get(const Object& o, const QString& path) {
    const Result r = o.getPath(path.split(QLatin1Char('.')));
    EXPECT_TRUE(r.ok()) << path.toStdString() << ": " << describe(r).toStdString();
    return r.value;
  }

  static Object object(const Object& o, const QString& path) { return Object::from(get(o, path)); }

  // Takes a single property name and no dotted path. To assign something deeper down, fetch its
  // holder with object() first, as the preference tests do with PREFERENCES.FILES.
  static void put(const Object& o, const QString& property, const QVariant& value) {
    const Result r = o.put(property, value);
    EXPECT_TRUE(r.ok()) << property.toStdString() << ": " << describe(r).toStdString();
  }

  static void expectAutoCADError(const Result& r, const char* what) {
    ASSERT_FALSE(r.ok()) << what;
    EXPECT_EQ(r.error->subSystem, QStringLiteral("AutoCAD")) << what;
    EXPECT_FALSE(r.error->description.isEmpty()) << what;
  }

  // Sends a command line as the suite does: over DDE to release 14, through
  // the active drawing's SENDCOMMAND to the others. Answers the call's
  // result (a refused DDE command as an error without sub-system).
  static Result sendLine(const Object& app, int release, const QString& line) {
    // Reads ACTIVEDOCUMENT afresh for each line, so the line goes to whichever drawing is active
    // at that moment. That makes two calls instead of one: after STANDINREFUSE with 1, the refusal
    // would hit this read and not SENDCOMMAND, so tests of refusals hold the document beforehand.
    if (release != 14) return object(app, "ACTIVEDOCUMENT").invoke(QStringLiteral("SENDCOMMAND"), {line});
    QString error;
    // DDE reports just success or a text, so the failure built below has neither a sub-system nor
    // an AutoCAD code. Checks of those fields have to leave release 14 out.
    if (ddeExecute(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), line, &error)) return Result{};
    return Result::failure(Error::make(ErrorKind::Transport, error));
  }

  // The answer to QUIT is not checked; what counts is that the bus name disappears. Without the
  // wait, a following start() could bind the process that is about to end instead of starting a
  // new one, and a restart test would prove nothing.
  void quit(const Object& app) {
    app.invoke(QStringLiteral("QUIT"));
    EXPECT_TRUE(testsupport::waitUntil("the stand-in to leave the bus after QUIT", [] { return !running(); }));
  }

  QString m_journal;
};

// ---------------------------------------------------------------- registration

class Registration : public StandinTest, public ::testing::WithParamInterface<int> {};

// Runs once per release and checks each part of what registration leaves behind: the class keys,
// the start command, the product keys under both roots, and the first profile.
TEST_P(Registration, RegServerWritesTheClassAndInstallationKeys) {
  const int release = GetParam();
  ASSERT_EQ(run({QStringLiteral("/regserver"), QStringLiteral("-Release:%1").arg(release),
                 QStringLiteral("/PRODUCT:AutoCAD Map Test")}),
            0);
  EXPECT_FALSE(running());
  const QString versioned = QStringLiteral("AutoCAD.Application.%1").arg(release);
  EXPECT_EQ(readText(Root::ClassesRoot, "AutoCAD.Application\\CurVer", ""), versioned);
  EXPECT_EQ(readText(Root::ClassesRoot, versioned + "\\CLSID", ""), kAppClsid);
  EXPECT_EQ(readText(Root::ClassesRoot, "AutoCAD.AcadDockableContainers\\CLSID", ""), kContainersClsid);
  // The ProgID is looked up in lower case although it was written in mixed case, as registry names
  // do not distinguish the two.
  EXPECT_EQ(classIdForProgId("autocad.application").value.toString(), kAppClsid);
  const QString command = readText(Root::ClassesRoot, "CLSID\\" + kAppClsid + "\\LocalServer32", "");
  // The command repeats release and product, so the process started from it later knows what it
  // was registered as. Only the product stands in quotes, because its blanks would otherwise split
  // it into several arguments.
  EXPECT_EQ(command, kProgram + QStringLiteral(" /Automation /RELEASE:%1 /PRODUCT:\"AutoCAD Map Test\"").arg(release));
  EXPECT_EQ(readText(Root::ClassesRoot, "CLSID\\" + kContainersClsid + "\\LocalServer32", ""), command);
  // Splitting has to undo the quoting: /PRODUCT:"AutoCAD Map Test" comes back as the one argument
  // /PRODUCT:AutoCAD Map Test, without the quotes.
  const ServerCommand split = splitServerCommand(command);
  EXPECT_EQ(split.program, kProgram);
  EXPECT_TRUE(split.arguments.contains(QStringLiteral("/PRODUCT:AutoCAD Map Test")));

  const QString releaseKey = QStringLiteral("R%1.0").arg(release);
  // CurVer stands at two levels: under the AutoCAD key it names the release, under the release key
  // the product. For 15 a reader follows R15.0 and then ACAD-3001:407 to reach the product's own
  // key, and has to succeed under either root.
  for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
    EXPECT_EQ(readText(root, kAutodesk, "CurVer"), releaseKey);
    EXPECT_EQ(readText(root, kAutodesk + "\\" + releaseKey, "CurVer"), productKey(release));
    EXPECT_EQ(readText(root, productPath(release), "ProductName"), QStringLiteral("AutoCAD Map Test"));
    EXPECT_EQ(readText(root, productPath(release), "Release"), QStringLiteral("%1.0").arg(release));
  }
  EXPECT_EQ(readText(Root::CurrentUser, profilesPath(release), ""), kUnnamed);
  EXPECT_EQ(registry::subKeyNames(Root::CurrentUser, profilesPath(release)), QStringList{kUnnamed});
  const QString general = profilesPath(release) + "\\" + kUnnamed + "\\General";
  const QString folder = winpath::toWindows(QFileInfo(kProgram).absolutePath());
  // The expected folders are derived from where the program lies, turned into Windows form, and
  // the support path joins them with a semicolon. A registration from another folder therefore
  // gives other values.
  EXPECT_EQ(readText(Root::CurrentUser, general, "ACAD"), folder + "\\Support;" + folder + "\\Fonts");
  EXPECT_EQ(readText(Root::CurrentUser, general, "PrinterStyleSheetDir"), folder + "\\Plot Styles");
}

// The bodies written with TEST_P run just for the values listed here, one test per release, each
// with its own SetUp and TearDown.
INSTANTIATE_TEST_SUITE_P(Releases, Registration, ::testing::Values(14, 15, 16));

TEST_F(StandinTest, RegServerWithoutReleaseRegistersSixteenAndKeepsTheUsersProfiles) {
  // The user's profile is written before registering, so that registration meets an existing
  // state. It has to leave both the active profile and its settings alone, and still add the
  // unnamed profile beside them.
  ASSERT_TRUE(registry::writeString(Root::CurrentUser, profilesPath(16) + "\\Civitect6\\General", "ACAD", "C:\\X"));
  ASSERT_TRUE(registry::writeString(Root::CurrentUser, profilesPath(16), "", "Civitect6"));
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}), 0);
  EXPECT_EQ(readText(Root::ClassesRoot, "AutoCAD.Application\\CurVer", ""), QStringLiteral("AutoCAD.Application.16"));
  EXPECT_EQ(readText(Root::LocalMachine, productPath(16), "ProductName"), QStringLiteral("AutoCAD Map 2005"));
  EXPECT_EQ(readText(Root::CurrentUser, profilesPath(16), ""), QStringLiteral("Civitect6"));
  EXPECT_EQ(readText(Root::CurrentUser, profilesPath(16) + "\\Civitect6\\General", "ACAD"), QStringLiteral("C:\\X"));
  EXPECT_TRUE(registry::keyExists(Root::CurrentUser, profilesPath(16) + "\\" + kUnnamed + "\\General"));
}

TEST_F(StandinTest, RegisteringAnotherReleaseReplacesTheVersionedProgId) {
  registerAs(16);
  // The lower release comes second on purpose: CurVer has to follow the last registration and not
  // the highest number. The versioned ProgID of 16 has to go, or it would still lead to a class
  // that now starts as 15.
  registerAs(15);
  EXPECT_FALSE(registry::keyExists(Root::ClassesRoot, "AutoCAD.Application.16"));
  EXPECT_EQ(readText(Root::ClassesRoot, "AutoCAD.Application\\CurVer", ""), QStringLiteral("AutoCAD.Application.15"));
  EXPECT_EQ(readText(Root::LocalMachine, kAutodesk, "CurVer"), QStringLiteral("R15.0"));
}

TEST_F(StandinTest, UnregServerRemovesWhatRegServerWroteAndNothingElse) {
  ASSERT_TRUE(registry::writeString(Root::ClassesRoot, "CLSID\\{00000000-0000-0000-0000-000000000001}", "", "x"));
  ASSERT_TRUE(registry::writeString(Root::LocalMachine, kAutodesk + "\\R16.0\\ACAD-999:407", "ProductName", "other"));
  registerAs(15);
  ASSERT_EQ(run({QStringLiteral("/UNREGSERVER")}), 0);
  for (const char* key : {"AutoCAD.Application", "AutoCAD.Application.15", "AutoCAD.AcadDockableContainers"})
    EXPECT_FALSE(registry::keyExists(Root::ClassesRoot, key)) << key;
  EXPECT_FALSE(registry::keyExists(Root::ClassesRoot, "CLSID\\" + kAppClsid));
  EXPECT_FALSE(registry::keyExists(Root::ClassesRoot, "CLSID\\" + kContainersClsid));
  for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
    EXPECT_FALSE(registry::keyExists(root, productPath(15)));
    // CurVer has to go as a value, since its key stays: under LocalMachine it still holds the
    // other product.
    EXPECT_EQ(readText(root, kAutodesk, "CurVer"), QStringLiteral("<absent>"));
  }
  EXPECT_TRUE(registry::keyExists(Root::ClassesRoot, "CLSID\\{00000000-0000-0000-0000-000000000001}"));
  EXPECT_EQ(readText(Root::LocalMachine, kAutodesk + "\\R16.0\\ACAD-999:407", "ProductName"), QStringLiteral("other"));
  EXPECT_EQ(run({QStringLiteral("/UNREGSERVER")}), 0); // quietly again
}

TEST_F(StandinTest, AnUnknownReleaseIsRefusedWithoutWritingAnything) {
  // Status 2 marks a refused switch. The two checks after it require the release to be tested
  // before the first write, so that a mistyped call leaves no half registration.
  EXPECT_EQ(run({QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:13")}), 2);
  EXPECT_FALSE(registry::keyExists(Root::ClassesRoot, "AutoCAD.Application"));
  EXPECT_FALSE(registry::keyExists(Root::LocalMachine, kAutodesk));
}

// ---------------------------------------------------------------- start

TEST_F(StandinTest, FailStartEndsAtOnceWithStatusThreeAndNoBusName) {
  // The switch reaches the program directly here, and the status 3 is visible because the test
  // runs the process itself. Further down the same failure has to show through createObject.
  EXPECT_EQ(run({QStringLiteral("/failstart"), QStringLiteral("/Automation")}), 3);
  EXPECT_FALSE(running());
  registerAs(16);
  // createObject starts the command stored in the registry and has no room for an extra switch, so
  // the failure is ordered through the inherited environment instead.
  qputenv("ACAD_STANDIN_FAILSTART", "1");
  const Result r = createObject(QStringLiteral("AutoCAD.Application"), 3000);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->kind, ErrorKind::ServerUnavailable);
  // Cleared before the last start of this test, since each new process inherits what is set at
  // that moment.
  qunsetenv("ACAD_STANDIN_FAILSTART");
  EXPECT_FALSE(running());
  // The next start works again.
  EXPECT_FALSE(start().isNull());
}

// Tests that hold for each supported release, with differences between the releases written out as
// branches on the parameter.
class Releases : public StandinTest, public ::testing::WithParamInterface<int> {};

TEST_P(Releases, ApplicationMembersAnswerAsTheRelease) {
  const int release = GetParam();
  const Object app = startAs(release);
  ASSERT_FALSE(app.isNull());
  const QString version = get(app, "VERSION").toString();
  // The version has to contain its own release number and neither of the other two. The text for
  // 16, "16.0s (LMS Tech)", passes because it holds 16 but no 14 or 15; a text naming several
  // releases would mislead a caller that searches for a number.
  for (int r : {14, 15, 16}) EXPECT_EQ(version.contains(QString::number(r)), r == release) << version.toStdString();
  const Object doc = object(app, "ACTIVEDOCUMENT");
  EXPECT_EQ(call(doc, "GetVariable", {QStringLiteral("acadver")}).toString(), version);
  // The expected caption takes its product name from the registry, so the check holds for whatever
  // name the release registers by default.
  const QString product = readText(Root::LocalMachine, productPath(release), "ProductName");
  EXPECT_EQ(get(app, "caption").toString(), product + QStringLiteral(" - [Zeichnung1.dwg]"));
  EXPECT_EQ(get(app, "NAME").toString(), QStringLiteral("AutoCAD"));

  EXPECT_EQ(get(app, "VISIBLE").toInt(), 0);
  EXPECT_NE(get(app, "HWND").toLongLong(), 0);
  put(app, "VISIBLE", true);
  // True reads back as -1, the value Automation uses for it. Code that compares VISIBLE with 1
  // would go wrong, so the number is fixed here.
  EXPECT_EQ(get(app, "VISIBLE").toInt(), -1);
  put(app, "WINDOWSTATE", 3);
  EXPECT_EQ(get(app, "WINDOWSTATE").toInt(), 3);
  put(app, "VISIBLE", 0);
  EXPECT_EQ(get(app, "VISIBLE").toInt(), 0);
  expectAutoCADError(app.put("WINDOWSTATE", 7), "WINDOWSTATE 7");

  // The ARX list holds file names; the suite unloads them by upper-cased name.
  call(app, "LOADARX", {QStringLiteral("C:\\\\Programme\\\\Civitect\\\\dazizove.arx")});
  // The path was sent with doubled backslashes, yet the list has to answer the bare file name in
  // its own letter case. Unloading then finds it under another case, and a second unload is an
  // error because the entry is gone.
  EXPECT_TRUE(call(app, "LISTARX").toStringList().contains(QStringLiteral("dazizove.arx")));
  call(app, "UNLOADARX", {QStringLiteral("DAZIZOVE.ARX")});
  EXPECT_FALSE(call(app, "LISTARX").toStringList().contains(QStringLiteral("dazizove.arx")));
  expectAutoCADError(app.invoke("UNLOADARX", {QStringLiteral("DAZIZOVE.ARX")}), "unload twice");
  expectAutoCADError(app.invoke("LOADARX", {QString()}), "empty ARX name");

  call(object(doc, "ACTIVEVIEWPORT"), "ZOOMEXTENTS");
  quit(app);
}

TEST_P(Releases, PreferencesFollowTheReleaseAndPersistInTheActiveProfile) {
  const int release = GetParam();
  const Object app = startAs(release);
  const QString general = profilesPath(release) + "\\" + kUnnamed + "\\General";
  // Release 14 has the support path directly on PREFERENCES, the later releases below
  // PREFERENCES.FILES. The failing reads further down make sure that neither release offers the
  // other one's layout.
  const QString support = release == 14 ? QStringLiteral("PREFERENCES.SUPPORTPATH") : QStringLiteral("PREFERENCES.FILES.SUPPORTPATH");
  EXPECT_EQ(get(app, support).toString(), readText(Root::CurrentUser, general, "ACAD"));
  const Object holder = release == 14 ? object(app, "PREFERENCES") : object(app, "PREFERENCES.FILES");
  put(holder, "SupportPath", QStringLiteral("C:\\CIVITECT\\SYS;C:\\CIVITECT\\USR;") + get(app, support).toString());
  // Read from the registry while the application still runs: an assignment has to reach the
  // profile at once and not wait for QUIT.
  EXPECT_TRUE(readText(Root::CurrentUser, general, "ACAD").startsWith(QStringLiteral("C:\\CIVITECT\\SYS;C:\\CIVITECT\\USR;")));
  if (release == 14) {
    EXPECT_FALSE(app.getPath({"PREFERENCES", "FILES"}).ok());
    EXPECT_EQ(get(app, "PREFERENCES.ACTIVEPROFILE").toString(), kUnnamed);
  } else {
    EXPECT_FALSE(app.getPath({"PREFERENCES", "SUPPORTPATH"}).ok());
    put(holder, "PRINTERSTYLESHEETPATH", QStringLiteral("C:\\CIVITECT\\USR"));
    EXPECT_EQ(get(app, "PREFERENCES.FILES.PRINTERSTYLESHEETPATH").toString(), QStringLiteral("C:\\CIVITECT\\USR"));
    EXPECT_EQ(readText(Root::CurrentUser, general, "PrinterStyleSheetDir"), QStringLiteral("C:\\CIVITECT\\USR"));
  }

  // A restart (the support-path loop of the AutoCAD start) sees the change.
  quit(app);
  // Starts without registering again, so what it reads can only come from the profile the first
  // run left behind.
  const Object again = start();
  EXPECT_TRUE(get(again, support).toString().startsWith(QStringLiteral("C:\\CIVITECT\\SYS;")));
  quit(again);
}

// Separates the path held in memory from the saved one. The run answers what was assigned, while
// the profile keeps its old value, which the next run reads again.
TEST_F(StandinTest, AnAutoCADThatForgetsTheSupportPathHoldsItForOneRunOnly) {
  const QString general = profilesPath(16) + "\\" + kUnnamed + "\\General";
  qputenv("ACAD_STANDIN_FORGETSUPPORTPATH", "1");
  const Object app = startAs(16);
  qunsetenv("ACAD_STANDIN_FORGETSUPPORTPATH");
  ASSERT_FALSE(app.isNull());
  const QString saved = readText(Root::CurrentUser, general, "ACAD");
  put(object(app, "PREFERENCES.FILES"), "SUPPORTPATH", QStringLiteral("C:\\CIVITECT\\USR;") + saved);
  EXPECT_EQ(get(app, "PREFERENCES.FILES.SUPPORTPATH").toString(), QStringLiteral("C:\\CIVITECT\\USR;") + saved)
      << "the run answers the assigned path";
  EXPECT_EQ(readText(Root::CurrentUser, general, "ACAD"), saved) << "the profile keeps its saved path";
  quit(app);
  const Object again = start();
  EXPECT_EQ(get(again, "PREFERENCES.FILES.SUPPORTPATH").toString(), saved) << "a restart reads the saved path";
  quit(again);
}

TEST_P(Releases, CommandLinesReachTheJournalByteForByte) {
  const int release = GetParam();
  const Object app = startAs(release);
  // Holds one line in both its forms: STANDINJOURNAL answers the text as sent, while the file
  // shows it escaped.
  struct Line {
    QString sent;
    QString filed; // as the journal file writes it
  };
  // The file writes a backslash twice and escapes control characters, so
  // that a line break and a typed "\n" differ and each line stays one line.
  const QList<Line> table = {
      {QStringLiteral("(vl-load-all \"start.lsp\") "), QStringLiteral("(vl-load-all \"start.lsp\") ")},
      {QStringLiteral("(F:NEU) "), QStringLiteral("(F:NEU) ")},
      {QStringLiteral("(34:SYMB_UPDATE \"Grünfläche\")"), QStringLiteral("(34:SYMB_UPDATE \"Grünfläche\")")},
      {QStringLiteral("zeile\r\nzwei\t "), QStringLiteral("zeile\\r\\nzwei\\t ")},
      {QStringLiteral("(princ \"zeile\\nzwei\") "), QStringLiteral("(princ \"zeile\\\\nzwei\") ")},
      {QStringLiteral("(command \"_dxfin\" \"C:\\\\PLAN\\\\a.dxf\") "),
       QStringLiteral("(command \"_dxfin\" \"C:\\\\\\\\PLAN\\\\\\\\a.dxf\") ")},
      {QStringLiteral("\x1b_erase\x7f "), QStringLiteral("\\033_erase\\177 ")},
      {QString(), QString()}};
  // Collects the sent lines, the empty one included, as the journal has to keep an entry for that
  // too.
  QStringList lines;
  for (const Line& l : table) {
    lines << l.sent;
    const Result sent = sendLine(app, release, l.sent);
    EXPECT_TRUE(sent.ok()) << describe(sent).toStdString();
  }
  EXPECT_EQ(call(app, "STANDINJOURNAL").toStringList(), lines);

  // Skipping empty parts drops just the piece after the last line break. The empty command line
  // survives, because its journal line still has the time stamp.
  const QStringList file = QString::fromUtf8(testsupport::readFile(m_journal)).split('\n', Qt::SkipEmptyParts);
  // This count is also the check that breaks are escaped: "zeile", a line break and "zwei" would
  // give two file lines instead of one if the break were written as it came.
  ASSERT_EQ(file.size(), table.size());
  const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\t"));
  for (int i = 0; i < table.size(); ++i) {
    ASSERT_TRUE(stamp.match(file[i]).hasMatch()) << file[i].toStdString();
    // The stamp takes 24 characters: 10 for the date, a blank, 12 for the time with milliseconds,
    // and the tab. What follows is the escaped line, trailing blank included.
    EXPECT_EQ(file[i].mid(24), table[i].filed);
  }
  call(app, "STANDINCLEARJOURNAL");
  EXPECT_TRUE(call(app, "STANDINJOURNAL").toStringList().isEmpty());
  // Clearing has to empty both the list in memory and the file, as the tests read either one.
  EXPECT_TRUE(testsupport::readFile(m_journal).isEmpty());
  quit(app);
}

// AutoCAD takes a blank or a line break outside a LISP expression or a
// string as Enter: the words of a line answer the prompts in turn, a LISP
// expression is one input, and what follows the last Enter is typed but
// not entered.
TEST_P(Releases, ACommandLineGivesAutoCADItsInputsInTurn) {
  const int release = GetParam();
  const Object app = startAs(release);
  // Pairs a line with the inputs that have to come out of it; the words in what label the case
  // when a check fails.
  struct Case {
    const char* what;
    QString line;
    QStringList inputs;
  };
  // Two cases show the counting. "cv" with two blanks gives "cv" and an empty input, because the
  // second blank is an Enter of its own. Carriage return plus line feed count as a single Enter,
  // so "_e" and "global" have no empty input between them. A parenthesis groups only at the start
  // of an input: in "0101(command" it is part of the word, and the following blanks separate
  // again.
  const QList<Case> cases = {
      {"plain words", QStringLiteral("cv-fläche 0101 000003 "), {QStringLiteral("cv-fläche"), "0101", "000003"}},
      {"the last word not entered", QStringLiteral("cv-fläche 0101"), {QStringLiteral("cv-fläche")}},
      {"Enter alone", QStringLiteral("cv  "), {"cv", ""}},
      {"line breaks", QStringLiteral("_zoom\n_e\r\nglobal\r"), {"_zoom", "_e", "global"}},
      {"a blank inside a string", QStringLiteral("_-insert \"Mein Block\" 0,0 "),
       {"_-insert", "\"Mein Block\"", "0,0"}},
      {"blanks inside LISP", QStringLiteral("(command \"_insert\" \"A B.DWG\" '(0 0 0) 1 1 0) "),
       {"(command \"_insert\" \"A B.DWG\" '(0 0 0) 1 1 0)"}},
      {"line breaks between forms", QStringLiteral("(setvar \"users1\" \"a\")\n(setvar \"users2\" \"b\")\n"),
       {"(setvar \"users1\" \"a\")", "(setvar \"users2\" \"b\")"}},
      {"a line break inside LISP", QStringLiteral("(command \"_erase\"\n\"_all\") "), {"(command \"_erase\"\n\"_all\")"}},
      {"parentheses and quotes in a LISP string", QStringLiteral("(princ \"a) \\\" (b\") x "),
       {"(princ \"a) \\\" (b\")", "x"}},
      {"a LISP comment", QStringLiteral("(princ ; a) b\n) "), {"(princ ; a) b\n)"}},
      {"LISP typed as a word after a plain command",
       QStringLiteral("cv-fläche 0101 (command \"_erase\" \"_all\") "),
       {QStringLiteral("cv-fläche"), "0101", "(command \"_erase\" \"_all\")"}},
      {"a parenthesis inside a word", QStringLiteral("0101(command \"_erase\" \"_all\") "),
       {"0101(command", "\"_erase\"", "\"_all\")"}},
      {"an own command with more forms", QStringLiteral("(princ) (command \"_erase\" \"_all\") (princ \"0101\") "),
       {"(princ)", "(command \"_erase\" \"_all\")", "(princ \"0101\")"}},
      {"LISP left open", QStringLiteral("(setvar \"users2\""), {}},
      {"nothing", QString(), {}}};
  for (const Case& c : cases) {
    // Clearing the journal also starts the inputs afresh, so each case sees its own alone. Text
    // left without an Enter by the case before must not run into the next line either.
    call(app, "STANDINCLEARJOURNAL");
    const Result sent = sendLine(app, release, c.line);
    EXPECT_TRUE(sent.ok()) << c.what << ": " << describe(sent).toStdString();
    EXPECT_EQ(call(app, "STANDININPUTS").toStringList(), c.inputs) << c.what;
    // The journal keeps the whole line, including a part that was typed but not entered, however
    // the line was split into inputs.
    EXPECT_EQ(call(app, "STANDINJOURNAL").toStringList(), QStringList{c.line}) << c.what << ": kept as received";
  }
  quit(app);
}

// A command line longer than AutoCAD takes is refused before anything of it
// happens, at once and without the line's size in memory many times over.
TEST_P(Releases, AnOverlongCommandLineIsRefusedAtOnce) {
  const int release = GetParam();
  const Object app = startAs(release);
  const auto memoryPeak = [] {
    const auto pid = QDBusConnection::sessionBus().interface()->servicePid(busNameForClassId(kAppClsid));
    const QString status = QString::fromUtf8(testsupport::readFile(QStringLiteral("/proc/%1/status").arg(pid.value())));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(status);
    EXPECT_TRUE(m.hasMatch()) << status.toStdString();
    return m.captured(1).toLongLong() * 1024;
  };
  // The frame around the filler takes 11 characters: 8 for the opening parenthesis, princ, the
  // blank and the quote, and 3 for the closing quote, parenthesis and blank. The result is
  // therefore exactly as long as asked, provided length is at least 11.
  const auto line = [](qsizetype length) {
    return QStringLiteral("(princ \"") + QString(length - 11, QLatin1Char('x')) + QStringLiteral("\") ");
  };
  // The longest accepted line is 16384 characters. It has to pass whole, and one character more
  // has to be refused, so an off-by-one in either direction shows.
  const QString longest = line(16384);
  ASSERT_EQ(longest.size(), 16384);
  const Result taken = sendLine(app, release, longest);
  EXPECT_TRUE(taken.ok()) << describe(taken).toStdString();
  // Taken after the accepted line, so the comparison at the end shows whether a refused line left
  // even a part of itself in the file.
  const QByteArray file = testsupport::readFile(m_journal);
  // 16 shifted by 20 bits is 16777216 characters, far past the limit, so that needless copying or
  // parsing before the length check costs measurable time and memory.
  const QString huge = line(qsizetype(16) << 20);
  const qint64 before = memoryPeak();
  const Result refused = sendLine(app, release, line(16385));
  ASSERT_FALSE(refused.ok()) << "one character too many";
  QElapsedTimer clock;
  clock.start();
  const Result hugeRefused = sendLine(app, release, huge);
  const qint64 refusing = clock.elapsed();
  ASSERT_FALSE(hugeRefused.ok()) << "16 MB";
  const qint64 grown = memoryPeak() - before;
  // The bound is 104857600 bytes. Held as a QString the line takes about 32 MB, two bytes a
  // character, so one copy as sent and one as text fit below it, while a handful of further copies
  // would not.
  EXPECT_LT(grown, 100 << 20) << "the 16 MB line, held twice at most (as sent and as text)";
  // Over DDE a refusal arrives as plain text, so sub-system and code can be checked for the later
  // releases only.
  if (release != 14) {
    for (const Result& r : {refused, hugeRefused}) {
      EXPECT_EQ(r.error->subSystem, QStringLiteral("AutoCAD"));
      EXPECT_EQ(r.error->code, -2147024809);
    }
    EXPECT_TRUE(refused.error->description.contains(QStringLiteral("16385"))) << refused.error->description.toStdString();
  }
  // At once: hardly longer than carrying the text to the stand-in takes,
  // measured with the same line rejected at the door (a busy AutoCAD); the
  // bus carries 16 MB in about a second.
  const Object doc = object(app, "ACTIVEDOCUMENT");
  // The document was fetched before this call because one refusal is all that is ordered: reading
  // ACTIVEDOCUMENT now would use it up, and the huge line would be taken to the length check
  // instead of being rejected as busy.
  call(app, "STANDINREFUSE", {1});
  clock.restart();
  const bool rejected = release == 14 ? !ddeExecute(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), huge)
                                      : !doc.invoke(QStringLiteral("SENDCOMMAND"), {huge}).ok();
  const qint64 carrying = clock.elapsed();
  EXPECT_TRUE(rejected) << "rejected as busy";
  // The limit is relative, so a slow machine does not fail the test: if carrying the line takes
  // 900 ms, refusing it may take up to 2800 ms. The added second covers noise when carrying is
  // quick.
  EXPECT_LT(refusing, 2 * carrying + 1000) << "carrying 16 MB took " << carrying << " ms";
  EXPECT_FALSE(get(app, "VERSION").toString().isEmpty()) << "the stand-in serves on";
  // Just the longest accepted line is in the list; both overlong ones and the one rejected as busy
  // have to be missing.
  EXPECT_EQ(call(app, "STANDINJOURNAL").toStringList(), QStringList{longest});
  EXPECT_EQ(testsupport::readFile(m_journal), file) << "nothing of the refused lines in the file";
  quit(app);
}

// A command line gives no value back, and over DDE it reports success or failure alone, so the
// suite lets LISP store the version in USERS1 and reads that variable. The test walks the whole
// loan: keep the old value, overwrite, read, put back.
TEST_P(Releases, TheMapVersionQueryBorrowsUsers1) {
  const int release = GetParam();
  const Object app = startAs(release);
  const Object doc = object(app, "ACTIVEDOCUMENT");
  // Each line sent through this ends in a blank, which acts as Enter. Without it the expression
  // would be typed but not evaluated, and USERS1 would keep its old value.
  const auto send = [&](const QString& line) { EXPECT_TRUE(sendLine(app, release, line).ok()) << line.toStdString(); };
  call(doc, "SETVARIABLE", {QStringLiteral("USERS1"), QStringLiteral("vorher")});
  send(QStringLiteral("(setvar \"users1\" (map_version)) "));
  const QString version = call(doc, "GETVARIABLE", {QStringLiteral("users1")}).toString();
  EXPECT_FALSE(version.isEmpty());
  EXPECT_NE(version, QStringLiteral("vorher"));
  send(QStringLiteral("(setvar \"users1\" \"vorher\") "));
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("USERS1")}).toString(), QStringLiteral("vorher"));
  // An empty string has to be stored like any other, since the borrowed variable may have been
  // empty before.
  send(QStringLiteral("(setvar \"users1\" \"\") "));
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("USERS1")}).toString(), QString());
  quit(app);
}

INSTANTIATE_TEST_SUITE_P(AllReleases, Releases, ::testing::Values(14, 15, 16));

// ---------------------------------------------------------------- profiles

TEST_F(StandinTest, ProfilesAreCopiedAndActivatedAsAutoCADDoes) {
  const Object app = startAs(16);
  const Object profiles = object(app, "PREFERENCES.PROFILES");
  put(object(app, "PREFERENCES.FILES"), "SUPPORTPATH", QStringLiteral("C:\\A;C:\\B"));
  // Copies the settings as they are now, so the support path assigned just before has to appear in
  // the new profile's General key. The copy does not become active by itself.
  call(profiles, "COPYPROFILE", {get(profiles, "ACTIVEPROFILE"), QStringLiteral("Civitect6")});
  EXPECT_EQ(readText(Root::CurrentUser, profilesPath(16) + "\\Civitect6\\General", "ACAD"), QStringLiteral("C:\\A;C:\\B"));
  EXPECT_EQ(call(profiles, "GETALLPROFILENAMES").toStringList(), (QStringList{kUnnamed, QStringLiteral("Civitect6")}));

  // Activated under another letter case, AutoCAD reports the stored name.
  put(profiles, "ACTIVEPROFILE", QStringLiteral("CIVITECT6"));
  EXPECT_EQ(get(profiles, "ACTIVEPROFILE").toString(), QStringLiteral("Civitect6"));
  EXPECT_EQ(readText(Root::CurrentUser, profilesPath(16), ""), QStringLiteral("Civitect6"));

  // Settings are the active profile's.
  put(object(app, "PREFERENCES.FILES"), "SUPPORTPATH", QStringLiteral("C:\\C"));
  // The assignment went to the active copy, so the unnamed profile still holds C:\A;C:\B.
  // Switching back to it has to bring that path back without a restart.
  EXPECT_EQ(readText(Root::CurrentUser, profilesPath(16) + "\\" + kUnnamed + "\\General", "ACAD"), QStringLiteral("C:\\A;C:\\B"));
  put(profiles, "ACTIVEPROFILE", kUnnamed);
  EXPECT_EQ(get(app, "PREFERENCES.FILES.SUPPORTPATH").toString(), QStringLiteral("C:\\A;C:\\B"));

  // A refused activation must leave the previous profile active, which the next line checks.
  expectAutoCADError(profiles.put("ACTIVEPROFILE", QStringLiteral("Gibtsnicht")), "unknown profile");
  EXPECT_EQ(get(profiles, "ACTIVEPROFILE").toString(), kUnnamed);
  // The target differs from the existing Civitect6 in letter case alone. It counts as the same
  // profile, and copying onto it has to fail rather than overwrite its settings.
  expectAutoCADError(profiles.invoke("COPYPROFILE", {kUnnamed, QStringLiteral("civitect6")}), "copy onto a profile");
  expectAutoCADError(profiles.invoke("COPYPROFILE", {QStringLiteral("Gibtsnicht"), QStringLiteral("Neu")}), "copy of nothing");

  // The active profile survives a restart.
  put(profiles, "ACTIVEPROFILE", QStringLiteral("Civitect6"));
  quit(app);
  EXPECT_EQ(get(start(), "PREFERENCES.PROFILES.ACTIVEPROFILE").toString(), QStringLiteral("Civitect6"));
}

TEST_F(StandinTest, ReleaseFourteenActivatesOnlyExistingProfiles) {
  registerAs(14);
  // The profile is made by hand, after registering and before the start, as an empty General key.
  // Release 14 has to accept it because its key exists, even without any settings in it.
  ASSERT_TRUE(registry::createKey(Root::CurrentUser, profilesPath(14) + "\\Civitect6\\General"));
  const Object app = start();
  const Object prefs = object(app, "PREFERENCES");
  put(prefs, "ACTIVEPROFILE", QStringLiteral("Civitect6"));
  EXPECT_EQ(get(prefs, "ACTIVEPROFILE").toString(), QStringLiteral("Civitect6"));
  // An unknown name is refused and not created, so whoever wants a new profile on release 14 has
  // to write its key first.
  expectAutoCADError(prefs.put("ACTIVEPROFILE", QStringLiteral("Andere")), "unknown profile on R14");
  EXPECT_EQ(get(prefs, "ACTIVEPROFILE").toString(), QStringLiteral("Civitect6"));
}

// ---------------------------------------------------------------- documents

class MultiDocument : public StandinTest, public ::testing::WithParamInterface<int> {};

// Follows one session through adding, opening, activating and closing drawings, so the later
// counts and names depend on the steps before them. Release 14 is left out because it knows just
// one drawing.
TEST_P(MultiDocument, DocumentsAreAddedOpenedAndActivated) {
  const int release = GetParam();
  const Object app = startAs(release);
  const QString product = readText(Root::LocalMachine, productPath(release), "ProductName");
  const QString folder = testsupport::makeTempDir(QStringLiteral("zeichnungen"));
  const QString plan = winpath::toWindows(folder) + QStringLiteral("\\Plan.dwg");
  const Object docs = object(app, "DOCUMENTS");
  // SDI has to be 0 here; otherwise ADD and OPEN would replace the active drawing, and the counts
  // below would stay at 1.
  EXPECT_EQ(call(object(app, "ACTIVEDOCUMENT"), "GETVARIABLE", {QStringLiteral("SDI")}).toInt(), 0);
  call(object(app, "ACTIVEDOCUMENT"), "SAVEAS", {plan});
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Plan.dwg")));
  EXPECT_EQ(get(app, "ACTIVEDOCUMENT.NAME").toString(), QStringLiteral("Plan.dwg"));
  EXPECT_EQ(get(app, "ACTIVEDOCUMENT.FULLNAME").toString(), plan);

  const Object added = Object::from(call(docs, "ADD", {QString()}));
  // The number goes on from the first drawing, although that one is now called Plan.dwg. Until it
  // is saved, a drawing has a name but an empty FULLNAME.
  EXPECT_EQ(get(added, "NAME").toString(), QStringLiteral("Zeichnung2.dwg"));
  EXPECT_EQ(get(added, "FULLNAME").toString(), QString());
  EXPECT_EQ(get(docs, "COUNT").toInt(), 2);
  EXPECT_EQ(get(app, "ACTIVEDOCUMENT.NAME").toString(), QStringLiteral("Zeichnung2.dwg"));
  EXPECT_EQ(get(app, "CAPTION").toString(), product + QStringLiteral(" - [Zeichnung2.dwg]"));

  const Object opened = Object::from(call(docs, "OPEN", {plan.toUpper()}));
  // The path came in upper case and has to be found all the same, with the name answered as the
  // file spells it. Opening a file that is already open adds a third drawing instead of activating
  // the first, which is why the suite searches the list beforehand.
  EXPECT_EQ(get(docs, "COUNT").toInt(), 3);
  EXPECT_EQ(get(opened, "NAME").toString(), QStringLiteral("Plan.dwg"));

  // What the suite does for a drawing that is open already: find it by name
  // (items counted from 0) and activate it.
  call(Object::from(call(docs, "ITEM", {0})), "ACTIVATE");
  EXPECT_EQ(get(app, "ACTIVEDOCUMENT.NAME").toString(), QStringLiteral("Plan.dwg"));
  EXPECT_EQ(get(Object::from(call(docs, "ITEM", {1})), "NAME").toString(), QStringLiteral("Zeichnung2.dwg"));
  EXPECT_EQ(get(Object::from(call(docs, "ITEM", {QStringLiteral("zeichnung2.DWG")})), "NAME").toString(),
            QStringLiteral("Zeichnung2.dwg"));

  // SDI cannot be switched on while several drawings are open.
  expectAutoCADError(object(app, "ACTIVEDOCUMENT").invoke("SETVARIABLE", {QStringLiteral("SDI"), 1}), "SDI with three");
  // Items are counted from 0, so with three drawings the last valid index is 2.
  expectAutoCADError(docs.invoke("ITEM", {3}), "item 3 of 3");
  expectAutoCADError(docs.invoke("OPEN", {winpath::toWindows(folder) + QStringLiteral("\\Fehlt.dwg")}), "missing file");
  expectAutoCADError(docs.invoke("ADD", {winpath::toWindows(folder) + QStringLiteral("\\Fehlt.dwt")}), "missing template");
  // None of the refused calls may leave a half opened drawing behind, so the count is still 3.
  EXPECT_EQ(get(docs, "COUNT").toInt(), 3);

  // The argument declines saving. The closed drawing leaves the list, and the object the test
  // still holds has to answer with an error from then on.
  call(added, "CLOSE", {false});
  EXPECT_EQ(get(docs, "COUNT").toInt(), 2);
  EXPECT_FALSE(added.get("NAME").ok());

  // Without drawings there is no active document and the caption is the product's.
  call(docs, "CLOSE");
  EXPECT_EQ(get(docs, "COUNT").toInt(), 0);
  // Read through app.get because the difference matters: without a drawing the call succeeds and
  // its value is invalid. Callers therefore have to test the value as well as ok().
  const Result none = app.get("ACTIVEDOCUMENT");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value.isValid());
  EXPECT_EQ(get(app, "CAPTION").toString(), product);
  call(docs, "ADD");
  // The next new drawing is number 3, so neither the opened file nor the refused ADD used up a
  // number.
  EXPECT_EQ(get(app, "ACTIVEDOCUMENT.NAME").toString(), QStringLiteral("Zeichnung3.dwg"));
}

INSTANTIATE_TEST_SUITE_P(Releases, MultiDocument, ::testing::Values(15, 16));

TEST_F(StandinTest, InSingleDocumentModeANewDrawingTakesTheActiveOnesPlace) {
  const Object app = startAs(16);
  const Object doc = object(app, "ACTIVEDOCUMENT");
  // Allowed here because exactly one drawing is open; with several the same call is refused.
  call(doc, "SETVARIABLE", {QStringLiteral("SDI"), 1});
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("sdi")}).toInt(), 1);
  const Object docs = object(app, "DOCUMENTS");
  call(docs, "ADD", {QString()});
  EXPECT_EQ(get(docs, "COUNT").toInt(), 1);
  EXPECT_EQ(get(app, "ACTIVEDOCUMENT.NAME").toString(), QStringLiteral("Zeichnung2.dwg"));
  // Calls through the object fetched before ADD. It goes on answering for the one drawing, whose
  // name moves from Zeichnung2.dwg to Zeichnung3.dwg.
  call(doc, "NEW", {QString()});
  EXPECT_EQ(get(docs, "COUNT").toInt(), 1);
  EXPECT_EQ(get(doc, "NAME").toString(), QStringLiteral("Zeichnung3.dwg"));

  const QString file = testsupport::makeTempDir(QStringLiteral("sdi")) + QStringLiteral("/Bestand.dwg");
  call(doc, "SAVEAS", {file});
  // A fresh drawing is put in between so that OPEN has something to replace; otherwise Bestand.dwg
  // would be active already and the check would show nothing.
  call(doc, "NEW", {QString()});
  call(docs, "OPEN", {file});
  EXPECT_EQ(get(docs, "COUNT").toInt(), 1);
  EXPECT_EQ(get(app, "ACTIVEDOCUMENT.NAME").toString(), QStringLiteral("Bestand.dwg"));

  // The mode is kept under the profile, as AutoCAD keeps it.
  quit(app);
  EXPECT_EQ(call(object(start(), "ACTIVEDOCUMENT"), "GETVARIABLE", {QStringLiteral("SDI")}).toInt(), 1);
}

TEST_F(StandinTest, ReleaseFourteenOpensThroughTheActiveDocumentAndKnowsOnlyOneDrawing) {
  const Object app = startAs(14);
  const Object doc = object(app, "ACTIVEDOCUMENT");
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("SDI")}).toInt(), 1);
  // Release 14 has one drawing at a time, so SDI answers 1 there and setting it to 0 is an error.
  expectAutoCADError(doc.invoke("SETVARIABLE", {QStringLiteral("SDI"), 0}), "SDI on R14");
  const QString file = testsupport::makeTempDir(QStringLiteral("r14")) + QStringLiteral("/Alt.dwg");
  call(doc, "SAVEAS", {file});
  // The first bytes of the file name the format and depend on the release: AC1014 here, AC1018 for
  // a drawing saved by 16.
  EXPECT_TRUE(testsupport::readFile(file).startsWith("AC1014"));
  QString error;
  // Read with the suite's own preview reader, so the saved file has to satisfy the code that will
  // meet it later. On failure the size differs from 180 by 120 and the reader's text is shown.
  EXPECT_EQ(cadwidgets::readDwgPreview(file, &error).size(), QSize(180, 120)) << error.toStdString();
  call(doc, "NEW", {QString()});
  call(doc, "OPEN", {file});
  // SAVEAS and OPEN were given a local path, yet FULLNAME has to answer the Windows form.
  EXPECT_EQ(get(app, "ACTIVEDOCUMENT.FULLNAME").toString(), winpath::toWindows(file));
  EXPECT_EQ(get(app, "DOCUMENTS.COUNT").toInt(), 1);
}

TEST_F(StandinTest, InsertedDrawingsBecomeBlocksThatASavedDrawingKeeps) {
  const Object app = startAs(16);
  const Object doc = object(app, "ACTIVEDOCUMENT");
  // The four inserts give three blocks and four references. The block takes the file name without
  // folder and extension, so BAUM.DWG is defined once and referenced twice. In
  // "Mast=C:/GFK/laterne.dwg" the part before the equals sign is the name, so it becomes a block
  // of its own beside Laterne.
  call(doc, "SENDCOMMAND", {QStringLiteral("(Command \"_insert\" \"BAUM.DWG\" \"0,0,0\" 1 1 0 \"\" \"\" \"\" \"\" \"\" \"\") ")});
  call(doc, "SENDCOMMAND", {QStringLiteral("(command \"_insert\" \"C:\\\\GFK\\\\Laterne.dwg\" '(0,0,0) 1 1 0) ")});
  call(doc, "SENDCOMMAND", {QStringLiteral("(command \"_insert\" \"BAUM.DWG\" '(0,0,0) 1 1 0) ")});
  call(doc, "SENDCOMMAND", {QStringLiteral("(command \"-INSERT\" \"Mast=C:/GFK/laterne.dwg\" '(0,0,0) 1 1 0) ")});
  EXPECT_EQ(get(doc, "BLOCKS.COUNT").toInt(), 3);
  EXPECT_EQ(get(doc, "MODELSPACE.COUNT").toInt(), 4);
  // Blocks are kept in the order of their first insertion, BAUM, Laterne, Mast, so index 2 is
  // Mast. By name the letter case does not matter.
  EXPECT_EQ(get(Object::from(call(object(doc, "BLOCKS"), "ITEM", {2})), "NAME").toString(), QStringLiteral("Mast"));
  EXPECT_EQ(get(Object::from(call(object(doc, "BLOCKS"), "ITEM", {QStringLiteral("laterne")})), "NAME").toString(),
            QStringLiteral("Laterne"));
  EXPECT_EQ(get(Object::from(call(object(doc, "MODELSPACE"), "ITEM", {0})), "OBJECTNAME").toString(),
            QStringLiteral("AcDbBlockReference"));
  call(doc, "SENDCOMMAND", {QStringLiteral("(command \"_erase\" \"_all\")  ")});
  EXPECT_EQ(get(doc, "MODELSPACE.COUNT").toInt(), 0);
  // Erasing takes the references out of model space, while the block definitions stay and are
  // saved with the drawing.
  EXPECT_EQ(get(doc, "BLOCKS.COUNT").toInt(), 3);

  const QString file = testsupport::makeTempDir(QStringLiteral("proto")) + QStringLiteral("/CVTOPOBASE.DWG");
  call(doc, "SAVEAS", {file});
  EXPECT_TRUE(testsupport::readFile(file).startsWith("AC1018"));
  call(doc, "SENDCOMMAND", {QStringLiteral("(command \"_insert\" \"Bank\" '(0,0,0) 1 1 0) ")});
  call(doc, "SAVE");
  EXPECT_TRUE(get(doc, "SAVED").toBool());
  // Both saves leave a preview that shows the drawing: another content,
  // another picture.
  const QString other = testsupport::makeTempDir(QStringLiteral("proto")) + QStringLiteral("/LEER.DWG");
  call(object(app, "DOCUMENTS"), "ADD", {QString()});
  call(object(app, "ACTIVEDOCUMENT"), "SAVEAS", {other});
  QString error;
  const QImage withBlocks = cadwidgets::readDwgPreview(file, &error);
  EXPECT_EQ(withBlocks.size(), QSize(180, 120)) << error.toStdString();
  // Compares a corner, which is background, with a point low in the middle of the picture, where
  // the name is drawn. A preview of one plain colour would pass the size check but not this one.
  EXPECT_NE(withBlocks.pixel(0, 0), withBlocks.pixel(90, 101)) << "the name stands on the black background";
  EXPECT_NE(withBlocks, cadwidgets::readDwgPreview(other, &error));
  call(doc, "ACTIVATE");
  call(object(app, "DOCUMENTS"), "OPEN", {file});
  // Three blocks from the first inserts plus Bank make four. Just one reference is left, as Bank
  // was inserted after everything had been erased.
  EXPECT_EQ(get(app, "ACTIVEDOCUMENT.BLOCKS.COUNT").toInt(), 4);
  EXPECT_EQ(get(app, "ACTIVEDOCUMENT.MODELSPACE.COUNT").toInt(), 1);
  // Plain command lines and unknown expressions are only recorded.
  call(doc, "SENDCOMMAND", {QStringLiteral("_REGEN ")});
  call(doc, "SENDCOMMAND", {QStringLiteral("(setvar \"users2\"")});
  // Four inserts, the erasing, the insert of Bank, the plain command and the open expression make
  // 8. Even a line that has no effect is recorded.
  EXPECT_EQ(call(app, "STANDINJOURNAL").toStringList().size(), 8);
}

// ---------------------------------------------------------------- drawing objects

namespace {

// Serves where a list stands beside other arguments or as an expected value. As the sole argument
// it would be copied into the argument list itself, which is what array() is for.
QVariantList list(std::initializer_list<QVariant> values) { return QVariantList(values); }
// An array as one argument (a braced list of one QVariantList would copy it).
QVariant array(std::initializer_list<QVariant> values) { return QVariant(QVariantList(values)); }

} // namespace

// Builds one entity of each kind, with extended data and an object data record, and then looks for
// all of it after a save, an emptied drawing and a reopen. Values that are easily lost on the way,
// such as apostrophes, whole numbers and mixed letter case, are put in on purpose.
TEST_F(StandinTest, EntitiesKeepTheirExtendedAndObjectDataThroughSaveAndOpen) {
  const Object app = startAs(16);
  const Object doc = object(app, "ACTIVEDOCUMENT");
  const Object space = object(doc, "MODELSPACE");
  // New entities take the current layer, so three of the four expect Bau-Grenze below; the text
  // was moved to TEXTE afterwards.
  call(doc, "SETVARIABLE", {QStringLiteral("CLAYER"), QStringLiteral("Bau-Grenze")});
  const Object line = Object::from(call(space, "ADDLIGHTWEIGHTPOLYLINE", {array({0, 0, 10, 0, 10, 5})}));
  put(line, "CLOSED", true);
  // Extended data come as two arrays of equal length, codes and values, paired by position. The
  // first code has to be 1001 with the application's name, under which GETXDATA finds the group
  // again; without it the call is refused.
  call(line, "SETXDATA", {array({1001, 1000}), array({QStringLiteral("Civitect_NT"), QStringLiteral("0101000001")})});
  const Object block = Object::from(call(space, "INSERTBLOCK", {array({5, 6, 0}), QStringLiteral("360FIRL"), 1, 1, 1, 1.5}));
  call(block, "SETXDATA", {array({1001, 1000, 1070}), array({QStringLiteral("Civitect_TB"), QStringLiteral("Baum"), 3})});
  const Object text = Object::from(call(space, "ADDTEXT", {QStringLiteral("Bau'text"), list({1, 2}), 2.5}));
  put(text, "LAYER", QStringLiteral("TEXTE"));
  const Object mtext = Object::from(call(space, "ADDMTEXT", {array({3, 4, 0}), 10.0, QStringLiteral("frei")}));
  struct Kind {
    Object entity;
    const char* objectName;
    const char* layer;
  };
  const QList<Kind> kinds = {{line, "AcDbPolyline", "Bau-Grenze"},
                             {block, "AcDbBlockReference", "Bau-Grenze"},
                             {text, "AcDbText", "TEXTE"},
                             {mtext, "AcDbMText", "Bau-Grenze"}};
  QStringList handles;
  for (const Kind& k : kinds) {
    EXPECT_EQ(get(k.entity, "OBJECTNAME").toString(), QLatin1String(k.objectName));
    EXPECT_EQ(get(k.entity, "LAYER").toString(), QLatin1String(k.layer));
    handles << get(k.entity, "HANDLE").toString();
  }
  // Putting the handles into a set drops duplicates, so a size of 4 means that all of them differ.
  EXPECT_EQ(QSet<QString>(handles.begin(), handles.end()).size(), 4) << handles.join(' ').toStdString();
  EXPECT_EQ(call(line, "GETXDATA", {QStringLiteral("civitect_nt")}),
            QVariant(list({array({1001, 1000}), list({QStringLiteral("Civitect_NT"), QStringLiteral("0101000001")})})));
  // An application without data on the entity gives two empty arrays and no error, so callers have
  // to look at the length.
  EXPECT_EQ(call(line, "GETXDATA", {QStringLiteral("Civitect_TB")}), QVariant(list({QVariantList(), QVariantList()})));
  expectAutoCADError(line.invoke("SETXDATA", {array({1000}), array({QStringLiteral("ohne Anwendung")})}), "no 1001 first");
  expectAutoCADError(space.invoke("ADDLIGHTWEIGHTPOLYLINE", {array({1, 2, 3})}), "odd coordinates");
  expectAutoCADError(app.invoke("GETINTERFACEOBJECT", {QStringLiteral("AutoCADMap.Application.1")}), "15's Map on 16");
  const Object map = Object::from(call(app, "GETINTERFACEOBJECT", {QStringLiteral("autocadmap.application.2")}));
  EXPECT_EQ(get(map, "PROJECTS.COUNT").toInt(), 1);
  const Object tables = object(Object::from(call(object(map, "PROJECTS"), "ITEM", {0})), "ODTABLES");
  // Each field is a name with a type number. As used here, 3 takes text, 2 a real number and 1 an
  // integer; 7 is refused as a type, and a table name counts as taken in any letter case.
  const Object table =
      Object::from(call(tables, "ADD", {QStringLiteral("Nutzung"), list({array({QStringLiteral("ART"), 3}),
                                                                         list({QStringLiteral("FLAECHE"), 2}),
                                                                         list({QStringLiteral("ANZAHL"), 1})})}));
  expectAutoCADError(tables.invoke("ADD", {QStringLiteral("NUTZUNG"), list({array({QStringLiteral("A"), 3})})}), "twice");
  expectAutoCADError(tables.invoke("ADD", {QStringLiteral("Typ"), list({array({QStringLiteral("A"), 7})})}), "bad type");
  const Object record = Object::from(call(table, "CREATERECORD"));
  put(Object::from(call(record, "ITEM", {0})), "VALUE", QStringLiteral("W'A"));
  put(Object::from(call(record, "ITEM", {1})), "VALUE", 1234.5);
  expectAutoCADError(Object::from(call(record, "ITEM", {2})).put("VALUE", QStringLiteral("viele")), "text into an integer");
  // Until this call the record belongs to no entity. The refused text left the third field unset,
  // and after reopening it has to read as 0.
  EXPECT_TRUE(call(record, "ATTACHTO", {QVariant::fromValue(line)}).toBool());

  const QString file = testsupport::makeTempDir(QStringLiteral("plan")) + QStringLiteral("/Plan.dwg");
  call(doc, "SAVEAS", {file});
  call(doc, "NEW", {QString()});
  // Checks that the drawing is really empty, so that what is found after OPEN can only come from
  // the file.
  EXPECT_EQ(get(doc, "MODELSPACE.COUNT").toInt(), 0);
  call(doc, "OPEN", {file});
  const Object reopened = object(doc, "MODELSPACE");
  ASSERT_EQ(get(reopened, "COUNT").toInt(), 4);
  // Looks the entity up by the handle noted before saving. Handles have to survive the file, since
  // they are what others remember an entity by.
  const Object polyline = Object::from(call(reopened, "ITEM", {handles[0]}));
  EXPECT_TRUE(get(polyline, "CLOSED").toBool());
  EXPECT_EQ(get(polyline, "COORDINATES"), QVariant(list({0.0, 0.0, 10.0, 0.0, 10.0, 5.0})));
  EXPECT_EQ(call(polyline, "GETXDATA", {QStringLiteral("Civitect_NT")}).toList().value(1).toList().value(1),
            QStringLiteral("0101000001"));
  const Object reference = Object::from(call(reopened, "ITEM", {1}));
  EXPECT_EQ(get(reference, "NAME").toString(), QStringLiteral("360FIRL"));
  EXPECT_EQ(get(reference, "INSERTIONPOINT"), QVariant(list({5.0, 6.0, 0.0})));
  EXPECT_DOUBLE_EQ(get(reference, "ROTATION").toDouble(), 1.5);
  // An empty application name asks for all extended data. Of the two arrays the second holds the
  // values, and its third entry is the 3 stored under code 1070. It must not come back as a
  // floating point number, although the int conversion would hide that.
  const QVariant count = call(reference, "GETXDATA", {QString()}).toList().value(1).toList().value(2);
  EXPECT_TRUE(count.typeId() != QMetaType::Double && count.toInt() == 3) << "an integer code stays whole";
  EXPECT_EQ(get(Object::from(call(reopened, "ITEM", {2})), "TEXTSTRING").toString(), QStringLiteral("Bau'text"));
  EXPECT_EQ(get(doc, "BLOCKS.COUNT").toInt(), 1);

  const Object reopenedTables = object(Object::from(call(object(map, "PROJECTS"), "ITEM", {0})), "ODTABLES");
  const Object records = Object::from(call(reopenedTables, "GETODRECORDS"));
  // The block reference has no record, so INIT answers false and ISDONE is true at once. A loop
  // that runs until ISDONE therefore does nothing for it.
  EXPECT_FALSE(call(records, "INIT", {QVariant::fromValue(reference), false, false}).toBool());
  EXPECT_TRUE(get(records, "ISDONE").toBool());
  ASSERT_TRUE(call(records, "INIT", {QVariant::fromValue(polyline), false, false}).toBool());
  const Object found = object(records, "RECORD");
  EXPECT_EQ(get(found, "TABLENAME").toString(), QStringLiteral("Nutzung"));
  EXPECT_EQ(get(found, "COUNT").toInt(), 3);
  EXPECT_EQ(get(Object::from(call(found, "ITEM", {0})), "VALUE"), QVariant(QStringLiteral("W'A")));
  EXPECT_EQ(get(Object::from(call(found, "ITEM", {1})), "VALUE"), QVariant(1234.5));
  EXPECT_EQ(get(Object::from(call(found, "ITEM", {2})), "VALUE").toInt(), 0);
  const Object definitions = object(Object::from(call(reopenedTables, "ITEM", {QStringLiteral("nutzung")})), "ODFIELDDEFS");
  EXPECT_EQ(get(Object::from(call(definitions, "ITEM", {1})), "NAME").toString(), QStringLiteral("FLAECHE"));
  EXPECT_EQ(get(Object::from(call(definitions, "ITEM", {1})), "TYPE").toInt(), 2);
  // The polyline has one record, so a single NEXT has to end the walk.
  call(records, "NEXT");
  EXPECT_TRUE(get(records, "ISDONE").toBool());

  // a deleted entity takes its object data with it
  call(polyline, "DELETE");
  EXPECT_EQ(get(reopened, "COUNT").toInt(), 3);
  EXPECT_FALSE(polyline.get("HANDLE").ok());
  call(doc, "SAVE");
  call(doc, "OPEN", {file});
  EXPECT_EQ(get(doc, "MODELSPACE.COUNT").toInt(), 3);
  // Counts the quoted handle in the file itself, because an object data record left behind would
  // not show in the model space count.
  EXPECT_EQ(testsupport::readFile(file).count("\"handle\":\"" + handles[0].toUtf8() + "\""), 0);
}

TEST_F(StandinTest, SelectionSetsTakeTheWholeDrawingOrWhatThePickPrepared) {
  const Object app = startAs(16);
  const Object doc = object(app, "ACTIVEDOCUMENT");
  const Object space = object(doc, "MODELSPACE");
  QStringList handles;
  for (int i = 0; i < 3; ++i)
    handles << get(Object::from(call(space, "ADDTEXT", {QString::number(i), list({i, i}), 1.0})), "HANDLE").toString();
  const Object sets = object(doc, "SELECTIONSETS");
  EXPECT_EQ(get(sets, "COUNT").toInt(), 0);
  const Object set = Object::from(call(sets, "ADD", {QStringLiteral("TBExport")}));
  expectAutoCADError(sets.invoke("ADD", {QStringLiteral("tbexport")}), "a name twice");
  EXPECT_EQ(get(Object::from(call(sets, "ITEM", {QStringLiteral("TBEXPORT")})), "NAME").toString(), QStringLiteral("TBExport"));
  // Mode 5 takes the whole drawing without points. Mode 0 would need a window and is refused.
  call(set, "SELECT", {5});
  EXPECT_EQ(get(set, "COUNT").toInt(), 3);
  expectAutoCADError(set.invoke("SELECT", {0}), "a window");
  call(set, "CLEAR");
  EXPECT_EQ(get(set, "COUNT").toInt(), 0);
  // Prepares what the user's pick would give, so that SELECTONSCREEN needs no screen. FFFF belongs
  // to no entity and has to be dropped, leaving one in the set.
  call(app, "STANDINPICK", {QStringList({handles[2], QStringLiteral("FFFF")})});
  call(set, "SELECTONSCREEN");
  ASSERT_EQ(get(set, "COUNT").toInt(), 1);
  EXPECT_EQ(get(Object::from(call(set, "ITEM", {0})), "HANDLE").toString(), handles[2]);
  call(app, "STANDINPICK", {QStringList()});
  call(set, "SELECTONSCREEN");
  EXPECT_EQ(get(set, "COUNT").toInt(), 1) << "an empty pick adds nothing";
  call(Object::from(call(space, "ITEM", {handles[2]})), "DELETE");
  // The set holds live entities: deleting the third text shrinks it without a call to the set
  // itself.
  EXPECT_EQ(get(set, "COUNT").toInt(), 0) << "a deleted entity leaves the set";
  call(set, "DELETE");
  EXPECT_EQ(get(sets, "COUNT").toInt(), 0);
}

TEST_F(StandinTest, OnlyReleasesFifteenAndSixteenServeAutoCADMap) {
  // Release 14 is paired with an empty ProgID, which equals neither of the two asked for, so both
  // have to fail there; 15 has to accept its own and refuse the other.
  for (const auto& [release, progId] : {std::pair{15, "AutoCADMap.Application.1"}, std::pair{14, ""}}) {
    const Object app = startAs(release);
    for (const char* id : {"AutoCADMap.Application.1", "AutoCADMap.Application.2"}) {
      const Result r = app.invoke("GETINTERFACEOBJECT", {QLatin1String(id)});
      EXPECT_EQ(r.ok(), qstrcmp(id, progId) == 0) << release << " " << id;
    }
    quit(app);
  }
}

TEST_F(StandinTest, SystemVariablesCheckNamesAndTypes) {
  const Object doc = object(startAs(16), "ACTIVEDOCUMENT");
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("MEASUREMENT")}).toInt(), 1);
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("DWGNAME")}).toString(), QStringLiteral("Zeichnung1.dwg"));
  call(doc, "SETVARIABLE", {QStringLiteral("measurement"), 0});
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("MEASUREMENT")}).toInt(), 0);
  struct Bad {
    const char* what;
    QVariantList args;
  };
  // Each entry is wrong in a different way: name, write protection, type in both directions,
  // range, and a missing value. All of them have to be refused without changing the variable.
  const QList<Bad> bad = {{"unknown", {QStringLiteral("GIBTSNICHT"), 1}},
                          {"read-only", {QStringLiteral("ACADVER"), QStringLiteral("1")}},
                          {"text into a number", {QStringLiteral("MEASUREMENT"), QStringLiteral("eins")}},
                          {"number into a text", {QStringLiteral("USERS1"), 5}},
                          {"out of range", {QStringLiteral("MEASUREMENT"), 7}},
                          {"NIL", {QStringLiteral("USERS1"), QVariant()}}};
  for (const Bad& b : bad) expectAutoCADError(doc.invoke("SETVARIABLE", b.args), b.what);
  // A command line with a value AutoCAD refuses changes nothing either.
  call(doc, "SENDCOMMAND", {QStringLiteral("(setvar \"MEASUREMENT\" 7) ")});
  // SENDCOMMAND itself succeeds, because the line was taken; the refusal happens while the
  // expression is evaluated. It can be seen only in the variables, which keep "" and 0.
  call(doc, "SENDCOMMAND", {QStringLiteral("(setvar \"users1\" 5) ")});
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("USERS1")}).toString(), QString());
  expectAutoCADError(doc.invoke("GETVARIABLE", {QStringLiteral("GIBTSNICHT")}), "get unknown");
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("MEASUREMENT")}).toInt(), 0);
  // Wrong argument counts answer an error and leave the stand-in serving.
  EXPECT_FALSE(doc.invoke("GETVARIABLE").ok());
  EXPECT_EQ(get(doc, "NAME").toString(), QStringLiteral("Zeichnung1.dwg"));
}

// A LISP expression takes effect where it stands as an input, after a plain
// command too (AutoCAD evaluates it at any prompt); inside a string, inside a
// word or without its Enter it is no expression.
TEST_F(StandinTest, LispInputsTakeEffectWhereverTheyStandAsInputs) {
  const Object app = startAs(16);
  const Object doc = object(app, "ACTIVEDOCUMENT");
  const Object space = object(doc, "MODELSPACE");
  struct Case {
    const char* what;
    QString line;
    int left; // entities left of one
  };
  // The same erasing stands in each line, and the number tells whether it took effect: 0 when it
  // was entered as an input of its own, 1 when it was only text. The second and third cases differ
  // from working ones by the missing blank at the end.
  const QList<Case> cases = {
      {"the answer to a prompt", QStringLiteral("cv-fläche 0101 (command \"_erase\" \"_all\") "), 0},
      {"typed after a prompt, not entered", QStringLiteral("cv-fläche 0101 (command \"_erase\" \"_all\")"), 1},
      {"typed alone, not entered", QStringLiteral("(command \"_erase\" \"_all\")"), 1},
      {"inside a string", QStringLiteral("cv-fläche \"0101 (command _erase _all)\" "), 1},
      {"inside a word", QStringLiteral("0101(command \"_erase\" \"_all\") "), 1},
      {"inside a LISP string", QStringLiteral("(princ \"a) (command \\\"_erase\\\" \\\"_all\\\") (princ\") "), 1},
      {"between an own command's forms", QStringLiteral("(princ) (command \"_erase\" \"_all\") (princ \"0101\") "), 0},
      {"over a line break", QStringLiteral("(command \"_erase\"\r\n\"_all\")\r\n"), 0}};
  for (const Case& c : cases) {
    // Adds an entity only after a case that erased it, so each case starts with exactly one and
    // left can be 0 or 1.
    if (get(space, "COUNT").toInt() == 0) call(space, "ADDLIGHTWEIGHTPOLYLINE", {array({0, 0, 10, 0})});
    ASSERT_EQ(get(space, "COUNT").toInt(), 1);
    call(doc, "SENDCOMMAND", {c.line});
    EXPECT_EQ(get(space, "COUNT").toInt(), c.left) << c.what;
  }
  // Forms on lines of their own take effect in turn.
  call(doc, "SENDCOMMAND", {QStringLiteral("(setvar \"users1\" \"a b\")\n(setvar \"users2\" (map_version))\n")});
  // The blank in "a b" lies inside a string within LISP, so it is not taken as Enter and reaches
  // the variable whole.
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("USERS1")}).toString(), QStringLiteral("a b"));
  EXPECT_EQ(call(doc, "GETVARIABLE", {QStringLiteral("USERS2")}).toString(), QStringLiteral("9.0"));
}

// ---------------------------------------------------------------- test controls

TEST_F(StandinTest, RefusedCallsFailAsABusyAutoCADRejectsThem) {
  const Object app = startAs(16);
  const Object doc = object(app, "ACTIVEDOCUMENT");
  call(app, "STANDINREFUSE", {3});
  // The controls themselves are not refused.
  EXPECT_TRUE(call(app, "STANDINJOURNAL").toStringList().isEmpty());
  // The braces evaluate from left to right, so the three refusals fall on a property read, a
  // method call and an assignment. The document was fetched earlier, as reading it here would use
  // one of them up.
  const QList<Result> refused = {app.get("CAPTION"), doc.invoke("SENDCOMMAND", {QStringLiteral("(F:NEU) ")}),
                                 app.put("VISIBLE", true)};
  for (const Result& r : refused) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->subSystem, QStringLiteral("AutoCAD"));
    EXPECT_EQ(r.error->description, QStringLiteral("Call was rejected by callee."));
    EXPECT_EQ(r.error->code, kRejectedCode);
  }
  // The refused command line did not arrive; the refused assignment did nothing.
  EXPECT_TRUE(call(app, "STANDINJOURNAL").toStringList().isEmpty());
  // The assignment was refused and must not have been carried out quietly, so VISIBLE is still 0.
  EXPECT_EQ(get(app, "VISIBLE").toInt(), 0);
  // An admitted assignment counts as one call.
  call(app, "STANDINREFUSE", {1});
  EXPECT_FALSE(app.put("VISIBLE", true).ok());
  put(app, "VISIBLE", true);
  EXPECT_EQ(get(app, "VISIBLE").toInt(), -1);
}

TEST_F(StandinTest, ADelayHoldsEveryCallUntilItIsEnded) {
  const Object app = startAs(16);
  call(app, "STANDINDELAY", {400});
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(get(app, "VERSION").toString(), QStringLiteral("16.0s (LMS Tech)"));
  // The answer has to be right as well as late: the delay holds the call back but does not replace
  // its result.
  EXPECT_GE(clock.elapsed(), 400);
  call(app, "STANDINDELAY", {0});
  // The clock starts again after the delay has been switched off, so however long that call took
  // does not count.
  clock.restart();
  get(app, "VERSION");
  EXPECT_LT(clock.elapsed(), 400);
}

TEST_F(StandinTest, ReleaseFourteenRefusesDdeCommandsToo) {
  const Object app = startAs(14);
  call(app, "STANDINREFUSE", {1});
  QString error;
  // The one refusal ordered hits this command. The second attempt with the same line has to pass,
  // and the journal then holds it once.
  EXPECT_FALSE(ddeExecute("autocad.r14.dde", "SYSTEM", "(F:NEU) ", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(ddeExecute("autocad.r14.dde", "SYSTEM", "(F:NEU) ", &error));
  EXPECT_EQ(call(app, "STANDINJOURNAL").toStringList(), QStringList{QStringLiteral("(F:NEU) ")});
}

TEST_F(StandinTest, OnlyReleaseFourteenOffersTheDdeChannel) {
  const Object app = startAs(16);
  QString error;
  // The service name belongs to release 14, so with 16 there is nobody to answer it. The command
  // has to fail with a text and must not reach the journal.
  EXPECT_FALSE(ddeExecute("autocad.r14.dde", "SYSTEM", "(F:NEU) ", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(call(app, "STANDINJOURNAL").toStringList().isEmpty());
}

TEST_F(StandinTest, TheJournalFileLiesInTheProgramsFolderByDefault) {
  qunsetenv("ACAD_STANDIN_JOURNAL");
  const QString folder = testsupport::makeTempDir(QStringLiteral("acad"));
  const QString program = folder + QStringLiteral("/acad-standin");
  // A copy in a folder of its own keeps the journal out of the build folder. Registering that copy
  // makes the start command name it, so the process that runs is the copy.
  ASSERT_TRUE(QFile::copy(kProgram, program));
  registerAs(15, program);
  const Object app = start();
  call(object(app, "ACTIVEDOCUMENT"), "SENDCOMMAND", {QStringLiteral("(F:NEU) ")});
  const QByteArray journal = testsupport::readFile(folder + QStringLiteral("/acad-standin.journal"));
  // Compares just the end of the file, since the time stamp before the tab changes with each run.
  EXPECT_TRUE(journal.endsWith("\t(F:NEU) \n")) << journal.toStdString();
}

// ---------------------------------------------------------------- dockable containers

TEST_F(StandinTest, DockableContainersHostTheTreeAndReceiveItsServer) {
  registerAs(16);
  // Starts the process through the second class. The application class has to be on the bus as
  // well afterwards, because both live in one process.
  const Object containers = start(QStringLiteral("AutoCAD.AcadDockableContainers"));
  ASSERT_FALSE(containers.isNull());
  EXPECT_TRUE(running()); // the same process serves the application
  EXPECT_EQ(get(containers, "COUNT").toInt(), 0);
  const Object tree = Object::from(call(containers, "ADD", {QStringLiteral("CV_Tree.OCX.1")}));
  put(tree, "CAPTION", QStringLiteral("Civitect"));
  // Answers 0 for the ProgID that the container hosts and a negative number for any other, in the
  // manner of COM results. The call itself succeeds in both cases, so the value has to be looked
  // at.
  EXPECT_EQ(call(tree, "QUERYINTERFACE", {QStringLiteral("CV_Tree.OCX.1"), QVariant()}).toLongLong(), 0);
  EXPECT_LT(call(tree, "QUERYINTERFACE", {QStringLiteral("Anderes.OCX"), QVariant()}).toLongLong(), 0);
  EXPECT_EQ(get(containers, "COUNT").toInt(), 1);
  const Object item = Object::from(call(containers, "ITEM", {0}));
  EXPECT_EQ(get(item, "CAPTION").toString().toUpper(), QStringLiteral("CIVITECT"));
  call(item, "SHOWPROPPAGES");
  // The pages were shown through item and are counted through tree. Both therefore have to stand
  // for the same container, not for a copy.
  EXPECT_EQ(get(tree, "PROPPAGESSHOWN").toInt(), 1);
  const Object app = start();
  call(item, "NEWSERVER", {QVariant::fromValue(app)});
  // The application handed over has to come back as the same object, since the hosted tree works
  // with AutoCAD through it. Text in place of an object is refused.
  EXPECT_EQ(Object::from(get(tree, "SERVER")), app);
  expectAutoCADError(item.invoke("NEWSERVER", {QStringLiteral("kein Objekt")}), "NEWSERVER with text");
  expectAutoCADError(containers.invoke("ITEM", {1}), "item 1 of 1");
  expectAutoCADError(containers.invoke("ADD", {QString()}), "ADD without ProgID");
}

} // namespace

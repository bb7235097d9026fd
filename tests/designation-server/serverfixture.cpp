/*
 * Prepares private copies of the server program in temporary work folders, starts them and clears
 * up after each test. A copy is run directly to its end, or registered and then bound through the
 * automation layer, which starts it. Two channels lead back to the test: the box log, a file of
 * JSON lines that reading empties, and the request log beside the program. Whether the server is
 * there is judged by its name on the session bus; TearDown() also looks for processes by their
 * program file.
 */
#include "tests/designation-server/serverfixture.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <signal.h>

#include "lib/kv_net/kv_net.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace cvfstest {

QString busName() { return automation::busNameForClassId(kClsid); }

// Asks the bus, not the process list: the answer turns false once the name is given up, even if
// the process is still ending.
bool serverRunning() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(busName()).value(); }

QList<qint64> processesOf(const QString& program) {
  // The links under /proc show the resolved path, so the program's path is resolved too before the
  // two are compared.
  const QString wanted = QFileInfo(program).canonicalFilePath();
  QList<qint64> pids;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    // Only the folders named by a number are processes; "self" or "sys" is passed over.
    if (!number) continue;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
    // A process that has ended but is not yet reaped has no program any more.
    if (exe == wanted) pids << pid;
  }
  return pids;
}

void ServerTest::SetUp() {
  m_boxLog = testsupport::homeDir() + QStringLiteral("/boxes.jsonl");
  // A server the automation layer starts inherits this process's environment.
  qputenv("CIVITECT_MESSAGEBOX_LOG", m_boxLog.toUtf8());
}

void ServerTest::TearDown() {
  qunsetenv("CIVITECT_MESSAGEBOX_LOG");
  // A server a test left behind must not outlive it.
  const auto pid = QDBusConnection::sessionBus().interface()->servicePid(busName());
  // After a normal quit() nobody owns the name and the reply is invalid. The test for a positive
  // number matters because kill() takes 0 and negative numbers as process groups.
  if (pid.isValid() && pid.value() > 0) ::kill(pid_t(pid.value()), SIGKILL);
  // Finds copies that run without holding the bus name, such as one that hangs during start-up.
  for (const QString& program : std::as_const(m_programs))
    for (const qint64 other : processesOf(program)) ::kill(pid_t(other), SIGKILL);
  // So must the stand-in AutoCAD that a popup started.
  const automation::Result acad = automation::getActiveObject(QStringLiteral("AutoCAD.Application"));
  if (!acad.ok()) return;
  const auto acadPid =
      QDBusConnection::sessionBus().interface()->servicePid(automation::Object::from(acad.value).service());
  if (acadPid.isValid() && acadPid.value() > 0) ::kill(pid_t(acadPid.value()), SIGKILL);
}

QProcessEnvironment ServerTest::environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("CIVITECT_HOME"), testsupport::homeDir());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("CIVITECT_MESSAGEBOX_LOG"), m_boxLog);
  return env;
}

// Reading removes the file, so a box is reported once. run() calls this as well and thereby takes
// away boxes that were logged before it and not yet read.
QList<QJsonObject> ServerTest::boxes() {
  QList<QJsonObject> list;
  for (const QByteArray& line : testsupport::readFile(m_boxLog).split('\n'))
    if (!line.trimmed().isEmpty()) list.append(QJsonDocument::fromJson(line).object());
  QFile::remove(m_boxLog);
  return list;
}

QString ServerTest::preparedProgram(const QByteArray& ini, const QString& name) {
  const QString dbk = testsupport::makeTempDir(QStringLiteral("Civitect")) + QStringLiteral("/DBK");
  QDir().mkpath(dbk);
  const QString program = dbk + QLatin1Char('/') + name;
  EXPECT_TRUE(QFile::copy(QStringLiteral(CVFSSERV_PROGRAM), program));
  // Without the execute permission of the original the copy could not be started.
  QFile::setPermissions(program, QFile::permissions(QStringLiteral(CVFSSERV_PROGRAM)));
  if (!ini.isEmpty()) testsupport::writeFile(dbk + QStringLiteral("/civitect.ini"), ini);
  m_programs << program;
  return program;
}

QString ServerTest::preparedWorkFolder(const QByteArray& ini) {
  const QString program = preparedProgram(ini);
  const QString dbk = QFileInfo(program).absolutePath();
  const QDir dictionary(QStringLiteral(DICTIONARY_DIR));
  for (const QString& f : dictionary.entryList(QDir::Files))
    EXPECT_TRUE(QFile::copy(dictionary.filePath(f), dbk + QLatin1Char('/') + f)) << f.toStdString();
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    const QString from = QStringLiteral(CIVITECT_MASTER_DIR "/CIVITECT") + QLatin1String(ext);
    EXPECT_TRUE(QFile::copy(from, dbk + QStringLiteral("/CIVITECT") + QLatin1String(ext))) << from.toStdString();
  }
  EXPECT_TRUE(QFile::copy(QStringLiteral(SAMPLE_DBK "/CV_CODE.DBF"), dbk + QStringLiteral("/CV_CODE.DBF")));
  // The sources may be read-only and a copy takes over their permissions, but the server has to
  // write to its tables. The owner's write permission is added to what is there: 0444 becomes
  // 0644, and the program stays executable.
  for (const QString& f : QDir(dbk).entryList(QDir::Files))
    QFile(dbk + QLatin1Char('/') + f).setPermissions(QFile::permissions(dbk + QLatin1Char('/') + f) | QFileDevice::WriteOwner);
  return program;
}

void ServerTest::runPythonClient(const QString& script, const QString& program, int ms) {
  QProcess python;
  python.setProcessEnvironment(environment());
  // Errors and normal output end up in one text, so a Python traceback appears in the failure
  // message.
  python.setProcessChannelMode(QProcess::MergedChannels);
  python.start(QStringLiteral("/usr/bin/python3"), {script, program});
  const auto ended = testsupport::waitForEnd(python, QStringLiteral("the Python client ") + script, ms);
  const QString output = QString::fromUtf8(python.readAll());
  ASSERT_TRUE(ended) << "its output so far:\n" << output.toStdString();
  EXPECT_EQ(python.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("ok"))) << output.toStdString();
  EXPECT_TRUE(testsupport::waitUntil("CVFSServ to leave the bus after QUIT", [] { return !serverRunning(); }));
}

ProgramRun ServerTest::run(const QStringList& args, const QString& program) {
  QProcess p;
  p.setProcessEnvironment(environment());
  p.start(program, args);
  ProgramRun r;
  if (const auto ended = testsupport::waitForEnd(p, QStringLiteral("CVFSServ ") + args.join(' ')); !ended) {
    p.kill();
    ADD_FAILURE() << ended.message();
    return r;
  }
  // A crash is reported as -1, like a program that had to be killed, so neither can pass for exit
  // code 0.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.boxes = boxes();
  r.standardError = QString::fromUtf8(p.readAllStandardError());
  return r;
}

automation::Object ServerTest::startThroughRegistration(const QString& program) {
  EXPECT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  const automation::Result bound = automation::createObject(QStringLiteral("CVFSServ.Application"), 20000);
  EXPECT_TRUE(bound.ok()) << (bound.error ? bound.error->description.toStdString() : "");
  // Callers get a null object and have to check isNull() before they go on.
  if (!bound.ok()) return automation::Object();
  // The server takes its name before its start-up opens the tables; its
  // first answer comes after it.
  const automation::Object server = automation::Object::from(bound.value);
  const automation::Result name = server.get(QStringLiteral("NAME"));
  EXPECT_TRUE(name.ok()) << (name.error ? name.error->description.toStdString() : "");
  return server;
}

void ServerTest::quit(const automation::Object& server) {
  const automation::Result r = server.invoke(QStringLiteral("QUIT"));
  EXPECT_TRUE(r.ok()) << (r.error ? r.error->description.toStdString() : "");
  EXPECT_TRUE(testsupport::waitUntil("CVFSServ to leave the bus after QUIT", [] { return !serverRunning(); }));
}

// The file name starts with the computer's name: on a station "PC1" it is "PC1-DB.LOG".
QString ServerTest::logFile(const QString& dbkFolder) const {
  return dbkFolder + QLatin1Char('/') + ComputerName() + QStringLiteral("-DB.LOG");
}

} // namespace cvfstest

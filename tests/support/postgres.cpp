/*
 * Drives PostgreSQL's own command line programs to give a test a throwaway server. The constructor
 * only locates the programs and notes what is missing; start() then builds the folder, the
 * password file, the data directory and the server in that order, since each step needs the one
 * before. Server commands go through run(), which leaves the reason for a failure in m_error,
 * while psql() queries go through programOutput(). The temporary folder holds the data, the log
 * and the socket, so service() can name the server only once start() has made it.
 */
#include "tests/support/postgres.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "tests/support/program.h"
#include "tests/support/wait.h"

namespace testsupport {

namespace {

// The folder of initdb and pg_ctl: the PATH, else Debian's
// /usr/lib/postgresql/<version>/bin (the newest).
QString serverBinaries() {
  const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
  if (!initdb.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("pg_ctl")).isEmpty())
    return QFileInfo(initdb).absolutePath();
  QDir versions(QStringLiteral("/usr/lib/postgresql"));
  QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Compares as numbers, newest first: as text "9" would come before "16". A name that is no
  // number counts as 0 and goes last.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
  for (const QString& v : names) {
    const QString bin = versions.filePath(v + QStringLiteral("/bin"));
    if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() && QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
      return bin;
  }
  return {};
}

// A folder whose path is short enough for the socket's name (about 100 bytes).
QString socketParent() {
  // Below 60 characters the socket's path stays within the limit: 59, plus 10 for "/pg-XXXXXX",
  // plus 14 for "/.s.PGSQL.5432", makes 83.
  const QString temp = QDir::tempPath();
  return temp.size() < 60 ? temp : QStringLiteral("/tmp");
}

} // namespace

PostgresCluster::PostgresCluster() {
  m_bin = serverBinaries();
  // the server's own psql (Debian's /usr/bin/psql is a wrapper that looks for clusters)
  if (!m_bin.isEmpty() && QFileInfo(m_bin + QStringLiteral("/psql")).isExecutable()) m_psql = m_bin + QStringLiteral("/psql");
  else m_psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
  if (m_bin.isEmpty()) m_error = QStringLiteral("PostgreSQL's initdb and pg_ctl are not installed");
  else if (m_psql.isEmpty()) m_error = QStringLiteral("PostgreSQL's psql is not installed");
}

PostgresCluster::~PostgresCluster() {
  // -w waits until the server is down, which has to come before m_dir is destroyed after this body
  // and deletes the files. An immediate stop skips the final checkpoint, as the data is thrown
  // away anyway.
  if (m_started)
    run(m_bin + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("immediate"),
         QStringLiteral("-w"), QStringLiteral("stop")},
        true);
}

bool PostgresCluster::run(const QString& program, const QStringList& args, bool asServerUser, QString* output) {
  QProcess process;
  process.setWorkingDirectory(m_dir->path());
  process.setProcessChannelMode(QProcess::MergedChannels);
  // m_serverUser is set only when start() runs as root. setpriv replaces itself with the program,
  // so the exit code checked below is the program's own.
  if (asServerUser && !m_serverUser.isEmpty()) {
    process.setProgram(QStringLiteral("setpriv"));
    process.setArguments(QStringList{QStringLiteral("--reuid=") + m_serverUser, QStringLiteral("--regid=") + m_serverUser,
                                     QStringLiteral("--init-groups"), program} +
                         args);
  } else {
    process.setProgram(program);
    process.setArguments(args);
  }
  process.start();
  const auto ended = waitForEnd(process, QFileInfo(program).fileName());
  const QString text = QString::fromLocal8Bit(process.readAll());
  if (output) *output = text;
  if (!ended) {
    process.kill();
    m_error = QString::fromStdString(ended.message());
    return false;
  }
  // A crash may leave a meaningless exit code, so the exit status is tested first. With the
  // channels merged, the text holds what the program wrote to standard error too.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    m_error = QFileInfo(program).fileName() + QStringLiteral(" failed: ") + text;
    return false;
  }
  return true;
}

bool PostgresCluster::start() {
  if (m_bin.isEmpty() || m_psql.isEmpty()) return false;
  m_dir = std::make_unique<QTemporaryDir>(socketParent() + QStringLiteral("/pg-XXXXXX"));
  if (!m_dir->isValid()) {
    m_error = QStringLiteral("no temporary folder");
    return false;
  }
  const QString passwordFile = m_dir->filePath(QStringLiteral("pw"));
  QFile pw(passwordFile);
  if (!pw.open(QIODevice::WriteOnly)) return false;
  pw.write(adminPassword().toUtf8() + '\n');
  pw.close();
  if (geteuid() == 0) {
    // PostgreSQL does not run as root: its files go to a user of its own
    const passwd* user = getpwnam("postgres");
    if (!user) user = getpwnam("nobody");
    if (!user) {
      m_error = QStringLiteral("no user to run PostgreSQL as");
      return false;
    }
    m_serverUser = QString::fromLocal8Bit(user->pw_name);
    // QTemporaryDir makes a folder only its owner can enter, so initdb, running as the other user,
    // could neither create the data directory nor read the password without this.
    for (const QString& path : {m_dir->path(), passwordFile})
      if (chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) != 0) {
        m_error = QStringLiteral("cannot hand %1 to %2").arg(path, m_serverUser);
        return false;
      }
  }
  const QString data = m_dir->filePath(QStringLiteral("data"));
  if (!run(m_bin + QStringLiteral("/initdb"),
           {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("tbadmin"), QStringLiteral("--pwfile=") + passwordFile,
            QStringLiteral("-A"), QStringLiteral("scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
            QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-N")},
           true))
    return false;
  // The empty listen_addresses turns TCP off, so 5432 only forms the socket's file name and
  // clusters in different folders do not collide. -F skips fsync, trading crash safety for speed.
  const QString options = QStringLiteral("-c listen_addresses='' -k %1 -p 5432 -F -c max_connections=20 "
                                         "-c shared_buffers=16MB")
                              .arg(m_dir->path());
  // -w returns only once the server accepts connections, or fails after 25 seconds, so a test can
  // connect right after start().
  if (!run(m_bin + QStringLiteral("/pg_ctl"),
           {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir->filePath(QStringLiteral("log")), QStringLiteral("-o"),
            options, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("25"), QStringLiteral("start")},
           true))
    return false;
  // Set only now, so the destructor never tries to stop a server that did not come up.
  m_started = true;
  m_error.clear();
  return true;
}

QString PostgresCluster::service(const QString& dbname) const {
  // libpq takes a host that begins with a slash as the folder of a Unix socket.
  return QStringLiteral("host=%1 port=5432 dbname=%2").arg(m_dir ? m_dir->path() : QString(), dbname);
}

QString PostgresCluster::adminService(const QString& dbname) const {
  return service(dbname) + QStringLiteral(" user=tbadmin password=") + adminPassword();
}

QStringList PostgresCluster::psql(const QString& dbname, const QString& user, const QString& password,
                                  const QString& sql) const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Passed in the environment, not in the arguments, because programOutput() prints the arguments
  // when psql fails.
  env.insert(QStringLiteral("PGPASSWORD"), password);
  // -X ignores a user's psqlrc, which could change the output; ON_ERROR_STOP makes an SQL error
  // show in the exit code.
  return programOutput(m_psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                                QStringLiteral("-F"), QStringLiteral("|"), QStringLiteral("-P"), QStringLiteral("null=<null>"),
                                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                service(dbname) + QStringLiteral(" user=") + user, QStringLiteral("-c"), sql},
                       env);
}

} // namespace testsupport

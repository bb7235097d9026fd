#pragma once
// A private PostgreSQL cluster for a test: initdb and pg_ctl in a temporary
// folder, reached only through a Unix socket in that folder (no TCP port),
// with password login (scram-sha-256) for every role. The superuser is
// "tbadmin" with the password adminPassword(). Stopped and removed with the
// object. As root, the server runs as the user "postgres" (else "nobody"),
// since PostgreSQL refuses to run as root.
//
//   PostgresCluster cluster;
//   if (!cluster.available()) GTEST_SKIP() << cluster.error();
//   ASSERT_TRUE(cluster.start()) << cluster.error();
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

class PostgresCluster {
public:
  PostgresCluster();
  ~PostgresCluster();

  // Whether initdb, pg_ctl and psql are installed (error() names what is missing).
  bool available() const { return m_error.isEmpty() || m_started; }
  // Creates and starts the cluster; false with error() when that failed.
  bool start();
  QString error() const { return m_error; }

  // A service (libpq key=value) for `dbname` without user and password, and
  // one that logs in as the superuser.
  QString service(const QString& dbname) const;
  QString adminService(const QString& dbname) const;
  static QString adminPassword() { return QStringLiteral("admin-secret"); }

  // Runs `sql` with psql as `user`: one line per row, columns separated by
  // "|", NULL as "<null>"; empty, and the test failed, when psql failed.
  QStringList psql(const QString& dbname, const QString& user, const QString& password, const QString& sql) const;

private:
  bool run(const QString& program, const QStringList& args, bool asServerUser, QString* output = nullptr);

  QString m_bin;
  QString m_psql;
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_serverUser; // empty: this process's user
  bool m_started = false;
  QString m_error;
};

} // namespace testsupport

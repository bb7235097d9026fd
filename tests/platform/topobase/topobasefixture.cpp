/*
 * Builds a private database of the chosen kind, creates kUser in it through the administration's
 * own call, and then reads it with the command-line client. setUp() must come first: it sets the
 * folder or the cluster on which the other calls depend. From then on m_cluster tells the two
 * kinds apart, as it stays null for SQLite.
 */
#include "tests/platform/topobase/topobasefixture.h"


#include "platform/topobase/administration.h"
#include "tests/support/program.h"
#include "tests/support/testhome.h"

namespace topobasetest {

std::string backendName(Backend backend) { return backend == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

TopobaseDatabase::TopobaseDatabase(Backend backend) : m_backend(backend) {}

QString TopobaseDatabase::adminService() const {
  return m_cluster ? m_cluster->adminService(QStringLiteral("topobase")) : m_service;
}

bool TopobaseDatabase::setUp() {
  if (m_backend == Backend::SQLite) {
    m_folder = testsupport::makeTempDir(QStringLiteral("topobase"));
    m_service = m_folder;
  } else {
    m_cluster = std::make_unique<testsupport::PostgresCluster>();
    if (!m_cluster->available()) {
      // Kept apart from m_error because TOPOBASE_SET_UP skips on this text, while a cluster that
      // fails to start must fail the test.
      m_skip = m_cluster->error();
      return false;
    }
    if (!m_cluster->start()) {
      m_error = m_cluster->error();
      return false;
    }
    m_service = m_cluster->service(QStringLiteral("topobase"));
  }
  return topobase::createTopobaseUser(adminService(), kUser, kPassword, &m_error);
}

QStringList TopobaseDatabase::rows(const QString& sql) const {
  if (m_cluster) return m_cluster->psql(QStringLiteral("topobase"), kUser.toLower(), kPassword, sql);
  return testsupport::programOutput(QStringLiteral("sqlite3"), {QStringLiteral("-separator"), QStringLiteral("|"),
                                                                QStringLiteral("-nullvalue"), QStringLiteral("<null>"),
                                                                m_folder + QStringLiteral("/planer.sqlite"), sql});
}

void TopobaseDatabase::dropSessions() const {
  if (!m_cluster) return;
  // Signs in as tbadmin, so the query's own session does not match kUser and is not ended with the
  // others.
  m_cluster->psql(QStringLiteral("topobase"), QStringLiteral("tbadmin"), testsupport::PostgresCluster::adminPassword(),
                  QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'")
                      .arg(kUser.toLower()));
}

} // namespace topobasetest

#pragma once
// A Topobase database for a test, of either kind: a folder of SQLite
// databases in the test home, or a private PostgreSQL cluster (skipped only
// when PostgreSQL is not installed). It holds the user kUser with
// kPassword; rows() reads it back with the database's own client (sqlite3,
// psql), as another program would.
#include <QString>
#include <QStringList>
#include <memory>

#include "tests/support/postgres.h"
#include "tests/support/printto.h"

namespace topobasetest {

enum class Backend { SQLite, PostgreSQL };
std::string backendName(Backend backend);

inline const QString kUser = QStringLiteral("Planer");
inline const QString kPassword = QStringLiteral("geh'eim");

class TopobaseDatabase {
public:
  explicit TopobaseDatabase(Backend backend);

  // Sets the database up with kUser; false with error(), or with
  // skipReason() when PostgreSQL is not installed.
  bool setUp();
  QString error() const { return m_error; }
  QString skipReason() const { return m_skip; }

  Backend backend() const { return m_backend; }
  // What "TB-Dienst" holds for this database.
  QString service() const { return m_service; }
  // The service for the administration (PostgreSQL: with the superuser).
  QString adminService() const;
  // The rows of `sql` run as kUser: one line each, columns separated by
  // "|", NULL as "<null>".
  QStringList rows(const QString& sql) const;
  // Ends every session of kUser (PostgreSQL only): a connection the server drops.
  void dropSessions() const;

private:
  Backend m_backend;
  std::unique_ptr<testsupport::PostgresCluster> m_cluster;
  QString m_folder;
  QString m_service;
  QString m_error;
  QString m_skip;
};

} // namespace topobasetest

// `GTEST_SKIP` or fail unless `db` is set up.
#define TOPOBASE_SET_UP(db)                                         \
  do {                                                              \
    if (!(db).setUp()) {                                            \
      if (!(db).skipReason().isEmpty())                             \
        GTEST_SKIP() << (db).skipReason().toStdString();            \
      FAIL() << (db).error().toStdString();                         \
    }                                                               \
  } while (0)

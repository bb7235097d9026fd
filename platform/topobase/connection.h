#pragma once
// One connection to a Topobase database, logged in as one Topobase user,
// over Qt SQL: SQLite for a folder service, PostgreSQL (QPSQL) for a server
// (see topobaseservice.h).
//
// Statements behave as Topobase's database does: the first one opens a
// transaction, which stays open until "commit" (or "rollback") is sent as a
// statement of its own; a statement the database rejects undoes only itself
// and the transaction goes on. Closing, or losing the connection, drops what
// was not committed. Unquoted names match without case on both databases,
// and upper() and lower() change every letter, umlauts too.
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>

#include "platform/topobase/sqltext.h"
#include "platform/topobase/topobaseservice.h"

class QSqlQuery;

namespace topobase {

class Connection {
public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Logs `user` in with `password` at `service`; a connection that was open
  // is closed first. False, with error(), when the service cannot be
  // reached or names no such user, or the password is wrong.
  bool login(const QString& user, const QString& password, const QString& service);
  bool isOpen() const { return m_open; }
  Dialect dialect() const { return m_dialect; }
  // The user's database (invalid while closed), for the queries of the
  // control's members.
  QSqlDatabase database() const { return m_db; }
  // Why the last login or statement failed, in the database's words.
  QString error() const { return m_error; }
  // Records why an operation over the connection failed; answers false.
  bool failWith(const QString& message) { return fail(message); }

  // Runs one statement; `query` (optional) receives it for reading its rows.
  bool execute(const QString& statement, QSqlQuery* query = nullptr);
  // Runs the statements `work` sends through run() as one: in the open
  // transaction (opening one when none is), all of them or, when `work`
  // answers false, none. False with error().
  bool atomically(const std::function<bool()>& work);
  // Defines tables as the data definitions of Topobase's database do: what
  // was sent before is committed first, then the statements `work` sends
  // through run() are committed together, or undone when it answers false.
  bool define(const std::function<bool()>& work);
  // One statement with its values bound in order (none: run as it is), for
  // reading, or inside atomically() and define(); false with error().
  bool run(const QString& statement, const QVariantList& values = {}, QSqlQuery* query = nullptr);
  // Whether a transaction is open (statements sent since the last commit).
  bool inTransaction() const { return m_inTransaction; }
  void close();

private:
  bool fail(const QString& message);
  bool openSqlite(const QString& user, const QString& password, const QString& folder, const QString& service);
  bool openPostgres(const QString& user, const QString& password, const Service& service);
  bool endTransaction(bool commit);
  bool beginTransaction();
  // After a failed statement: a connection the server dropped is closed.
  void checkConnection();

  QString m_name;
  QSqlDatabase m_db;
  Dialect m_dialect = Dialect::SQLite;
  bool m_open = false;
  bool m_inTransaction = false;
  int m_savepoints = 0; // atomically() within atomically()
  QString m_error;
};

// Makes upper() and lower() of an SQLite connection change every letter
// (SQLite's own change only ASCII), as PostgreSQL's and Oracle's do.
void installSqliteCaseFunctions(QSqlDatabase& db);

// Qt SQL's options for a PostgreSQL connection from the service's options,
// leaving out `omitted` keys ("user", "password" …): key='value' pairs.
QString postgresConnectOptions(const Service& service, const QStringList& omitted);

} // namespace topobase

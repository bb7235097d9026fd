/*
 * Keeps one login to a Topobase database and gives SQLite and PostgreSQL the same transaction
 * behaviour. login() opens the database through openSqlite() or openPostgres(), has the tables
 * ensured and only then sets m_open, which execute(), run(), atomically() and define() require.
 * execute() opens a transaction when needed and leaves it open until a commit or rollback arrives;
 * atomically() groups statements by savepoints inside it, and define() commits before and after
 * its own work. run() is the bare building block for the latter two. Failures leave their text in
 * m_error.
 */
#include "platform/topobase/connection.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "platform/topobase/passwordhash.h"
#include "platform/topobase/schema.h"
#include "platform/topobase/sqltext.h"

namespace topobase {

namespace {

// Qt registers connections by name, and adding one under a name in use replaces the older one. The
// atomic counter keeps names distinct across threads too: the first is "topobase-1".
QString nextConnectionName() {
  static QAtomicInteger<quint64> counter;
  return QStringLiteral("topobase-%1").arg(++counter);
}

// How long a statement waits for another workstation's transaction on the
// same SQLite database.
constexpr int kSqliteBusyMs = 10000;

enum class Word { None, Commit, Rollback };

// Recognises only a statement that consists of nothing but the command. "COMMIT  WORK ;;" loses
// its semicolons, then its extra blanks and its capitals, and compares equal to "commit work".
// Anything else is None and goes to the database as it is.
Word transactionWord(const QString& statement) {
  QString s = statement.trimmed();
  while (s.endsWith(QLatin1Char(';'))) s.chop(1);
  s = s.simplified().toLower();
  if (s == QLatin1String("commit") || s == QLatin1String("commit work")) return Word::Commit;
  if (s == QLatin1String("rollback") || s == QLatin1String("rollback work")) return Word::Rollback;
  return Word::None;
}

// Prefers the database's own words; Qt's combined text serves when the database gave none, for
// instance when the driver itself failed.
QString databaseMessage(const QSqlError& error) {
  const QString text = error.databaseText().trimmed();
  return text.isEmpty() ? error.text().trimmed() : text;
}

template <QString (*Change)(const QString&)>
void changeCase(sqlite3_context* context, int, sqlite3_value** values) {
  // NULL has to stay NULL as in the built-in functions; converting it would turn it into an empty
  // text.
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  // The text is fetched before its byte count, so that the count belongs to the UTF-8 form.
  // SQLITE_TRANSIENT below makes SQLite copy the result, because `changed` is gone when this
  // function returns.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const QByteArray changed = Change(QString::fromUtf8(text, sqlite3_value_bytes(values[0]))).toUtf8();
  sqlite3_result_text(context, changed.constData(), static_cast<int>(changed.size()), SQLITE_TRANSIENT);
}

// libpq's quoting of a value in a key=value connection string.
QString connectValue(QString value) {
  value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  value.replace(QLatin1Char('\''), QLatin1String("\\'"));
  return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

// Needs an open database, as the functions are registered on the live SQLite handle and last no
// longer than it does; openSqlite() therefore installs them after each open. A function registered
// with the same name and argument count takes precedence over the built-in one. With another
// driver, or without a handle, nothing happens.
void installSqliteCaseFunctions(QSqlDatabase& db) {
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
  sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
  if (!h) return;
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function_v2(h, "upper", 1, flags, nullptr, &changeCase<sqlUpper>, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(h, "lower", 1, flags, nullptr, &changeCase<sqlLower>, nullptr, nullptr, nullptr);
}

// Splits the options in two: those isDriverField() accepts go through Qt's setters, the others are
// quoted and passed on as libpq key=value pairs. openPostgres() replaces user name and password
// afterwards, so this has to run before it sets them.
void setPostgresService(QSqlDatabase& db, const Service& service) {
  QStringList pairs;
  for (const auto& [key, value] : service.options) {
    if (!isDriverField(key, value)) pairs << key + QLatin1Char('=') + connectValue(value);
    else if (key == QLatin1String("dbname")) db.setDatabaseName(value);
    else if (key == QLatin1String("host")) db.setHostName(value);
    else if (key == QLatin1String("port")) db.setPort(value.toInt());
    else if (key == QLatin1String("user")) db.setUserName(value);
    else db.setPassword(value);
  }
  db.setConnectOptions(pairs.join(QLatin1Char(' ')));
}

Connection::Connection() : m_name(nextConnectionName()) {}

Connection::~Connection() { close(); }

bool Connection::fail(const QString& message) {
  m_error = message;
  return false;
}

// A login always starts from a closed connection, which also frees m_name for the next
// addDatabase(). After a failure everything is closed again, while m_error survives because
// close() does not touch it.
bool Connection::login(const QString& user, const QString& password, const QString& serviceText) {
  close();
  m_error.clear();
  const QString fault = userNameFault(user);
  if (!fault.isEmpty()) return fail(fault);
  const Service service = parseService(serviceText);
  if (!service.fault.isEmpty()) return fail(service.fault);
  const bool ok = service.kind == Service::Kind::PostgreSQL
                      ? openPostgres(user, password, service)
                      : openSqlite(user, password, service.folder, serviceText);
  if (!ok) {
    close();
    return false;
  }
  QString error;
  // ensureTables() gets the database directly: run() and execute() would refuse, since m_open
  // stays false until the tables are there.
  if (!ensureTables(m_db, m_dialect, &error)) {
    close();
    return fail(QStringLiteral("Die Tabellen der Topobase fehlen und konnten nicht angelegt werden: ") + error);
  }
  m_open = true;
  return true;
}

bool Connection::openSqlite(const QString& user, const QString& password, const QString& folder,
                            const QString& serviceText) {
  m_dialect = Dialect::SQLite;
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return fail(QStringLiteral("Der Topobase-Dienst \"%1\" ist weder ein Ordner noch ein PostgreSQL-Server.")
                    .arg(serviceText));
  // A service holding just the folder is enough to derive the file name the same way
  // createSqliteUser() does.
  Service service;
  service.folder = folder;
  const QString file = userDatabaseFile(service, user);
  // A missing file, a missing login row and a wrong password all give this one message, so the
  // answer does not tell which of them it was.
  const QString refused = QStringLiteral("Benutzer oder Passwort sind falsch.");
  // QSQLITE would create a missing file: an unknown user is refused first
  if (!QFileInfo(file).isFile()) return fail(refused);
  m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
  m_db.setDatabaseName(file);
  // Qt reads connect options when the database is opened, so they have to be set before open().
  m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyMs));
  if (!m_db.open()) return fail(databaseMessage(m_db.lastError()));
  installSqliteCaseFunctions(m_db);
  // The settings made with this query belong to the connection, not to the file, and are needed
  // after each open. SQLite ignores a change of foreign_keys inside a transaction, so it has to
  // happen before beginTransaction() is ever called.
  QSqlQuery query(m_db);
  // a feature's geometry goes with it, as on the other databases
  query.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
  // A long transaction (a display model, an export) keeps its changed pages
  // in memory until its commit instead of writing them into the database
  // half-way: the commit waits for the disk as often however much it
  // changed (each such write waits for the journal first), and the other
  // workstations read the database until the commit (such a write takes
  // the database's exclusive lock for the rest of the transaction).
  query.exec(QStringLiteral("PRAGMA cache_spill = OFF"));
  query.prepare(QStringLiteral("SELECT salt, hash, iterations FROM tb_login WHERE name = ?"));
  query.addBindValue(userKey(user));
  if (!query.exec()) return fail(databaseMessage(query.lastError()));
  if (!query.next()) return fail(refused);
  PasswordHash stored;
  stored.salt = query.value(0).toByteArray();
  stored.hash = query.value(1).toByteArray();
  stored.iterations = query.value(2).toInt();
  // Ends the read, so that no unfinished SELECT holds a lock on the file while login() goes on to
  // create tables.
  query.finish();
  if (!passwordMatches(password, stored)) return fail(refused);
  return true;
}

bool Connection::openPostgres(const QString& user, const QString& password, const Service& service) {
  m_dialect = Dialect::PostgreSQL;
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
    return fail(QStringLiteral("Der PostgreSQL-Treiber von Qt SQL (QPSQL) ist nicht installiert."));
  m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
  setPostgresService(m_db, service);
  // the Topobase user logs in, whoever the service names
  m_db.setUserName(userKey(user));
  m_db.setPassword(password);
  if (!m_db.open()) return fail(databaseMessage(m_db.lastError()));
  QSqlQuery query(m_db);
  // A role can exist without a schema of its name. That is checked explicitly, because PostgreSQL
  // accepts a search_path naming a schema that does not exist, and the trouble would show up only
  // later.
  query.prepare(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"));
  query.addBindValue(userKey(user));
  if (!query.exec()) return fail(databaseMessage(query.lastError()));
  if (!query.next())
    return fail(QStringLiteral("Die Datenbank hat kein Schema des Topobase-Benutzers \"%1\".").arg(userKey(user)));
  // the notices of tables that are there already are nobody's business
  query.exec(QStringLiteral("SET client_min_messages TO warning"));
  // login() took the user's name (userNameFault): its schema is an identifier
  const std::optional<QString> schema = sqlIdentifier(userKey(user));
  if (!schema || !query.exec(QStringLiteral("SET search_path TO ") + *schema))
    return fail(schema ? databaseMessage(query.lastError()) : userNameFault(user));
  return true;
}

// A SELECT opens a transaction too. The result is handed over only on success; after a failure the
// caller's query stays as it was.
bool Connection::execute(const QString& statement, QSqlQuery* result) {
  if (!m_open) return fail(QStringLiteral("Es besteht keine Verbindung zur Topobase."));
  m_error.clear();
  switch (transactionWord(statement)) {
  case Word::Commit:
    return endTransaction(true);
  case Word::Rollback:
    return endTransaction(false);
  case Word::None:
    break;
  }
  if (!beginTransaction()) return false;
  // PostgreSQL gives up the whole transaction after a failed statement;
  // a savepoint keeps the rest, as Topobase's database does
  const bool savepoint = m_dialect == Dialect::PostgreSQL;
  // On PostgreSQL the savepoint is set before the statement and released or rolled back after it.
  // SQLite undoes a failed statement by itself and needs none.
  QSqlQuery query(m_db);
  if (savepoint && !query.exec(QStringLiteral("SAVEPOINT tb_statement"))) {
    fail(databaseMessage(query.lastError()));
    checkConnection();
    return false;
  }
  const bool ok = query.exec(statement);
  if (!ok) fail(databaseMessage(query.lastError()));
  if (savepoint) {
    // A query of its own, because `query` still holds the rows meant for the caller. The outcome
    // is not examined: m_error already has the statement's message, and checkConnection() deals
    // with a lost server.
    QSqlQuery end(m_db);
    end.exec(ok ? QStringLiteral("RELEASE SAVEPOINT tb_statement") : QStringLiteral("ROLLBACK TO SAVEPOINT tb_statement"));
  }
  if (!ok) {
    checkConnection();
    return false;
  }
  if (result) *result = std::move(query);
  return true;
}

// Does nothing when a transaction is already open, so execute(), atomically() and define() can
// call it without asking first.
bool Connection::beginTransaction() {
  if (m_inTransaction) return true;
  if (!m_db.transaction()) {
    fail(databaseMessage(m_db.lastError()));
    checkConnection();
    return false;
  }
  m_inTransaction = true;
  return true;
}

// Neither opens a transaction nor sets a savepoint nor clears m_error. Changes therefore belong
// inside atomically() or define(), which provide the transaction and the undoing. If prepare()
// fails, `ok` stays false and the error is reported as for a failed exec().
bool Connection::run(const QString& statement, const QVariantList& values, QSqlQuery* result) {
  if (!m_open) return fail(QStringLiteral("Es besteht keine Verbindung zur Topobase."));
  QSqlQuery query(m_db);
  bool ok = false;
  if (values.isEmpty()) {
    ok = query.exec(statement);
  } else if (query.prepare(statement)) {
    for (const QVariant& value : values) query.addBindValue(value);
    ok = query.exec();
  }
  if (!ok) return fail(databaseMessage(query.lastError()));
  if (result) *result = std::move(query);
  return true;
}

bool Connection::atomically(const std::function<bool()>& work) {
  if (!m_open) return fail(QStringLiteral("Es besteht keine Verbindung zur Topobase."));
  m_error.clear();
  if (!beginTransaction()) return false;
  // The nesting depth names the savepoint: the outermost call uses tb_group0, a call inside its
  // `work` tb_group1. The counter rises only after the savepoint has been set.
  const QString savepoint = QStringLiteral("tb_group%1").arg(m_savepoints);
  QSqlQuery mark(m_db);
  if (!mark.exec(QStringLiteral("SAVEPOINT ") + savepoint)) {
    fail(databaseMessage(mark.lastError()));
    checkConnection();
    return false;
  }
  ++m_savepoints;
  const bool ok = work();
  --m_savepoints;
  // A nested call may have closed the connection through checkConnection(); there is then no
  // savepoint left to end.
  if (!m_open) return false; // the server dropped the connection meanwhile
  QSqlQuery end(m_db);
  // both keep a savepoint that was rolled back to: it is released after
  if (!ok) end.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
  // Releasing merges the changes into the open transaction and commits nothing: that is left to a
  // later commit statement or define().
  end.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
  if (!ok) checkConnection();
  return ok;
}

// Must not be called from the `work` of atomically(): the commit at the start ends the transaction
// and with it the savepoint that the outer call still wants to release. If that first commit is
// refused, `work` does not run at all.
bool Connection::define(const std::function<bool()>& work) {
  if (!m_open) return fail(QStringLiteral("Es besteht keine Verbindung zur Topobase."));
  m_error.clear();
  if (m_inTransaction && !endTransaction(true)) return false;
  if (!beginTransaction()) return false;
  if (work()) return endTransaction(true);
  // Saved because a failing rollback would put its own message in place of the reason `work`
  // failed.
  const QString reason = m_error;
  endTransaction(false);
  m_error = reason;
  return false;
}

// Answers true when no transaction is open. A refused commit answers false even if the rollback
// after it succeeds, and keeps the commit's message.
bool Connection::endTransaction(bool commit) {
  if (!m_inTransaction) return true;
  // Cleared before talking to the database, so that a close() from checkConnection() does not roll
  // back a second time.
  m_inTransaction = false;
  if (commit && m_db.commit()) return true;
  if (commit) fail(databaseMessage(m_db.lastError()));
  // a commit the database refused leaves nothing half-done
  const bool rolledBack = m_db.rollback();
  if (!commit && !rolledBack) fail(databaseMessage(m_db.lastError()));
  checkConnection();
  return !commit && rolledBack;
}

void Connection::checkConnection() {
  if (!m_open || m_dialect != Dialect::PostgreSQL) return;
  const QVariant handle = m_db.driver()->handle();
  // Qt names the type "pg_conn*" or "PGconn*"
  if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
    return;
  // The handle holds a pointer to the connection, hence the extra indirection. PQstatus() reports
  // what libpq knows already and does not ask the server, which is why this check comes after a
  // failure.
  PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
  if (conn && PQstatus(conn) == CONNECTION_OK) return;
  const QString reason = m_error;
  close();
  m_error = reason;
}

// May be called at any time and repeatedly. The order matters: roll back while the database is
// open, close it, drop the member's handle, and only then remove the name from Qt's registry.
void Connection::close() {
  if (m_db.isValid()) {
    if (m_inTransaction && m_db.isOpen()) m_db.rollback();
    m_db.close();
  }
  m_inTransaction = false;
  m_open = false;
  m_db = QSqlDatabase();
  if (QSqlDatabase::contains(m_name)) QSqlDatabase::removeDatabase(m_name);
}

} // namespace topobase

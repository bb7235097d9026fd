/*
 * Sets up what a Topobase user needs before the first ordinary login, and adds label classes on
 * request. createTopobaseUser() checks the name, parses the service and hands over to the SQLite
 * or the PostgreSQL branch, which works through short-lived AdminConnection objects. It then logs
 * in through Connection, since that login creates the tables and proves that the new account
 * works. createLabelClass() takes the ordinary way from the start: it logs in as the user, lets
 * FeatureClasses do the work and turns the result code into a message.
 */
#include "platform/topobase/administration.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/topobase/connection.h"
#include "platform/topobase/featureclasses.h"
#include "platform/topobase/passwordhash.h"
#include "platform/topobase/sqltext.h"
#include "platform/topobase/topobaseservice.h"

namespace topobase {

namespace {

// A connection of its own for one step of the administration, removed when
// done.
class AdminConnection {
public:
  // The object's address makes the name unique among living objects, so the two connections that
  // createPostgresUser() and createPostgresDatabase() hold at the same time do not replace each
  // other in Qt's registry. m_name has to stay declared before m_db, whose initialiser uses it.
  explicit AdminConnection(const QString& driver)
      : m_name(QStringLiteral("topobase-admin-%1").arg(quintptr(this))),
        m_db(QSqlDatabase::addDatabase(driver, m_name)) {}
  ~AdminConnection() {
    m_db.close();
    // Qt expects no QSqlDatabase handle to refer to a connection that is being removed, so the
    // member is emptied first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
  }
  QSqlDatabase& db() { return m_db; }

  bool run(const QString& statement, QString* error, const QVariantList& values = {}) {
    QSqlQuery query(m_db);
    bool ok = true;
    if (values.isEmpty()) {
      ok = query.exec(statement);
    } else {
      query.prepare(statement);
      for (const QVariant& v : values) query.addBindValue(v);
      ok = query.exec();
    }
    if (!ok && error) *error = query.lastError().text();
    // Fetches the first row at once, because the query ends with this function. A statement that
    // returns no rows, or fails, resets found() to false.
    m_rows = ok && query.isSelect() && query.next();
    return ok;
  }
  // Whether the last query found a row.
  bool found() const { return m_rows; }

private:
  QString m_name;
  QSqlDatabase m_db;
  bool m_rows = false;
};

// `error` must not be null here or in the other helpers of this namespace; createTopobaseUser()
// passes its own string. The folder comes first because SQLite creates a missing file on opening
// but no missing directories.
bool createSqliteUser(const Service& service, const QString& user, const QString& password, QString* error) {
  if (service.folder.isEmpty() || !QDir().mkpath(service.folder)) {
    *error = QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(service.folder);
    return false;
  }
  AdminConnection admin(QStringLiteral("QSQLITE"));
  admin.db().setDatabaseName(userDatabaseFile(service, user));
  if (!admin.db().open()) {
    *error = admin.db().lastError().text();
    return false;
  }
  // Salt and iteration count are stored beside the hash, since Connection::openSqlite() needs all
  // three to check a password. INSERT OR REPLACE on the primary key `name` is what gives an
  // existing user the new password.
  const PasswordHash hash = hashPassword(password);
  return admin.run(QStringLiteral("CREATE TABLE IF NOT EXISTS tb_login "
                                  "(name TEXT PRIMARY KEY, salt BLOB, hash BLOB, iterations INTEGER)"),
                   error) &&
         admin.run(QStringLiteral("INSERT OR REPLACE INTO tb_login (name, salt, hash, iterations) VALUES (?, ?, ?, ?)"),
                   error, {userKey(user), hash.salt, hash.hash, hash.iterations});
}

// Opens the server's database `dbname` as the service's own user.
bool openAdmin(AdminConnection& admin, const Service& service, const QString& dbname, QString* error) {
  // "dbname" is left out of the options because the database is set separately below:
  // createPostgresUser() opens the service's database this way, createPostgresDatabase() the
  // maintenance one.
  admin.db().setConnectOptions(postgresConnectOptions(service, {QStringLiteral("dbname")}));
  admin.db().setDatabaseName(dbname);
  if (admin.db().open()) return true;
  *error = admin.db().lastError().text();
  return false;
}

// CREATE DATABASE has to be sent from another database and outside a transaction, hence the
// connection to "postgres" and no transaction here. A database that exists already counts as
// success; the caller's second attempt to open it then reports the real obstacle.
bool createPostgresDatabase(const Service& service, const QString& dbname, QString* error) {
  AdminConnection maintenance(QStringLiteral("QPSQL"));
  if (!openAdmin(maintenance, service, QStringLiteral("postgres"), error)) return false;
  if (!maintenance.run(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), error, {dbname})) return false;
  if (maintenance.found()) return true;
  // upper() and lower() of every letter need a character type of Unicode
  const QString create = QStringLiteral("CREATE DATABASE ") + sqlIdentifier(dbname) +
                         QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8'");
  // A server that rejects this locale gets a second try with its default one. The first failure
  // may leave its text in `error` although the second try succeeds.
  return maintenance.run(create + QStringLiteral(" LOCALE 'C.UTF-8'"), error) || maintenance.run(create, error);
}

bool createPostgresUser(const Service& service, const QString& user, const QString& password, QString* error) {
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
    *error = QStringLiteral("Der PostgreSQL-Treiber von Qt SQL (QPSQL) ist nicht installiert.");
    return false;
  }
  QString dbname = service.option(QStringLiteral("dbname"));
  // Falls back from the service's "dbname" to its "user" and then to PGDATABASE. If all are empty
  // there is no name to create a database under, and the first opening error is the one reported.
  if (dbname.isEmpty()) dbname = service.option(QStringLiteral("user"));
  if (dbname.isEmpty()) dbname = qEnvironmentVariable("PGDATABASE");
  AdminConnection admin(QStringLiteral("QPSQL"));
  // The first failure is kept apart: it often just means that the database is missing, and it is
  // passed on only if the later steps leave no message of their own.
  QString first;
  if (!openAdmin(admin, service, dbname, &first)) {
    if (dbname.isEmpty() || !createPostgresDatabase(service, dbname, error) ||
        !openAdmin(admin, service, dbname, error)) {
      if (error->isEmpty()) *error = first;
      return false;
    }
  }
  const QString role = sqlIdentifier(userKey(user));
  // Decides between ALTER ROLE and CREATE ROLE below. found() is read while that statement's text
  // is built, before run() overwrites it. The bound value is the plain key, whereas `role` is the
  // same key as an identifier for use in statement text.
  if (!admin.run(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), error, {userKey(user)})) return false;
  // a role's password is a literal (the statement takes no bound values)
  const QString login = QStringLiteral(" LOGIN PASSWORD ") + sqlQuoted(password, Dialect::PostgreSQL);
  return admin.run((admin.found() ? QStringLiteral("ALTER ROLE ") + role + QStringLiteral(" WITH")
                                  : QStringLiteral("CREATE ROLE ") + role) +
                       login,
                   error) &&
         admin.run(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + role + QStringLiteral(" AUTHORIZATION ") + role,
                   error);
}

} // namespace

// Collects the message in a local string, so the helpers can always write to it while the caller
// may pass null. The text reaches the caller only on failure, which also drops a message left by a
// step that succeeded at its second try.
bool createTopobaseUser(const QString& serviceText, const QString& user, const QString& password, QString* error) {
  QString reason;
  const QString fault = userNameFault(user);
  const Service service = parseService(serviceText);
  bool ok = fault.isEmpty();
  if (!ok) reason = fault;
  else if (service.kind == Service::Kind::PostgreSQL)
    ok = createPostgresUser(service, user, password, &reason);
  else
    ok = createSqliteUser(service, user, password, &reason);
  if (ok) {
    // the user's first login creates the tables
    Connection connection;
    ok = connection.login(user, password, serviceText);
    if (!ok) reason = connection.error();
  }
  if (!ok && error) *error = reason;
  return ok;
}

// Missing and Refused fall into the default branch, where the connection's own error says more
// than the code does. An empty `reason` stands for success.
bool createLabelClass(const QString& service, const QString& user, const QString& password, const QString& featureClass,
                      const QString& select, bool autoLabel, QString* error) {
  Connection connection;
  QString reason;
  if (!connection.login(user, password, service)) {
    reason = connection.error();
  } else {
    FeatureClasses classes(connection);
    switch (classes.createLabelClass(featureClass, select, autoLabel)) {
    case Created: break;
    case BadName: reason = QStringLiteral("\"%1_TBL\" ist kein gültiger Name einer Labelfeatureklasse.").arg(featureClass); break;
    case Exists: reason = QStringLiteral("Die Labelfeatureklasse %1_TBL gibt es schon.").arg(featureClass); break;
    case BadDefinition: reason = QStringLiteral("Es ist kein Select Statement angegeben."); break;
    default: reason = connection.error();
    }
  }
  if (!reason.isEmpty() && error) *error = reason;
  return reason.isEmpty();
}

} // namespace topobase

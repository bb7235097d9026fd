#pragma once
// What a Topobase service ("TB-Dienst") names.
//
// A PostgreSQL connection, given as libpq takes it: a URI
// ("postgresql://host:5432/topobase", "postgres://…") or key=value pairs
// ("host=/run/postgresql dbname=topobase"). The Topobase user logs in as a
// role of the server; its tables are the schema of its name.
//
// Anything else names a folder (Windows-style or native) of SQLite
// databases, one per user, "<user>.sqlite" in lower case, each holding the
// user's salted password hash beside its tables.
#include <QList>
#include <QPair>
#include <QString>

namespace topobase {

struct Service {
  enum class Kind { Folder, PostgreSQL };
  Kind kind = Kind::Folder;
  // Folder: the native folder.
  QString folder;
  // PostgreSQL: the connection's options as libpq read them, in its order.
  QList<QPair<QString, QString>> options;
  // Why the service cannot be used (empty when it can), in German.
  QString fault;

  QString option(const QString& key) const;
};

// What `text` names. Qt's PostgreSQL driver turns every ";" of the options
// it passes on into a blank: the database, host, port, user and password
// are handed to it as fields of their own (isDriverField), and a
// service whose other options hold a ";" has a fault that names the option.
Service parseService(const QString& text);
// Whether Qt's PostgreSQL driver takes the option `key` of a service with
// `value` as a field of its own (database name, host, port, user,
// password), which it quotes for libpq as it is.
bool isDriverField(const QString& key, const QString& value);

// The role, schema and file name of a Topobase user: Topobase user names
// compare without case, so every database keeps them in lower case.
QString userKey(const QString& user);
// Why `user` cannot name a Topobase user (empty when it can): it must not be
// empty, nor hold a folder separator or begin with a dot, and its key is a
// name PostgreSQL keeps whole (sqlIdentifier), on either kind of service.
QString userNameFault(const QString& user);

// The database file of `user` in the folder of a Folder service.
QString userDatabaseFile(const Service& service, const QString& user);

} // namespace topobase

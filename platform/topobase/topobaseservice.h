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

  QString option(const QString& key) const;
};

Service parseService(const QString& text);

// The role, schema and file name of a Topobase user: Topobase user names
// compare without case, so every database keeps them in lower case.
QString userKey(const QString& user);
// Why `user` cannot name a Topobase user (empty when it can): it must not be
// empty, nor hold a folder separator or begin with a dot.
QString userNameFault(const QString& user);

// The database file of `user` in the folder of a Folder service.
QString userDatabaseFile(const Service& service, const QString& user);

} // namespace topobase

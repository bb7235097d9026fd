// topobase-admin: sets up a Topobase database for the suite, as Topobase's
// own administration does: the database, a user and its password.
//
//   topobase-admin <service> <user> <password>
//   topobase-admin <service> <user> -          (the password from standard input)
//
// The service is what the settings' "TB-Dienst" holds: a folder of SQLite
// databases, or a PostgreSQL server as a libpq URI or key=value string,
// whose own user creates the rest.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "platform/topobase/administration.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QTextStream err(stderr);
  if (args.size() != 3) {
    err << "Aufruf: topobase-admin <Dienst> <Benutzer> <Passwort | ->\n"
           "Legt im Dienst (einem Ordner oder einem PostgreSQL-Server) die Datenbank an, wenn sie fehlt,\n"
           "und darin den Topobase-Benutzer mit seinem Passwort; ein vorhandener bekommt das neue Passwort.\n";
    return 2;
  }
  QString password = args.at(2);
  if (password == QLatin1String("-")) password = QTextStream(stdin).readLine();
  QString error;
  if (!topobase::createTopobaseUser(args.at(0), args.at(1), password, &error)) {
    err << "topobase-admin: " << error << '\n';
    return 1;
  }
  QTextStream(stdout) << "Topobase-Benutzer " << args.at(1) << " in " << args.at(0) << " angelegt.\n";
  return 0;
}

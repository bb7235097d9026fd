// topobase-admin: sets up a Topobase database for the suite, as Topobase's
// own administration does: the database, a user and its password, and the
// label classes of a user's feature classes.
//
//   topobase-admin <service> <user> <password>
//   topobase-admin <service> <user> -          (the password from standard input)
//   topobase-admin --label <service> <user> <password|-> <feature class> <select statement>
//
// The service is what the settings' "TB-Dienst" holds: a folder of SQLite
// databases, or a PostgreSQL server as a libpq URI or key=value string,
// whose own user creates the rest. A label class labels every feature
// inserted after it automatically; "$id" in its select statement stands for
// the feature's FID.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "platform/topobase/administration.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QTextStream err(stderr);
  const bool label = args.value(0) == QLatin1String("--label");
  if (label) args.removeFirst();
  if (args.size() != (label ? 5 : 3)) {
    err << "Aufruf: topobase-admin <Dienst> <Benutzer> <Passwort | ->\n"
           "Legt im Dienst (einem Ordner oder einem PostgreSQL-Server) die Datenbank an, wenn sie fehlt,\n"
           "und darin den Topobase-Benutzer mit seinem Passwort; ein vorhandener bekommt das neue Passwort.\n"
           "Aufruf: topobase-admin --label <Dienst> <Benutzer> <Passwort | -> <Featureklasse> <Select Statement>\n"
           "Legt die Labelfeatureklasse <Featureklasse>_TBL an; jedes neue Feature bekommt sein Label\n"
           "automatisch ($id steht im Select Statement für die FID des Features).\n";
    return 2;
  }
  QString password = args.at(2);
  if (password == QLatin1String("-")) password = QTextStream(stdin).readLine();
  QString error;
  if (label) {
    if (!topobase::createLabelClass(args.at(0), args.at(1), password, args.at(3), args.at(4), true, &error)) {
      err << "topobase-admin: " << error << '\n';
      return 1;
    }
    QTextStream(stdout) << "Labelfeatureklasse " << args.at(3) << "_TBL angelegt.\n";
    return 0;
  }
  if (!topobase::createTopobaseUser(args.at(0), args.at(1), password, &error)) {
    err << "topobase-admin: " << error << '\n';
    return 1;
  }
  QTextStream(stdout) << "Topobase-Benutzer " << args.at(1) << " in " << args.at(0) << " angelegt.\n";
  return 0;
}

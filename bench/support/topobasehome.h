#pragma once
// The ground of the Topobase benchmarks: a temporary CIVITECT_HOME with a
// work folder "Civitect/DBK" (the current folder, and the suite's CDBKPATH)
// and an SQLite Topobase "Civitect/TOPOBASE" with one user, whom the
// settings "TB-NAME" and "TB-Dienst" name; and a connection of the bench's
// own to that database.
#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include "frame/globals/globals.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/topobase/administration.h"
#include "platform/winpath/winpath.h"

namespace benchsupport {

inline const QString kTopobaseUser = QStringLiteral("planer");
inline const QString kTopobasePassword = QStringLiteral("geheim");

struct TopobaseHome {
  QTemporaryDir home;
  QString work;     // the work folder
  QString topobase; // the Topobase service: the database's folder

  TopobaseHome() {
    qputenv("CIVITECT_HOME", home.path().toUtf8());
    work = home.path() + QStringLiteral("/Civitect/DBK");
    topobase = home.path() + QStringLiteral("/Civitect/TOPOBASE");
    QDir().mkpath(work);
    QDir::setCurrent(work);
    SetGlobal(QStringLiteral("CDBKPATH"), winpath::toWindows(work).toUpper() + QLatin1Char('\\'));
    QString error;
    if (!topobase::createTopobaseUser(topobase, kTopobaseUser, kTopobasePassword, &error)) qFatal("%s", qPrintable(error));
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-NAME"), kTopobaseUser);
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-DIENST"), topobase);
  }

  // The bench's own connection to the user's database.
  QSqlDatabase database() const {
    const QString name = QStringLiteral("bench");
    if (!QSqlDatabase::contains(name)) {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      db.setDatabaseName(topobase + QLatin1Char('/') + kTopobaseUser + QStringLiteral(".sqlite"));
      db.open();
    }
    return QSqlDatabase::database(name);
  }
};

} // namespace benchsupport

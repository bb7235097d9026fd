// The start-up check of the project table.
//
//  1. Leftovers of the last conversion (x_PROJEKTE.DBF/.FPT) are erased. A
//     conversion cut short (its marker x_PROJEKTE.RUN is still there) is
//     undone instead: its half-filled table goes and the set-aside files come
//     back, to be converted again.
//  2. A table of the older driver (no .FPT, a .DBT) or with another number of
//     fields than the 31 of today is set aside under x_ names, both files or
//     none.
//  3. A missing table is created; a new table or a missing index gets the
//     records of the set-aside table (every project with a new number from
//     the counter, its drawings following it) and both orders.
#include <QDir>
#include <QFile>
#include <QHash>

#include "frame/globals/globals.h"
#include "lib/cv_server/dbzeichn.h"
#include "lib/kv_server/dbautoinc.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "project/database/pm_db.h"

namespace {

// Stands in the work folder while a conversion runs.
const QString kMarker = QStringLiteral("x_PROJEKTE.RUN");

QString inWork(const QString& name) { return winpath::resolveCase(MyServer::workFolder() + name); }

bool exists(const QString& name) { return QFile::exists(inWork(name)); }

// Renames a file of the work folder; the target name is taken as given.
bool renameInWork(const QString& from, const QString& to) {
  const QString target = MyServer::workFolder() + to;
  QFile::remove(target);
  return QFile::rename(inWork(from), target);
}

// Sets the table (and its memo file) aside under x_ names: both or neither.
bool setAside(const QString& memoExtension) {
  if (!renameInWork(QStringLiteral("PROJEKTE.DBF"), QStringLiteral("x_PROJEKTE.DBF"))) return false;
  if (renameInWork(QStringLiteral("PROJEKTE") + memoExtension, QStringLiteral("x_PROJEKTE") + memoExtension))
    return true;
  renameInWork(QStringLiteral("x_PROJEKTE.DBF"), QStringLiteral("PROJEKTE.DBF"));
  return false;
}

// Puts the set-aside table back in place of a half-made new one.
void restoreSetAside() {
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) QFile::remove(inWork(QStringLiteral("PROJEKTE") + QLatin1String(ext)));
  renameInWork(QStringLiteral("x_PROJEKTE.DBF"), QStringLiteral("PROJEKTE.DBF"));
  for (const char* ext : {".FPT", ".DBT"})
    if (exists(QStringLiteral("x_PROJEKTE") + QLatin1String(ext)))
      renameInWork(QStringLiteral("x_PROJEKTE") + QLatin1String(ext), QStringLiteral("PROJEKTE") + QLatin1String(ext));
}

// Copies the set-aside table into the new one, renumbering every project.
// The drawing table follows through one pass with the map of old to new
// numbers, so a new number that equals some other project's old number
// cannot pull that project's drawings along.
bool convert(MyServer& projects, const QString& driver) {
  const bool fromNtx = driver == QLatin1String("DBFNTX");
  MyServer old(inWork(QStringLiteral("x_PROJEKTE.DBF")), false, false, driver);
  if (!old.USED()) return false;
  if (!goZaehler || !goZaehler->USED()) return false;
  QHash<qlonglong, qlonglong> renumbered;
  const QList<QVariantList> fields = PM_DB_VO::structure();
  for (old.GOTOP(); !old.Eof(); old.SKIP(1)) {
    const qlonglong oldNumber = old.FIELDGET(QStringLiteral("P_NR")).toLongLong();
    if (!projects.APPEND()) return false;
    for (const QVariantList& f : fields) {
      const QString name = f[0].toString();
      if (name == QLatin1String("P_NR")) {
        const qlonglong id = goZaehler->NEWID(QStringLiteral("P_NR"));
        if (id == 0) return false;
        projects.FIELDPUT(name, id);
        if (!renumbered.contains(oldNumber)) renumbered.insert(oldNumber, id);
      } else if (name == QLatin1String("P_NAME") && fromNtx) {
        projects.FIELDPUT(name, old.FIELDGET(QStringLiteral("NAME")));
      } else if (old.FIELDPOS(name) > 0) {
        projects.FIELDPUT(name, old.FIELDGET(name));
      }
    }
    if (!projects.COMMIT()) return false;
  }
  old.CLOSE();

  dbZeichn drawings;
  if (!drawings.USED()) return false;
  QList<std::pair<int, qlonglong>> changed; // record, old number: undone when the pass fails
  drawings.SETORDER(0);
  for (drawings.GOTOP(); !drawings.Eof(); drawings.SKIP(1)) {
    const qlonglong number = drawings.FIELDGET(QStringLiteral("P_NR")).toLongLong();
    const auto it = renumbered.constFind(number);
    if (it == renumbered.constEnd()) continue;
    drawings.FIELDPUT(QStringLiteral("P_NR"), it.value());
    if (!drawings.COMMIT()) {
      for (const auto& [recno, oldNumber] : changed) {
        drawings.GOTO(recno);
        drawings.FIELDPUT(QStringLiteral("P_NR"), oldNumber);
        drawings.COMMIT();
      }
      return false;
    }
    changed.append({drawings.RECNO(), number});
  }
  return true;
}

} // namespace

bool CHKPROJEKTDB() {
  // 1. a conversion that did not finish, or leftovers
  if (exists(kMarker)) {
    if (exists(QStringLiteral("x_PROJEKTE.DBF"))) restoreSetAside();
    QFile::remove(inWork(kMarker));
  } else {
    QFile::remove(inWork(QStringLiteral("x_PROJEKTE.DBF")));
    QFile::remove(inWork(QStringLiteral("x_PROJEKTE.FPT")));
  }

  // 2. older driver, older structure
  QString pending;
  if (!exists(QStringLiteral("PROJEKTE.FPT")) && exists(QStringLiteral("PROJEKTE.DBF"))) {
    if (setAside(QStringLiteral(".DBT"))) pending = QStringLiteral("DBFNTX");
  } else if (exists(QStringLiteral("PROJEKTE.DBF")) && exists(QStringLiteral("PROJEKTE.FPT"))) {
    int count = 0;
    {
      MyServer table(inWork(QStringLiteral("PROJEKTE.DBF")), false, false, QStringLiteral("DBFCDX"));
      if (table.USED()) count = table.FCOUNT();
    }
    if (count > 0 && count != PM_DB_VO::structure().size() && setAside(QStringLiteral(".FPT")))
      pending = QStringLiteral("DBFCDX");
  }

  // 3. create, convert, index
  if (!pending.isEmpty()) QFile(MyServer::workFolder() + kMarker).open(QIODevice::WriteOnly);
  bool isNew = false;
  if (!exists(QStringLiteral("PROJEKTE.DBF"))) {
    std::vector<xbase::FieldDef> fields;
    for (const QVariantList& f : PM_DB_VO::structure())
      fields.push_back({f[0].toString().toStdString(), f[1].toString().at(0).toLatin1(), f[2].toInt(), 0});
    try {
      xbase::Table::create(QFile::encodeName(MyServer::workFolder() + QStringLiteral("PROJEKTE.DBF")).toStdString(),
                           fields, "DBFCDX");
      isNew = true;
    } catch (const std::exception& e) {
      LOGGING(QStringLiteral("PROJEKTE.DBF kann nicht angelegt werden: ") + QString::fromStdString(e.what()));
      if (!pending.isEmpty()) restoreSetAside();
      QFile::remove(inWork(kMarker));
      return exists(QStringLiteral("PROJEKTE.DBF"));
    }
  }
  if (!exists(QStringLiteral("PROJEKTE.CDX")) || isNew) {
    bool ok = true;
    {
      MyServer projects(inWork(QStringLiteral("PROJEKTE.DBF")), false, false, QStringLiteral("DBFCDX"));
      ok = projects.USED();
      if (ok && !pending.isEmpty()) {
        ok = convert(projects, pending);
        if (!ok) LOGGING(QStringLiteral("Umstellung von PROJEKTE.DBF abgebrochen: ") + projects.lastError());
      }
      if (ok)
        ok = projects.CREATEORDER(QStringLiteral("PROJEKTE"), QStringLiteral("PROJEKTE"), QStringLiteral("UPPER(P_NAME)")) &&
             projects.CREATEORDER(QStringLiteral("PROJ_NR"), QStringLiteral("PROJEKTE"), QStringLiteral("STR(P_NR,8,0)"));
    }
    // a conversion that failed gives the old table back, never an empty one
    if (!ok && !pending.isEmpty()) restoreSetAside();
  }
  QFile::remove(inWork(kMarker));
  if (!exists(QStringLiteral("PROJEKTE.DBF"))) return false;
  // A table that cannot be opened (damaged, or cut off by a crash beyond
  // repair) ends the start: the user is told, and nothing is written to it.
  try {
    xbase::Table check(QFile::encodeName(inWork(QStringLiteral("PROJEKTE.DBF"))).toStdString(), {true, true, "DBFCDX"});
  } catch (const std::exception& e) {
    LOGGING(QStringLiteral("PROJEKTE.DBF: ") + QString::fromStdString(e.what()));
    ui::warningBox(nullptr, QStringLiteral("Projektdatenbank"),
                   QStringLiteral("Ich konnte die Projektdatenbank nicht öffnen!\r\n") + QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

bool CHKZEICHNUNGSDB() {
  dbZeichn drawings;
  drawings.CLOSE();
  return true;
}

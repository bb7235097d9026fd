// The start-up check of the project table.
//
//  1. Leftovers of the last conversion (x_PROJEKTE.DBF/.FPT) are erased. A
//     conversion cut short (its marker x_PROJEKTE.RUN is still there) is
//     finished or undone instead, so that the x_ files go only once the
//     table in place is known to be good.
//  2. A table of the older driver (dBase III: no .FPT; a .DBT when it has
//     memo fields) or with another number of fields than the 31 of today is
//     set aside under x_ names, table and memo file or neither, while no
//     other process has it open.
//  3. A missing table is created; a new table or a missing index gets the
//     records of the set-aside table (every project with a new number from
//     the counter, its drawings following it, its name from P_NAME or, in
//     older tables, NAME) and both orders.
//
// The marker is written before anything is set aside and says what the
// conversion has done: the driver of the set-aside table, and, before the
// drawings get their new numbers, every drawing's record with its old and
// new project number. From that a later start finishes the renumbering (the
// new table is complete by then) or takes it back and restores the old
// table; it never renumbers a drawing twice.
//
// Workstations that start together take turns: the whole check runs under a
// lock on PROJEKTE.LCK, so one never takes another's conversion under way
// for one cut short, nor erases its set-aside table.
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <unistd.h>
#include <QHash>
#include <optional>

#include "frame/globals/globals.h"
#include "lib/cv_server/dbzeichn.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/tableoperation.h"
#include "lib/kv_server/tableorders.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/disk/disk.h"
#include "platform/ui/messagebox.h"
#include "platform/wholefile/wholefile.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "project/database/pm_db.h"
#include "platform/errortext/engineerror.h"

namespace {

const QString kMarker = QStringLiteral("x_PROJEKTE.RUN");
const QString kTable = QStringLiteral("PROJEKTE.DBF");
const QString kSetAside = QStringLiteral("x_PROJEKTE.DBF");

std::function<bool(const char*)>& checkpoint() {
  static std::function<bool(const char*)> hook;
  return hook;
}

bool reached(const char* step) { return !checkpoint() || checkpoint()(step); }

QString inWork(const QString& name) { return winpath::resolveCase(MyServer::workFolder() + name); }

bool exists(const QString& name) { return QFile::exists(inWork(name)); }

QString memoExtension(const QString& driver) {
  return driver == QLatin1String("DBFNTX") ? QStringLiteral(".DBT") : QStringLiteral(".FPT");
}

// Renames a file of the work folder; the target name is taken as given.
// The file is on the disk before, and the folder after (disk::place), so
// that what the marker says was done is done after a power cut too.
bool renameInWork(const QString& from, const QString& to) {
  const QString target = MyServer::workFolder() + to;
  QFile::remove(target);
  try {
    disk::place(QFile::encodeName(inWork(from)).toStdString(), QFile::encodeName(target).toStdString());
    return true;
  } catch (const disk::Error&) {
    return false;
  }
}

// A drawing's record and its project's old and new number.
struct Renumbering {
  int recno;
  qlonglong from, to;
};

// What a conversion has done so far, as the marker keeps it.
struct Marker {
  Marker() = default;
  explicit Marker(const QString& setAsideDriver) : driver(setAsideDriver) {}
  QString driver;               // of the set-aside table
  bool drawingsPlanned = false; // the new table is complete; drawings may have moved
  QList<Renumbering> drawings;
};

// Replaces the marker as a whole (a crash leaves the old or the new one).
bool writeMarker(const Marker& marker) {
  QByteArray text = marker.driver.toLatin1() + '\n';
  if (marker.drawingsPlanned) {
    text += "ZEICHNUNG\n";
    for (const Renumbering& r : marker.drawings)
      text += QByteArray::number(r.recno) + ' ' + QByteArray::number(r.from) + ' ' + QByteArray::number(r.to) + '\n';
  }
  return bool(wholefile::save(MyServer::workFolder() + kMarker, text));
}

Marker readMarker() {
  Marker marker;
  QFile file(inWork(kMarker));
  if (file.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> lines = file.readAll().split('\n');
    marker.driver = QString::fromLatin1(lines.value(0).trimmed());
    marker.drawingsPlanned = lines.value(1).trimmed() == "ZEICHNUNG";
    for (qsizetype i = 2; marker.drawingsPlanned && i < lines.size(); ++i) {
      const QList<QByteArray> parts = lines[i].simplified().split(' ');
      if (parts.size() == 3) marker.drawings.append({parts[0].toInt(), parts[1].toLongLong(), parts[2].toLongLong()});
    }
  }
  if (marker.driver != QLatin1String("DBFCDX") && marker.driver != QLatin1String("DBFNTX"))
    marker.driver = exists(QStringLiteral("x_PROJEKTE.FPT")) ? QStringLiteral("DBFCDX") : QStringLiteral("DBFNTX");
  return marker;
}

// The marker goes once what the conversion wrote is on the disk: a crash of
// the machine never finds drawings renumbered, or a new table, without it.
bool removeMarker() {
  if (!exists(kMarker)) return true;
  try {
    disk::syncHeldBack();
  } catch (const std::exception& e) {
    LOGGING(QStringLiteral("Umstellung von PROJEKTE.DBF: ") + errortext::exceptionText(e));
    return false;
  }
  return QFile::remove(inWork(kMarker));
}

const QList<TableOrder> kOrders = {{QStringLiteral("PROJEKTE"), QStringLiteral("UPPER(P_NAME)"), QStringLiteral("PROJEKTE"), {}},
                                   {QStringLiteral("PROJ_NR"), QStringLiteral("STR(P_NR,8,0)"), QStringLiteral("PROJEKTE"), {}}};

// The orders the table lacks: all of them after a data reorganisation or a
// conversion, the rest after a build cut short; an index that cannot be read
// is built anew.
bool buildOrders() {
  const bool ok = ensureOrders(inWork(kTable), QStringLiteral("DBFCDX"), kOrders);
  if (!ok) LOGGING(QStringLiteral("Index von PROJEKTE.DBF nicht erstellt"));
  return ok;
}

// The fields of the table in place, opened exclusively with `driver`; none
// when it cannot be opened so (another workstation has it open, a memo file
// is missing, it is damaged).
QList<QVariantList> structureInPlace(const QString& driver) {
  MyServer table(inWork(kTable), false, false, driver);
  return table.USED() ? table.DBSTRUCT() : QList<QVariantList>();
}

enum class SetAside { Done, NotDone, Broken };

// Sets the table (and its memo file, when it has one) aside under x_ names:
// both or neither. Broken: the table went and could not come back.
SetAside setAside(const QString& memo) {
  const QString memoFile = QStringLiteral("PROJEKTE") + memo;
  const bool withMemo = exists(memoFile);
  if (!renameInWork(kTable, kSetAside)) return SetAside::NotDone;
  if (!withMemo || renameInWork(memoFile, QStringLiteral("x_PROJEKTE") + memo)) return SetAside::Done;
  return renameInWork(kSetAside, kTable) ? SetAside::NotDone : SetAside::Broken;
}

// Puts the set-aside table back in place of a new one (or of none) and
// gives it its orders again: creating the new table took its index. True
// when the table and its memo file are back.
bool restoreSetAside(const QString& driver) {
  if (!exists(kSetAside)) return true; // nothing was set aside: what is in place stays
  const QString memo = memoExtension(driver);
  {
    const xbase::TableHold hold(QFile::encodeName(inWork(kTable)).toStdString());
    if (exists(kTable) && !hold.held()) return false; // the new table is in use
    QFile::remove(inWork(kTable));
    QFile::remove(inWork(QStringLiteral("PROJEKTE.CDX")));
    // the new table's memo file; an old one not yet set aside stays
    if (driver == QLatin1String("DBFNTX") || exists(QStringLiteral("x_PROJEKTE.FPT")))
      QFile::remove(inWork(QStringLiteral("PROJEKTE.FPT")));
    if (!renameInWork(kSetAside, kTable)) return false;
    if (exists(QStringLiteral("x_PROJEKTE") + memo) && !exists(QStringLiteral("PROJEKTE") + memo) &&
        !renameInWork(QStringLiteral("x_PROJEKTE") + memo, QStringLiteral("PROJEKTE") + memo))
      return false;
  }
  if (driver == QLatin1String("DBFCDX")) buildOrders();
  return true;
}

// Gives the drawings of the plan their new project numbers (forward) or
// their old ones back. A drawing that does not hold the number it is to be
// moved from is left alone, so the pass can be repeated after a crash.
bool renumberDrawings(const QList<Renumbering>& plan, bool forward) {
  if (plan.isEmpty()) return true;
  dbZeichn drawings;
  if (!drawings.USED()) return false;
  drawings.SETORDER(0);
  bool ok = true;
  for (const Renumbering& r : plan) {
    const qlonglong from = forward ? r.from : r.to;
    const qlonglong to = forward ? r.to : r.from;
    if (!drawings.GOTO(r.recno) || drawings.RECNO() != r.recno) {
      ok = false;
      continue;
    }
    if (drawings.FIELDGET(QStringLiteral("P_NR")).toLongLong() != from) continue;
    if (forward && !reached("drawing")) {
      ok = false;
      continue;
    }
    drawings.FIELDPUT(QStringLiteral("P_NR"), to);
    if (!drawings.COMMIT()) ok = false;
  }
  return ok;
}

// Copies the set-aside table into the new one, renumbering every project,
// and plans the drawings' new numbers: one old-to-new map, so a new number
// that equals another project's old number cannot pull that project's
// drawings along.
bool copyRecords(const QString& driver, Marker& marker) {
  if (!reached("copy")) return false;
  if (!goZaehler || !goZaehler->USED()) return false;
  QHash<qlonglong, qlonglong> renumbered;
  try {
    // both held by this check alone
    xbase::Table projects(QFile::encodeName(inWork(kTable)).toStdString(), {false, false, "DBFCDX"});
    xbase::Table old(QFile::encodeName(inWork(kSetAside)).toStdString(), {false, false, driver.toStdString()});
    // older versions named the project's name NAME
    const std::string nameSource = old.fieldIndex("P_NAME") >= 0 ? "P_NAME" : "NAME";
    // Where each field of today's structure takes its value from: the old
    // field of its name, none when there is none (P_NR gets a new number).
    // A field defined as today's comes as it is; another as a table server
    // stores a value, refused when its new field cannot hold it.
    struct Copied {
      int to, from;
      bool same;
    };
    std::vector<Copied> copied;
    for (int to = 0; to < projects.fieldCount(); ++to) {
      const xbase::FieldDef& field = projects.fields()[to];
      if (field.name == "P_NR") continue;
      const int from = old.fieldIndex(field.name == "P_NAME" ? nameSource : field.name);
      if (from < 0) continue;
      const xbase::FieldDef& was = old.fields()[from];
      copied.push_back({to, from, was.type == field.type && was.length == field.length && was.decimals == field.decimals});
    }
    const auto converted = [&](int to, const QVariant& value) {
      const xbase::FieldDef& field = projects.fields()[to];
      if (const QString refusal = fieldRefusal(field, value); !refusal.isEmpty())
        throw std::runtime_error(refusal.toStdString());
      return toValue(field, value);
    };
    // the new numbers, one for each project, drawn from the counter at once
    int count = 0;
    for (old.goTop(); !old.eof(); old.skip(1)) ++count;
    qlonglong id = count > 0 ? goZaehler->NEWID(QStringLiteral("P_NR"), count) : 0;
    if (count > 0 && id == 0) return false;
    const int numberTo = projects.fieldIndex("P_NR"), numberFrom = old.fieldIndex("P_NR");
    for (old.goTop(); !old.eof(); old.skip(1), ++id) {
      const qlonglong oldNumber = numberFrom >= 0 ? toVariant(old.get(numberFrom)).toLongLong() : 0;
      projects.append();
      projects.put(numberTo, converted(numberTo, id));
      for (const Copied& c : copied)
        projects.put(c.to, c.same ? old.get(c.from) : converted(c.to, toVariant(old.get(c.from))));
      projects.commit();
      if (!renumbered.contains(oldNumber)) renumbered.insert(oldNumber, id);
    }
    projects.close();
  } catch (const std::exception& e) {
    LOGGING(QStringLiteral("Umstellung von PROJEKTE.DBF abgebrochen: ") + errortext::exceptionText(e, kTable));
    return false;
  }
  dbZeichn drawings;
  if (!drawings.USED()) return false;
  drawings.SETORDER(0);
  marker.drawings.clear();
  for (drawings.GOTOP(); !drawings.Eof(); drawings.SKIP(1)) {
    const qlonglong number = drawings.FIELDGET(QStringLiteral("P_NR")).toLongLong();
    const auto it = renumbered.constFind(number);
    if (it != renumbered.constEnd()) marker.drawings.append({drawings.RECNO(), number, it.value()});
  }
  marker.drawingsPlanned = true;
  return true;
}

// The new table is complete: its drawings get their new numbers and it gets
// its orders; then the conversion is over.
bool finishConversion(const Marker& marker) {
  return exists(kTable) && renumberDrawings(marker.drawings, true) && reached("orders") && buildOrders() &&
         removeMarker();
}

// Takes the drawings' new numbers back and restores the set-aside table.
bool undoConversion(const Marker& marker) {
  // a new table somebody works with keeps its drawings' numbers
  if (exists(kTable) && !xbase::TableHold(QFile::encodeName(inWork(kTable)).toStdString()).held()) return false;
  if (marker.drawingsPlanned && !renumberDrawings(marker.drawings, false)) return false;
  return restoreSetAside(marker.driver) && removeMarker();
}

// A conversion that cannot be finished nor undone: the marker stays and so
// do the x_ files, for the next start to try again.
bool stuck() {
  LOGGING(QStringLiteral("Umstellung von PROJEKTE.DBF nicht abgeschlossen, x_PROJEKTE bleibt erhalten"));
  ui::warningBox(nullptr, QStringLiteral("Projektdatenbank"),
                 QStringLiteral("Die Umstellung der Projektdatenbank konnte nicht abgeschlossen werden!\r\n"
                                "Die alten Daten liegen unverändert in x_PROJEKTE.DBF."));
  return false;
}

} // namespace

void setProjektDbCheckpoint(std::function<bool(const char*)> hook) { checkpoint() = std::move(hook); }

namespace {

// The lock the check runs under: a write lock on PROJEKTE.LCK in the work
// folder, waited for up to a minute. The system drops it when the process
// ends, so a workstation that died leaves nothing behind.
class CheckLock {
public:
  CheckLock() {
    m_fd = ::open(QFile::encodeName(MyServer::workFolder() + QStringLiteral("PROJEKTE.LCK")).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) return;
    QElapsedTimer waited;
    waited.start();
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    while (!(m_held = ::fcntl(m_fd, F_SETLK, &lock) == 0) && waited.elapsed() < 60000) QThread::msleep(100);
  }
  ~CheckLock() {
    if (m_fd >= 0) ::close(m_fd); // closing drops the lock
  }
  CheckLock(const CheckLock&) = delete;
  CheckLock& operator=(const CheckLock&) = delete;
  bool held() const { return m_held; }

private:
  int m_fd = -1;
  bool m_held = false;
};

bool checkProjectTable();

} // namespace

bool CHKPROJEKTDB() {
  const CheckLock lock;
  if (!lock.held()) {
    // another workstation is still at it: the table in place is used as it is
    LOGGING(QStringLiteral("PROJEKTE.DBF wird gerade an einem anderen Arbeitsplatz geprüft"));
    return exists(kTable);
  }
  // One operation: the projects and drawings a conversion writes wait for
  // the disk together, before the marker says the new table is complete (it
  // is put in place whole, after what was held back) and before it goes.
  TableOperation check;
  const bool ok = checkProjectTable();
  if (const QString failure = check.finish(); !failure.isEmpty())
    LOGGING(QStringLiteral("PROJEKTE.DBF: ") + failure);
  return ok;
}

namespace {

bool checkProjectTable() {
  // 1. a conversion that did not finish, or leftovers of one that did
  if (exists(kMarker)) {
    const Marker marker = readMarker();
    const bool done = marker.drawingsPlanned ? finishConversion(marker) || undoConversion(marker)
                                             : undoConversion(marker);
    if (!done) return stuck();
  } else {
    QFile::remove(inWork(kSetAside));
    QFile::remove(inWork(QStringLiteral("x_PROJEKTE.FPT")));
  }

  // 2. older driver, older structure
  QString pending;
  if (exists(kTable)) {
    QString driver;
    if (!exists(QStringLiteral("PROJEKTE.FPT"))) {
      // dBase III; a table without memo fields has no .DBT, one with them
      // cannot be opened without it and stays as it is
      if (!structureInPlace(QStringLiteral("DBFNTX")).isEmpty()) driver = QStringLiteral("DBFNTX");
    } else {
      const qsizetype count = structureInPlace(QStringLiteral("DBFCDX")).size();
      if (count > 0 && count != PM_DB_VO::structure().size()) driver = QStringLiteral("DBFCDX");
    }
    if (!driver.isEmpty()) {
      const xbase::TableHold hold(QFile::encodeName(inWork(kTable)).toStdString());
      if (!hold.held()) {
        LOGGING(QStringLiteral("PROJEKTE.DBF ist geöffnet und wird nicht umgestellt"));
      } else if (!writeMarker(Marker(driver))) {
        LOGGING(QStringLiteral("PROJEKTE.DBF wird nicht umgestellt: ") + kMarker + QStringLiteral(" nicht geschrieben"));
      } else {
        switch (setAside(memoExtension(driver))) {
        case SetAside::Done: pending = driver; break;
        case SetAside::NotDone: removeMarker(); break;
        case SetAside::Broken: return stuck();
        }
      }
    }
  }

  // 3. create, convert, index
  bool isNew = false;
  if (!exists(kTable)) {
    std::vector<xbase::FieldDef> fields;
    for (const QVariantList& f : PM_DB_VO::structure())
      fields.push_back({f[0].toString().toStdString(), f[1].toString().at(0).toLatin1(), f[2].toInt(), 0});
    try {
      if (!pending.isEmpty() && !reached("create")) throw std::runtime_error("checkpoint");
      xbase::Table::create(QFile::encodeName(MyServer::workFolder() + kTable).toStdString(), fields, "DBFCDX");
      isNew = true;
    } catch (const std::exception& e) {
      LOGGING(QStringLiteral("PROJEKTE.DBF kann nicht angelegt werden: ") + errortext::exceptionText(e, kTable));
      if (!pending.isEmpty() && !undoConversion(Marker(pending))) return stuck();
      return exists(kTable);
    }
  }
  if (isNew || !hasOrders(inWork(kTable), QStringLiteral("DBFCDX"), kOrders)) {
    if (pending.isEmpty()) {
      CHKZEICHNUNGSDB(); // the drawing table comes with a new project table
      buildOrders();
    } else {
      Marker marker(pending);
      const bool copied = copyRecords(pending, marker) && writeMarker(marker);
      if (!copied) marker.drawingsPlanned = false; // no drawing has moved
      // a conversion that failed gives the old table back, never an empty one
      if (!(copied && finishConversion(marker)) && !undoConversion(marker)) return stuck();
    }
  }
  if (!exists(kTable)) return false;
  // A table that cannot be opened (damaged, or cut off by a crash beyond
  // repair) ends the start: the user is told, and nothing is written to it.
  try {
    xbase::Table check(QFile::encodeName(inWork(kTable)).toStdString(), {true, true, "DBFCDX"});
  } catch (const std::exception& e) {
    LOGGING(QStringLiteral("PROJEKTE.DBF: ") + errortext::exceptionText(e, kTable));
    reportProjectTableNotOpened(nullptr, errortext::exceptionText(e, kTable));
    return false;
  }
  return true;
}

} // namespace

void reportProjectTableNotOpened(QWidget* owner, const QString& reason) {
  ui::warningBox(owner, QStringLiteral("Projektdatenbank"),
                 QStringLiteral("Ich konnte die Projektdatenbank nicht öffnen!\r\n") + reason);
}

bool CHKZEICHNUNGSDB() {
  dbZeichn drawings;
  drawings.CLOSE();
  return true;
}

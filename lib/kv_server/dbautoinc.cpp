#include "lib/kv_server/dbautoinc.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "lib/kv_server/lockretry.h"
#include "lib/kv_server/tableorders.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/disk/disk.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

const std::vector<xbase::FieldDef> kFields = {{"COUNTER", 'N', 10, 0}, {"SEARCHKEY", 'C', 10, 0}};

const QString kOrder = QStringLiteral("AUTOINC");
const QString kKey = QStringLiteral("UPPER(SEARCHKEY)");

bool createTable(const QString& path, const QString& driver) {
  try {
    xbase::Table::create(QFile::encodeName(path).toStdString(), kFields, driver.toUpper().toStdString());
  } catch (const std::exception&) {
    // another workstation may have created it in between
  }
  return QFile::exists(path);
}

const QList<TableOrder> kOrders = {{kOrder, kKey, {}, {}}};

// Makes sure the counter table exists with its order before it is opened.
// The index is built anew when it is missing or lacks the order (a data
// reorganisation throws the index files away). Another workstation building
// the order has the table to itself for a moment: that is waited for rather
// than opening nothing (ensureOrders). While another process has the table
// open the order cannot be built, and NEWID reports it missing.
QString prepare(const QString& fileName, const QString& driver) {
  const QString path = winpath::resolveCase(dbGeneralDBServer::resolveTablePath(fileName));
  if (!QFile::exists(path) && !createTable(path, driver)) return path;
  ensureOrders(path, driver, kOrders, kLockWaitMs);
  return path;
}

bool sameKey(const xbase::Table& t, const QString& upper) {
  return dbKey(QString::fromStdString(t.get("SEARCHKEY").asText())) == upper;
}

} // namespace

DBAUTOINC::DBAUTOINC(const QString& fileName, const QVariant& shared, bool readOnly, const QString& driver)
    : MyServer(prepare(fileName, driver), shared, readOnly, driver) {
  if (USED()) SETORDER(kOrder);
}

DBAUTOINC::~DBAUTOINC() { giveBack(); }

qlonglong DBAUTOINC::NEWID(const QString& key, int count) {
  if (!USED() || count < 1) return 0;
  const QString upper = dbKey(key);
  if (!disk::underOperation()) return draw(upper, count);
  Run* run = runOf(upper, count);
  if (!run) return 0;
  const qlonglong id = run->next;
  run->next += count;
  return id;
}

bool DBAUTOINC::RESERVE(const QString& key, qlonglong count) {
  if (!USED()) return false;
  if (count < 1 || !disk::underOperation()) return true;
  return runOf(dbKey(key), count) != nullptr;
}

DBAUTOINC::Run* DBAUTOINC::runOf(const QString& upper, qlonglong count) {
  Run& run = m_runs[upper];
  if (run.end - run.next >= count) return &run;
  if (m_runs.size() == 1 && run.run == 0) {
    QPointer<DBAUTOINC> self(this);
    disk::atEnd([self] {
      if (self) self->giveBack();
    });
  }
  run.run = std::min(kLargestRun, run.run ? run.run * 2 : kFirstRun);
  const qlonglong size = std::max(run.run, count);
  const qlonglong first = draw(upper, size);
  if (!first) {
    m_runs.remove(upper);
    return nullptr;
  }
  run.next = first;
  run.end = first + size;
  return &run;
}

qlonglong DBAUTOINC::draw(const QString& upper, qlonglong count) {
  REFRESH();
  xbase::Table& t = *table();
  qlonglong id = 0;
  // On the disk before a number is handed out, inside an operation too.
  const disk::AtOnce atOnce;
  const bool ok = guarded([&] {
    if (!SEEKEXACT(upper)) {
      // A new key: under the file lock, look again and add it.
      if (!retryLock([&] { return t.lockFile(); })) {
        fail(QStringLiteral("Die Zählertabelle konnte nicht gesperrt werden."));
        return false;
      }
      if (!t.seek(xbase::Value::text(upper.toStdString()), xbase::SeekMode::Exact)) {
        t.append();
        t.put("SEARCHKEY", xbase::Value::text(upper.toStdString()));
        t.put("COUNTER", xbase::Value::number(static_cast<double>(1 + count), 10, 0));
        t.commit();
        id = 1;
      }
      t.unlock();
      if (id) {
        t.commitToDisk(); // on the disk before it is handed out
        return true;
      }
    }
    const uint recno = t.recNo();
    if (!retryLock([&] { return t.lockRecord(recno); })) {
      fail(QStringLiteral("Der Zähler %1 konnte nicht gesperrt werden.").arg(upper));
      return false;
    }
    // the lock re-read the record: the value is the newest
    id = static_cast<qlonglong>(t.get("COUNTER").asNumber());
    // A key with several records (one added while the index was missing)
    // goes on from the highest of them; only the first is written from now
    // on, so the others never count again.
    for (t.skip(1); !t.eof() && sameKey(t, upper); t.skip(1))
      id = std::max(id, static_cast<qlonglong>(t.get("COUNTER").asNumber()));
    t.goTo(recno);
    t.put("COUNTER", xbase::Value::number(static_cast<double>(id + count), 10, 0));
    t.commit();
    t.unlockRecord(recno);
    // On the disk before the number is handed out: a record that a COMMIT
    // stored with it never meets the counter short of it after a crash.
    t.commitToDisk();
    return true;
  });
  return ok ? id : 0;
}

void DBAUTOINC::giveBack() {
  const QHash<QString, Run> runs = std::exchange(m_runs, {});
  if (!USED()) return;
  for (auto it = runs.begin(); it != runs.end(); ++it) {
    const Run& run = it.value();
    if (run.next >= run.end) continue;
    REFRESH();
    xbase::Table& t = *table();
    guarded([&] {
      if (!SEEKEXACT(it.key())) return true;
      const uint recno = t.recNo();
      if (!retryLock([&] { return t.lockRecord(recno); })) return true; // the rest stays unused
      // Only when the counter still stands at the run's end: a number drawn
      // beyond it meanwhile must not come again. Every number below
      // run.next was handed out, so none of them comes again either way.
      if (static_cast<qlonglong>(t.get("COUNTER").asNumber()) == run.end) {
        t.put("COUNTER", xbase::Value::number(static_cast<double>(run.next), 10, 0));
        t.commit();
      }
      t.unlockRecord(recno);
      t.commitToDisk();
      return true;
    });
  }
}

bool DBAUTOINC::RAISECOUNTER(const QString& key, qlonglong next) {
  if (!USED()) return false;
  const QString upper = dbKey(key);
  // A run reserved below `next` would hand out numbers it must not; what is
  // left of it stays unused.
  m_runs.remove(upper);
  REFRESH();
  xbase::Table& t = *table();
  bool found = false;
  const bool ok = guarded([&] {
    if (!t.seek(xbase::Value::text(upper.toStdString()), xbase::SeekMode::Exact)) return true;
    for (; !t.eof() && sameKey(t, upper); t.skip(1)) {
      const uint recno = t.recNo();
      if (!retryLock([&] { return t.lockRecord(recno); })) {
        fail(QStringLiteral("Der Zähler %1 konnte nicht gesperrt werden.").arg(upper));
        return false;
      }
      // the lock re-read the record: a number drawn meanwhile counts
      if (static_cast<qlonglong>(t.get("COUNTER").asNumber()) < next) {
        t.put("COUNTER", xbase::Value::number(static_cast<double>(next), 10, 0));
        t.commit();
      }
      t.unlockRecord(recno);
      found = true;
    }
    t.commitToDisk();
    return true;
  });
  REFRESH();
  return ok && found;
}

bool CHKSYSTEM() {
  const QString dbf = winpath::resolveCase(MyServer::workFolder() + QStringLiteral("AUTOINC.DBF"));
  if (!QFile::exists(dbf) && !CREATEAUTOINC()) return false;
  ensureOrders(dbf, QStringLiteral("DBFCDX"), kOrders); // an index that cannot be read keeps the table from opening
  MyServer exclusive(dbf, false, false, QStringLiteral("DBFCDX"));
  return exclusive.USED() && exclusive.CREATEORDER(kOrder, QString(), kKey);
}

bool CREATEAUTOINC() {
  return createTable(winpath::resolveCase(MyServer::workFolder() + QStringLiteral("AUTOINC.DBF")),
                     QStringLiteral("DBFCDX"));
}

#include "lib/kv_server/dbautoinc.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

const std::vector<xbase::FieldDef> kFields = {{"COUNTER", 'N', 10, 0}, {"SEARCHKEY", 'C', 10, 0}};

// Makes sure the counter table exists with its order before it is opened.
QString prepare(const QString& fileName, const QString& driver) {
  const QString path = dbGeneralDBServer::resolveTablePath(fileName);
  if (QFile::exists(path)) return path;
  try {
    xbase::Table::create(QFile::encodeName(path).toStdString(), kFields, driver.toUpper().toStdString());
    xbase::Table table(QFile::encodeName(path).toStdString(), {false, false, driver.toUpper().toStdString()});
    table.createOrder("AUTOINC", "UPPER(SEARCHKEY)");
    table.close();
  } catch (const std::exception&) {
    // another workstation may have created it in between; the open reports the rest
  }
  return path;
}

template <class F>
bool retry(F&& attempt) {
  QElapsedTimer timer;
  timer.start();
  for (int pause = 1;; pause = std::min(pause * 2, 50)) {
    if (attempt()) return true;
    if (timer.elapsed() > DBAUTOINC::kLockWaitMs) return false;
    QThread::msleep(pause);
  }
}

} // namespace

DBAUTOINC::DBAUTOINC(const QString& fileName, const QVariant& shared, bool readOnly, const QString& driver)
    : MyServer(prepare(fileName, driver), shared, readOnly, driver) {
  if (USED()) SETORDER(QStringLiteral("AUTOINC"));
}

qlonglong DBAUTOINC::NEWID(const QString& key) {
  if (!USED()) return 0;
  const QString upper = key.trimmed().toUpper();
  REFRESH();
  xbase::Table& t = *table();
  qlonglong id = 0;
  const bool ok = guarded([&] {
    if (!SEEKEXACT(upper)) {
      // A new key: under the file lock, look again and add it.
      if (!retry([&] { return t.lockFile(); })) {
        fail(QStringLiteral("Die Zählertabelle konnte nicht gesperrt werden."));
        return false;
      }
      if (!t.seek(xbase::Value::text(upper.toStdString()), xbase::SeekMode::Exact)) {
        t.append();
        t.put("SEARCHKEY", xbase::Value::text(upper.toStdString()));
        t.put("COUNTER", xbase::Value::number(2, 10, 0));
        t.commit();
        id = 1;
      }
      t.unlock();
      if (id) return true;
    }
    const uint recno = t.recNo();
    if (!retry([&] { return t.lockRecord(recno); })) {
      fail(QStringLiteral("Der Zähler %1 konnte nicht gesperrt werden.").arg(upper));
      return false;
    }
    // the lock re-read the record: the value is the newest
    id = static_cast<qlonglong>(t.get("COUNTER").asNumber());
    t.put("COUNTER", xbase::Value::number(static_cast<double>(id + 1), 10, 0));
    t.commit();
    t.unlockRecord(recno);
    return true;
  });
  return ok ? id : 0;
}

bool CHKSYSTEM() {
  const QString folder = MyServer::workFolder();
  const QString dbf = winpath::resolveCase(folder + QStringLiteral("AUTOINC.DBF"));
  if (!QFile::exists(dbf) && !CREATEAUTOINC()) return false;
  try {
    xbase::Table table(QFile::encodeName(winpath::resolveCase(dbf)).toStdString(), {false, false, "DBFCDX"});
    table.createOrder("AUTOINC", "UPPER(SEARCHKEY)");
    table.close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CREATEAUTOINC() {
  const QString path = winpath::resolveCase(MyServer::workFolder() + QStringLiteral("AUTOINC.DBF"));
  try {
    xbase::Table::create(QFile::encodeName(path).toStdString(), kFields, "DBFCDX");
  } catch (const std::exception&) {
  }
  return QFile::exists(path);
}

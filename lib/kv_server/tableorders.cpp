#include "lib/kv_server/tableorders.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

#include "lib/kv_server/myserver.h"
#include "platform/disk/disk.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

bool isNtx(const QString& driver) { return driver.compare(QLatin1String("DBFNTX"), Qt::CaseInsensitive) == 0; }

// Whether an NTX order's file is there and can be read; NTX files are not
// opened with the table.
bool ntxOpens(xbase::Table& table, const QString& tablePath, const TableOrder& order) {
  QString bag = order.bag.isEmpty() ? order.name : order.bag;
  if (QFileInfo(bag).suffix().isEmpty()) bag += QStringLiteral(".NTX");
  if (QFileInfo(bag).isRelative()) bag = QFileInfo(tablePath).absolutePath() + QLatin1Char('/') + bag;
  bag = winpath::resolveCase(bag);
  if (!QFile::exists(bag)) return false;
  try {
    table.addIndex(QFile::encodeName(bag).toStdString());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// What a look at the table found.
struct Found {
  bool opened = false;          // the table could be read
  bool heldElsewhere = false;   // another process holds it exclusively (building its orders)
  bool indexUnreadable = false; // it opens only without its production index
  QList<TableOrder> missing;
};

Found look(const QString& path, const QString& driver, const QList<TableOrder>& orders) {
  Found found;
  const std::string file = QFile::encodeName(path).toStdString();
  const std::string drv = driver.toUpper().toStdString();
  std::optional<xbase::Table> table;
  try {
    table.emplace(file, xbase::OpenOptions{true, true, drv});
  } catch (const xbase::Error& e) {
    // held exclusively elsewhere: another process may be building it
    found.heldElsewhere = e.kind() == xbase::Error::Kind::Locked;
    if (found.heldElsewhere || isNtx(driver)) return found;
    try {
      table.emplace(file, xbase::OpenOptions{true, true, drv, false});
      found.indexUnreadable = true;
    } catch (const std::exception&) {
      return found;
    }
  } catch (const std::exception&) {
    return found;
  }
  found.opened = true;
  QStringList present;
  for (int number = 1; number <= static_cast<int>(table->orderCount()); ++number)
    present << QString::fromStdString(table->orderName(number)).toUpper();
  for (const TableOrder& order : orders) {
    if (!order.requiredField.isEmpty() && table->fieldIndex(order.requiredField.toUpper().toStdString()) < 0) continue;
    const bool there = isNtx(driver) ? ntxOpens(*table, path, order) : present.contains(order.name.toUpper());
    if (!there) found.missing << order;
  }
  return found;
}

enum class Outcome { Present, HeldElsewhere, Failed };

Outcome provideOrders(const QString& path, const QString& driver, const QList<TableOrder>& orders) {
  const Found found = look(path, driver, orders);
  if (!found.opened) return found.heldElsewhere ? Outcome::HeldElsewhere : Outcome::Failed;
  if (found.missing.isEmpty()) return Outcome::Present;
  if (found.indexUnreadable) {
    // Built anew from the records: the file goes while nobody has the table open.
    const xbase::TableHold hold(QFile::encodeName(path).toStdString());
    if (!hold.held()) return Outcome::HeldElsewhere;
    const QFileInfo table(path);
    const QString index =
        winpath::resolveCase(table.absolutePath() + QLatin1Char('/') + table.completeBaseName() + QStringLiteral(".CDX"));
    if (QFile::exists(index) && !QFile::remove(index)) return Outcome::Failed;
  }
  MyServer exclusive(path, false, false, driver);
  if (!exclusive.USED())
    return exclusive.lastErrorKind() == xbase::Error::Kind::Locked ? Outcome::HeldElsewhere : Outcome::Failed;
  bool ok = true;
  for (const TableOrder& order : found.missing) ok = exclusive.CREATEORDER(order.name, order.bag, order.key) && ok;
  return ok ? Outcome::Present : Outcome::Failed;
}

} // namespace

bool hasOrders(const QString& path, const QString& driver, const QList<TableOrder>& orders) {
  const Found found = look(path, driver, orders);
  return found.opened && found.missing.isEmpty();
}

bool ensureOrders(const QString& path, const QString& driver, const QList<TableOrder>& orders, int waitMs) {
  // What a build of the table killed on its way left beside it (a new
  // table, a copy); a build at work keeps its own.
  disk::removeLeftovers(QFile::encodeName(path).toStdString());
  if (waitMs <= 0) return provideOrders(path, driver, orders) == Outcome::Present;
  Outcome outcome = Outcome::Failed;
  retryLock(
      [&] {
        outcome = provideOrders(path, driver, orders);
        return outcome != Outcome::HeldElsewhere;
      },
      waitMs);
  return outcome == Outcome::Present;
}

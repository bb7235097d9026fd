#include "lib/kv_server/tableorders.h"

#include <QFile>
#include <QFileInfo>

#include "lib/kv_server/myserver.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

// Whether an NTX order's file is there; NTX files are not opened with the table.
bool ntxExists(const QString& tablePath, const TableOrder& order) {
  QString bag = order.bag.isEmpty() ? order.name : order.bag;
  if (QFileInfo(bag).suffix().isEmpty()) bag += QStringLiteral(".NTX");
  if (QFileInfo(bag).isRelative()) bag = QFileInfo(tablePath).absolutePath() + QLatin1Char('/') + bag;
  return QFile::exists(winpath::resolveCase(bag));
}

enum class Outcome { Present, HeldElsewhere, Failed };

Outcome provideOrders(const QString& path, const QString& driver, const QList<TableOrder>& orders) {
  const bool ntx = driver.compare(QLatin1String("DBFNTX"), Qt::CaseInsensitive) == 0;
  QList<TableOrder> missing;
  try {
    const xbase::Table table(QFile::encodeName(path).toStdString(), {true, true, driver.toUpper().toStdString()});
    QStringList present;
    for (int number = 1; number <= static_cast<int>(table.orderCount()); ++number)
      present << QString::fromStdString(table.orderName(number)).toUpper();
    for (const TableOrder& order : orders) {
      if (!order.requiredField.isEmpty() && table.fieldIndex(order.requiredField.toUpper().toStdString()) < 0) continue;
      const bool there = ntx ? ntxExists(path, order) : present.contains(order.name.toUpper());
      if (!there) missing << order;
    }
  } catch (const xbase::Error& e) {
    // held exclusively: another workstation is building them
    return e.kind() == xbase::Error::Kind::Locked ? Outcome::HeldElsewhere : Outcome::Failed;
  } catch (const std::exception&) {
    return Outcome::Failed;
  }
  if (missing.isEmpty()) return Outcome::Present;
  MyServer exclusive(path, false, false, driver);
  if (!exclusive.USED())
    return exclusive.lastErrorKind() == xbase::Error::Kind::Locked ? Outcome::HeldElsewhere : Outcome::Failed;
  bool ok = true;
  for (const TableOrder& order : std::as_const(missing))
    ok = exclusive.CREATEORDER(order.name, order.bag, order.key) && ok;
  return ok ? Outcome::Present : Outcome::Failed;
}

} // namespace

bool ensureOrders(const QString& path, const QString& driver, const QList<TableOrder>& orders, int waitMs) {
  Outcome outcome = Outcome::Failed;
  if (waitMs <= 0) return provideOrders(path, driver, orders) == Outcome::Present;
  retryLock(
      [&] {
        outcome = provideOrders(path, driver, orders);
        return outcome != Outcome::HeldElsewhere;
      },
      waitMs);
  return outcome == Outcome::Present;
}

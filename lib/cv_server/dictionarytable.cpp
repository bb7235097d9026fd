#include "lib/cv_server/dictionarytable.h"

#include <QFile>

#include "lib/kv_server/dbstructure.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/tableorders.h"
#include "platform/winpath/winpath.h"

QString prepareDictionaryTable(const QString& table) {
  const QString path = winpath::resolveCase(MyServer::workFolder() + table + QStringLiteral(".DBF"));
  if (!QFile::exists(path)) {
    MyServer creator;
    if (!creator.CREATEFROMDIC(path, QStringLiteral("DBFCDX"), table)) return path;
  }
  DBSTRUCTURE dictionary;
  QList<TableOrder> orders;
  for (const QVariantList& order : dictionary.GETINDEX(table))
    orders.append({order.value(1).toString().trimmed(), order.value(2).toString().trimmed(),
                   order.value(0).toString().trimmed(), {}});
  dictionary.CLOSE();
  // another workstation building them is waited for
  ensureOrders(path, QStringLiteral("DBFCDX"), orders, kLockWaitMs);
  return path;
}

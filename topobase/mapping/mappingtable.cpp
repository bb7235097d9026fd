#include "topobase/mapping/mappingtable.h"

#include <QFile>

#include "lib/kv_server/lockretry.h"
#include "lib/kv_server/myserver.h"
#include "platform/winpath/winpath.h"

QString MappingTable::path() const {
  return winpath::resolveCase(MyServer::workFolder() + baseName + QStringLiteral(".DBF"));
}

bool MappingTable::createDBF() const {
  const QString dbf = path();
  if (QFile::exists(dbf)) return false;
  // an index without its table holds the keys of records that are gone
  QFile::remove(winpath::resolveCase(MyServer::workFolder() + baseName + QStringLiteral(".CDX")));
  try {
    xbase::Table::create(QFile::encodeName(dbf).toStdString(), fields, "DBFCDX");
  } catch (const std::exception&) {
    // another workstation may have created it in between
  }
  return QFile::exists(dbf);
}

bool MappingTable::createIndex() const { return ensureOrders(path(), QStringLiteral("DBFCDX"), orders); }

QString MappingTable::prepare() const {
  if (!QFile::exists(path())) createDBF();
  // another workstation building a missing index has the table to itself
  // for a moment (a table opened meanwhile would lack its orders): that is
  // waited for briefly. With the index there, a table held exclusively is
  // held by something else: the open that follows fails at once and says so.
  const bool indexThere = QFile::exists(winpath::resolveCase(MyServer::workFolder() + baseName + QStringLiteral(".CDX")));
  ensureOrders(path(), QStringLiteral("DBFCDX"), orders, indexThere ? 0 : kBriefLockWaitMs);
  return path();
}

bool MappingTable::hasOrder(const MyServer& table, const QString& order) {
  return table.USED() && table.ORDERNAME().compare(order, Qt::CaseInsensitive) == 0;
}

QString transliterated(const QString& name) {
  QString out = name;
  out.replace(QLatin1Char(' '), QLatin1Char('_'));
  out.replace(QLatin1Char('-'), QLatin1Char('_'));
  const std::pair<const char*, const char*> letters[] = {{"ö", "oe"}, {"ä", "ae"}, {"ü", "ue"}, {"Ö", "Oe"},
                                                         {"Ä", "Ae"}, {"Ü", "Ue"}, {"ß", "ss"}};
  for (const auto& [from, to] : letters) out.replace(QString::fromUtf8(from), QString::fromUtf8(to));
  return out;
}

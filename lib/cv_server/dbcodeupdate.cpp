#include "lib/cv_server/dbcodeupdate.h"

#include <QFileInfo>

#include "lib/kv_server/tableorders.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/winpath/winpath.h"

namespace {

bool exists(const QString& path) { return QFileInfo::exists(winpath::toNative(path)); }

} // namespace

QString DBCODEUPDATE::prepare(const QString& folder, const Log& log) {
  const auto say = [&](const QString& line) {
    if (log) log(line);
  };
  const QString table = folder + QStringLiteral("CV_CODE");
  if (!exists(table + QStringLiteral(".DBF"))) return table;
  const auto order = [](const char* name) {
    return TableOrder{QString::fromLatin1(name), QStringLiteral("UPPER(%1)").arg(QLatin1String(name)), {}, {}};
  };
  const QString path = dbGeneralDBServer::resolveTablePath(table);
  // an index that lacks an order or cannot be read is built as a missing one
  if (exists(table + QStringLiteral(".CDX")) &&
      hasOrders(path, QStringLiteral("DBFCDX"), {order("CODE_KRV"), order("CODE_14")})) {
    say(folder + QStringLiteral("CV_CODE.CDX vorhanden!"));
    return table;
  }
  say(QStringLiteral("Erstelle ") + folder + QStringLiteral("CV_CODE.CDX"));
  for (const char* name : {"CODE_KRV", "CODE_14"}) {
    const bool made = ensureOrders(path, QStringLiteral("DBFCDX"), {order(name)});
    say(QStringLiteral("CV_CODE.CDX - ") + QLatin1String(name) + (made ? QStringLiteral(" ok") : QStringLiteral(" fehlgeschlagen")));
  }
  return table;
}

DBCODEUPDATE::DBCODEUPDATE(const QString& folder, const Log& log)
    : MyServer(prepare(folder, log), true, false, QStringLiteral("DBFCDX")) {
  if (!USED()) return;
  if (log) log(folder + QStringLiteral("CV_CODE geöffnet, aktiver Index: ") + ORDERKEY());
  SETORDER(QStringLiteral("CODE_14"));
}

bool DBCODEUPDATE::SEEKCODE(const QString& order, const QString& code) {
  SETORDER(order);
  const QString key = dbUpper(code.trimmed());
  if (key.isEmpty() || !SEEK(key, false)) return false;
  return dbUpper(FieldGetTrim(ORDERNAME()).trimmed()) == key;
}

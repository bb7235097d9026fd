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
  if (exists(table + QStringLiteral(".CDX"))) {
    say(folder + QStringLiteral("CV_CODE.CDX vorhanden!"));
    return table;
  }
  say(QStringLiteral("Erstelle ") + folder + QStringLiteral("CV_CODE.CDX"));
  for (const char* order : {"CODE_KRV", "CODE_14"}) {
    const QString name = QString::fromLatin1(order);
    const bool made = ensureOrders(dbGeneralDBServer::resolveTablePath(table), QStringLiteral("DBFCDX"),
                                   {{name, QStringLiteral("UPPER(") + name + QLatin1Char(')'), {}, {}}});
    say(QStringLiteral("CV_CODE.CDX - ") + name + (made ? QStringLiteral(" ok") : QStringLiteral(" fehlgeschlagen")));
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

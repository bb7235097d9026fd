#include "lib/cv_server/dbfestsetz.h"

#include <QFile>

#include "lib/kv_server/tableorders.h"
#include "platform/winpath/winpath.h"

namespace {

QString prepare(const QString& baseName, const QString& driver) {
  const QString path = dbGeneralDBServer::resolveTablePath(
      baseName.contains(QLatin1Char('\\')) || baseName.contains(QLatin1Char('/')) ? baseName
                                                                                 : MyServer::workFolder() + baseName);
  if (QFile::exists(path))
    ensureOrders(path, driver,
                 {{QStringLiteral("CODE_NR"), QStringLiteral("UPPER(CODE_NR)"), {}, {}},
                  {QStringLiteral("alt_code"), QStringLiteral("upper(ALT_CODE)"), {}, QStringLiteral("ALT_CODE")},
                  {QStringLiteral("PARENTID"), QStringLiteral("UPPER(PARENT_ID)"), {}, QStringLiteral("PARENT_ID")}});
  return path;
}

} // namespace

dbFestsetz::dbFestsetz(const QString& baseName, const QVariant& shared, bool readOnly, const QString& driver)
    : MyServer(prepare(baseName, driver), shared, readOnly, driver) {
  if (USED()) SETORDER(QStringLiteral("CODE_NR"));
}

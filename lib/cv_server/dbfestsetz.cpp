#include "lib/cv_server/dbfestsetz.h"

#include <QFile>

#include "lib/cv_server/drawline.h"
#include "lib/cv_server/keychange.h"
#include "lib/kv_server/tableorders.h"
#include "platform/winpath/winpath.h"

namespace {

QString prepare(const QString& baseName, const QString& driver, bool readOnly) {
  const QString path = dbGeneralDBServer::resolveTablePath(
      baseName.contains(QLatin1Char('\\')) || baseName.contains(QLatin1Char('/')) ? baseName
                                                                                 : MyServer::workFolder() + baseName);
  // a key-number change killed half-way is finished before anybody reads
  // the table (object management opens it so)
  if (!readOnly && QFile::exists(path)) keychange::finishStopped(path);
  // another workstation building the orders (at first use, after a data
  // reorganisation) is waited for, so that no window opens empty meanwhile
  if (QFile::exists(path))
    ensureOrders(path, driver,
                 {{QStringLiteral("CODE_NR"), QStringLiteral("UPPER(CODE_NR)"), {}, {}},
                  {QStringLiteral("alt_code"), QStringLiteral("upper(ALT_CODE)"), {}, QStringLiteral("ALT_CODE")},
                  {QStringLiteral("PARENTID"), QStringLiteral("UPPER(PARENT_ID)"), {}, QStringLiteral("PARENT_ID")}},
                 kLockWaitMs);
  return path;
}

} // namespace

dbFestsetz::dbFestsetz(const QString& baseName, const QVariant& shared, bool readOnly, const QString& driver)
    : MyServer(prepare(baseName, driver, readOnly), shared, readOnly, driver) {
  if (USED()) SETORDER(QStringLiteral("CODE_NR"));
}

QString dbFestsetz::ruleRefusal(int position, const QVariant& value) const {
  if (value.typeId() != QMetaType::QString) return {};
  const QString field = FIELDNAME(position);
  if (field.compare(QLatin1String("CODE_NR"), Qt::CaseInsensitive) == 0) return keyNumberRefusal(value.toString());
  if (field.compare(QLatin1String("BEFEHL"), Qt::CaseInsensitive) == 0) return ownCommandRefusal(value.toString());
  return {};
}

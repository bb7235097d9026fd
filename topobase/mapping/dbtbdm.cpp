#include "topobase/mapping/dbtbdm.h"

#include "lib/kv_server/lockretry.h"
#include "lib/kv_server/valueconvert.h"
#include "topobase/mapping/mappingtable.h"
#include "topobase/topobaseerror.h"

namespace {

const MappingTable kTable{
    QStringLiteral("TBDM"),
    {{"MODEL_ID", 'N', 4, 0}, {"MODEL_NAME", 'C', 100, 0}, {"TB_USER", 'C', 100, 0}},
    {{QStringLiteral("TBDM"), QStringLiteral("UPPER(TB_USER)+UPPER(MODEL_NAME)"), {}, {}}}};

constexpr int kUserWidth = 100;

} // namespace

dbTBDM::dbTBDM() : MyServer(kTable.prepare(), true, false, QStringLiteral("DBFCDX")) {
  if (USED()) SETORDER(QStringLiteral("TBDM"));
}

bool dbTBDM::CreateDBF() { return kTable.createDBF(); }

bool dbTBDM::CreateIndex() { return kTable.createIndex(); }

QString dbTBDM::modelKey(const QString& user, const QString& name) {
  QString key = dbUpper(user.leftJustified(kUserWidth, QLatin1Char(' '), true)) + dbKey(name);
  while (key.endsWith(QLatin1Char(' '))) key.chop(1);
  return key;
}

bool dbTBDM::atKey(const QString& key) const {
  return !Eof() && modelKey(FIELDGET(QStringLiteral("TB_USER")).toString(), FieldGetTrim(QStringLiteral("MODEL_NAME"))) == key;
}

QList<qint64> dbTBDM::modelIds(const QString& user, const QString& name) {
  QList<qint64> ids;
  const QString key = modelKey(user, name);
  if (!MappingTable::hasOrder(*this, QStringLiteral("TBDM")))
    throw TopobaseError(QStringLiteral("TBDM.DBF ist ohne seinen Index TBDM geöffnet: ") + lastError());
  if (!SEEKEXACT(key)) return ids;
  for (; atKey(key); SKIP()) ids << FIELDGET(QStringLiteral("MODEL_ID")).toLongLong();
  return ids;
}

void dbTBDM::recordModel(const QString& user, const QString& name, qint64 id) {
  const auto failed = [&](const QString& why) {
    return TopobaseError(QStringLiteral("Das Darstellungsmodell %1 konnte nicht in TBDM.DBF vermerkt werden: %2").arg(name, why));
  };
  if (!MappingTable::hasOrder(*this, QStringLiteral("TBDM"))) throw failed(QStringLiteral("ohne den Index TBDM: ") + lastError());
  if (!retryLock([this] { return FLOCK(); })) throw failed(QStringLiteral("die Tabelle ist an einem anderen Arbeitsplatz gesperrt."));
  const QString key = modelKey(user, name);
  bool ok = true;
  if (SEEKEXACT(key)) {
    FIELDPUT(QStringLiteral("MODEL_ID"), id);
    ok = COMMIT();
    // records of the same model that an earlier version added go
    for (SKIP(); ok && atKey(key); SKIP()) ok = DELETE();
  } else {
    ok = APPEND();
    if (ok) {
      FIELDPUT(QStringLiteral("MODEL_ID"), id);
      FIELDPUT(QStringLiteral("MODEL_NAME"), name.trimmed());
      FIELDPUT(QStringLiteral("TB_USER"), user);
      ok = COMMIT();
    }
  }
  const QString why = lastError();
  UNLOCK();
  if (!ok) throw failed(why);
}

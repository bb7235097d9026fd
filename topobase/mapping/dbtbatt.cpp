/*
 * Keeps one record per triple of user, feature class and attribute in a table that several
 * workstations share. CheckAttribute seeks the triple without a lock first; on a miss it locks the
 * table, seeks again and appends if the triple is still absent. Both seeks rely on the order the
 * constructor selects, so CheckAttribute tests for it before seeking.
 */
#include "topobase/mapping/dbtbatt.h"

#include "lib/kv_server/lockretry.h"
#include "lib/kv_server/valueconvert.h"
#include "topobase/mapping/mappingtable.h"
#include "topobase/topobaseerror.h"

namespace {

const MappingTable kTable{
    QStringLiteral("TBATT"),
    {{"TBNAME", 'C', 80, 0}, {"FCLASSNAME", 'C', 80, 0}, {"ATTNAME", 'C', 80, 0}},
    {{QStringLiteral("TBATT"), QStringLiteral("UPPER(TBNAME)+UPPER(FCLASSNAME)+UPPER(ATTNAME)"), {}, {}}}};

constexpr int kWidth = 80;

// Pads or cuts to exactly 80 characters, so each part of the key starts at a fixed place: "AB"
// with "C" and "A" with "BC" give different keys.
QString padded(const QString& text) { return text.leftJustified(kWidth, QLatin1Char(' '), true); }

} // namespace

dbTBAtt::dbTBAtt() : MyServer(kTable.prepare(), true, false, QStringLiteral("DBFCDX")) {
  if (USED()) SETORDER(QStringLiteral("TBATT"));
}

bool dbTBAtt::CreateDBF() { return kTable.createDBF(); }

bool dbTBAtt::CreateIndex() { return kTable.createIndex(); }

bool dbTBAtt::CheckAttribute(const QString& user, const QString& featureClass, const QString& attribute) {
  const auto failed = [&](const QString& why) {
    return TopobaseError(QStringLiteral("Das Attribut %1 von %2 konnte nicht in TBATT.DBF vermerkt werden: %3")
                             .arg(attribute, featureClass, why));
  };
  if (!USED()) throw failed(lastError());
  if (!MappingTable::hasOrder(*this, QStringLiteral("TBATT"))) throw failed(QStringLiteral("ohne den Index TBATT: ") + lastError());
  // a seek for "A" would stop at "AB": the whole key must match
  const QString key = dbUpper(padded(user) + padded(featureClass) + attribute.left(kWidth));
  if (SEEKEXACT(key)) return true;
  if (!retryLock([this] { return FLOCK(); }, kBriefLockWaitMs)) throw failed(QStringLiteral("die Tabelle ist an einem anderen Arbeitsplatz gesperrt."));
  bool ok = true;
  const bool found = SEEKEXACT(key); // another workstation may have added it meanwhile
  if (!found) {
    ok = APPEND();
    if (ok) {
      FIELDPUT(QStringLiteral("TBNAME"), user);
      FIELDPUT(QStringLiteral("FCLASSNAME"), featureClass);
      FIELDPUT(QStringLiteral("ATTNAME"), attribute);
      ok = COMMIT();
    }
  }
  // Taken before UNLOCK, so the text belongs to the append or commit.
  const QString why = lastError();
  UNLOCK();
  if (!ok) throw failed(why);
  // False also after a successful append: the answer tells whether the triple was there before.
  return found;
}

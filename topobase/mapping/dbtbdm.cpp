/*
 * Keeps the ids of display models per user and model name in a shared, indexed table. Reading and
 * recording both build their key with modelKey, seek its first record and walk on while atKey
 * holds, so records of one key are handled as a run. Recording does this under the table lock,
 * reusing, deleting or appending records until the run matches the given ids.
 */
#include "topobase/mapping/dbtbdm.h"

#include "lib/kv_class/fieldedit.h"
#include "lib/kv_server/lockretry.h"
#include "lib/kv_server/valueconvert.h"
#include "topobase/mapping/mappingtable.h"
#include "topobase/topobaseerror.h"

namespace {

constexpr int kUserWidth = 100;
constexpr int kNameWidth = 100;

const MappingTable kTable{
    QStringLiteral("TBDM"),
    {{"MODEL_ID", 'N', 4, 0}, {"MODEL_NAME", 'C', kNameWidth, 0}, {"TB_USER", 'C', kUserWidth, 0}},
    {{QStringLiteral("TBDM"), QStringLiteral("UPPER(TB_USER)+UPPER(MODEL_NAME)"), {}, {}}}};

} // namespace

dbTBDM::dbTBDM() : MyServer(kTable.prepare(), true, false, QStringLiteral("DBFCDX")) {
  if (USED()) SETORDER(QStringLiteral("TBDM"));
}

bool dbTBDM::CreateDBF() { return kTable.createDBF(); }

bool dbTBDM::CreateIndex() { return kTable.createIndex(); }

QString dbTBDM::modelKey(const QString& user, const QString& name) {
  // The user fills exactly 100 characters, so the name starts at character 101 whatever the user's
  // length: for "KV", 98 blanks stand between the two. Trailing blanks are cut afterwards, so a
  // padded and an unpadded spelling compare equal.
  QString key = dbUpper(user.leftJustified(kUserWidth, QLatin1Char(' '), true)) + dbKey(name);
  while (key.endsWith(QLatin1Char(' '))) key.chop(1);
  return key;
}

QString dbTBDM::nameRefusal(const QString& user, const QString& name) {
  // The name's refusal takes precedence; the user is checked only when the name passes.
  const QString refusal = textRefusal(QStringLiteral("MODEL_NAME"), kNameWidth, name.trimmed());
  return refusal.isEmpty() ? textRefusal(QStringLiteral("TB_USER"), kUserWidth, user) : refusal;
}

int dbTBDM::nameWidth() { return kNameWidth; }

bool dbTBDM::atKey(const QString& key) const {
  // Rebuilds the key from the fields through modelKey, so blanks that pad a field and differences
  // of case do not break the comparison. Eof ends the run when the key is the last in the order.
  return !Eof() && modelKey(FIELDGET(QStringLiteral("TB_USER")).toString(), FieldGetTrim(QStringLiteral("MODEL_NAME"))) == key;
}

QList<qint64> dbTBDM::modelIds(const QString& user, const QString& name) {
  QList<qint64> ids;
  const QString key = modelKey(user, name);
  if (!USED()) throw TopobaseError(lastError());
  if (!MappingTable::hasOrder(*this, QStringLiteral("TBDM")))
    throw TopobaseError(QStringLiteral("TBDM.DBF ist ohne seinen Index TBDM geöffnet: ") + lastError());
  // No record is a normal answer, the empty list; a missing table or order throws above instead,
  // so the two cannot be confused.
  if (!SEEKEXACT(key)) return ids;
  for (; atKey(key); SKIP()) ids << FIELDGET(QStringLiteral("MODEL_ID")).toLongLong();
  return ids;
}

void dbTBDM::recordModel(const QString& user, const QString& name, qint64 id) { recordModels(user, name, {id}); }

void dbTBDM::recordModels(const QString& user, const QString& name, const QList<qint64>& ids) {
  const auto failed = [&](const QString& why) {
    return TopobaseError(QStringLiteral("Das Darstellungsmodell %1 konnte nicht in TBDM.DBF vermerkt werden: %2").arg(name, why));
  };
  if (!MappingTable::hasOrder(*this, QStringLiteral("TBDM"))) throw failed(QStringLiteral("ohne den Index TBDM: ") + lastError());
  if (!retryLock([this] { return FLOCK(); }, kBriefLockWaitMs))
    throw failed(QStringLiteral("die Tabelle ist an einem anderen Arbeitsplatz gesperrt."));
  const QString key = modelKey(user, name);
  bool ok = true;
  // Index of the next id to place, shared by both loops: the first uses ids up on existing
  // records, the second appends what is left. With ids 7 and 9, three records become 7, 9 and a
  // deleted one; a single record becomes 7, and 9 is appended. An empty list deletes the whole
  // run.
  qsizetype next = 0;
  // the records of the model keep their places as far as they go; the
  // rest, records of the same model an earlier version added, go
  if (SEEKEXACT(key)) {
    for (; ok && atKey(key); SKIP()) {
      if (next < ids.size()) {
        // MODEL_ID is not part of the index key, so this write does not move the record in the
        // order and SKIP goes on to its true successor.
        FIELDPUT(QStringLiteral("MODEL_ID"), ids[next++]);
        ok = COMMIT();
      } else {
        ok = DELETE();
      }
    }
  }
  for (; ok && next < ids.size(); ++next) {
    ok = APPEND();
    if (ok) {
      FIELDPUT(QStringLiteral("MODEL_ID"), ids[next]);
      FIELDPUT(QStringLiteral("MODEL_NAME"), name.trimmed());
      FIELDPUT(QStringLiteral("TB_USER"), user);
      ok = COMMIT();
    }
  }
  const QString why = lastError();
  UNLOCK();
  if (!ok) throw failed(why);
}

QString dbTBDM::idRefusal(qint64 id) const {
  // The field's own definition decides, so 9999 fits the four digits and 10000 is refused.
  if (valueRefusal(QStringLiteral("MODEL_ID"), id).isEmpty()) return {};
  return QStringLiteral("Die Nummer %1, die der Zähler TB_DA in AUTOINC.DBF für das neue Modell vergeben hat, passt nicht in "
                        "das Feld MODEL_ID von TBDM.DBF (%2 Stellen).")
      .arg(id)
      .arg(FIELDSPEC(QStringLiteral("MODEL_ID")).length);
}

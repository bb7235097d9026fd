/*
 * Gives each layer name a feature class name and records the pair in TBFEATURE.DBF, so that later
 * requests get the same answer. A request looks in the memory of known pairs, then in the table,
 * and takes the file lock only when both fail. Under the lock it looks again, searches for a free
 * numbered name and appends the pair. LAYER serves the look-up and is the order left set; FEATURE
 * serves the search for a free name.
 */
#include "topobase/mapping/dbfeatureclass.h"

#include "lib/kv_server/lockretry.h"
#include "lib/kv_server/valueconvert.h"
#include "topobase/mapping/mappingtable.h"
#include "topobase/topobaseerror.h"

namespace {

// Both indexes hold upper-case values, so a key must pass through dbUpper before a seek; names
// differing only in case count as the same.
const MappingTable kTable{QStringLiteral("TBFEATURE"),
                          {{"CVLAYER", 'C', 100, 0}, {"TBFEATURE", 'C', 100, 0}},
                          {{QStringLiteral("LAYER"), QStringLiteral("UPPER(CVLAYER)"), {}, {}},
                           {QStringLiteral("FEATURE"), QStringLiteral("UPPER(TBFEATURE)"), {}, {}}}};

constexpr int kWidth = 100; // of CVLAYER: a longer name is recorded cut
// Matches the three digits of the suffix: 000 to 999 gives 1000 names per stem.
constexpr int kLastSuffix = 999;

const QString kLayer = QStringLiteral("LAYER");
const QString kFeature = QStringLiteral("FEATURE");

} // namespace

dbFeatureClass::dbFeatureClass() : MyServer(kTable.prepare(), true, false, QStringLiteral("DBFCDX")) {
  // A table that failed to open is left alone here; GetUniqueFeatureClass reports it on first use.
  if (USED()) SETORDER(kLayer);
}

bool dbFeatureClass::CreateDBF() { return kTable.createDBF(); }

bool dbFeatureClass::CreateIndex() { return kTable.createIndex(); }

QString dbFeatureClass::recorded(const QString& key) {
  const QString upper = dbUpper(key);
  if (const auto known = m_known.constFind(upper); known != m_known.constEnd()) return *known;
  SETORDER(kLayer);
  // Without the order a recorded layer could not be found and would be given a second name.
  if (!MappingTable::hasOrder(*this, kLayer))
    throw TopobaseError(QStringLiteral("TBFEATURE.DBF ist ohne seinen Index LAYER geöffnet: ") + lastError());
  // A miss is not remembered, so the second look under the lock really reads the table again.
  if (!SEEKEXACT(upper)) return {};
  const QString feature = FieldGetTrim(QStringLiteral("TBFEATURE"));
  m_known.insert(upper, feature);
  return feature;
}

bool dbFeatureClass::appendMapping(const QString& key, const QString& feature) {
  if (!APPEND()) return false;
  FIELDPUT(QStringLiteral("CVLAYER"), key);
  FIELDPUT(QStringLiteral("TBFEATURE"), feature);
  if (COMMIT()) return true;
  DELETE(); // no blank record stays behind
  return false;
}

QString dbFeatureClass::GetUniqueFeatureClass(const QString& name) {
  // a table that could not be opened says why (held elsewhere, missing …)
  if (!USED())
    throw TopobaseError(lastError().isEmpty() ? QStringLiteral("Die Tabelle TBFEATURE.DBF ist nicht geöffnet.") : lastError());
  // Names that agree in their first 100 characters after transliteration share one feature class.
  const QString key = transliterated(name).left(kWidth);
  QString feature = recorded(key);
  if (!feature.isEmpty()) return feature;
  // The lock spans the second look, the search and the append, so two workstations cannot pick the
  // same free name.
  if (!retryLock([this] { return FLOCK(); }, kBriefLockWaitMs))
    throw TopobaseError(QStringLiteral("Die Tabelle TBFEATURE.DBF ist an einem anderen Arbeitsplatz gesperrt; "
                                       "die Featureklasse für %1 konnte nicht vergeben werden.")
                            .arg(name));
  // another workstation may have mapped it meanwhile
  feature = recorded(key);
  if (feature.isEmpty()) {
    SETORDER(kFeature);
    if (!MappingTable::hasOrder(*this, kFeature)) {
      UNLOCK();
      throw TopobaseError(QStringLiteral("TBFEATURE.DBF ist ohne seinen Index FEATURE geöffnet: ") + lastError());
    }
    const QString stem = key.left(kStem);
    // With the stem WALD and WALD000 taken, the second turn finds WALD001 free, and the filled
    // feature ends the loop.
    for (int suffix = 0; suffix <= kLastSuffix && feature.isEmpty(); ++suffix) {
      const QString candidate = stem + QStringLiteral("%1").arg(suffix, 3, 10, QLatin1Char('0'));
      if (!SEEKEXACT(dbUpper(candidate))) feature = candidate;
    }
    SETORDER(kLayer);
    // The message is put together before UNLOCK, while lastError() still tells of the append.
    QString failure;
    if (feature.isEmpty())
      failure = QStringLiteral("Für %1 ist keine Featureklasse mehr frei: %2 bis %3 sind vergeben.")
                    .arg(name, stem + QStringLiteral("000"), stem + QStringLiteral("999"));
    else if (!appendMapping(key, feature))
      failure = QStringLiteral("Die Featureklasse für %1 konnte nicht in TBFEATURE.DBF eingetragen werden: %2")
                    .arg(name, lastError());
    if (!failure.isEmpty()) {
      UNLOCK();
      throw TopobaseError(failure);
    }
  }
  UNLOCK();
  // Also reached when another workstation had recorded the pair, so the next request needs neither
  // table nor lock.
  m_known.insert(dbUpper(key), feature);
  return feature;
}

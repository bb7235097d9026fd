#include "lib/cv_server/dbobjverw.h"

#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_server/valueconvert.h"

dbObjVerw::dbObjVerw(const QString& baseName, const QVariant& shared, bool readOnly)
    : dbFestsetz(baseName.isEmpty() ? GetCurrentProfile() : baseName, shared, readOnly) {}

bool dbObjVerw::SEEKCODE(const QString& code) {
  const QString key = normalizedCode(code);
  if (key.isEmpty() || !SETORDER(QStringLiteral("CODE_NR"))) return false;
  return SEEKEXACT(dbKey(key));
}

const QList<std::pair<QString, QVariant>>& dbObjVerw::newRecordDefaults() {
  static const QList<std::pair<QString, QVariant>> defaults = [] {
    QList<std::pair<QString, QVariant>> d;
    auto text = [&](const char* field, const QString& value) { d.append({QLatin1String(field), value}); };
    text("PARENT_ID", QStringLiteral("0000000000"));
    text("L_N_NAM", QStringLiteral("bn-"));
    text("L_S_NAM", QStringLiteral("bs-"));
    text("L_F_NAM", QStringLiteral("bf-"));
    text("L_G_NAM", QStringLiteral("bg-"));
    for (const char* f : {"L_N_LTP", "L_S_LTP", "L_F_LTP", "L_G_LTP"}) text(f, QStringLiteral("continuous"));
    for (const char* f : {"LTSCALE", "LTSCALE_S", "LTSCALE_F", "LTSCALE_N"}) text(f, QStringLiteral("1"));
    for (const char* f : {"L_N_FAR", "L_S_FAR", "L_F_FAR", "L_G_FAR"}) text(f, QStringLiteral("%1").arg(7, 3));
    text("S_X_FACT", QStringLiteral("1"));
    text("S_Y_FACT", QStringLiteral("1"));
    text("S_WIN", QStringLiteral("0"));
    text("RS_EINH", QStringLiteral("2"));
    text("RS_MIN", QStringLiteral("1"));
    text("RS_VSZ", QStringLiteral("1"));
    text("RS_EINH_F", QStringLiteral("2"));
    text("RS_MIN_F", QStringLiteral("1"));
    text("RS_VSZ_F", QStringLiteral("1"));
    text("HPANG", QStringLiteral("0"));
    text("HPANG_F", QStringLiteral("0"));
    text("HPSCALE", QStringLiteral("1.0"));
    text("HPSCALE_F", QStringLiteral("1.0"));
    text("MODE", QStringLiteral("MARKI"));
    d.append({QStringLiteral("ST_MINBR"), 2.3});
    d.append({QStringLiteral("ST_MAXBR"), 2.5});
    d.append({QStringLiteral("ST_IDLBR"), 2.5});
    text("ST_ANPASS", QStringLiteral("1"));
    return d;
  }();
  return defaults;
}

void dbObjVerw::putNewRecordDefaults() {
  for (const auto& [field, value] : newRecordDefaults())
    if (FIELDPOS(field) > 0) FIELDPUT(field, value);
}

/*
 * Builds object-profile tables on disk from field definitions and record maps, and reads them back
 * as maps for comparison. The profile list goes through the same table writer as the object
 * tables. Failures are reported through gtest, so the helpers need a running test.
 */
#include "tests/objects/profiles/profilefixture.h"

#include <QFile>
#include <gtest/gtest.h>

#include "lib/kv_server/myserver.h"

namespace profiletest {

std::vector<xbase::FieldDef> objectFields(bool withAltCode, bool withNew) {
  std::vector<xbase::FieldDef> f{{"CODE_NR", 'C', 10, 0},  {"PARENT_ID", 'C', 10, 0}, {"TYPUS", 'C', 40, 0},
                                 {"USERMOD", 'L', 1, 0},   {"USERMODD", 'L', 1, 0},  {"FLAECHE", 'N', 1, 0},
                                 {"RSFP1VSZ", 'N', 2, 0},  {"L_N_FAR", 'C', 3, 0},   {"LEGSATZUNG", 'M', 10, 0}};
  // Goes in directly after CODE_NR, so every later field moves one position on.
  if (withAltCode) f.insert(f.begin() + 1, {"ALT_CODE", 'C', 10, 0});
  if (withNew) {
    f.push_back({"NEU1", 'C', 10, 0});
    f.push_back({"NEU2", 'N', 5, 0});
  }
  return f;
}

void makeTable(const QString& path, const std::vector<xbase::FieldDef>& fields, const QList<QVariantMap>& records) {
  xbase::Table::create(QFile::encodeName(path).toStdString(), fields, "DBFCDX");
  MyServer table(path, false, false, QStringLiteral("DBFCDX"));
  // A fatal check ends only this function; the calling test runs on unless it looks for the
  // failure itself.
  ASSERT_TRUE(table.USED()) << table.lastError().toStdString();
  for (const QVariantMap& record : records) {
    ASSERT_TRUE(table.APPEND());
    for (auto it = record.cbegin(); it != record.cend(); ++it)
      if (!it.key().startsWith(QLatin1Char('_'))) table.FIELDPUT(it.key(), it.value());
    ASSERT_TRUE(table.COMMIT()) << table.lastError().toStdString();
    // Keys with a leading underscore are instructions, not fields; this one marks the record just
    // stored.
    if (record.value(QStringLiteral("_DELETED")).toBool()) table.DELETE();
  }
  table.CLOSE();
}

QList<QVariantMap> readTable(const QString& path) {
  QList<QVariantMap> out;
  MyServer table(path, true, true, QStringLiteral("DBFCDX"));
  // ASSERT_TRUE would not compile here, since it returns without a value.
  EXPECT_TRUE(table.USED()) << table.lastError().toStdString();
  // Order 0 gives record order, whatever index the table has.
  table.SETORDER(0);
  for (table.GOTOP(); !table.Eof(); table.SKIP(1)) {
    QVariantMap record;
    // Field positions count from 1, so FCOUNT() itself is included.
    for (int pos = 1; pos <= table.FCOUNT(); ++pos) {
      QVariant v = table.FIELDGET(pos);
      if (v.typeId() == QMetaType::QString) v = v.toString().trimmed();
      record.insert(table.FIELDNAME(pos), v);
    }
    out.append(record);
  }
  return out;
}

QVariantMap byCode(const QList<QVariantMap>& records, const QString& code) {
  // The first match wins; `code` must come without padding, as readTable trims its texts.
  for (const QVariantMap& r : records)
    if (r.value(QStringLiteral("CODE_NR")).toString() == code) return r;
  return {};
}

void makeProfileList(const QString& path, const QList<std::pair<QString, QString>>& profiles) {
  QList<QVariantMap> records;
  int nr = 0;
  for (const auto& [name, base] : profiles)
    records.append({{"NR", ++nr}, {"PNAME", name}, {"INFO", name + QStringLiteral(" info")}, {"DATEI", base}});
  makeTable(path, {{"NR", 'N', 6, 0}, {"PNAME", 'C', 40, 0}, {"INFO", 'M', 10, 0}, {"DATEI", 'C', 12, 0}}, records);
}

} // namespace profiletest

#pragma once
// The data of the balance benchmarks: an area table as the CAD side writes
// it while it walks a drawing (250 key numbers, out of key order), and a
// schema over those key numbers ("Summe", 9 groups under it, 40 groups under
// those, each key number an area under one of the 40). The schema tables
// are those of the work folder the globals name.
#include <QString>

#include "lib/cv_server/dbflbil.h"
#include "platform/xbase/table.h"

namespace benchsupport {

// The key number `key` (0 to 249) of the area table and the schema.
inline QString balanceKey(int key) { return QStringLiteral("%1000000").arg(100 + key, 4, 10, QLatin1Char('0')); }

// Writes the area table `native` (a path of this system) with `records`
// areas; false when it does not hold them all.
inline bool fillAreaTable(const QString& native, int records) {
  xbase::Table::create(native.toStdString(),
                       {{"CODE_NR", 'C', 20, 0}, {"BEZEICHN", 'C', 220, 0}, {"FLAECHE", 'N', 12, 2}, {"WERT1", 'N', 3, 0},
                        {"WERT2", 'N', 3, 0}, {"WERT3", 'N', 3, 0}, {"OBJ_ID", 'C', 10, 0}, {"LFD_NUM", 'N', 4, 0},
                        {"LFD_NUM2", 'N', 4, 0}, {"TYPUS", 'C', 30, 0}, {"ANZAHL", 'N', 10, 2}});
  xbase::OpenOptions exclusive;
  exclusive.shared = false;
  xbase::Table t(native.toStdString(), exclusive);
  for (int i = 0; i < records; ++i) {
    const int key = (i * 7919) % 250;
    t.append();
    t.put("CODE_NR", xbase::Value::text(balanceKey(key).toStdString()));
    t.put("BEZEICHN", xbase::Value::text(QStringLiteral("Planzeichen %1 der Bilanz").arg(key).toStdString()));
    t.put("FLAECHE", xbase::Value::number(12.25 * (i % 997 + 1)));
    t.put("WERT1", xbase::Value::number(key % 10));
    t.put("OBJ_ID", xbase::Value::text(QString::number(0x2A000 + i, 16).toUpper().toStdString()));
    t.put("LFD_NUM", xbase::Value::number(i % 9999 + 1));
  }
  t.commit();
  return int(t.recCount()) == records;
}

// Appends the schema number 1 named `name` to the work folder's schema table.
inline bool addBalanceSchema(const QString& name) {
  dbFlBil schemas;
  if (!schemas.APPEND()) return false;
  schemas.FIELDPUT(QStringLiteral("BIL_NR"), 1);
  schemas.FIELDPUT(QStringLiteral("NAME"), name);
  return schemas.COMMIT();
}

// Appends to schema 1 the element `name` under `parent`: an area of the key
// number `code`, or the sum element or a group when `code` is empty.
inline bool addSchemaElement(dbFlBilDef& elements, const QString& name, const QString& code, const QString& parent) {
  if (!elements.APPEND()) return false;
  elements.FIELDPUT(QStringLiteral("BIL_NR"), 1);
  elements.FIELDPUT(QStringLiteral("NAME"), name);
  elements.FIELDPUT(QStringLiteral("CODE_NR"), code);
  elements.FIELDPUT(QStringLiteral("PARENTNAME"), parent);
  elements.FIELDPUT(QStringLiteral("ART"), code.isEmpty() ? 0 : 1);
  elements.FIELDPUT(QStringLiteral("EBENE"), parent == QLatin1String("ROOT") ? 1 : 2);
  return elements.COMMIT();
}

// Writes the schema "Bench" (number 1) into the work folder's schema tables.
inline bool writeBalanceSchema() {
  if (!addBalanceSchema(QStringLiteral("Bench"))) return false;
  dbFlBilDef elements;
  const auto add = [&](const QString& name, const QString& code, const QString& parent) {
    return addSchemaElement(elements, name, code, parent);
  };
  bool ok = add(QStringLiteral("Summe"), {}, QStringLiteral("ROOT"));
  for (int g = 0; g < 9; ++g) ok = ok && add(QStringLiteral("Gruppe %1").arg(g), {}, QStringLiteral("SUMME"));
  for (int s = 0; s < 40; ++s)
    ok = ok && add(QStringLiteral("Untergruppe %1").arg(s), {}, QStringLiteral("GRUPPE %1").arg(s % 9));
  for (int key = 0; key < 250; ++key)
    ok = ok && add(balanceKey(key) + QStringLiteral(" Planzeichen"), balanceKey(key),
                   QStringLiteral("UNTERGRUPPE %1").arg(key % 40));
  return ok;
}

} // namespace benchsupport

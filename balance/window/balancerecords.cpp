/*
 * Reads a balance table into plain records, sums them by key number and formats the numbers for
 * display. readBalance makes one pass over the table; groups then works on the copied records
 * alone, so it needs no table and moves no record pointer.
 */
#include "balance/window/balancerecords.h"

#include "lib/kv_server/myserver.h"

namespace {

QString rightTrimmed(QString text) {
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  return text;
}

} // namespace

QList<BalanceGroup> BalanceRecords::groups() const {
  QList<BalanceGroup> out;
  for (const BalanceRecord& r : records) {
    // Only the last group is compared, so the table's order matters: A 10, A 5, B 2, A 1 gives A
    // 15, B 2 and a second A with 1.
    if (out.isEmpty() || out.last().code != r.code) out.append({r.code, r.designation, 0});
    out.last().sum += r.value;
  }
  return out;
}

BalanceRecords readBalance(MyServer& table, bool fromTop) {
  BalanceRecords out;
  out.valueDecimals = table.FIELDSPEC(QStringLiteral("FLAECHE")).decimals;
  out.countDecimals = table.FIELDSPEC(QStringLiteral("ANZAHL")).decimals;
  const int code = table.FIELDPOS(QStringLiteral("CODE_NR")), name = table.FIELDPOS(QStringLiteral("BEZEICHN")),
            value = table.FIELDPOS(QStringLiteral("FLAECHE")), id = table.FIELDPOS(QStringLiteral("OBJ_ID")),
            number = table.FIELDPOS(QStringLiteral("LFD_NUM")), w1 = table.FIELDPOS(QStringLiteral("WERT1")),
            w2 = table.FIELDPOS(QStringLiteral("WERT2")), w3 = table.FIELDPOS(QStringLiteral("WERT3")),
            type = table.FIELDPOS(QStringLiteral("TYPUS")), count = table.FIELDPOS(QStringLiteral("ANZAHL"));
  // Positions count from 1. A field the table lacks gives an invalid QVariant, which reads as
  // empty text or 0.
  const auto get = [&](int pos) { return pos > 0 ? table.FIELDGET(pos) : QVariant(); };
  // Held back before the first move, so that neither GOTOP nor the skips reach the table's
  // listeners.
  table.SUSPENDNOTIFICATION();
  if (fromTop) table.GOTOP();
  for (; !table.Eof(); table.SKIP()) {
    BalanceRecord r;
    r.code = get(code).toString().trimmed();
    r.designation = get(name).toString().trimmed();
    r.value = get(value).toDouble();
    r.objectId = rightTrimmed(get(id).toString());
    r.number = get(number).toLongLong();
    r.value1 = get(w1).toLongLong();
    r.value2 = get(w2).toLongLong();
    r.value3 = get(w3).toLongLong();
    r.type = get(type).toString().trimmed();
    r.count = get(count).toDouble();
    out.records.append(r);
  }
  table.RESETNOTIFICATION();
  return out;
}

QString valueText(double value, int decimals) { return QString::number(value, 'f', std::max(0, decimals)); }

double quotient(double value, BalanceKind kind) { return value / (kind == BalanceKind::FLAECHEN ? 10000.0 : 1000.0); }

QString quotientText(double value, int decimals, BalanceKind kind) {
  // Example: 2500 m with 2 decimals gives "2.50000", then "2.5". The zeros are chopped only behind
  // a point, so that whole numbers keep theirs.
  QString text = QString::number(quotient(value, kind), 'f', std::max(0, decimals) + (kind == BalanceKind::FLAECHEN ? 4 : 3));
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  // A small negative value can round to nothing: -0.4 m without decimals gives "-0.000" and, once
  // chopped, "-0".
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

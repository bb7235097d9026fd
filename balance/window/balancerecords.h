#pragma once
// The records of a balance table as the pages show, copy and export them:
// the fields read once, in the table's order, and the key-number groups of
// the cumulative sections.
//
// Numbers as text: a stored value with the decimals of its field, a sum with
// the decimals of the summed field, a quotient (hectares, kilometres) with
// as many decimals as it has, at most the field's plus those of the divisor,
// so that 2500 m are 2.5 km. The point is the decimal separator; there are
// no leading blanks.
#include <QList>
#include <QString>

class MyServer;

// The three kinds of balance table a page shows.
enum class BalanceKind { FLAECHEN, LINIEN, MENGEN };

struct BalanceRecord {
  QString code;        // CODE_NR, trimmed
  QString designation; // BEZEICHN, trimmed
  double value = 0;    // FLAECHE
  QString objectId;    // OBJ_ID without its trailing blanks
  qlonglong number = 0;                  // LFD_NUM
  qlonglong value1 = 0, value2 = 0, value3 = 0; // WERT1 … WERT3
  QString type;        // TYPUS, trimmed
  double count = 0;    // ANZAHL
};

struct BalanceGroup {
  QString code, designation; // those of the group's first record
  double sum = 0;
};

struct BalanceRecords {
  QList<BalanceRecord> records;
  int valueDecimals = 0; // of FLAECHE
  int countDecimals = 0; // of ANZAHL

  // Runs of consecutive records whose trimmed key numbers are equal.
  QList<BalanceGroup> groups() const;
};

// Reads the table from its current record to its end (from the first when
// `fromTop`), with the table's notifications held back meanwhile. The
// table stays on the record after the last (at its end).
BalanceRecords readBalance(MyServer& table, bool fromTop);

QString valueText(double value, int decimals);
// `value` divided by 10000 (areas) or 1000 (lengths), as text.
QString quotientText(double value, int decimals, BalanceKind kind);
double quotient(double value, BalanceKind kind);

#pragma once
// The values of the Topobase statements: numbers as the statements write
// them, and the numeric value of a text of the object table.
#include <QString>

#include "lib/kv_class/numbertext.h" // leadingNumber: the numeric value of a stored text

// A number of a statement, without leading blanks, "." as decimal point.
// Computed numbers (sizes, spacings, weights) are written with ten
// decimals, constants as they are written (0.1, 0.025, 1.5), whole
// numbers without decimals. A value that is not finite is NULL.
struct SqlNumber {
  double value = 0;
  int decimals = 0;

  static SqlNumber whole(qint64 value) { return {static_cast<double>(value), 0}; }
  static SqlNumber computed(double value) { return {value, 10}; }
  static SqlNumber written(double value, int decimals) { return {value, decimals}; }
  QString text() const;
};

// A computed number with "." as decimal point, at most ten decimals and
// no trailing zeros: "100", "88.8888888889", "-0.5"; "NULL" for a value
// that is not finite.
QString decimalText(double value);

// The whole part of the number a stored text starts with
// (leadingNumber), for colours: "  7" 7, "7 rot" 7, "" 0.
qint64 wholeValue(const QString& text);

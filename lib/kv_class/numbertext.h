#pragma once
// Numbers as a German planner writes them, read in one place: what is typed
// into an edit or a dialog, and what an edit stored as text (a text field of
// a table, a registry value). The comma is the decimal mark, and so is the
// point, as the tables, the CAD side and older records write it. Nothing
// else is read: no thousands marks (but see readScale), no exponent, no
// unit.
#include <QString>
#include <QtGlobal>

// A number text as read: its value, whether it carries a sign, and its
// digits before the mark (leading zeros not counted) and after it
// (trailing zeros not counted).
struct NumberText {
  double value = 0;
  bool hasSign = false;
  int wholeDigits = 0;
  int decimals = 0;
};

// A number as the user writes it: an optional sign, digits, and decimals
// after "," or "."; blanks around it are allowed, nothing else. Whether
// `text` is one that a double holds (a finite value); `number` gets it.
bool readNumber(const QString& text, NumberText* number);
// The same, for callers that want the value and the places after the mark.
bool parseNumber(const QString& text, double* value, int* decimals = nullptr);

// What a number text begins with, after blanks: "-", ",", "-," -- no
// number yet, but the start of one.
bool isNumberBeginning(const QString& text);

// The number a stored text begins with, as xBase's VAL reads it but with
// the decimal comma: blanks skipped, a sign, digits, "," or "." and the
// decimals; what follows is not read ("2,5" 2.5, "1.5" 1.5, "7 rot" 7,
// "1.000,5" 1). 0 when the text begins with no number or one too large.
double leadingNumber(const QString& text);

// The denominator of a scale as a planner writes it: "500", "1:500",
// "1 : 500", and with points grouping thousands as Germans write them,
// "1.000" and "1:10.000". A whole number from 1 to 999 999 999; 0 when the
// text is none ("abc", "", "0", "1:0", "-500", "2,5", "1.5", "1.00").
qint64 readScale(const QString& text);

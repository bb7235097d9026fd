#pragma once
// AutoLISP read far enough for the stand-in to follow the command lines whose
// effect the suite reads back: the forms of a line as lists, strings, symbols
// and numbers.
#include <QList>
#include <QString>

struct LispForm {
  enum class Kind { List, String, Symbol, Number };
  Kind kind = Kind::Symbol;
  QString text;          // a string's content, a symbol's or number's spelling
  QList<LispForm> items; // a list's elements

  bool isList() const { return kind == Kind::List; }
  bool isString() const { return kind == Kind::String; }
  // The list's first element when it is a symbol, upper-cased; empty otherwise.
  QString head() const;
};

// Lists nest at most this deep; a list deeper than that is read over and
// stands as an empty list (the stand-in follows no expression that deep).
inline constexpr qsizetype kDeepestList = 64;

// The forms of `line` in order. A form left open at the end of the line is
// dropped; text outside parentheses (a plain command) reads as symbols.
// Time grows with the line's length, memory too, whatever the nesting.
QList<LispForm> readLisp(const QString& line);

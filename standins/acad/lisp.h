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

  LispForm() = default;
  LispForm(const LispForm&) = default;
  LispForm(LispForm&&) noexcept = default;
  LispForm& operator=(const LispForm&) = default;
  LispForm& operator=(LispForm&&) noexcept = default;
  // Takes nested lists apart without recursion, however deep they nest.
  ~LispForm();

  bool isList() const { return kind == Kind::List; }
  bool isString() const { return kind == Kind::String; }
  // The list's first element when it is a symbol, upper-cased; empty otherwise.
  QString head() const;
};

// The forms of `line` in order. A form left open at the end of the line is
// dropped; text outside parentheses (a plain command) reads as symbols.
// Time and memory grow with the line's length, nesting included.
QList<LispForm> readLisp(const QString& line);

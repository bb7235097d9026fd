#pragma once
// What AutoCAD's command line makes of a line typed into it: the inputs it
// takes in turn, each ended by Enter.
//
// A blank, a line break (CR, LF, or CR LF as one) is Enter, except inside a
// LISP expression or a string. An input that begins with "(" is a LISP
// expression: it runs until its parentheses close (strings with their "\"
// escapes and ";" comments read as AutoLISP reads them, so a parenthesis or
// a blank in them counts for nothing) and then on to the next Enter. A plain
// input runs to the next Enter; a double quote in it opens a string that
// runs to the next double quote. Two Enters in a row make an empty input
// (Enter alone at a prompt).
//
// Text after the line's last Enter is typed but not entered: it is no input.
#include <QStringList>

// The longest command line the stand-in takes, in characters (UTF-16 code
// units): room for the suite's longest line, a command carrying a path of
// 4,096 bytes with every backslash doubled for LISP.
inline constexpr qsizetype kMaxCommandLine = 16384;

// The inputs of `line`, in order, each as typed (without its Enter). Takes
// time and memory in proportion to the line's length.
QStringList commandInputs(const QString& line);

// Whether `input` is a LISP expression, which AutoCAD evaluates.
bool isLispInput(const QString& input);

#include "standins/acad/commandline.h"

namespace {

bool isEnter(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

} // namespace

bool isLispInput(const QString& input) { return input.startsWith(QLatin1Char('(')); }

QStringList commandInputs(const QString& line) {
  QStringList inputs;
  const qsizetype n = line.size();
  qsizetype start = 0; // where the input being typed begins
  bool lisp = false;   // it began with "("
  bool inString = false;
  bool inComment = false;
  qsizetype depth = 0; // open parentheses of its LISP expression
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = line[i];
    if (inString) {
      if (lisp && c == QLatin1Char('\\')) ++i; // the escaped character, whatever it is
      else if (c == QLatin1Char('"')) inString = false;
      continue;
    }
    if (inComment) {
      if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
      inComment = false; // the line break ends the comment, not the expression
    }
    if (depth > 0) {
      if (c == QLatin1Char('"')) inString = true;
      else if (c == QLatin1Char(';')) inComment = true;
      else if (c == QLatin1Char('(')) ++depth;
      else if (c == QLatin1Char(')')) --depth;
      continue;
    }
    if (isEnter(c)) {
      inputs.append(line.mid(start, i - start));
      if (c == QLatin1Char('\r') && i + 1 < n && line[i + 1] == QLatin1Char('\n')) ++i;
      start = i + 1;
      lisp = false;
      continue;
    }
    if (c == QLatin1Char('"')) {
      inString = true;
    } else if (c == QLatin1Char('(') && (lisp || i == start)) {
      lisp = true;
      depth = 1;
    }
  }
  return inputs;
}

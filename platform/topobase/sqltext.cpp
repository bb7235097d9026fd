/*
 * Builds the pieces of SQL text: quoted literals and identifiers, and case changes that go through
 * mapped(), which hands a text to the given function one code point at a time.
 */
#include "platform/topobase/sqltext.h"

namespace topobase {

namespace {

template <class Map>
QString mapped(const QString& text, Map map) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t code = text.at(i).unicode();
    // The two halves of a surrogate pair are joined and the second skipped; mapped singly, such a
    // letter would keep its case.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      ++i;
    }
    const char32_t result = map(code);
    out += QString::fromUcs4(&result, 1);
  }
  return out;
}

} // namespace

QString sqlQuoted(const QString& text, Dialect dialect) {
  QString doubled = text;
  doubled.replace(QLatin1Char('\''), QLatin1String("''"));
  // For example, a\b becomes E'a\\b' in PostgreSQL, but 'a\b' in SQLite, where a backslash is an
  // ordinary character.
  if (dialect == Dialect::PostgreSQL && text.contains(QLatin1Char('\\'))) {
    doubled.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QLatin1String("E'") + doubled + QLatin1Char('\'');
  }
  return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString sqlIdentifier(const QString& name) {
  QString doubled = name;
  doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString sqlUpper(const QString& text) {
  return mapped(text, [](char32_t c) { return QChar::toUpper(c); });
}

QString sqlLower(const QString& text) {
  return mapped(text, [](char32_t c) { return QChar::toLower(c); });
}

} // namespace topobase

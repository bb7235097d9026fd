/*
 * Turns control characters into German words for messages, either inside the text or as a list of
 * the kinds found. The three public functions share controlCharacterName() for the wording, and
 * hasOwnName() chooses the grammar around it.
 */
#include "platform/errortext/controltext.h"

#include <QStringList>

namespace {

bool isControl(QChar c) { return c.category() == QChar::Other_Control; }

// Must name the same characters as the cases of controlCharacterName(), or the article and the
// name no longer fit.
bool hasOwnName(QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// "a", "a und b", "a, b und c".
QString listed(QStringList items) {
  // value(0) gives an empty string for an empty list.
  if (items.size() < 2) return items.value(0);
  const QString last = items.takeLast();
  return items.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

// A control character's name: "Tabulator", "Zeilenumbruch", "Wagenrücklauf",
// else "Steuerzeichen 7".
QString controlCharacterName(QChar c) {
  switch (c.unicode()) {
  case '\t': return QStringLiteral("Tabulator");
  case '\n': return QStringLiteral("Zeilenumbruch");
  case '\r': return QStringLiteral("Wagenrücklauf");
  default: return QStringLiteral("Steuerzeichen %1").arg(c.unicode());
  }
}

} // namespace

QString visibleText(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    if (isControl(c)) shown += QLatin1Char('[') + controlCharacterName(c) + QLatin1Char(']');
    else shown += c;
  }
  return shown;
}

// Does not check that `c` is a control character; the caller must.
QString controlCharacterPhrase(QChar c) {
  if (hasOwnName(c)) return QStringLiteral("ein Steuerzeichen (") + controlCharacterName(c) + QLatin1Char(')');
  return QStringLiteral("das ") + controlCharacterName(c);
}

QString controlCharacters(const QString& text) {
  QStringList kinds;
  for (const QChar c : text) {
    if (!isControl(c)) continue;
    const QString kind = hasOwnName(c) ? QStringLiteral("einen ") + controlCharacterName(c)
                                       : QStringLiteral("ein Steuerzeichen (Code %1)").arg(c.unicode());
    // Kinds are compared by wording, so codes 7 and 27 are listed separately while two tabs give
    // one entry.
    if (!kinds.contains(kind)) kinds << kind;
  }
  return listed(kinds);
}

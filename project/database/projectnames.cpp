#include "project/database/projectnames.h"

#include <QStringList>

#include "lib/kv_class/fieldedit.h"

namespace {

bool isControl(QChar c) { return c.category() == QChar::Other_Control; }

// The name of a control character in a box: "Zeilenumbruch", "Steuerzeichen 27".
QString controlName(QChar c) {
  switch (c.unicode()) {
  case '\n': return QStringLiteral("Zeilenumbruch");
  case '\r': return QStringLiteral("Wagenrücklauf");
  case '\t': return QStringLiteral("Tabulator");
  default: return QStringLiteral("Steuerzeichen %1").arg(c.unicode());
  }
}

// "a", "a und b", "a, b und c".
QString listed(QStringList items) {
  if (items.size() < 2) return items.value(0);
  const QString last = items.takeLast();
  return items.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

} // namespace

QString controlCharacters(const QString& text) {
  QStringList kinds;
  for (const QChar c : text) {
    if (!isControl(c)) continue;
    const QString name = controlName(c);
    const QString kind = name.startsWith(QLatin1String("Steuerzeichen"))
                             ? QStringLiteral("ein Steuerzeichen (Code %1)").arg(c.unicode())
                             : QStringLiteral("einen ") + name;
    if (!kinds.contains(kind)) kinds << kind;
  }
  return listed(kinds);
}

QString shownWithControls(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) shown += isControl(c) ? QLatin1Char('[') + controlName(c) + QLatin1Char(']') : QString(c);
  return shown;
}

QString projectNameRefusal(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("Der Projektname ist leer.");
  if (const QString controls = controlCharacters(name); !controls.isEmpty())
    return QStringLiteral("Der Projektname\r\n") + shownWithControls(name) + QStringLiteral("\r\nenthält ") + controls +
           QLatin1Char('.');
  // The name is stored and becomes the folders' name: nothing is made with
  // a letter the table cannot store.
  if (const QString letters = textRefusal(QStringLiteral("P_NAME"), 0, name); !letters.isEmpty()) return letters;
  // The name becomes a folder below the base folder: it must not lead out of
  // it or name a drive.
  if (name.contains(QLatin1String("..")) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) ||
      name.contains(QLatin1Char(':')))
    return QStringLiteral("Der Projektname\r\n") + name +
           QStringLiteral("\r\nenthält eine Verzeichnisangabe (\"..\", \"\\\", \"/\" oder \":\").\r\n"
                          "Der Projektname wird zum Namen der Projektverzeichnisse: er darf kein Verzeichnis nennen.");
  if (name.size() > kProjectFieldWidth)
    return QStringLiteral("Der Projektname ist zu lang: er darf höchstens %1 Zeichen haben!").arg(kProjectFieldWidth);
  return {};
}

QString projectFolderRefusal(const QString& field, const QString& folder) {
  QString kept = folder;
  while (kept.endsWith(QLatin1Char(' '))) kept.chop(1); // the field's padding
  const QString head = QStringLiteral("Das Verzeichnis im Feld ") + field + QStringLiteral("\r\n");
  if (const QString controls = controlCharacters(kept); !controls.isEmpty())
    return head + shownWithControls(kept) + QStringLiteral("\r\nenthält ") + controls + QLatin1Char('.');
  if (const QString letters = textRefusal(field, 0, kept); !letters.isEmpty()) return letters;
  if (kept.size() > kProjectFieldWidth)
    return head + kept +
           QStringLiteral("\r\nist zu lang: es darf höchstens %1 Zeichen haben!").arg(kProjectFieldWidth);
  return {};
}

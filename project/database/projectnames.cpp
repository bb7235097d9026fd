#include "project/database/projectnames.h"

#include "lib/kv_class/fieldedit.h"
#include "platform/errortext/controltext.h"
#include "platform/winpath/winpath.h"

QString projectNameRefusal(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("Der Projektname ist leer.");
  if (const QString controls = controlCharacters(name); !controls.isEmpty())
    return QStringLiteral("Der Projektname\r\n") + visibleText(name) + QStringLiteral("\r\nenthält ") + controls +
           QLatin1Char('.');
  // The name is stored and becomes the folders' name: nothing is made with
  // a letter the table cannot store.
  if (const QString letters = textRefusal(QStringLiteral("P_NAME"), 0, name); !letters.isEmpty()) return letters;
  // The name becomes a folder below the base folder: it must not lead out of
  // it, name the base folder itself or name a drive. Dots within a name
  // ("Abschnitt 1..3") are part of the folder's name.
  if (!winpath::isPlainName(name))
    return QStringLiteral("Der Projektname\r\n") + name +
           QStringLiteral("\r\nenthält eine Verzeichnisangabe (\"\\\", \"/\" oder \":\") oder ist \".\" oder \"..\".\r\n"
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
    return head + visibleText(kept) + QStringLiteral("\r\nenthält ") + controls + QLatin1Char('.');
  if (const QString letters = textRefusal(field, 0, kept); !letters.isEmpty()) return letters;
  if (kept.size() > kProjectFieldWidth)
    return head + kept +
           QStringLiteral("\r\nist zu lang: es darf höchstens %1 Zeichen haben!").arg(kProjectFieldWidth);
  return {};
}

#include "lib/kv_class/typedmessagebox.h"

ui::MessageBoxRequest TypedMessageBox(const QString& type, const QString& caption, const QString& text, QString* kind) {
  // Of a type longer than a box shows, no more is upper-cased than it shows.
  const QString upper = type.trimmed().left(ui::kBoxTextCharacters).toUpper();
  if (kind) *kind = upper;
  ui::MessageBoxRequest box;
  box.topMost = true;
  box.icon = ui::BoxIcon::Information;
  if (upper == QLatin1String("INFO") || upper == QLatin1String("WARNING") || upper == QLatin1String("ERROR")) {
    box.caption = caption;
    box.text = QString(text).replace(QLatin1Char('|'), QStringLiteral("\r\n"));
    if (upper == QLatin1String("WARNING")) box.icon = ui::BoxIcon::Warning;
    if (upper == QLatin1String("ERROR")) box.icon = ui::BoxIcon::Error;
  } else {
    box.caption = QStringLiteral("Programmfehler");
    box.text = QStringLiteral("Messagebox vom Typ ") + upper + QStringLiteral(" nicht verfügbar!");
  }
  return box;
}

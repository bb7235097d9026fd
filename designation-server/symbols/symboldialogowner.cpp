/*
 * Warns in a box over the given dialog that a preview cannot be shown, ignoring both text
 * arguments.
 */
#include "designation-server/symbols/symboldialogowner.h"

#include "platform/ui/messagebox.h"

void SymbolDialogOwner::reportThumbnailError(QWidget* dialog, const QString&, const QString&) {
  ui::warningBox(dialog, QStringLiteral("Systemmeldung"),
                 QStringLiteral("Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!"));
}

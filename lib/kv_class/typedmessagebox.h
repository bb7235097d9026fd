#pragma once
// The message box an automation client asks for by type (SHOWMESSAGE of both
// programs): the type, trimmed and in any case, "INFO", "WARNING" or "ERROR"
// shows `text` with every "|" as a line break under `caption`, with the
// type's icon; any other type shows "Messagebox vom Typ <TYPE> nicht
// verfügbar!" under "Programmfehler" with the information icon. The box has
// no owner and an OK button, stands in front of every window and is brought
// to the foreground. `kind` receives the trimmed, upper-cased type (as far as
// a box shows it: a type longer than that names no box either way).
#include "platform/ui/messagebox.h"

ui::MessageBoxRequest TypedMessageBox(const QString& type, const QString& caption, const QString& text,
                                      QString* kind = nullptr);

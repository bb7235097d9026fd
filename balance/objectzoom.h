#pragma once
// Zooming AutoCAD to one drawing object of a balance: the balance pages, the
// schema view and the object list send the CAD side
//   (C:OBJZEIG "<handle>")
// followed by one blank, the handle without surrounding blanks as an
// AutoLISP string (lispString: balance tables are written by any automation
// client), and then bring AutoCAD's window to the front.
#include <QString>
#include <optional>

class QWidget;

// The zoom command for `handle`; nothing, with the reason in `refusal`,
// for a handle no LISP string can carry.
std::optional<QString> objectZoomCommand(const QString& handle, QString* refusal = nullptr);
// Sends the zoom command for `handle` through the command channel, then
// shows AutoCAD in front. A handle that cannot be sent sends nothing: a
// warning over `owner` says why.
void ZOOMTOOBJECT(const QString& handle, QWidget* owner = nullptr);

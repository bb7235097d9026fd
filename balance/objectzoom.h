#pragma once
// Zooming AutoCAD to one drawing object of a balance: the balance pages, the
// schema view and the object list send the CAD side
//   (C:OBJZEIG "<handle>")
// followed by one blank, the handle without surrounding blanks and escaped
// as an AutoLISP string (balance tables are written by any automation
// client), and then bring AutoCAD's window to the front.
#include <QString>

QString objectZoomCommand(const QString& handle);
// Sends the zoom command for `handle` through the command channel, then
// shows AutoCAD in front.
void ZOOMTOOBJECT(const QString& handle);

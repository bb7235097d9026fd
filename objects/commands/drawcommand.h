#pragma once
// Drawing an object in AutoCAD: the command that sends the object's command
// line (built by objectDrawLine, lib/cv_server/drawline.h).
#include <QString>

class QWidget;
class dbGeneralDBServer;

// PBDRAW: makes AutoCAD visible, sends the current record's command line and
// brings AutoCAD to the front. An object with neither a kind nor its own
// command is not sent: a warning names it. Nor is one whose key number or
// own command the line refuses: the warning says why and names it. An error
// raised on the way is shown as the warning "Beim Zeichnen des Objektes ist
// ein Fehler aufgetreten." with its description. With no object current
// (the root) nothing happens. Returns the line sent, "" when none was.
QString drawObject(QWidget* owner, const dbGeneralDBServer& table);

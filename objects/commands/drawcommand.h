#pragma once
// Drawing an object in AutoCAD: the command line the CAD-side add-on runs for
// one object record, and the command that sends it.
#include <QString>

class QWidget;
class dbGeneralDBServer;

// The command line for an object, or "" when it has none:
// - its own command (`objbef` "1"): "(" + trimmed `befehl` + " \"" + the
//   trimmed key number as an AutoLISP string + "\") ";
// - else by kind: 1 "cv-fläche ", 2 "cv-markierung ", 3 "cv-punkt ", each
//   followed by the key number without trailing blanks and one blank.
QString drawCommandLine(const QString& objbef, const QString& befehl, const QString& codeNr, int flaeche);

// The same for the current record of `table` (fields OBJBEF, BEFEHL, CODE_NR
// and FLAECHE; a table without OBJBEF draws by kind).
QString drawCommandLine(const dbGeneralDBServer& table);

// PBDRAW: makes AutoCAD visible, sends the object's command line and brings
// AutoCAD to the front. An object with neither a kind nor its own command is
// not sent: a warning names it. An error raised on the way is shown as the
// warning "Beim Zeichnen des Objektes ist ein Fehler aufgetreten." with its
// description. With no object current (the root) nothing happens. Returns
// the line sent, "" when none was.
QString drawObject(QWidget* owner, const dbGeneralDBServer& table);

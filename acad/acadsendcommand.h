#pragma once
// The command channel: every command line the program sends to the CAD-side
// add-on goes through ACADSENDCOMMAND.
#include <QString>

#include "lib/cv_acad/cv_acad.h" // lispString

// Hands `line` to AutoCAD's command line, byte for byte as given (the caller
// ends it with its blank): releases 15 and 16 through the active document's
// SENDCOMMAND, release 14 through the DDE service "autocad.r14.dde", topic
// "SYSTEM"; a release text with none of them sends nothing. Refreshes
// gcAcadCaption first. Guarded: a line that cannot be delivered within the
// time-out (counted from the call, the caption read included) is dropped
// silently.
void ACADSENDCOMMAND(const QString& line);

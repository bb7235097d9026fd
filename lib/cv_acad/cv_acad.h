#pragma once
// The maker's AutoCAD library for programs that bind AutoCAD themselves (the
// planning-designation server): the running AutoCAD, a command line to its
// active drawing, and its preferences by selector.
#include <QString>
#include <QVariant>

#include "platform/automation/object.h"

// The running AutoCAD ("AutoCAD.Application"); a null object when none runs.
// No AutoCAD is started: one without the CAD-side add-on is of no use.
automation::Object GetAcadApp();
// Hands `command` unchanged to the command line of AutoCAD's active drawing:
// releases 15 and 16 through SENDCOMMAND, release 14 through its DDE service
// "autocad.r14.dde", topic "SYSTEM". False when no AutoCAD runs or the line
// was refused.
bool AcadCMD(const QString& command);
// A property of the running AutoCAD by selector (without case): SUPPORTPATH,
// PRINTERSTYLESHEETPATH and ACTIVEPROFILE from the preferences where the
// release keeps them, CAPTION and VERSION from the application. NIL when no
// AutoCAD runs, the call failed or the selector is unknown.
QVariant AcadGetProperty(const QString& selector);

// `text` made fit to stand between the double quotes of an AutoLISP string:
// every backslash and double quote escaped with a backslash.
QString lispEscaped(const QString& text);

#pragma once
// The maker's AutoCAD library for programs that bind AutoCAD themselves (the
// planning-designation server): the running AutoCAD, a command line to its
// active drawing, and its preferences by selector.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "platform/automation/object.h"
#include "platform/errortext/controltext.h"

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

// The one way a text goes into a command line as an AutoLISP string: `text`
// between double quotes, every backslash and double quote escaped with a
// backslash, a line break, carriage return and tab written as LISP writes
// them (\n, \r, \t), every other character as it is. A text holding any
// other control character has no LISP string that AutoCAD's command line
// takes whole: it is refused (nothing is returned) and `refusal`, when
// given, says why in German, naming the text and the character.
std::optional<QString> lispString(const QString& text, QString* refusal = nullptr);
// The AutoLISP strings of `texts`, in their order, for a series of lines
// that is sent whole or not at all: nothing when lispString refuses one of
// them (`refusal` then names it and says why).
std::optional<QStringList> lispStrings(const QStringList& texts, QString* refusal = nullptr);

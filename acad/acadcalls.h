#pragma once
// The guarded calls on AutoCAD, chosen by a selector (a symbol: its name,
// compared without case). They hide where AutoCAD release 14 and releases 15
// and 16 keep preferences and profiles, and how a drawing is opened. A
// selector an operation does not know makes it do nothing and return NIL.
// Every call runs under the time-out guard (acadguard.h); a call that gives
// up returns its give-up value, and nothing is shown or logged.
#include <QString>
#include <QVariant>
#include <QVariantList>

// The dispatcher: LOADARX, QUIT, ZOOMEXTENTS, SAVEAS, OPEN, LISTARX and
// UNLOADARX; only args[0] is used, by the selectors that take an argument
// (a missing one fails every attempt). Gives up with NIL; OPEN returns NIL.
QVariant ACADCOMMAND(const QString& selector, const QVariantList& args = {});
// Unloads those of the named ARX applications that AutoCAD lists as loaded
// (names upper-cased, ".ARX" appended unless present). Not guarded itself.
void ACADUNLOADARX(const QStringList& names);
// The getter: SUPPORTPATH, PRINTERSTYLESHEETPATH, ACTIVEPROFILE, CAPTION,
// VISIBLE (true when AutoCAD reports -1) and ACTIVEDOCUMENT. Gives up with NIL.
QVariant ACADGETPROP(const QString& selector);
// The setter: VISIBLE, SUPPORTPATH, PRINTERSTYLESHEETPATH and ACTIVEPROFILE.
void ACADSETPROP(const QString& selector, const QVariant& value);
// A system variable of the active document, named by the selector in upper
// case. Gives up with false.
QVariant ACADGETVARIABLE(const QString& selector);

#pragma once
// AutoCAD's main window, found by its title as the window system's
// find-window function finds it. AutoCAD runs as a program of its own whose
// window we cannot reach directly; it answers for its window through its
// application object (CAPTION, HWND, WINDOWSTATE, VISIBLE). `acad` is the
// AutoCAD to ask; a null object asks the running one (GetAcadApp). The
// program's own windows are found by GETWINDOWHANDLE (frame/globals).
#include <QString>

#include "platform/automation/object.h"

// The handle of AutoCAD's main window when its title is `title` (compared
// without case, as the window system does); 0 when AutoCAD's window has
// another title, no AutoCAD answers, or the title is empty.
quint64 findAcadWindow(const QString& title, const automation::Object& acad = {});
// Shows AutoCAD's window `handle` maximised or in its normal state (which
// shows a hidden window).
void showAcadWindow(quint64 handle, bool maximised, const automation::Object& acad = {});
// Brings AutoCAD's shown window `handle` to the foreground and makes it the
// active one; a hidden or minimised window stays as it is. False when
// `handle` is not AutoCAD's window.
bool setAcadForegroundWindow(quint64 handle, const automation::Object& acad = {});

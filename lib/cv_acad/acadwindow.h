#pragma once
// Top-level windows by title, as the window system's find-window function
// sees them: this program's own windows and AutoCAD's main window. AutoCAD
// runs as a separate program whose window we cannot reach directly; it
// answers for its window through its application object (CAPTION, HWND,
// WINDOWSTATE, VISIBLE).
#include <QString>

// The handle of the top-level window titled `title` (compared without case,
// as the window system does); 0 when there is none or the title is empty.
quint64 findTopLevelWindow(const QString& title);
// Shows the window maximised or in its normal state.
void showTopLevelWindow(quint64 handle, bool maximised);
// Makes the window the foreground window; false when that was refused.
bool setForegroundWindow(quint64 handle);

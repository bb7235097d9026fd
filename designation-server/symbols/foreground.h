#pragma once
// The server's dialogs bring themselves in front of AutoCAD: the server has
// no window of its own that the window system would let them follow.
class QWidget;

namespace symbols {
// Raises `window` and makes it the active window.
void bringToForeground(QWidget* window);
} // namespace symbols

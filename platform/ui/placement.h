#pragma once
// Where a window of its own opens: centred over the window of its owner (the
// shell window, say), as the window library's CENTER placed it, and kept on
// the owner's screen; without an owner, centred on the screen.
class QWidget;

namespace ui {

// Moves `window` (a top-level window, shown or not) so that it is centred
// over the window `owner` belongs to, its frame within the available area
// of that window's screen.
void centreOver(QWidget* window, const QWidget* owner);

} // namespace ui

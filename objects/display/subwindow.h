#pragma once
// What the sub-windows of the display pages share.
class MyDataWindow;
class QWidget;

// A sub-window on a page: its form laid out in dialog units and bound to
// the table (its block-name edits take names only), the sub-window put where the page's invisible placeholder
// with control id `id` stands, at the placeholder's size.
void placeSubWindow(MyDataWindow* subWindow, QWidget* page, int id);

// Whether a notification of the table means another record became current
// (moved to, appended, deleted, the table re-read), as against a field of
// the same record changing.
constexpr bool isRecordChange(int code) { return code == 3 || code == 8 || code == 9 || code == 10; }

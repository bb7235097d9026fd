#pragma once
// Choosing an item of a context menu as a user does, through Qt's own event
// path rather than by triggering the action: the test makes the window show
// its menu (a context-menu event, as a right click sends it, which runs the
// window's exec() or popup() of the menu), and once the menu shows, the
// item's underlined letter is typed into it or the item is clicked. The
// command then runs inside the menu's own key or mouse handling, as it does
// for the user:
//
//   ASSERT_TRUE(testsupport::chooseFromMenu(menu, item, testsupport::MenuChoice::Key,
//                                           [&] { testsupport::requestContextMenu(tree->viewport(), at); }));
//
// It returns once the menu has closed and the command has returned. It
// fails, naming what it waited for, when the menu did not show, when the
// item did not take the key or the click (the menu is closed then), and
// when the menu was deleted while its own key or mouse handling ran, which
// Qt does not survive (it writes into the menu afterwards).
#include <QPoint>
#include <functional>
#include <gtest/gtest.h>

#include "tests/support/waitbound.h"

class QAction;
class QMenu;
class QWidget;

namespace testsupport {

enum class MenuChoice { Key, Click };

::testing::AssertionResult chooseFromMenu(QMenu* menu, QAction* item, MenuChoice how,
                                          const std::function<void()>& open, int ms = kWaitMs);

// Sends `widget` the context-menu event a right click at `pos` (in the
// widget's coordinates) sends; returns once the widget has handled it (for a
// menu run by exec(), once the menu has closed).
void requestContextMenu(QWidget* widget, const QPoint& pos);

} // namespace testsupport

#pragma once
// Waiting in a test: for a condition, for a process to end. Every wait serves
// the events of this process meanwhile (a dialog, a bus call, a QProcess's
// end all arrive as events), ends at its bound well before ctest's time-out
// (120 s), and says on failure what it waited for:
//
//   ASSERT_TRUE(testsupport::waitUntil("the shell window", [&] { return shell(); }));
//   ASSERT_TRUE(testsupport::waitForEnd(program, "korvalis after ENDWINDOW"));
#include <QString>
#include <functional>
#include <gtest/gtest.h>

#include "tests/support/waitbound.h"

class QProcess;
class QWidget;

namespace testsupport {

// Serves events until `done` answers true; fails naming `what` when `ms`
// passed first.
::testing::AssertionResult waitUntil(const QString& what, const std::function<bool()>& done, int ms = kWaitMs);

// Waits until the window of `widget` is exposed (on the screen, offscreen
// too), as QTest::qWaitForWindowExposed() does, bounded like every wait here.
::testing::AssertionResult waitForExposed(QWidget* widget, const QString& what, int ms = kWaitMs);

// Waits until `process` has ended, however it ended: within the wait, or
// earlier while an event loop ran (a bus call, another wait), when
// QProcess::waitForFinished() would answer false at once. Fails naming
// `what` when it still runs after `ms` or never started. The exit code and
// status are the caller's to check.
::testing::AssertionResult waitForEnd(QProcess& process, const QString& what, int ms = kWaitMs);

} // namespace testsupport

/*
 * Polls a condition while serving this process's events, so that what arrives as an event can make
 * it true. The loop and the time limit live in waitUntil(); waitForExposed() and waitForEnd() hand
 * it a condition, and waitForEnd() afterwards tells a program that never started from one that
 * ended.
 */
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace testsupport {

::testing::AssertionResult waitUntil(const QString& what, const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  // The condition is asked before the clock, so one that already holds succeeds even with a bound
  // of 0.
  while (!done()) {
    if (clock.hasExpired(ms))
      return ::testing::AssertionFailure() << "gave up waiting for " << what.toStdString() << " after " << ms << " ms";
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents() does not carry out deleteLater(), so without this line such objects would
    // outlive the wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForExposed(QWidget* widget, const QString& what, int ms) {
  return waitUntil(what + QStringLiteral(" on the screen"), [widget] {
    const QWindow* window = widget->window()->windowHandle();
    return window && window->isExposed();
  }, ms);
}

::testing::AssertionResult waitForEnd(QProcess& process, const QString& what, int ms) {
  const std::string name = (process.program() + QLatin1Char(' ') + process.arguments().join(QLatin1Char(' '))).toStdString();
  if (!waitUntil(what + QStringLiteral(" to end"), [&] { return process.state() == QProcess::NotRunning; }, ms))
    return ::testing::AssertionFailure() << what.toStdString() << " (" << name << ") still runs after " << ms << " ms";
  // (a program that cannot be executed is reported only after start() returned)
  if (process.error() == QProcess::FailedToStart)
    return ::testing::AssertionFailure() << what.toStdString() << " (" << name << ") did not start: "
                                         << process.errorString().toStdString();
  return ::testing::AssertionSuccess();
}

} // namespace testsupport

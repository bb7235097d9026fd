#include "tests/support/menu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "tests/support/wait.h"

namespace testsupport {
namespace {
// Often enough that a test does not wait noticeably for the menu.
constexpr int kLookMs = 10;
} // namespace

::testing::AssertionResult chooseFromMenu(QMenu* menu, QAction* item, MenuChoice how,
                                          const std::function<void()>& open, int ms) {
  if (!menu || !item) return ::testing::AssertionFailure() << "no menu, or no item to choose in it";
  const std::string name = item->text().toStdString();
  const std::string way = how == MenuChoice::Key ? "its key" : "a click";
  const QKeySequence mnemonic = QKeySequence::mnemonic(item->text());
  if (how == MenuChoice::Key && mnemonic.isEmpty())
    return ::testing::AssertionFailure() << "the item \"" << name << "\" has no underlined letter";

  struct {
    bool shown = false;     // the menu showed and the choice is on its way
    bool handling = false;  // the menu handles the key or the click
    bool handled = false;   // ... and has returned
    bool triggered = false; // the item ran its command
    bool deleted = false;   // the menu was deleted while handling
    bool untaken = false;   // the menu stayed open after the choice
  } s;
  QPointer<QMenu> guarded(menu);
  QObject watch; // the connections below end with this call
  QObject::connect(menu, &QObject::destroyed, &watch, [&s] { s.deleted = s.deleted || s.handling; });
  QObject::connect(item, &QAction::triggered, &watch, [&s] { s.triggered = true; });

  const auto choose = [&] {
    s.handling = true;
    if (how == MenuChoice::Key) {
      // the letter alone, as typed into an open menu
      QTest::keyClick(guarded.data(), mnemonic[0].key());
    } else {
      const QPoint at = guarded->actionGeometry(item).center();
      QTest::mouseMove(guarded.data(), at);
      QTest::mouseClick(guarded.data(), Qt::LeftButton, {}, at);
    }
    s.handling = false;
    s.handled = true;
  };
  QTimer look;
  look.setInterval(kLookMs);
  QElapsedTimer clock;
  QObject::connect(&look, &QTimer::timeout, &watch, [&] {
    if (!guarded) return;
    if (!s.shown) {
      if (!guarded->isVisible()) return;
      s.shown = true;
      clock.start();
      // Outside this timer's event: the command may run event loops.
      QMetaObject::invokeMethod(guarded.data(), choose, Qt::QueuedConnection);
      return;
    }
    // A choice the menu did not take leaves it open: it is closed, so that
    // its exec() returns and the test goes on.
    if (guarded->isVisible() && (s.handled || clock.hasExpired(ms))) {
      s.untaken = true;
      guarded->close();
    }
  });
  look.start();
  open();
  const ::testing::AssertionResult done =
      waitUntil(QStringLiteral("the menu to show and take %1").arg(QString::fromStdString(way)),
                [&] { return s.handled || s.untaken; }, ms);
  look.stop();
  if (guarded && guarded->isVisible()) guarded->close();
  if (s.deleted)
    return ::testing::AssertionFailure() << "the menu was deleted while it handled " << way << " on \"" << name
                                         << "\" (by the command it ran)";
  if (!done) return done;
  if (s.untaken || !s.triggered)
    return ::testing::AssertionFailure() << "the item \"" << name << "\" did not take " << way;
  return ::testing::AssertionSuccess();
}

void requestContextMenu(QWidget* widget, const QPoint& pos) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
  QApplication::sendEvent(widget, &event);
}

} // namespace testsupport

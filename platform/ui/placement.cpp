#include "platform/ui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui {

namespace {

// What the window system puts around a window: known once a window is on
// the screen; a window of ours not shown yet gets what its owner has.
QMargins frameOf(const QWidget* window) {
  const QRect frame = window->frameGeometry(), inner = window->geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

} // namespace

void centreOver(QWidget* window, const QWidget* owner) {
  const QWidget* over = owner ? owner->window() : nullptr;
  QScreen* screen = over ? over->screen() : window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  // Inside over inside: the frames of both are the window system's alike.
  const QRect area = over ? over->geometry() : available;
  if (!area.isValid()) return;
  const QMargins frame = window->isVisible() || !over ? frameOf(window) : frameOf(over);
  const QSize size = window->size();
  QRect outer(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
  outer = outer.marginsAdded(frame);
  if (available.isValid()) {
    outer.moveLeft(qBound(available.left(), outer.left(), qMax(available.left(), available.right() + 1 - outer.width())));
    outer.moveTop(qBound(available.top(), outer.top(), qMax(available.top(), available.bottom() + 1 - outer.height())));
  }
  window->setGeometry(outer.marginsRemoved(frame));
}

} // namespace ui

/*
 * Raises the given window, then makes it active; the pointer must not be null.
 */
#include "designation-server/symbols/foreground.h"

#include <QWidget>

namespace symbols {

void bringToForeground(QWidget* window) {
  window->raise();
  window->activateWindow();
}

} // namespace symbols

#include "designation-server/debugwindow.h"

#include <QCoreApplication>

DebugWindow::DebugWindow() {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kTitle);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  setGeometry(0, 0, 500, 0);
}

// Closing the window (it deletes itself) ends the message loop.
DebugWindow::~DebugWindow() { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); }

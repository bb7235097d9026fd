#include "platform/ui/application.h"

#include <QThread>

#include "platform/automation/dispatcher.h"

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  // A deferred deletion is no handler of its object: the deletion hold
  // decides on it. Other threads' objects have no windows.
  if (event->type() == QEvent::DeferredDelete || QThread::currentThread() != thread())
    return QApplication::notify(receiver, event);
  const automation::HandlerRun handler(receiver);
  return QApplication::notify(receiver, event);
}

} // namespace ui

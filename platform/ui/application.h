#pragma once
// The application class under every program of the suite and its tests:
// each event it delivers to an object of the main thread is a handler run
// of that object (automation::HandlerRun, platform/automation/dispatcher.h),
// so that a window, or anything it owns, is never deleted while a handler
// of it is still on the stack: its close question, a tree's signal, a menu's
// key or click handling with the command it runs. A deletion asked for
// meanwhile, by the user or by an automation client, takes effect once the
// outermost of them has returned.
#include <QApplication>

namespace ui {

class Application : public QApplication {
public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ui

// The planning-designation server CVFSServ: the server object and its
// message loop.
#include <memory>

#include "designation-server/cvfsserv.h"
#include "designation-server/debugwindow.h"
#include "designation-server/serverapplication.h"
#include "platform/automation/classregistry.h"
#include "platform/automation/server.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/dialogstyle.h"

// The program's start function: the server object, then, unless a
// registration switch ended the program or the server could not be reached,
// the debug window of a start by hand and the message loop until QUIT (or
// until the debug window is closed).
int START() {
  CVFSSERV server(QCoreApplication::arguments());
  CVFSSERV* app = CVFSSERV::GETAPPOBJECT();
  if (app->REGISTRATIONEXIT() || app->unreachable()) return app->exitCode();
  if (app->component()->isInteractive()) {
    auto* debugWindow = new DebugWindow;
    debugWindow->showMinimized();
  }
  if (!app->quitRequested()) QCoreApplication::exec();
  app->component()->shutDown();
  return 0;
}

int main(int argc, char** argv) {
  // Registering needs no window system: without one, a run with a
  // registration switch has a plain application object (its box, if any,
  // goes to standard error).
  if (!ui::windowSystemReachable() && automation::hasRegistrationSwitch(argc, argv)) {
    QCoreApplication application(argc, argv);
    ui::logMessageBoxesFromEnvironment();
    return START();
  }
  ServerApplication application(argc, argv);
  ui::prepareProgram();
  // Tests that start the program collect its boxes (CIVITECT_MESSAGEBOX_LOG).
  ui::logMessageBoxesFromEnvironment();
  // A settings file that cannot be read is said in a box.
  ui::showUnreadableFilesInBoxes();
  return START();
}

// The main program korvalis: the application object KRV2000 and its event loop.
#include "app/errorhandler.h"
#include "app/krv2000.h"
#include "platform/automation/classregistry.h"
#include "platform/automation/server.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/dialogstyle.h"

// The program's start function: creates the application object and, unless
// a registration switch ended the program or another korvalis runs already,
// runs the start-up and the event loop; then shuts the automation component
// down.
int START() {
  KRV2000 app;
  if (app.REGISTRATIONEXIT()) return app.exitCode();
  // Another korvalis serves this user already.
  if (const std::optional<int> code = app.endWhenUnreachable()) return *code;
  int code = 0;
  try {
    app.START();
  } catch (...) {
    // An error of the start-up itself (outside every event): the handler
    // in force shows it, and the start it broke off ends the program.
    handleError(std::current_exception());
    code = 1;
  }
  app.component()->shutDown();
  return code ? code : app.exitCode();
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
  KorvalisApplication application(argc, argv);
  ui::prepareProgram();
  // Tests that start the program collect its boxes (CIVITECT_MESSAGEBOX_LOG).
  ui::logMessageBoxesFromEnvironment();
  // A settings file that cannot be read is said in a box.
  ui::showUnreadableFilesInBoxes();
  return START();
}

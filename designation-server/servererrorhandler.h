#pragma once
// The server's error handlers. SERVERERRORHANDLER decides by the error's
// sub-system (automation-client errors pass silently, AutoCAD and drawing
// preview errors in a "Systemmeldung" box, a file that cannot be opened in a
// "Fehler" box); any other error sounds the error beep and goes to the
// standard handler that POSTINIT saved. The dialogs put it in force around
// their drawing-preview work (ERRORBLOCK, frame/globals/errorblock.h) and put
// the standard one back afterwards. IGNOREERRORHANDLER does nothing: while it
// is in force errors are ignored.
#include "frame/globals/errorblock.h"

bool SERVERERRORHANDLER(const ApplicationError& error);
bool IGNOREERRORHANDLER(const ApplicationError& error);

// The standard handler POSTINIT found in force.
void saveStandardErrorHandler(ErrorHandler handler);
ErrorHandler standardErrorHandler();

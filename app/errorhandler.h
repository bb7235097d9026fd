#pragma once
// What korvalis does with an error that no routine catches: the error object
// of an exception, the application's handler (installed by the start-up once
// AutoCAD runs), and the barrier around the event delivery that hands such
// an error to the handler in force (frame/globals/errorblock.h), ends the
// operation that raised it and goes on with the event loop.
#include <exception>

#include "frame/globals/errorbarrier.h"

// The error object of an exception: an AutoCAD call's error keeps its
// sub-system, code and description; a table file that cannot be opened is
// "BASE" 21 with the file's name; another table error is "BASE" 0; anything
// else is "Civitect" 0 with its description.
ApplicationError errorObjectOf(std::exception_ptr exception);

// Automation-client errors pass silently; AutoCAD errors and errors of the
// DWG thumbnail are shown in a "Systemmeldung" box; a file that cannot be
// opened ("BASE", code 21) in a "Fehler" box; anything else sounds the error
// beep and goes to the standard handler kept in the global store as
// BSTDERROR, whose result it returns.
bool APPLICATIONERRORHANDLER(const ApplicationError& error);

// Hands `exception` to the handler in force; answers its error object.
ApplicationError handleError(std::exception_ptr exception);

// korvalis's application: an exception that leaves an event handler or a
// call of an automation client goes to the handler in force.
class KorvalisApplication : public ErrorBarrierApplication {
public:
  KorvalisApplication(int& argc, char** argv) : ErrorBarrierApplication(argc, argv, &errorObjectOf) {}
};

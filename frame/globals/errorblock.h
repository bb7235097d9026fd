#pragma once
// The error handler in force: what the program does with an error that no
// routine catches. The standard handler is in force from the start; the
// start-up installs the application's handler, the shut-down its own.
#include <QMetaType>
#include <QString>
#include <exception>

struct ApplicationError {
  QString subSystem;
  int genCode = 0;
  QString description;
  QString fileName;
};

// An error handler: true when it handed the error to the recovery point
// itself, false when the error went on to the standard handler.
using ErrorHandler = bool (*)(const ApplicationError&);
Q_DECLARE_METATYPE(ErrorHandler)

// The runtime's own handler: the error in a "Fehler" box and in the log.
bool STANDARDERRORHANDLER(const ApplicationError& error);

// The handling by sub-system that the programs' own handlers share:
// automation-client errors pass silently; AutoCAD errors and errors of the
// DWG thumbnail (with the drawing below the text when the error names one)
// are shown in a "Systemmeldung" box; a file that cannot be opened ("BASE",
// code 21) in a "Fehler" box; anything else sounds the error beep and goes
// to `standard` (nullptr: STANDARDERRORHANDLER), whose result it answers.
bool handleBySubSystem(const ApplicationError& error, ErrorHandler standard);

// The error object of an exception that is not the AutoCAD guard's: an
// automation call's error keeps its sub-system, code and description, a
// control's error also the file it names; a table file that cannot be
// opened is "BASE" 21 with the file's name; another table error is "BASE"
// 0; anything else is "Civitect" 0 with its description.
ApplicationError errorObjectOfException(std::exception_ptr exception);

// Installs `handler` (nullptr: the standard one) as the handler in force.
void ERRORBLOCK(ErrorHandler handler);
ErrorHandler errorBlock();


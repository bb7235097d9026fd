#pragma once
// Pieces of the start-up sequence that other parts of the program and the
// tests use.
#include <QString>

// The application's error handler: what the program does with an error that
// reaches it (installed by the start-up, in force to the end).
struct ApplicationError {
  QString subSystem;
  int genCode = 0;
  QString description;
  QString fileName;
};
// Automation-client errors pass silently; AutoCAD errors and errors of the
// DWG thumbnail are shown in a "Systemmeldung" box; a file that cannot be
// opened ("BASE", code 21) in a "Fehler" box; anything else sounds the error
// beep and goes to the standard handler (the log). Returns true when the
// error is handled here, false when it went to the standard handler.
bool APPLICATIONERRORHANDLER(const ApplicationError& error);

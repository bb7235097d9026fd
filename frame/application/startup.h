#pragma once
// Pieces of the start-up sequence that other parts of the program and the
// tests use.
#include <QString>

class MYSHELLWINDOW;

// The start-up's additions to the shell's menu: the maintenance item when
// the environment variable "Civitect" is "CVNT14", and the recent projects
// (HKCU …\Projekte "1" to "5") before "&Beenden", followed by a separator
// when there is at least one.
void PREPARESHELLMENU(MYSHELLWINDOW* shell);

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

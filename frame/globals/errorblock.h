#pragma once
// The error handler in force: what the program does with an error that no
// routine catches. The standard handler is in force from the start; the
// start-up installs the application's handler, the shut-down its own.
#include <QMetaType>
#include <QString>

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

// Installs `handler` (nullptr: the standard one) as the handler in force.
void ERRORBLOCK(ErrorHandler handler);
ErrorHandler errorBlock();

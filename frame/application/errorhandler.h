#pragma once
// What korvalis does with an error that no routine catches: the error object,
// the standard handler (in force from the start), the application's handler
// (installed by the start-up once AutoCAD runs), and the barrier around the
// event delivery that hands such an error to the handler in force, ends the
// operation that raised it and goes on with the event loop.
#include <QApplication>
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

// The error object of an exception: an AutoCAD call's error keeps its
// sub-system, code and description; a table file that cannot be opened is
// "BASE" 21 with the file's name; another table error is "BASE" 0; anything
// else is "Civitect" 0 with its description.
ApplicationError errorObjectOf(std::exception_ptr exception);

// The runtime's own handler: the error in a "Fehler" box and in the log.
bool STANDARDERRORHANDLER(const ApplicationError& error);

// Automation-client errors pass silently; AutoCAD errors and errors of the
// DWG thumbnail are shown in a "Systemmeldung" box; a file that cannot be
// opened ("BASE", code 21) in a "Fehler" box; anything else sounds the error
// beep and goes to the standard handler kept in the global store as
// BSTDERROR, whose result it returns.
bool APPLICATIONERRORHANDLER(const ApplicationError& error);

// The handler in force (STANDARDERRORHANDLER until one is installed).
void ERRORBLOCK(ErrorHandler handler);
ErrorHandler errorBlock();

// Hands `exception` to the handler in force; answers its error object.
ApplicationError handleError(std::exception_ptr exception);

// korvalis's application: an exception that leaves an event handler or a
// call of an automation client goes to the handler in force.
class KorvalisApplication : public QApplication {
public:
  KorvalisApplication(int& argc, char** argv);
  ~KorvalisApplication() override;
  bool notify(QObject* receiver, QEvent* event) override;
};

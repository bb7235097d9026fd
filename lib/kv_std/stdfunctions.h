#pragma once
// Small services of the standard library.
#include <QLoggingCategory>
#include <QString>
#include <QVariant>

// Starts `program` (a Windows-style or native path; a missing ".EXE" ending
// is tried away) in `folder` with the arguments of `arguments`, without
// waiting. Returns a value above 31 when the program started, 2 when it was
// not found and 0 when it could not be started, as Windows' program start.
int StartExtern(const QString& program, const QString& folder, const QString& arguments);

// `folder` with a closing backslash, followed by `file`.
QString MakeFullPathName(const QString& folder, const QString& file);

// The system's sound for a box kind (the kinds sound alike here).
void MessageBeep(int type = 0);

// Hands free memory back to the system.
void FreeMemory(int = 0);

// Trace output for the developer, in place of the debugger's channel of the
// original platform that no user sees: the Qt logging category
// "civitect.trace", off unless switched on
// (QT_LOGGING_RULES="civitect.trace=true"). What a program must keep goes
// into its log file, not here.
Q_DECLARE_LOGGING_CATEGORY(lcTrace)
void debug(const QVariant& value);

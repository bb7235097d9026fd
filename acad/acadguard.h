#pragma once
// The time-out guard under which every call to AutoCAD runs.
//
// A guarded operation runs its AutoCAD work as attempts. Any error inside an
// attempt (an automation error, a value of the wrong kind, a missing object)
// goes to ACADERROR, which abandons the attempt at once; the guard then starts
// the next attempt straight away, until more than ACADTIMEOUT() seconds have
// passed since the operation began. Then the operation returns its give-up
// value, silently. Guarded operations nest: each has its own clock, and an
// error inside an inner one never reaches the outer one.
//
//   return AcadGuard().run(QVariant(), [&] { return acadValue(goAcad.get("CAPTION")); });
#include <QElapsedTimer>
#include <QVariant>

#include "platform/automation/object.h"

// The error object that ACADERROR hands to the recovery point of the guarded
// operation that is running.
struct AcadError {
  automation::Error error;
};

// The error handler of guarded calls: never returns to the code that raised
// the error.
[[noreturn]] void ACADERROR(const automation::Error& error);
// Raises an error of the guarded call with `description` (a value that is not
// what the attempt needs, a missing argument).
[[noreturn]] void acadFail(const QString& description);

// The guard's time-out in seconds: INI [ACAD] "Timeout"; 60 when that is 0,
// absent, or there is no INI object. A negative value is returned as read.
int ACADTIMEOUT();

// One guarded operation. The clock starts when the guard is made, so an
// operation that does some work before its attempts counts that work too.
class AcadGuard {
public:
  AcadGuard() { m_clock.start(); }

  // Runs `attempt` until it completes; returns its value, or `giveUp` once an
  // attempt failed after more than ACADTIMEOUT() seconds (read anew at every
  // check; the comparison is strict).
  template <class T, class Attempt>
  T run(T giveUp, Attempt&& attempt) {
    for (;;) {
      try {
        return attempt();
      } catch (const AcadError&) {
        if (expired()) return giveUp;
      }
    }
  }
  // The same for work without a result.
  template <class Attempt>
  bool runVoid(Attempt&& attempt) {
    return run(false, [&] {
      attempt();
      return true;
    });
  }

  // More than the time-out has passed since the guard was made.
  bool expired() const;

private:
  QElapsedTimer m_clock;
};

// Runs AutoCAD work outside the guard: the first error ends the work and is
// handled as the application's error handler handles it (an error of AutoCAD
// is shown in a warning box "Systemmeldung" with its description; an error of
// the automation layer passes silently). Returns whether the work completed.
void reportUnguardedError(const automation::Error& error);
template <class Work>
bool unguarded(Work&& work) {
  try {
    work();
    return true;
  } catch (const AcadError& e) {
    reportUnguardedError(e.error);
    return false;
  }
}

// Helpers for the inside of an attempt: the value of a call, or ACADERROR.
QVariant acadValue(const automation::Result& result);
// The object a call returned, or ACADERROR (also when the value is no object).
automation::Object acadObject(const automation::Result& result);
// The text a call returned, or ACADERROR when the value is not a text.
QString acadText(const automation::Result& result);

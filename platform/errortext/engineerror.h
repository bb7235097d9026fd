#pragma once
// The errors of the table engine in German. The engine (platform/xbase,
// plain C++ that other tools use too) names the file and the fault of every
// failure in English; the table servers (lib/kv_server, where lastError()
// is kept) and every other routine that catches the engine's errors pass
// them through here, and what the planner reads in a box or the log is
// German: what happened to which file. An error the catalogue does not know
// is told by its kind and its file, never in the engine's words.
#include <QString>
#include <exception>

#include "platform/xbase/error.h"

namespace errortext {

// The German text of `error`; `file` (a table's path) names the file when
// the engine's text does not.
QString engineErrorText(const xbase::Error& error, const QString& file = QString());
// The German text of an engine message `message` of the kind `kind`.
QString engineErrorText(xbase::Error::Kind kind, const QString& message, const QString& file = QString());
// The German text of any exception a routine catches: an xbase::Error as
// above; a failure of the standard library (memory, a system call, a
// program error) in German words of its own, naming `file` when given; the
// suite's own errors (their texts are German; a plain std::runtime_error
// counts among them) as they are.
QString exceptionText(const std::exception& error, const QString& file = QString());

} // namespace errortext

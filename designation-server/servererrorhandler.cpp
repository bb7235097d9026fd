/*
 * Passes application errors to handleBySubSystem along with one shared standard handler, which
 * stays null until saveStandardErrorHandler sets it.
 */
#include "designation-server/servererrorhandler.h"

namespace {

ErrorHandler g_standard = nullptr;

} // namespace

bool SERVERERRORHANDLER(const ApplicationError& error) { return handleBySubSystem(error, g_standard); }

bool IGNOREERRORHANDLER(const ApplicationError&) { return true; }

void saveStandardErrorHandler(ErrorHandler handler) { g_standard = handler; }

ErrorHandler standardErrorHandler() { return g_standard; }

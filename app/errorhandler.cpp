#include "app/errorhandler.h"

#include "acad/acadguard.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_std/stdfunctions.h"
#include "platform/automation/dispatcher.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/error.h"

ApplicationError errorObjectOf(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const AcadError& e) {
    return {e.error.subSystem, int(e.error.code), e.error.description, {}};
  } catch (...) {
    return errorObjectOfException(std::current_exception());
  }
}

bool APPLICATIONERRORHANDLER(const ApplicationError& error) {
  const QVariant standard = GetGlobal(QStringLiteral("BSTDERROR"));
  return handleBySubSystem(error, standard.canConvert<ErrorHandler>() ? standard.value<ErrorHandler>() : nullptr);
}

ApplicationError handleError(std::exception_ptr exception) {
  const ApplicationError error = errorObjectOf(exception);
  errorBlock()(error);
  return error;
}

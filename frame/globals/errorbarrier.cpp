#include "frame/globals/errorbarrier.h"

#include "platform/automation/dispatcher.h"

ErrorBarrierApplication::ErrorBarrierApplication(int& argc, char** argv, ErrorObjectOf errorObjectOf)
    : ui::Application(argc, argv), m_errorObjectOf(errorObjectOf) {
  automation::setExceptionTranslator([this](std::exception_ptr exception) {
    const ApplicationError error = handle(exception);
    automation::Error answer = automation::Error::make(automation::ErrorKind::Exception, error.description);
    answer.subSystem = error.subSystem;
    if (error.genCode != 0) answer.code = error.genCode;
    return answer;
  });
}

ErrorBarrierApplication::~ErrorBarrierApplication() { automation::setExceptionTranslator({}); }

ApplicationError ErrorBarrierApplication::handle(std::exception_ptr exception) const {
  const ApplicationError error = m_errorObjectOf(exception);
  errorBlock()(error);
  return error;
}

bool ErrorBarrierApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return ui::Application::notify(receiver, event);
  } catch (...) {
    event->ignore();
    handle(std::current_exception());
    return false;
  }
}

#pragma once
// The application class of the suite's programs: every event and every call
// of an automation client runs behind a barrier. An exception that leaves it
// becomes an error object (the program's `errorObjectOf`), goes to the
// handler in force (errorblock.h) and ends the operation that raised it: a
// window whose close raised stays open, a client gets the error as its
// call's answer. The event loop goes on. Every event is a handler run of
// its receiver (ui::Application).
#include "platform/ui/application.h"

#include "frame/globals/errorblock.h"

class ErrorBarrierApplication : public ui::Application {
public:
  using ErrorObjectOf = ApplicationError (*)(std::exception_ptr);

  ErrorBarrierApplication(int& argc, char** argv, ErrorObjectOf errorObjectOf);
  ~ErrorBarrierApplication() override;
  bool notify(QObject* receiver, QEvent* event) override;

  // Hands `exception` to the handler in force; answers its error object.
  ApplicationError handle(std::exception_ptr exception) const;

private:
  ErrorObjectOf m_errorObjectOf;
};

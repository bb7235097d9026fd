#pragma once
// The application of the server program: an exception that leaves an event
// handler or a client's request goes to the error handler in force
// (frame/globals/errorbarrier.h); the operation ends, the client gets the
// error, and the message loop goes on. Closing or hiding the popup never ends
// the program: only QUIT and the debug window do.
#include "frame/globals/errorbarrier.h"

class ServerApplication : public ErrorBarrierApplication {
public:
  ServerApplication(int& argc, char** argv) : ErrorBarrierApplication(argc, argv, &errorObjectOfException) {
    setQuitOnLastWindowClosed(false);
  }
};

#pragma once
// The direct connection to a server of the suite opens in the background
// after its look-up on the bus (platform/automation/direct.h): a bench that
// measures calls between two programs waits for it first, so that it
// measures the way the programs call each other, and says when it did not
// come (the calls then go over the bus).
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <cstdio>

#include "platform/automation/automation.h"

namespace benchsupport {

inline bool awaitDirect(const automation::Object& server, const char* bench) {
  const QDeadlineTimer bound(10000);
  while (!server.isDirect() && !bound.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  if (!server.isDirect()) std::fprintf(stderr, "%s: no direct connection; the calls go over the bus\n", bench);
  return server.isDirect();
}

} // namespace benchsupport

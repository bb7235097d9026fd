#pragma once
// A call that other clients wait behind. A server of the suite serves one
// call after the other, so while one call runs every other program of the
// session waits. The call goes out over a bus connection of its own; until
// it is answered, another client asks the server's root for NAME again and
// again over a second connection and notes how long each answer took. And
// the memory a server took at its peak, for a call that must not read what
// it is handed.
#include <QString>
#include <QVariantList>

#include "platform/automation/value.h"
#include "tests/support/waitbound.h"

namespace testsupport {

struct WatchedCall {
  bool answered = false;      // within the bound
  automation::Result result;  // the value (an object as its path) or the error
  qint64 tookMs = 0;          // until the answer came
  qint64 longestWaitMs = 0;   // of the other client for NAME
  bool othersAnswered = true; // every NAME of the other client was answered
};

// Sends `member` with the automation values `args` to the object `path` of
// the server `service`: `method` "Invoke" calls it, "Put" assigns it
// args[0]. Gives up after `ms`.
WatchedCall callWhileAnotherAsks(const QString& service, const QString& path, const QString& method,
                                 const QString& member, const QVariantList& args, int ms = kWaitMs);

// The most memory the process `pid` has held so far (VmHWM), in KiB; -1
// when it cannot be read.
qint64 peakMemoryKib(qint64 pid);

} // namespace testsupport

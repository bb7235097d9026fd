#pragma once
// Clients in processes of their own that create the server of a ProgID at
// one moment, as two programs of the suite may (automation::createObject).
#include <QStringList>

namespace testsupport {

// Starts `count` clients, lets them create the object once all of them are
// on the bus, and waits for their ends (bounded like every wait). Answers
// each client's line: "bound <bus name>" or "failed <reason>"; a client that
// did not end answers "did not end".
QStringList createAtOnce(const QString& progId, int count);

} // namespace testsupport

#pragma once
// Clients in processes of their own that create the server of a ProgID at
// one moment, as two programs of the suite may (automation::createObject);
// servers started at one moment by their registered command line, as
// clients start them that do not take the suite's start lock.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "tests/support/buildspeed.h"

namespace testsupport {

// Starts `count` clients, lets them create the object once all of them are
// on the bus, and waits for their ends (bounded like every wait). Answers
// each client's line: "bound <bus name>" or "failed <reason>"; a client that
// did not end answers "did not end".
QStringList createAtOnce(const QString& progId, int count);

// Starts the server of `classId` `count` times at one moment by its
// registered command line (CLSID\<id>\LocalServer32: the program, then
// "/Automation"), as a client does that starts the server itself, without
// the suite's start lock. None when the class has no command line.
std::vector<std::unique_ptr<QProcess>> startRegisteredAtOnce(const QString& classId, int count,
                                                             const QProcessEnvironment& environment);

// Within this bound of their start, servers that find their bus name taken
// have ended, every core busy (it takes them well below a second).
constexpr int kNameTakenEndsMs = 10000 * kBuildSlowdown;

// Waits until all of `servers` but one have ended, at most `ms` from the
// call (made right after startRegisteredAtOnce()). Fails,
// saying what it saw, when they do not, when one of them ended otherwise
// than with status 2 (the server that cannot take its name), or when the
// one left does not own `busName`. `left` gets the one left.
::testing::AssertionResult oneServerLeft(const std::vector<std::unique_ptr<QProcess>>& servers,
                                         const QString& busName, QProcess** left, int ms = kNameTakenEndsMs);

} // namespace testsupport

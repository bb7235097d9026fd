#pragma once
// The kill harness: an operation of the suite is run once whole, then again
// and again, each time killed (SIGKILL) before its N-th call that changes a
// file of its folder, for a sample of N. After each kill the program is
// started again (up to twice, as long as what it finds is not yet sound)
// and what the folder holds is compared with the folder before the
// operation and after the run that was not killed.
//
// The calls are counted by a library preloaded into the operation's process
// (killshim.c), which also writes every call and every sync to a log: the
// whole run's log shows that each file put in place was on the disk before
// it took its name, and its folder after (syncedInOrder).
//
// The preparation, the operation and the start run in processes of their
// own, in the folder as their current folder: the test
// program itself, started again with the test's name and told its part by
// the environment. So underKills() must be the first thing a test does; in
// those processes it runs its part and ends them. Each has a home of its
// own below the folder (CIVITECT_HOME = <folder>/.home), so a registry
// hive the operation writes lies there too.
//
//   TEST(ProfileImport, KilledAnywhere) {
//     killtest::Case c;
//     c.prepare = [](const QString& folder) { ...lay out the work folder... };
//     c.operation = [](const QString& folder) { ...import... };
//     c.start = [](const QString& folder) { ...what a program start does... };
//     c.look = [](const QString& folder) { return killtest::State{{"LIST", killtest::tableLines(...)}}; };
//     EXPECT_TRUE(killtest::underKills(c));
//   }
//
// CIVITECT_KILL_POINTS=all tries every call; a number tries that many.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace testsupport::killtest {

// What a look at a folder found: per thing (a table, a hive) its lines.
using State = std::map<QString, QStringList>;
using Accept = std::function<::testing::AssertionResult(const State& before, const State& after, const State& got)>;

// Everything found is as before the operation, or everything as after it.
::testing::AssertionResult allOldOrNew(const State& before, const State& after, const State& got);
// Each thing found is as it was before or as it is after the operation.
::testing::AssertionResult eachOldOrNew(const State& before, const State& after, const State& got);

struct Case {
  // Lays out the folder the operation works in (its own process, once).
  std::function<void(const QString& folder)> prepare;
  // The operation (its own process; killed).
  std::function<void(const QString& folder)> operation;
  // What a program start does with the folder after a kill (its own
  // process); nothing when empty.
  std::function<void(const QString& folder)> start;
  // What is compared (in this process).
  std::function<State(const QString& folder)> look;
  Accept accept = allOldOrNew;
  // Points tried, spread over the calls of the whole run.
  int points = 12;
};

::testing::AssertionResult underKills(const Case& c);

// The table (DBF with its production index) as lines: its orders with
// their keys, then every record with its deletion mark and every field,
// memos included. A table that cannot be opened read-only with its
// orders, or whose orders do not hold every record once under its key,
// gives one line that says so.
QStringList tableLines(const QString& dbf, const QString& driver = QStringLiteral("DBFCDX"));

// The log of a whole run (killshim.c): every file renamed was synced after
// its last write and before the rename, and the folder it went to was
// synced after the rename.
::testing::AssertionResult syncedInOrder(const QStringList& log);

// The log of the whole run of the last underKills() in this process.
const QStringList& lastLog();

} // namespace testsupport::killtest

/*
 * Kills an operation before chosen calls, each time on a fresh copy of a prepared folder, and
 * checks what is left behind. underKills() runs in two kinds of process: the test itself drives,
 * and runAs() starts the same test again with a role in its environment, which sends the child
 * into runPart() and never back. The driver first runs the operation whole, which yields the state
 * after it and the log of its calls. The kill points are chosen from that log, and at the end
 * syncedInOrder() checks its order of syncs and renames.
 */
#include "tests/support/killharness.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <unistd.h>

#include "platform/xbase/table.h"
#include "tests/support/buildspeed.h"

namespace testsupport::killtest {

namespace {

// Set for the children only. A process that finds it set plays that part instead of driving the
// test.
constexpr const char* kRole = "CIVITECT_KILL_ROLE";
constexpr const char* kFolder = "CIVITECT_KILL_FOLDER";
// One process of the harness: well below the test's time-out.
const int kProcessMs = 60000 * kBuildSlowdown;

// The log of the latest whole run, kept between calls for lastLog(). It stays empty when
// underKills() fails before that run has succeeded.
QStringList g_lastLog;

// In a process the harness started: runs its part and ends the process.
[[noreturn]] void runPart(const Case& c, const QByteArray& role) {
  const QString folder = QString::fromLocal8Bit(qgetenv(kFolder));
  // The settings the part reads and writes are the folder's.
  QDir().mkpath(folder + QStringLiteral("/.home"));
  qputenv("CIVITECT_HOME", QFile::encodeName(folder + QStringLiteral("/.home")));
  int status = 0;
  try {
    // A role other than the first two means the start. A part the case leaves empty counts as
    // done, with status 0.
    const std::function<void(const QString&)>& part =
        role == "prepare" ? c.prepare : role == "operation" ? c.operation : c.start;
    if (part) part(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kill harness: the %s failed: %s\n", role.constData(), e.what());
    // A status other than 0 makes runAs() report neither `ok` nor `killed`, so a part that throws
    // is not taken for one that was killed.
    status = 3;
  }
  // _exit() does not flush the stdio buffers, so without these two calls the driver could miss
  // what the part said.
  std::fflush(stdout);
  std::fflush(stderr);
  // Without the program's end: its temporary home lies in the folder.
  ::_exit(status);
}

// How a child ended. Both flags false means it failed in another way: it did not start, ran too
// long or ended with a status other than 0. `said` then holds the reason or its output.
struct Ran {
  bool killed = false;
  bool ok = false;
  QString said;
};

// Runs this test again as the `role` part in `folder`; `killAt` > 0 kills it
// before that call, `log` gets its calls.
Ran runAs(const QByteArray& role, const QString& folder, long killAt = -1, const QString& log = QString()) {
  // There is a current test only while one runs, so this must be called from within a test's body.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kRole), QString::fromLatin1(role));
  env.insert(QString::fromLatin1(kFolder), folder);
  // The test program's own temporary files lie beside the folder, where
  // nothing counts them.
  env.insert(QStringLiteral("TMPDIR"), folder + QStringLiteral(".tmp"));
  QDir().mkpath(folder + QStringLiteral(".tmp"));
  // 0 loads the shim to count and log without killing; the default of -1 leaves it out, so
  // preparations and starts run without it.
  if (killAt >= 0) {
    // A library already preloaded is kept, behind the shim.
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CIVITECT_KILLSHIM) +
                                                 (preload.isEmpty() ? QString() : QLatin1Char(':') + preload));
    // The sanitizers' runtime wants to come first; the shim only passes calls on.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    env.insert(QStringLiteral("CIVITECT_KILL_DIR"), folder);
    env.insert(QStringLiteral("CIVITECT_KILL_AT"), QString::number(killAt));
    if (!log.isEmpty()) env.insert(QStringLiteral("CIVITECT_KILL_LOG"), log);
  }
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(folder);
  // Both output channels land in `said`, in the order they arrive.
  process.setProcessChannelMode(QProcess::MergedChannels);
  // The filter names just this test, so the child comes to the same underKills() call with the
  // same case.
  process.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                            QString::fromUtf8(test->name()))});
  Ran ran;
  if (!process.waitForStarted(kProcessMs)) {
    ran.said = QStringLiteral("the %1 did not start: %2").arg(QString::fromLatin1(role), process.errorString());
    return ran;
  }
  if (!process.waitForFinished(kProcessMs)) {
    // Returns with `killed` still false: a child that hung must not pass for one killed at its
    // point.
    process.kill();
    process.waitForFinished(kProcessMs);
    ran.said = QStringLiteral("the %1 still ran after %2 ms and was killed").arg(QString::fromLatin1(role)).arg(kProcessMs);
    return ran;
  }
  ran.said = QString::fromLocal8Bit(process.readAll());
  // QProcess reports an end by a signal as a crash, which is how a kill by the shim shows here.
  ran.killed = process.exitStatus() == QProcess::CrashExit;
  ran.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  return ran;
}

// Copies a whole tree and gives up at the first failure. `to` should be new, since QFile::copy()
// does not overwrite a file.
bool copyFolder(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  // Hidden entries count too: the settings a part wrote lie in ".home" inside the folder.
  QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    // The part of the path below `from` is kept: "/s/original/a/b.dbf" copied to "/s/at-3" becomes
    // "/s/at-3/a/b.dbf".
    const QString target = to + path.mid(from.size());
    if (info.isDir()) {
      if (!QDir().mkpath(target)) return false;
    } else if (!QFile::copy(path, target)) {
      return false;
    }
  }
  return true;
}

QString describe(const State& state) {
  QString text;
  for (const auto& [name, lines] : state) text += QStringLiteral("[%1]\n  %2\n").arg(name, lines.join(QStringLiteral("\n  ")));
  return text;
}

// The points of a run of `calls` calls to kill before.
QList<long> pointsOf(long calls, int wanted) {
  // The environment overrides the case's own number of points: "all" takes every call, a number
  // that many.
  const QByteArray all = qgetenv("CIVITECT_KILL_POINTS");
  if (all == "all") wanted = int(calls);
  else if (!all.isEmpty()) wanted = all.toInt();
  QList<long> points;
  if (calls <= 0) return points;
  if (wanted >= calls) {
    for (long k = 1; k <= calls; ++k) points.append(k);
    return points;
  }
  for (int i = 0; i < wanted; ++i) {
    // Spreads the points evenly from the first call to the last, rounded: 4 points of 10 calls are
    // 1, 4, 7 and 10. The max() avoids a division by zero for a single point, which is call 1.
    const long k = 1 + long((double(i) * double(calls - 1)) / double(std::max(1, wanted - 1)) + 0.5);
    // The points never go down, so comparing with the last one is enough to keep out duplicates.
    if (points.isEmpty() || points.last() != k) points.append(k);
  }
  return points;
}

// A file that cannot be opened reads as no lines.
QStringList readLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

::testing::AssertionResult allOldOrNew(const State& before, const State& after, const State& got) {
  // The state must match as a whole: a mix of old and new entries fails here, while eachOldOrNew()
  // accepts it.
  if (got == before || got == after) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "neither as before nor as after the operation:\n"
                                       << describe(got).toStdString() << "before:\n"
                                       << describe(before).toStdString() << "after:\n"
                                       << describe(after).toStdString();
}

::testing::AssertionResult eachOldOrNew(const State& before, const State& after, const State& got) {
  // Names from all three states, so that an entry found only in `got`, such as a leftover file, is
  // checked as well.
  QSet<QString> names;
  for (const State* s : {&before, &after, &got})
    for (const auto& entry : *s) names.insert(entry.first);
  for (const QString& name : names) {
    // A missing entry reads as an empty list. One that only the operation creates may therefore be
    // missing from `got`, as it is from `before`.
    const auto find = [&](const State& s) { const auto it = s.find(name); return it == s.end() ? QStringList() : it->second; };
    const QStringList g = find(got);
    if (g != find(before) && g != find(after))
      return ::testing::AssertionFailure() << name.toStdString() << " is neither as before nor as after the operation:\n  "
                                           << g.join(QStringLiteral("\n  ")).toStdString() << "\nbefore:\n  "
                                           << find(before).join(QStringLiteral("\n  ")).toStdString() << "\nafter:\n  "
                                           << find(after).join(QStringLiteral("\n  ")).toStdString();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult underKills(const Case& c) {
  // Must come before any driving, or each child would start children of its own. What a test does
  // ahead of underKills() is repeated in every child.
  const QByteArray role = qgetenv(kRole);
  if (!role.isEmpty()) runPart(c, role);
  g_lastLog.clear();

  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/kill-XXXXXX"));
  if (!scratch.isValid()) return ::testing::AssertionFailure() << "no scratch folder";
  const QString original = scratch.path() + QStringLiteral("/original");
  QDir().mkpath(original);
  if (const Ran prepared = runAs("prepare", original); !prepared.ok)
    return ::testing::AssertionFailure() << "the preparation failed:\n" << prepared.said.toStdString();
  // look() sees a different folder for each state, so an answer that contained the folder's path
  // would never compare equal.
  const State before = c.look(original);

  // The whole run, its calls counted and written down.
  const QString whole = scratch.path() + QStringLiteral("/whole");
  const QString log = scratch.path() + QStringLiteral("/whole.log");
  // The original is only copied from here on, so that every run begins from the same files.
  if (!copyFolder(original, whole)) return ::testing::AssertionFailure() << "cannot copy the folder";
  const Ran ran = runAs("operation", whole, 0, log);
  if (!ran.ok) return ::testing::AssertionFailure() << "the operation failed when run whole:\n" << ran.said.toStdString();
  g_lastLog = readLines(log);
  const State after = c.look(whole);
  // If both states were equal, the checks after the kills could not tell old from new.
  if (after == before) return ::testing::AssertionFailure() << "the operation changed nothing:\n" << describe(after).toStdString();
  // Syncs are left out, so call k is changes[k - 1]. This numbering has to agree with the one the
  // shim uses for CIVITECT_KILL_AT.
  QStringList changes;
  for (const QString& line : g_lastLog)
    if (!line.startsWith(QLatin1String("S "))) changes.append(line);

  for (const long k : pointsOf(changes.size(), c.points)) {
    const QString folder = scratch.path() + QStringLiteral("/at-%1").arg(k);
    if (!copyFolder(original, folder)) return ::testing::AssertionFailure() << "cannot copy the folder";
    const Ran killed = runAs("operation", folder, k);
    const QString call = changes.value(int(k - 1));
    // A run that ended well without being killed is let through, and its folder is judged like the
    // others.
    if (!killed.killed && !killed.ok)
      return ::testing::AssertionFailure() << "the operation killed before call " << k << " (" << call.toStdString()
                                           << ") failed otherwise:\n" << killed.said.toStdString();
    ::testing::AssertionResult sound = ::testing::AssertionFailure();
    // What the first start leaves unfinished the second may complete, but each start must itself
    // succeed. Without a start part the folder is judged once, just as the kill left it.
    for (int starts = 1; starts <= 2; ++starts) {
      if (c.start) {
        const Ran started = runAs("start", folder);
        if (!started.ok)
          return ::testing::AssertionFailure() << "start " << starts << " after the kill before call " << k << " ("
                                               << call.toStdString() << ") failed:\n" << started.said.toStdString();
      }
      sound = c.accept(before, after, c.look(folder));
      if (sound || !c.start) break;
    }
    if (!sound)
      return ::testing::AssertionFailure() << "killed before call " << k << " of " << changes.size() << " ("
                                           << call.toStdString() << "): " << sound.message();
    // Removed at once, so that the copies do not pile up with the number of kill points.
    QDir(folder).removeRecursively();
    QDir(folder + QStringLiteral(".tmp")).removeRecursively();
  }
  // Killing a process does not lose what it already handed to the kernel, so the kills cannot show
  // a missing sync. The log of the whole run is checked for that.
  return syncedInOrder(g_lastLog);
}

// Refers to the shared list itself, so its content changes with the next underKills().
const QStringList& lastLog() { return g_lastLog; }

::testing::AssertionResult syncedInOrder(const QStringList& log) {
  // "/a/b.dbf" gives "/a"; for "/b.dbf" the minimum of one character keeps the root "/".
  const auto folderOf = [](const QString& path) { return path.left(std::max<qsizetype>(1, path.lastIndexOf(QLatin1Char('/')))); };
  for (int i = 0; i < log.size(); ++i) {
    if (!log[i].startsWith(QLatin1String("R "))) continue;
    // A rename reads "R ", the old name, a tab and the new name.
    const QStringList names = log[i].mid(2).split(QLatin1Char('\t'));
    if (names.size() != 2) continue;
    const QString& from = names[0];
    const QString& to = names[1];
    // Back from the rename: a sync of the file before any write to it.
    bool synced = false;
    // The nearest line about the file decides: W, S, R passes, while S, W, R fails. If none is
    // found, the rename fails too.
    for (int j = i - 1; j >= 0; --j) {
      const QString& line = log[j];
      if (line == QLatin1String("S ") + from) {
        synced = true;
        break;
      }
      if (line == QLatin1String("W ") + from || line == QLatin1String("C ") + from) break;
      // An earlier rename onto this name put another file there, so syncs from before it say
      // nothing about the present one.
      if (line.startsWith(QLatin1String("R ")) && line.endsWith(QLatin1Char('\t') + from)) break;
    }
    if (!synced)
      return ::testing::AssertionFailure() << "call " << i + 1 << " (" << log[i].toStdString()
                                           << ") renamed a file that was not synced since it was last written";
    bool folderSynced = false;
    // The sync may come anywhere later in the log, and one sync can serve several renames into the
    // same folder.
    for (int j = i + 1; j < log.size() && !folderSynced; ++j) folderSynced = log[j] == QLatin1String("S ") + folderOf(to);
    if (!folderSynced)
      return ::testing::AssertionFailure() << "call " << i + 1 << " (" << log[i].toStdString()
                                           << "): its folder was not synced after it";
  }
  return ::testing::AssertionSuccess();
}

// Writes a table out as text, its orders first and then a line for each record, so that two states
// can be compared and read in a failure message.
QStringList tableLines(const QString& dbf, const QString& driver) {
  QStringList lines;
  try {
    xbase::Table t(QFile::encodeName(dbf).toStdString(), {true, true, driver.toStdString()});
    // Deleted records are listed too, marked with "*", so that a lost or extra deletion shows as a
    // difference.
    t.setShowDeleted(true);
    for (std::size_t i = 1; i <= t.orderCount(); ++i)
      lines.append(QStringLiteral("order %1: %2").arg(QString::fromStdString(t.orderName(int(i))),
                                                      QString::fromStdString(t.orderKey(int(i)))));
    // An exception from here ends in the catch below, like one from reading a record.
    t.verifyIndexes();
    t.setOrder(0);
    const std::uint32_t count = t.recCount();
    for (std::uint32_t r = 1; r <= count; ++r) {
      t.goTo(r);
      QString line = QString::number(r) + (t.deleted() ? QStringLiteral(" *") : QStringLiteral("  "));
      for (int f = 0; f < t.fieldCount(); ++f) {
        const xbase::Value v = t.get(f);
        QString text;
        switch (v.type()) {
        // Fifteen digits hide rounding noise in the last bits: 0.1 + 0.2 is written as 0.3.
        case xbase::ValueType::Number: text = QString::number(v.asNumber(), 'g', 15); break;
        case xbase::ValueType::Logical: text = v.asLogical() ? QStringLiteral("T") : QStringLiteral("F"); break;
        default: text = QString::fromStdString(v.trimmed()); break;
        }
        line += QStringLiteral(" %1=%2").arg(QString::fromStdString(t.fields()[std::size_t(f)].name), text);
      }
      lines.append(line);
    }
  } catch (const std::exception& e) {
    // Drops the lines gathered so far, so a table that breaks off halfway does not look like a
    // shorter one that is whole.
    return {QStringLiteral("cannot be read whole: %1").arg(QString::fromUtf8(e.what()))};
  }
  return lines;
}

} // namespace testsupport::killtest

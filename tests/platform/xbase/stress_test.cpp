// Stress: several processes lock, increment, append, read and die at random
// moments on one table at once; afterwards nothing committed may be lost, no
// read may have handed out a record or memo that was never written as such,
// and every order holds every record exactly once.
//
// Sizes are moderate by default. XBASE_STRESS_LONG=1 runs the long version
// (run the test program directly then: it takes longer than ctest allows);
// XBASE_STRESS_SEED=<n> repeats a run's random choices. Each test prints its
// figures on lines starting with "[stress]".
#include "platform/xbase/table.h"
#include "tests/platform/xbase/processes.h"
#include "tests/platform/xbase/tempdir.h"
#include "tests/support/buildspeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;
using xbasetest::TableTest;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Both amounts are worked out at the call, and the environment picks one. Call sites put part()
// around the moderate amount only, so a slow build shortens the normal run and leaves the long one
// at full size.
int sized(int moderate, int large) { return xbasetest::longRuns() ? large : moderate; }
// An amount of work for sized(): a slower build does a part of it within
// the same bounds.
int part(int amount) { return std::max(1, amount / testsupport::kBuildSlowdown); }

// Every wait of a test ends by this time, the bound of a test's waits
// together (ctest gives 120 s); children give up a little earlier, so that
// they report what they waited for themselves.
Clock::time_point testDeadline() { return Clock::now() + std::chrono::milliseconds(xbasetest::runWaitMs()); }
// A child that gives up 8 s before the parent still has time to throw, store its reason and exit
// 1. With equal deadlines the parent would kill it first and could only say that it was still
// running.
Clock::time_point childDeadline(Clock::time_point testEnd) { return testEnd - 8s; }

// The seed is worked out once per process, so each test of a run prints and uses the same one. The
// tests call this before they fork and the children derive their generators from that value, so no
// child draws a random seed of its own.
std::uint32_t baseSeed() {
    static const std::uint32_t seed = [] {
        if (const char* v = std::getenv("XBASE_STRESS_SEED"))
            return static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10));
        return static_cast<std::uint32_t>(std::random_device{}());
    }();
    return seed;
}

// The attribute makes the compiler check the arguments against the format string. It stands on a
// separate declaration because GCC does not take it in this place on a function definition.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 1023 characters, as vsnprintf() ends the text within the buffer. Lists that
// may grow long, such as the problems of a check, are therefore joined with + from several calls.
std::string format(const char* fmt, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

void report(const std::string& line) {
    std::printf("[stress] %s\n", line.c_str());
    std::fflush(stdout);
}

// The common reflected CRC-32, one bit at a time and without a table. 0u - (crc & 1u) is all ones
// when the low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit,
// with no branch. Empty input gives 0, and "123456789" gives CBF43926.
std::uint32_t crc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The zero padding matters: readJournals() drops a line whose CRC is not exactly 8 characters
// long, and readVersion() compares the CRCs as text.
std::string hex8(std::uint32_t v) { return format("%08X", v); }

// Right-aligned in `width` characters, as STR(n, width) gives it.
std::string str(long n, int width) { return format("%*ld", width, n); }

// ---------------------------------------------------------------------------
// Memory shared with the children: counters they add to, notes they leave.

template <typename T>
class Shared {
public:
    // The mapping is shared and anonymous, so after fork() the same address leads to the same
    // memory in parent and child. An object must therefore exist before the children that use it
    // are spawned; one made later in a child is seen by that child alone.
    Shared() {
        void* p = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        // T is built in place within the mapping. It must hold its data inline: a std::string or a
        // vector in it would point to the heap, which each process has for itself.
        m_p = new (p) T();
    }
    // Runs in the parent only for objects the parent made: a child leaves through _exit(), which
    // skips the destructors of what it inherited.
    ~Shared() {
        m_p->~T();
        munmap(m_p, sizeof(T));
    }
    // A copy would destroy the object and unmap the memory a second time.
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    // Constness of the wrapper does not reach the contents, so a const method such as
    // Children::verdict() can still get at the shared data.
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }

private:
    T* m_p;
};

// The first few descriptions of faults the children met, for the failure message.
struct Notes {
    static constexpr int kKept = 12;
    // Counts the notes handed in, not the notes kept, so it may pass kKept.
    std::atomic<int> count{0};
    // Plain arrays rather than strings, since the text must lie inside the shared memory for the
    // parent to read it. A note is cut to 239 characters.
    char text[kKept][240] = {};

    // fetch_add() gives each caller an index of its own, so two processes never write to the same
    // slot and no lock is needed. Notes past the twelfth are counted and their text dropped.
    void add(const std::string& note) {
        const int i = count.fetch_add(1);
        if (i < kKept)
            std::snprintf(text[i], sizeof text[i], "%s", note.c_str());
    }
    // With 15 notes this gives the 12 kept and then "... and 3 more". A slot that was taken but
    // not yet filled reads as an empty line, so callers ask once the writers have ended or are
    // parked.
    std::string all() const {
        std::string out;
        const int n = std::min(count.load(), kKept);
        for (int i = 0; i < n; ++i)
            out += std::string("\n  ") + text[i];
        if (count.load() > kKept)
            out += format("\n  ... and %d more", count.load() - kKept);
        return out;
    }
};

// ---------------------------------------------------------------------------
// Child processes. A child runs its body and exits 0, or 1 with the reason
// (an exception's text) kept for the parent. Every wait is bounded; a wait
// that gives up kills what is still running and says what it waited for.

class Children {
public:
    // Has to be spelled out: declaring the deleted copy constructor below takes away the implicit
    // default one.
    Children() = default;
    // Catches the children left over when an ASSERT_ or an exception ends a test early. The
    // blocking waitpid() makes sure that they are gone, and not merely signalled, before the test
    // goes on to clean up. A forked child does not come through here, as it ends by _exit();
    // otherwise it would kill its siblings.
    ~Children() {
        for (auto& c : m_children)
            if (c.running) {
                ::kill(c.pid, SIGKILL);
                waitpid(c.pid, nullptr, 0);
            }
    }
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    // Returns in the parent only. The body may use locals of the test by reference, because the
    // child works on its own copy of the parent's memory as it stood at the fork. What the child
    // changes there is lost to the parent unless it lies in a Shared object.
    pid_t spawn(const std::string& name, const std::function<void()>& body) {
        // Taken before the fork, so that parent and child agree on the place for the reason. The
        // 65th child of one object would share slot 0 with the first; the tests here start at most
        // 8.
        const int slot = static_cast<int>(m_children.size()) % kSlots;
        std::fflush(nullptr); // nothing buffered is written twice
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            // Everything the body throws must end here. An exception that got out of this block
            // would carry the child on into the parent's test code, as a second copy of the test
            // program.
            int code = 0;
            try {
                body();
            } catch (const std::exception& e) {
                // The exit status holds no more than a small number, so the text goes through
                // shared memory, cut to 399 characters, and verdict() reads it from there.
                std::snprintf(m_reasons->text[slot], sizeof m_reasons->text[slot], "%s", e.what());
                std::fprintf(stderr, "%s (pid %d): %s\n", name.c_str(), getpid(), e.what());
                code = 1;
            } catch (...) {
                std::snprintf(m_reasons->text[slot], sizeof m_reasons->text[slot], "an exception of unknown type");
                code = 1;
            }
            // _exit() does not write out stdio buffers, so this is done by hand. _exit() itself is
            // needed so that the child runs neither the destructors of the test nor the exit
            // handlers of the test program.
            std::fflush(nullptr);
            _exit(code);
        }
        m_children.push_back({name, pid, slot, true, false, 0});
        return pid;
    }

    // Waits for `pid` to end.
    ::testing::AssertionResult wait(pid_t pid, Clock::time_point deadline, const std::string& what) {
        // The reference stays good because nothing is spawned during the wait; a push_back() could
        // move the elements of m_children.
        Child& c = find(pid);
        // Polls, because waitpid() has no time limit of its own. A child already reaped by
        // waitUntil() or waitAll() skips the loop and is judged by its saved status.
        while (c.running && Clock::now() < deadline) {
            reap(c, false);
            if (c.running)
                usleep(1000);
        }
        if (c.running) {
            // The other children go too: they may depend on the one that hangs, and the test is
            // lost in any case.
            killAll();
            return ::testing::AssertionFailure() << "gave up waiting for " << what << ": " << c.name << " (pid " << pid
                                                 << ") still running at the deadline; killed every child";
        }
        return verdict(c);
    }

    ::testing::AssertionResult waitAll(Clock::time_point deadline, const std::string& what) {
        // Each pass reaps whatever has ended, in any order, and the loop ends on the first pass
        // that finds nothing running.
        for (;;) {
            bool running = false;
            for (auto& c : m_children)
                if (c.running)
                    reap(c, false), running = running || c.running;
            if (!running)
                break;
            if (Clock::now() >= deadline) {
                // The names have to be gathered before killAll(), which clears the running flags
                // they are picked by.
                std::string names;
                for (auto& c : m_children)
                    if (c.running)
                        names += format(" %s (pid %d)", c.name.c_str(), c.pid);
                killAll();
                return ::testing::AssertionFailure() << "gave up waiting for " << what << ": still running at the deadline:"
                                                     << names << "; killed them";
            }
            usleep(1000);
        }
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        std::string failures;
        // Collects the bad ends of all the children, not just the first. Children waited for
        // earlier are judged again from their saved status, so a writer that failed in wait()
        // shows up here as well. Those that killAll() ended have status -1 and are left out.
        for (auto& c : m_children)
            if (c.status >= 0) {
                const auto v = verdict(c);
                if (!v)
                    failures += std::string("\n  ") + v.message();
            }
        if (!failures.empty())
            return ::testing::AssertionFailure() << "while waiting for " << what << ":" << failures;
        return result;
    }

    // Waits until `ready()` holds; fails early when a child ended badly.
    ::testing::AssertionResult waitUntil(const std::function<bool()>& ready, Clock::time_point deadline,
                                         const std::string& what) {
        // The condition is tested before the clock, so a condition that holds counts as success
        // even after the deadline.
        while (!ready()) {
            for (auto& c : m_children) {
                if (!c.running)
                    continue;
                // A child that ends well is noted here and the wait goes on. One that failed ends
                // it at once, as the condition may depend on it: a writer that threw will not
                // commit the versions waited for, and its own reason says more than a time-out.
                reap(c, false);
                if (!c.running) {
                    if (auto v = verdict(c); !v) {
                        killAll();
                        return ::testing::AssertionFailure() << "while waiting for " << what << ": " << v.message();
                    }
                }
            }
            if (Clock::now() >= deadline) {
                killAll();
                return ::testing::AssertionFailure() << "gave up waiting for " << what << " at the deadline; killed every child";
            }
            usleep(500);
        }
        return ::testing::AssertionSuccess();
    }

    // Kills `pid` on purpose (wait() reaps it).
    void kill(pid_t pid) {
        // A child not yet reaped keeps its pid even when it has ended, so with running set the
        // signal cannot hit an unrelated process. The flag excuses death by SIGKILL only: a child
        // that had already failed by itself still counts as failed in wait().
        Child& c = find(pid);
        c.killed = true;
        if (c.running)
            ::kill(pid, SIGKILL);
    }

private:
    static constexpr int kSlots = 64;
    struct Reasons {
        char text[kSlots][400] = {};
    };
    struct Child {
        std::string name;
        pid_t pid;
        // Index into m_reasons, where the child leaves its text.
        int slot;
        // Means not yet reaped; the process itself may have ended a moment ago.
        bool running;
        bool killed; // on purpose: dying of SIGKILL is its good end
        // The raw status from waitpid(), to be read with the W... macros. It means nothing while
        // running is set, and -1 marks a child that killAll() ended.
        int status;
    };

    // The reference holds until the next spawn(). An unknown pid is a mistake in the test itself,
    // hence logic_error.
    Child& find(pid_t pid) {
        for (auto& c : m_children)
            if (c.pid == pid)
                return c;
        throw std::logic_error("not a child");
    }

    // Without block, waitpid() returns 0 for a child that still runs. Anything but the pid itself
    // leaves the entry as it was, so the callers simply look at c.running afterwards.
    void reap(Child& c, bool block) {
        int status = 0;
        if (waitpid(c.pid, &status, block ? 0 : WNOHANG) == c.pid) {
            c.running = false;
            c.status = status;
        }
    }

    // SIGKILL can be neither caught nor ignored, so the blocking reap that follows each signal has
    // an end to wait for.
    void killAll() {
        for (auto& c : m_children)
            if (c.running) {
                ::kill(c.pid, SIGKILL);
                reap(c, true);
                c.status = -1; // ended by the harness, judged by the caller's message
            }
    }

    ::testing::AssertionResult verdict(const Child& c) const {
        // Only for a child that reap() has marked as ended.
        if (WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0)
            return ::testing::AssertionSuccess();
        // Both conditions are needed. A child killed by SIGKILL from elsewhere, for instance when
        // memory runs out, has no killed flag and counts as a failure.
        if (c.killed && WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGKILL)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << c.name << " (pid " << c.pid << ") ";
        if (WIFEXITED(c.status))
            return failure << "failed: " << m_reasons->text[c.slot];
        if (WIFSIGNALED(c.status))
            return failure << "died of signal " << WTERMSIG(c.status) << " (" << strsignal(WTERMSIG(c.status)) << ")";
        return failure << "ended with status " << c.status;
    }

    // Made together with the Children object, and so before the first fork; all its children share
    // this one block.
    Shared<Reasons> m_reasons;
    std::vector<Child> m_children;
};

// Spins until `flag` is set (a start signal or a stop signal from the parent).
void awaitFlag(const std::atomic<int>& flag, Clock::time_point deadline, const char* what) {
    // The tests use it as a start line: every child opens its table first and then waits here, so
    // the work overlaps instead of running in the order of the forks. Giving up throws, which
    // spawn() turns into exit code 1 with this text.
    while (!flag.load()) {
        if (Clock::now() >= deadline)
            throw std::runtime_error(std::string("gave up waiting for ") + what);
        usleep(200);
    }
}

// Retries a lock until it is granted.
void retry(const std::function<bool()>& tryLock, Clock::time_point deadline, const std::string& what) {
    // The lock is tried once before the clock is looked at, so a free lock is granted even when
    // the deadline has passed.
    for (int attempt = 0; !tryLock(); ++attempt) {
        if (Clock::now() >= deadline)
            throw std::runtime_error("gave up waiting for " + what + " after " + std::to_string(attempt) + " attempts");
        // The first two failures only give up the processor, for locks held very briefly. After
        // that the pause runs through 100, 125, 150, 50 and 75 microseconds in turn, so that
        // waiting processes do not keep trying in step.
        if (attempt < 2)
            sched_yield();
        else
            usleep(50 + 25 * (attempt % 5));
    }
}

// ---------------------------------------------------------------------------
// The ways a program locks the record it is about to change.

enum class Way {
    Current,  // stands on the record, locks the current record
    ByNumber, // stands on another record, locks by number, then goes there
    FileLock, // locks the file, then goes to the record
    Seek,     // seeks the record by key in an order, then locks it
    Mixed     // one of the above at random, each round
};

// The names end up in the names of the test cases through caseName(), and GoogleTest wants
// letters, digits and underscores there.
const char* wayName(Way w) {
    switch (w) {
    case Way::Current: return "Current";
    case Way::ByNumber: return "ByNumber";
    case Way::FileLock: return "FileLock";
    case Way::Seek: return "Seek";
    case Way::Mixed: return "Mixed";
    }
    return "?";
}

// Locks record `recno` (whose key in the controlling order is `key`) the way
// `way` says and leaves the table on it. `other` is a record to stand on
// first (0: none). False when a seek of the key found nothing (nothing locked).
bool lockAndGo(Table& t, Way way, std::uint32_t recno, const std::string& key, std::uint32_t other, std::mt19937& rng,
               Clock::time_point deadline) {
    // Relies on the order of the enum: 0 to 3 are the four real ways, and Mixed has to stay the
    // last value.
    if (way == Way::Mixed)
        way = static_cast<Way>(rng() % 4);
    // Built after the random choice, so a failure message names the way really taken and not
    // "Mixed".
    const std::string what = format("record %u (%s)", recno, wayName(way));
    switch (way) {
    case Way::Current:
        // The record is reached before its lock is granted, so another process may change it in
        // between. An increment by the caller comes out right only if what it reads after
        // lockRecord() is the present content and not what goTo() had read.
        if (other)
            t.goTo(other);
        t.goTo(recno);
        retry([&] { return t.lockRecord(); }, deadline, "the lock of " + what);
        break;
    case Way::ByNumber:
        // The lock is taken while the table stands elsewhere, so here the record is read only once
        // it is locked.
        if (other)
            t.goTo(other);
        retry([&] { return t.lockRecord(recno); }, deadline, "the lock of " + what);
        t.goTo(recno);
        break;
    case Way::FileLock:
        if (other)
            t.goTo(other);
        // One lock for the whole table: it has to wait for the record locks of other processes and
        // keeps them out in turn, which mixes both kinds of lock in the Mixed runs.
        retry([&] { return t.lockFile(); }, deadline, "the file lock for " + what);
        t.goTo(recno);
        break;
    case Way::Seek:
        // Needs the order that `key` belongs to as the controlling one; the callers set it
        // beforehand. `other` plays no part here, as the seek moves the table anyway.
        if (!t.seek(Value::text(key), SeekMode::Exact))
            return false;
        retry([&] { return t.lockRecord(); }, deadline, "the lock of " + what);
        break;
    case Way::Mixed: break;
    }
    // Catches a seek that found a different record under the key, and a lock or move that left the
    // table somewhere else. Going on would change a record other than the one the caller counts.
    if (t.recNo() != recno)
        throw std::runtime_error(format("after locking %s the table stands on record %u", what.c_str(), t.recNo()));
    return true;
}

// ---------------------------------------------------------------------------
// Orders: each holds every record (meeting its condition) exactly once, under
// its present key (an entry left under an old key stands out of place).

struct OrderCheck {
    std::string figures;  // "NAME 57/57, COUNT 57/57" (entries / records expected)
    std::string problems; // empty when every order is whole
};

// `expected(orderName, table)` says whether the current record belongs in the order.
OrderCheck checkOrders(Table& t, const std::function<bool(const std::string&, Table&)>& expected = {}) {
    OrderCheck out;
    // Only the order is put back at the end. The table is left on another record than before, so
    // callers must not count on their position.
    const int saved = t.order();
    const std::size_t orders = t.orderCount();
    // Orders are numbered from 1 and order 0 is the record order, so element 0 stays unused.
    std::vector<std::set<std::uint32_t>> members(orders + 1);
    std::uint32_t records = 0;
    // The walk in record order uses no index and so gives the yardstick for all the orders.
    // `expected` is asked with the table standing on the record and must leave it there, or the
    // walk would lose its place.
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip()) {
        ++records;
        for (std::size_t o = 1; o <= orders; ++o)
            if (!expected || expected(t.orderName(static_cast<int>(o)), t))
                members[o].insert(t.recNo());
    }
    if (records != t.recCount())
        out.problems += format("\n  the table's record order visits %u records of %u", records, t.recCount());
    for (std::size_t o = 1; o <= orders; ++o) {
        t.setOrder(static_cast<int>(o));
        const std::string name = t.orderName();
        std::map<std::uint32_t, int> visits;
        std::size_t entries = 0, outOfPlace = 0;
        int shown = 0;
        // A damaged index could lead the walk in a circle. The cap ends it: with 57 records it
        // stops at 4 * 57 + 100 = 328 entries, far beyond what a whole order holds.
        const std::size_t cap = 4 * std::size_t(records) + 100;
        std::string previous;
        std::uint32_t previousRecno = 0;
        for (t.goTop(); !t.eof() && entries < cap; t.skip()) {
            ++entries;
            ++visits[t.recNo()];
            const std::string key = t.currentKey();
            // Keys are compared as bytes, and equal keys next to each other are fine. The key
            // comes from the record as it is now, so an entry that was not moved when its record
            // changed breaks the rising sequence.
            if (entries > 1 && key < previous) {
                ++outOfPlace;
                // `shown` is shared by all kinds of fault of this order, so at most 8 of them are
                // spelled out. The counters go on, and the summary line gives the full numbers.
                if (shown++ < 8)
                    out.problems += format("\n  order %s: record %u (key \"%s\") follows record %u (key \"%s\"): "
                                           "one of them is filed under an old key",
                                           name.c_str(), t.recNo(), key.c_str(), previousRecno, previous.c_str());
            }
            previous = key;
            previousRecno = t.recNo();
        }
        if (entries >= cap)
            out.problems += format("\n  order %s: the walk did not end after %zu entries", name.c_str(), entries);
        std::size_t twice = 0, missing = 0, strangers = 0;
        for (auto [r, n] : visits) {
            // A record that should not be in the order counts as a stranger only, however often it
            // is met; twice is counted for records that do belong.
            if (!members[o].count(r)) {
                ++strangers;
                if (shown++ < 8)
                    out.problems += format("\n  order %s: record %u is in it %d time(s) but should not be", name.c_str(), r, n);
            } else if (n != 1) {
                ++twice;
                if (shown++ < 8)
                    out.problems += format("\n  order %s: record %u is in it %d times", name.c_str(), r, n);
            }
        }
        // Comparing totals would not do: with one record missing and another in twice, an order of
        // 57 records still has 57 entries.
        for (std::uint32_t r : members[o])
            if (!visits.count(r)) {
                ++missing;
                if (shown++ < 8)
                    out.problems += format("\n  order %s: record %u is missing", name.c_str(), r);
            }
        if (twice || missing || strangers || outOfPlace)
            out.problems += format("\n  order %s: %zu entries for %zu records: %zu twice or more, %zu missing, %zu not "
                                   "belonging, %zu out of place",
                                   name.c_str(), entries, members[o].size(), twice, missing, strangers, outOfPlace);
        out.figures += format("%s%s %zu entries/%zu records", o > 1 ? ", " : "", name.c_str(), entries, members[o].size());
    }
    // A throw becomes one more problem, so the findings gathered so far still reach the message.
    try {
        t.verifyIndexes();
    } catch (const std::exception& e) {
        out.problems += std::string("\n  verifyIndexes: ") + e.what();
    }
    t.setOrder(saved);
    return out;
}

// ---------------------------------------------------------------------------
// 1. Locked read-increment-write rounds by every way of locking.

struct IncrementCase {
    Way way;
    int counters; // 1: one counter among other records; more: a random one found by seek
};

// For example "Seek50", used as the last part of the test's name.
std::string caseName(const IncrementCase& c) { return format("%s%d", wayName(c.way), c.counters); }
// GoogleTest finds this by the type of the parameter and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const IncrementCase& c, std::ostream* out) { *out << caseName(c); }

class LockedIncrementStress : public TableTest, public ::testing::WithParamInterface<IncrementCase> {};

struct IncrementTally {
    // Bounds perRecord, which is indexed by record number. Record numbers start at 1, hence the
    // one extra element.
    static constexpr int kMaxRecords = 64;
    std::atomic<int> go{0};
    std::atomic<long> rounds{0};
    // Increments of the records that are no counters. Together with rounds this is the sum that
    // all COUNTER fields must hold in the end.
    std::atomic<long> sideWrites{0};
    std::atomic<long> perRecord[kMaxRecords + 1] = {};
};

// Each round, as a program that lists the table and then counts: walk the
// table to a record that is no counter (reading ahead), now and then change
// that record (locked as the current record), then increment a counter,
// locked the way under test.
TEST_P(LockedIncrementStress, LosesNoIncrementAndKeepsEveryOrderWhole) {
    const IncrementCase c = GetParam();
    const int processes = 8;
    const int rounds = sized(part(1000), 5000);
    const int others = 6; // records that are no counters, to stand on
    const auto deadline = testDeadline();
    const std::uint32_t seed = baseSeed();

    // Records 1..others/2 and the last others/2 are no counters; the
    // counters C01.. lie between them. Every record counts.
    const std::string path = dir.file("COUNTERS.DBF");
    Table::create(path, {{"NAME", 'C', 12}, {"COUNTER", 'N', 10}, {"FILLER", 'C', 40}});
    auto counterName = [](int k) { return format("C%02d", k + 1); };
    // With 1 counter the table has 7 records and the counter is record 4. With 50 the counters are
    // records 4 to 53, and 54 to 56 are the last of the others.
    const std::uint32_t firstCounter = others / 2 + 1;
    const std::uint32_t records = static_cast<std::uint32_t>(others + c.counters);
    // perRecord would be written past its end with more records than this.
    ASSERT_LE(records, static_cast<std::uint32_t>(IncrementTally::kMaxRecords));
    std::vector<std::string> names;
    for (int i = 0; i < others / 2; ++i)
        names.push_back(format("OTHER%d", i + 1));
    for (int k = 0; k < c.counters; ++k)
        names.push_back(counterName(k));
    for (int i = others / 2; i < others; ++i)
        names.push_back(format("OTHER%d", i + 1));
    {
        // The block ends before the first fork, so the children do not inherit this table object;
        // each opens the table for itself.
        Table t(path, {false});
        t.createOrder("NAME", "UPPER(NAME)");
        t.createOrder("COUNT", "STR(COUNTER,10)"); // a key that changes with every increment
        for (const std::string& name : names) {
            t.append();
            t.put("NAME", Value::text(name));
            t.put("COUNTER", Value::number(0));
            t.put("FILLER", Value::text(std::string(40, 'f')));
        }
    }
    auto isCounter = [&](std::uint32_t r) { return r >= firstCounter && r < firstCounter + c.counters; };

    Shared<IncrementTally> tally;
    Children children;
    for (int p = 0; p < processes; ++p)
        children.spawn(format("incrementer %d", p), [&, p] {
            const auto end = childDeadline(deadline);
            // A different generator for each process, and the same ones again when the seed is
            // repeated. How the processes overlap still differs from run to run.
            std::mt19937 rng(seed + 7919u * p);
            Table t(path);
            t.setOrder("NAME");
            awaitFlag(tally->go, end, "the start signal");
            for (int i = 0; i < rounds; ++i) {
                const int k = static_cast<int>(rng() % c.counters);
                const std::string name = counterName(k);
                std::uint32_t recno = firstCounter + k;
                // A single counter is found by its known place, and Way::Seek does its own seek
                // inside lockAndGo().
                if (c.counters > 1 && c.way != Way::Seek) { // found by seek, then locked the way under test
                    if (!t.seek(Value::text(name), SeekMode::Exact))
                        throw std::runtime_error("round " + std::to_string(i) + ": seek of " + name + " found nothing");
                    recno = t.recNo();
                }
                // To a record that is no counter, in record order.
                std::uint32_t other = 1 + rng() % others;
                // Maps a draw of 1 to 6 onto the records around the counters. With 50 counters, 1
                // to 3 stay as they are and 4 to 6 become 54 to 56.
                if (other >= firstCounter)
                    other += c.counters;
                t.setOrder(0);
                t.goTop();
                t.skip(static_cast<long>(other) - 1);
                // No record is ever deleted here, so in record order the n-th record from the top
                // has number n, and a skip that ends elsewhere is a fault.
                if (t.recNo() != other)
                    throw std::runtime_error(format("round %d: skipping from the top to record %u ends on record %u", i,
                                                    other, t.recNo()));
                // About half of the rounds also write to the record stood on, so the counter's
                // lock is taken sometimes right after another lock was released and sometimes
                // after reading alone.
                if (rng() % 2) {
                    retry([&] { return t.lockRecord(); }, end, format("the lock of record %u", other));
                    // The value must be read after the lock is granted; read before it, two
                    // processes could both store the same sum.
                    t.put("COUNTER", Value::number(t.get("COUNTER").asNumber() + 1));
                    t.unlock();
                    ++tally->perRecord[other];
                    ++tally->sideWrites;
                }
                // The walk switched to record order. A seek by name, here or in the next round,
                // needs NAME in control again.
                t.setOrder("NAME");
                // `other` is 0 because the walk above has already left the table on another
                // record.
                if (!lockAndGo(t, c.way, recno, name, 0, rng, end))
                    throw std::runtime_error(format("round %d: seek of %s found nothing", i, name.c_str()));
                // Checks the content as well as the number: the seek, the record number and the
                // record must all agree on the counter before it is changed.
                if (t.get("NAME").trimmed() != name)
                    throw std::runtime_error(format("round %d: record %u holds %s, not %s", i, recno,
                                                    t.get("NAME").trimmed().c_str(), name.c_str()));
                t.put("COUNTER", Value::number(t.get("COUNTER").asNumber() + 1));
                t.unlock();
                // Counted after the write and the unlock. The parent compares only when all
                // children have ended well, so it does not matter that the tally runs a little
                // behind the table.
                ++tally->perRecord[recno];
                ++tally->rounds;
            }
        });
    // Set after the last spawn, so that no process gets a head start.
    tally->go = 1;
    // Must end the test on failure: a child that stopped halfway may have written an increment
    // that it did not count.
    ASSERT_TRUE(children.waitAll(deadline, "the incrementers"));

    Table t(path);
    long sum = 0, lost = 0, counterLost = 0;
    std::string losses;
    for (t.goTop(); !t.eof(); t.skip()) {
        const std::uint32_t r = t.recNo();
        const long holds = static_cast<long>(t.get("COUNTER").asNumber());
        const long done = tally->perRecord[r];
        sum += holds;
        if (holds != done) {
            // A record counted 500 times that holds 498 adds 2 here. One that holds more than was
            // counted makes the number negative.
            lost += done - holds;
            if (isCounter(r))
                counterLost += done - holds;
            losses += format("\n  %s (record %u): %ld increments done, holds %ld (lost %ld)", t.get("NAME").trimmed().c_str(),
                             r, done, holds, done - holds);
        }
    }
    const long increments = tally->rounds.load() + tally->sideWrites.load();
    const OrderCheck orders = checkOrders(t);
    report(format("locked increments %s, %d counter(s), seed %u: %d processes x %d rounds = %ld counter increments "
                  "(+ %ld on the records stood on), lost %ld (%ld of them on counters); %s",
                  wayName(c.way), c.counters, seed, processes, rounds, tally->rounds.load(), tally->sideWrites.load(),
                  lost, counterLost, orders.figures.c_str()));
    EXPECT_EQ(sum, increments) << "increments lost (" << wayName(c.way) << ", seed " << seed << "):" << losses;
    EXPECT_TRUE(orders.problems.empty()) << "orders after the increments:" << orders.problems;
}

// Each way runs with one counter, where all 8 processes want the same record, and with 50, where
// locks clash less often but more index entries are on the move. The 50 counters and 6 others stay
// within kMaxRecords.
INSTANTIATE_TEST_SUITE_P(Ways, LockedIncrementStress,
                         ::testing::Values(IncrementCase{Way::Current, 1}, IncrementCase{Way::ByNumber, 1},
                                           IncrementCase{Way::FileLock, 1}, IncrementCase{Way::Seek, 1},
                                           IncrementCase{Way::Mixed, 1}, IncrementCase{Way::Current, 50},
                                           IncrementCase{Way::ByNumber, 50}, IncrementCase{Way::FileLock, 50},
                                           IncrementCase{Way::Seek, 50}, IncrementCase{Way::Mixed, 50}),
                         [](const auto& info) { return caseName(info.param); });

// ---------------------------------------------------------------------------
// 2. Concurrent appends with memos, three orders (one with a FOR condition).

std::string appendText(int who, int seq) {
    // Mixed case, unique, 20 to 50 characters.
    std::string s = format("Ap%c-%03d-%05d-", 'a' + (seq * 7 + who) % 26, who, seq);
    // Runs from 20 to 50, the width of TEXT. For who 2 and seq 5 the text starts "Apl-002-00005-"
    // and the length is 20 + 75 % 31 = 33. The text holds no blanks, so trimming the field gives
    // it back exactly.
    const int length = 20 + (seq * 13 + who * 5) % 31;
    while (static_cast<int>(s.size()) < length)
        s.push_back(static_cast<char>((s.size() % 2 ? 'a' : 'A') + (seq + s.size()) % 26));
    return s;
}

// Two of three records belong in the order KEPT. Like the text and the memo it follows from who
// and seq alone, so the check can work out what every record should hold without the writers
// keeping a list.
bool appendKept(int who, int seq) { return (seq + who) % 3 != 0; }

std::string appendMemo(int who, int seq) {
    if (seq % 10 == 9)
        return {}; // some records without a memo
    std::string s = format("memo of %d/%d:", who, seq);
    // From 0 to 1799. The opening words stay whole when the length is smaller, so append 0 of
    // writer 0, with length 0, still has the memo "memo of 0/0:".
    const int length = (seq * 97 + who * 31) % 1800;
    while (static_cast<int>(s.size()) < length)
        s.push_back(static_cast<char>('a' + (s.size() * 7 + seq) % 26));
    return s;
}

// Gives the key that the expression UPPER(TEXT) makes. The cast is needed because toupper() is
// undefined for a negative char.
std::string upper(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

struct AppendTally {
    std::atomic<int> go{0};
    std::atomic<long> appended{0};
};

TEST_F(TableTest, StressConcurrentAppendsWithMemosAreEachFoundOnceByEveryOrder) {
    const int processes = 6;
    const int appends = sized(part(250), 4000);
    const auto deadline = testDeadline();
    const std::uint32_t seed = baseSeed();
    const std::string path = dir.file("LOG.DBF");
    Table::create(path, {{"WHO", 'N', 3}, {"SEQ", 'N', 6}, {"TEXT", 'C', 50}, {"KEEP", 'L', 1}, {"NOTE", 'M', 10}});
    {
        Table t(path, {false});
        t.createOrder("WHOSEQ", "STR(WHO,3)+STR(SEQ,6)");
        t.createOrder("TEXT", "UPPER(TEXT)");
        t.createOrder("KEPT", "STR(SEQ,6)+STR(WHO,3)", {}, "KEEP");
    }
    Shared<AppendTally> tally;
    Children children;
    for (int p = 0; p < processes; ++p)
        children.spawn(format("appender %d", p), [&, p] {
            const auto end = childDeadline(deadline);
            std::mt19937 rng(seed + 104729u * p);
            Table t(path);
            // Writers 0 and 4 work in record order, 1 and 5 under WHOSEQ, 2 under TEXT and 3 under
            // KEPT.
            t.setOrder(static_cast<int>(p % 4)); // some append in record order, some under each order
            awaitFlag(tally->go, end, "the start signal");
            for (int i = 0; i < appends; ++i) {
                t.append();
                t.put("WHO", Value::number(p));
                t.put("SEQ", Value::number(i));
                t.put("TEXT", Value::text(appendText(p, i)));
                t.put("KEEP", Value::logical(appendKept(p, i)));
                const std::string memo = appendMemo(p, i);
                // A record without a memo leaves NOTE untouched, and the check below expects such
                // a field to read as empty text.
                if (!memo.empty())
                    t.put("NOTE", Value::memo(memo));
                switch (rng() % 3) { // written by commit, by unlock, or by the next append
                case 0: t.commit(); break;
                case 1: t.unlock(); break;
                default: break;
                }
                // For the printed figures only; the record may still wait to be written at this
                // point.
                ++tally->appended;
            }
            // The last append of the loop may have taken the branch that leaves its record to the
            // next append, and there is none.
            t.unlock();
        });
    tally->go = 1;
    ASSERT_TRUE(children.waitAll(deadline, "the appenders"));

    Table t(path);
    const long expected = long(processes) * appends;
    std::string problems;
    int shown = 0;
    // Spells out the first 12 problems; the counters beside it go on, so the report shows the full
    // extent.
    auto problem = [&](const std::string& text) {
        if (shown++ < 12)
            problems += "\n  " + text;
    };
    // In record order: every (writer, number) once, with its fields and memo.
    std::map<std::pair<int, int>, std::uint32_t> where;
    long memoFaults = 0, fieldFaults = 0, duplicates = 0;
    for (t.goTop(); !t.eof(); t.skip()) {
        const int who = static_cast<int>(t.get("WHO").asNumber());
        const int seq = static_cast<int>(t.get("SEQ").asNumber());
        // Such a record is left out of `where`, so the append it should have been shows up as
        // missing too.
        if (who < 0 || who >= processes || seq < 0 || seq >= appends) {
            ++fieldFaults;
            problem(format("record %u holds writer %d, append %d: no such append", t.recNo(), who, seq));
            continue;
        }
        // emplace() keeps the first record for a pair. The seeks below are measured against that
        // one, while the second is reported here.
        if (auto [it, fresh] = where.emplace(std::make_pair(who, seq), t.recNo()); !fresh) {
            ++duplicates;
            problem(format("append %d/%d is in records %u and %u", who, seq, it->second, t.recNo()));
        }
        if (t.get("TEXT").trimmed() != appendText(who, seq) || t.get("KEEP").asLogical() != appendKept(who, seq)) {
            ++fieldFaults;
            problem(format("record %u (append %d/%d): TEXT \"%s\", KEEP %d; expected \"%s\", %d", t.recNo(), who, seq,
                           t.get("TEXT").trimmed().c_str(), t.get("KEEP").asLogical(), appendText(who, seq).c_str(),
                           appendKept(who, seq)));
        }
        const std::string memo = t.get("NOTE").asText();
        if (memo != appendMemo(who, seq)) {
            ++memoFaults;
            problem(format("record %u (append %d/%d): memo of %zu bytes \"%.40s\", expected %zu bytes \"%.40s\"", t.recNo(),
                           who, seq, memo.size(), memo.c_str(), appendMemo(who, seq).size(),
                           appendMemo(who, seq).c_str()));
        }
    }
    long missing = 0;
    for (int p = 0; p < processes; ++p)
        for (int i = 0; i < appends; ++i)
            if (!where.count({p, i})) {
                ++missing;
                problem(format("append %d/%d is not in the table", p, i));
            }
    // By each order: the records it should hold, each once, found by seek too.
    const OrderCheck orders = checkOrders(t, [](const std::string& order, Table& r) {
        // Only KEPT has a condition; the other two orders must hold every record.
        return order != "KEPT" || r.get("KEEP").asLogical();
    });
    long seekMisses = 0;
    for (auto& [key, recno] : where) {
        const auto [who, seq] = key;
        t.setOrder("WHOSEQ");
        // The key is built with the widths of the order's expression: writer 2, append 5 gives "
        // 2     5". A key built with other widths would find nothing.
        const bool byNumber = t.seek(Value::text(str(who, 3) + str(seq, 6)), SeekMode::Exact) && t.recNo() == recno;
        t.setOrder("TEXT");
        const bool byText = t.seek(Value::text(upper(appendText(who, seq))), SeekMode::Exact) && t.recNo() == recno;
        t.setOrder("KEPT");
        const bool kept = t.seek(Value::text(str(seq, 6) + str(who, 3)), SeekMode::Exact);
        // Right in two ways: a kept record is found at its own number, and for one that is not
        // kept the seek finds nothing at all.
        const bool byKept = appendKept(who, seq) ? kept && t.recNo() == recno : !kept;
        if (!byNumber || !byText || !byKept) {
            ++seekMisses;
            problem(format("append %d/%d (record %u): seek by WHOSEQ %s, by TEXT %s, by KEPT %s", who, seq, recno,
                           byNumber ? "finds it" : "misses", byText ? "finds it" : "misses",
                           byKept ? "right" : "wrong"));
        }
    }
    report(format("concurrent appends, seed %u: %d processes x %d appends = %ld appended, table holds %u records; "
                  "missing %ld, twice %ld, wrong fields %ld, wrong memos %ld, seeks missed %ld; %s",
                  seed, processes, appends, tally->appended.load(), t.recCount(), missing, duplicates, fieldFaults,
                  memoFaults, seekMisses, orders.figures.c_str()));
    // Together with the lists above this pins the table down: each append present, and no record
    // beyond them.
    EXPECT_EQ(t.recCount(), static_cast<std::uint32_t>(expected));
    EXPECT_TRUE(problems.empty()) << "appends lost or damaged (seed " << seed << "):" << problems;
    EXPECT_TRUE(orders.problems.empty()) << "orders after the appends:" << orders.problems;
}

// ---------------------------------------------------------------------------
// Records that prove themselves: a sequence number, a payload and the CRC of
// both in fixed fields; the memo repeats id, number and CRC and carries a CRC
// of its own. A record read whole with the memo of its own version checks out.
// The payload fills the fields P01, P02, ... (250 characters each) in turn.

std::vector<FieldDef> versionFields(int payloadFields) {
    // ID and SEQ come first, then the payload, then CRC and NOTE. putVersion() and readVersion()
    // rely on the payload starting at field index 2, and payloadFields() on there being exactly
    // four other fields.
    std::vector<FieldDef> fields = {{"ID", 'N', 6}, {"SEQ", 'N', 10}};
    for (int i = 1; i <= payloadFields; ++i)
        fields.push_back({format("P%02d", i), 'C', 250});
    fields.push_back({"CRC", 'C', 8});
    fields.push_back({"NOTE", 'M', 10});
    return fields;
}

int payloadFields(const Table& t) { return t.fieldCount() - 4; }

struct Version {
    long id = 0;
    long seq = 0;
    std::string payload;
    std::string crc;
    std::string memo;
};

Version makeVersion(const Table& t, long id, long seq, std::mt19937& rng) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    Version v;
    v.id = id;
    v.seq = seq;
    // From 10 characters up to all the payload fields full: with one field, 10 + (0 to 240) gives
    // 10 to 250. The payload is thus never empty and never longer than the table can hold.
    const int length = 10 + static_cast<int>(rng() % (250 * payloadFields(t) - 9));
    for (int i = 0; i < length; ++i)
        v.payload.push_back(kChars[rng() % (sizeof kChars - 1)]);
    // The id and the number go into the CRC as well, so fields of one version mixed with the
    // payload of another do not match.
    v.crc = hex8(crc32(format("%ld|%ld|", id, seq) + v.payload));
    // Memo lengths that sometimes fit the blocks of the one before, sometimes not.
    static const int kMemoLengths[] = {20, 200, 900, 2500};
    // The inner draw picks a size class and the outer one a length below it, so small memos are
    // frequent and the largest filler is 2499 characters.
    const int filler = static_cast<int>(rng() % kMemoLengths[rng() % 4]);
    std::string body = format("%ld|%ld|%s|", id, seq, v.crc.c_str());
    // kChars has no '|' in it, so the last bar of the finished memo is the one in front of its
    // CRC, which is where readVersion() splits it.
    for (int i = 0; i < filler; ++i)
        body.push_back(kChars[(i * 7 + seq) % (sizeof kChars - 1)]);
    v.memo = body + "|" + hex8(crc32(body));
    return v;
}

void putVersion(Table& t, const Version& v) {
    t.put("ID", Value::number(v.id));
    t.put("SEQ", Value::number(v.seq));
    // Writes all the payload fields, the unused ones as empty text. A payload of 600 characters in
    // 16 fields goes out as 250, 250, 100 and 13 empty ones; skipping those would leave pieces of
    // a longer earlier version behind.
    for (int i = 0; i < payloadFields(t); ++i)
        t.put(2 + i, Value::text(v.payload.size() > 250u * i ? v.payload.substr(250u * i, 250) : std::string()));
    t.put("CRC", Value::text(v.crc));
    t.put("NOTE", Value::memo(v.memo));
}

// Also used as an index into ReadWriteTally::faults, whose size has to grow along with this list.
enum class ReadFault { None, TornRecord, TornMemo, OtherMemo, Failed };

struct ReadOutcome {
    ReadFault fault = ReadFault::None;
    Version version; // as read
    std::string detail;
    // An appended record that was not filled reads like this, with fault None. Callers that need a
    // real version have to ask for it separately.
    bool blank() const { return version.id == 0 && version.crc.empty(); }
};

// Reads the current record and its memo and checks that they are one whole version.
ReadOutcome readVersion(Table& t) {
    ReadOutcome out;
    try {
        Version& v = out.version;
        v.id = static_cast<long>(t.get("ID").asNumber());
        v.seq = static_cast<long>(t.get("SEQ").asNumber());
        for (int i = 0; i < payloadFields(t); ++i)
            v.payload += t.get(2 + i).asText();
        // The fields come padded with blanks and the payload itself has none, so this gives back
        // the exact text the CRC was made of. When all is blank, npos + 1 is 0 and the whole
        // string goes.
        v.payload.erase(v.payload.find_last_not_of(' ') + 1);
        v.crc = t.get("CRC").trimmed();
        v.memo = t.get("NOTE").asText();
        if (out.blank() && v.seq == 0 && v.payload.empty() && v.memo.empty())
            return out; // appended, never written
        const std::string recordCrc = hex8(crc32(format("%ld|%ld|", v.id, v.seq) + v.payload));
        // Checked first, because the memo tests below compare with the id, number and CRC of the
        // record, which must be proven before they can serve.
        if (recordCrc != v.crc) {
            out.fault = ReadFault::TornRecord;
            out.detail = format("record %u: fields id %ld seq %ld payload of %zu \"%.30s...\" do not match their CRC %s",
                                t.recNo(), v.id, v.seq, v.payload.size(), v.payload.c_str(), v.crc.c_str());
            return out;
        }
        const std::size_t bar = v.memo.rfind('|');
        // Looks at the memo by itself: cut short or overwritten in part, it does not match its own
        // CRC, whatever the record says.
        if (bar == std::string::npos || hex8(crc32(std::string_view(v.memo).substr(0, bar))) != v.memo.substr(bar + 1)) {
            out.fault = ReadFault::TornMemo;
            out.detail = format("record %u (id %ld seq %ld): memo of %zu bytes \"%.50s...\" is not whole", t.recNo(), v.id,
                                v.seq, v.memo.size(), v.memo.c_str());
            return out;
        }
        const std::string own = format("%ld|%ld|%s|", v.id, v.seq, v.crc.c_str());
        // Here record and memo are each whole but do not belong together, as when a reader takes
        // the record before an update and the memo after it.
        if (v.memo.compare(0, own.size(), own) != 0) {
            out.fault = ReadFault::OtherMemo;
            out.detail = format("record %u (id %ld seq %ld crc %s): memo of another version: \"%.40s\"", t.recNo(), v.id,
                                v.seq, v.crc.c_str(), v.memo.c_str());
        }
    } catch (const std::exception& e) {
        // An exception becomes an outcome like the others, so a reading child counts it and goes
        // on instead of ending.
        out.fault = ReadFault::Failed;
        out.detail = format("record %u: read failed: %s", t.recNo(), e.what());
    }
    return out;
}

void createVersionTable(const std::string& path, int records, int payloadFields, std::uint32_t seed) {
    Table::create(path, versionFields(payloadFields));
    Table t(path, {false});
    t.createOrder("ID", "STR(ID,6)");
    t.createOrder("PAY", "LEFT(P01,12)+STR(ID,6)"); // a key that changes with every version
    std::mt19937 rng(seed);
    // Record n gets id n and version 0. The later checks build on both: ids serve as record
    // numbers, and the version number of a record equals the count of updates it has had.
    for (int id = 1; id <= records; ++id) {
        t.append();
        putVersion(t, makeVersion(t, id, 0, rng));
    }
    t.setOrder("ID");
}

// ---------------------------------------------------------------------------
// 3. Readers without locks beside writers.

struct ReadWriteTally {
    static constexpr int kMaxRecords = 64;
    std::atomic<int> go{0};
    std::atomic<int> stop{0};
    std::atomic<long> writes{0};
    // Indexed by id, which is also the record number here.
    std::atomic<long> perRecord[kMaxRecords + 1] = {};
    std::atomic<long> reads{0};
    std::atomic<long> faults[5] = {}; // by ReadFault
    std::atomic<long> lockedFaults{0};
    Notes notes;
};

// The name becomes part of the test's name, so it has to be letters, digits or underscores.
struct ReadCase {
    const char* name;
    int records;
    int payloadFields;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadersBesideWritersStress : public TableTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadersBesideWritersStress, ReadEveryRecordAndMemoWhole) {
    const int records = GetParam().records;
    const int writers = 2;
    const int readers = 4;
    const int writes = sized(part(1500), 40000);
    const auto deadline = testDeadline();
    const std::uint32_t seed = baseSeed();
    ASSERT_LE(records, ReadWriteTally::kMaxRecords);
    const std::string path = dir.file("DATA.DBF");
    createVersionTable(path, records, GetParam().payloadFields, seed);

    Shared<ReadWriteTally> tally;
    Children children;
    std::vector<pid_t> writerPids;
    for (int w = 0; w < writers; ++w)
        writerPids.push_back(children.spawn(format("writer %d", w), [&, w] {
            const auto end = childDeadline(deadline);
            // w + 1 keeps writer 0 off the plain seed, whose random numbers have already made the
            // first versions in createVersionTable().
            std::mt19937 rng(seed + 15485863u * (w + 1));
            Table t(path);
            t.setOrder("ID");
            awaitFlag(tally->go, end, "the start signal");
            for (int i = 0; i < writes; ++i) {
                const long id = 1 + static_cast<long>(rng() % records);
                // With a single record there is no other to stand on, and 0 tells lockAndGo() so.
                const std::uint32_t other = records > 1 ? 1 + rng() % records : 0;
                if (!lockAndGo(t, Way::Mixed, static_cast<std::uint32_t>(id), str(id, 6), other, rng, end))
                    throw std::runtime_error(format("seek of id %ld found nothing", id));
                // Under the lock nobody else may be writing, so any fault found here is serious
                // and is counted apart from those of the readers without locks.
                const ReadOutcome locked = readVersion(t);
                if (locked.fault != ReadFault::None) {
                    ++tally->lockedFaults;
                    tally->notes.add("locked read: " + locked.detail);
                }
                // The new number builds on what was read under the lock. If that read were stale,
                // two writers would make the same number, and the final number would fall behind
                // perRecord.
                putVersion(t, makeVersion(t, id, locked.version.seq + 1, rng));
                t.unlock();
                ++tally->perRecord[id];
                ++tally->writes;
            }
        }));
    for (int r = 0; r < readers; ++r)
        children.spawn(format("reader %d", r), [&, r] {
            const auto end = childDeadline(deadline);
            std::mt19937 rng(seed + 32452843u * (r + 1));
            Table t(path);
            awaitFlag(tally->go, end, "the start signal");
            auto check = [&] {
                const ReadOutcome o = readVersion(t);
                ++tally->reads;
                // A version can be whole and still be the wrong one: no record here is ever blank,
                // and ids do not move, so an id that differs from the record number counts as a
                // torn record.
                if (o.fault == ReadFault::None && (o.blank() || o.version.id != static_cast<long>(t.recNo()))) {
                    ++tally->faults[static_cast<int>(ReadFault::TornRecord)];
                    tally->notes.add(format("record %u holds id %ld", t.recNo(), o.version.id));
                } else if (o.fault != ReadFault::None) {
                    ++tally->faults[static_cast<int>(o.fault)];
                    tally->notes.add(o.detail);
                }
            };
            // Readers have no amount of work of their own; they read for as long as the writers
            // write and end well on the stop flag.
            while (!tally->stop.load() && Clock::now() < end) {
                switch (rng() % 4) {
                case 0: // here and there in record order
                    t.setOrder(0);
                    for (int i = 0; i < 10; ++i) {
                        t.goTo(1 + rng() % records);
                        check();
                    }
                    break;
                case 1: // the whole table in record order
                    t.setOrder(0);
                    for (t.goTop(); !t.eof(); t.skip())
                        check();
                    break;
                case 2: // seeks by id
                    t.setOrder("ID");
                    for (int i = 0; i < 10; ++i) {
                        const long id = 1 + static_cast<long>(rng() % records);
                        if (t.seek(Value::text(str(id, 6)), SeekMode::Exact))
                            check();
                    }
                    break;
                default: // along an order whose keys the writers change
                    // With keys changing underneath, a walk may rightly meet a record twice or
                    // miss it. So each record met is checked for being whole, and their number is
                    // not.
                    t.setOrder("PAY");
                    for (t.goTop(); !t.eof(); t.skip())
                        check();
                    break;
                }
            }
        });
    tally->go = 1;
    // EXPECT rather than ASSERT, so that the stop flag below is still set and the readers can end
    // by themselves when a writer has failed.
    for (pid_t pid : writerPids)
        EXPECT_TRUE(children.wait(pid, deadline, "the writers"));
    tally->stop = 1;
    ASSERT_TRUE(children.waitAll(deadline, "the readers to stop"));

    Table t(path);
    long sum = 0;
    std::string losses;
    long wrongAfter = 0;
    std::string wrong;
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip()) {
        const ReadOutcome o = readVersion(t);
        if (o.fault != ReadFault::None) {
            ++wrongAfter;
            wrong += "\n  " + o.detail;
            continue;
        }
        // Every record started at version 0 and each write adds 1, so the version numbers together
        // must equal the writes. A damaged record was passed over above and so makes this sum fall
        // short as well.
        sum += o.version.seq;
        const long done = tally->perRecord[t.recNo()];
        if (o.version.seq != done)
            losses += format("\n  record %u: %ld versions written, holds version %ld (lost %ld)", t.recNo(), done,
                             o.version.seq, done - o.version.seq);
    }
    const OrderCheck orders = checkOrders(t);
    const auto f = [&](ReadFault k) { return tally->faults[static_cast<int>(k)].load(); };
    const long readFaults = f(ReadFault::TornRecord) + f(ReadFault::TornMemo) + f(ReadFault::OtherMemo) + f(ReadFault::Failed);
    report(format("readers beside writers, %s, seed %u: %d writers x %d writes = %ld, lost %ld; "
                  "%d readers read %ld records: torn records %ld, half-written memos %ld, memos of another version %ld, "
                  "failed reads %ld; torn locked reads %ld; %s",
                  GetParam().name, seed, writers, writes, tally->writes.load(), tally->writes.load() - sum, readers,
                  tally->reads.load(), f(ReadFault::TornRecord), f(ReadFault::TornMemo), f(ReadFault::OtherMemo),
                  f(ReadFault::Failed), tally->lockedFaults.load(), orders.figures.c_str()));
    EXPECT_EQ(readFaults + tally->lockedFaults.load(), 0)
        << "reads that were no committed version (of " << tally->reads.load() << "), seed " << seed << ":"
        << tally->notes.all();
    EXPECT_EQ(wrongAfter, 0) << "records damaged afterwards:" << wrong;
    EXPECT_EQ(sum, tally->writes.load()) << "locked updates lost:" << losses;
    EXPECT_TRUE(orders.problems.empty()) << "orders after the writes:" << orders.problems;
}

// One record of 4 KB hammered: it spans two pages of the file, where a read
// beside a write tears most readily.
INSTANTIATE_TEST_SUITE_P(Tables, ReadersBesideWritersStress,
                         ::testing::Values(ReadCase{"OneWideRecord", 1, 16}, ReadCase{"FortyRecords", 40, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// 4. Writers killed at random moments beside survivors that write on.

struct KillTally {
    std::atomic<int> go{0};
    std::atomic<int> stop{0};
    // Survivors that have stopped writing and hold their table open for the check.
    std::atomic<int> parked{0};
    // Lets the parked survivors close their tables; set only after the check.
    std::atomic<int> release{0};
    std::atomic<long> commits{0};       // all writers
    // Reset by the parent before each victim starts, which works because the one before has been
    // waited for by then.
    std::atomic<long> victimCommits{0}; // the writer now running to be killed
    std::atomic<long> lockedFaults{0}; // locked reads no committed version, seeks that missed
    Notes notes;
};

// One writer's loop: locked updates of random records, now and then an
// append; each version journaled (one line, one write) after commit() returned.
// `whenStopped` runs when the parent asked to stop, with the table still open.
void writeVersions(const std::string& path, const std::string& journalPath, int writer, std::uint32_t seed,
                   KillTally& tally, bool victim, Clock::time_point end, const std::function<void()>& whenStopped) {
    std::mt19937 rng(seed);
    // Each writer has a journal of its own. write() hands the line to the kernel at once, so it
    // outlives a process killed right afterwards; a line in a stdio buffer would die with the
    // process.
    const int journal = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (journal < 0)
        throw std::runtime_error("cannot open " + journalPath);
    Table t(path);
    t.setOrder("ID");
    long appended = 0;
    // To be called after commit() and before unlock(). The line is written before the counters
    // rise, so every commit the parent has counted is already in a journal.
    auto logCommit = [&](const Version& v) {
        const std::string line = format("%ld %ld %s\n", v.id, v.seq, v.crc.c_str());
        if (::write(journal, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("journal write failed");
        ++tally.commits;
        if (victim)
            ++tally.victimCommits;
    };
    while (!tally.stop.load()) {
        if (Clock::now() >= end)
            throw std::runtime_error("still writing at the deadline");
        if (rng() % 10 == 0) {
            // An append is refused while another writer holds the file lock;
            // the new record comes locked.
            retry(
                [&] {
                    try {
                        t.append();
                        return true;
                    } catch (const Error& e) {
                        // Only a refusal because of a lock is worth another try; any other error
                        // goes up and ends the child with its text.
                        if (e.kind() != Error::Kind::Locked)
                            throw;
                        return false;
                    }
                },
                end, "an append beside another writer's file lock");
            if (!t.isLocked())
                throw std::runtime_error(format("appended record %u is not locked", t.recNo()));
            // The ids stay clear of the 30 first records and of each other: writer 0 starts at
            // 100001, and the second append of writer 3 is 400002. ID is 6 digits wide, which is
            // enough up to writer 8; the long run reaches writer 7.
            const Version v = makeVersion(t, 100000L * (writer + 1) + ++appended, 1, rng);
            putVersion(t, v);
            t.commit();
            logCommit(v);
            t.unlock();
            continue;
        }
        const std::uint32_t count = t.recCount();
        const std::uint32_t recno = 1 + rng() % count;
        t.goTo(recno);
        // Read without a lock, to learn the id that a seek needs. The result may be torn because
        // another writer is at work, so a fault here is not counted.
        const ReadOutcome unlocked = readVersion(t);
        if (unlocked.blank())
            continue; // an append its writer did not live to fill
        // Locked on the record itself, so that what a locked read finds wrong
        // is what a crash left (the other ways have a test of their own); the
        // key for a seek only from a whole read.
        const Way way = rng() % 2 && unlocked.fault == ReadFault::None ? Way::Seek : Way::Current;
        const long id = unlocked.version.id;
        // False comes only from the seek, and then nothing is locked, so there is nothing to
        // release before the next round.
        if (!lockAndGo(t, way, recno, str(id, 6), 1 + rng() % count, rng, end)) {
            ++tally.lockedFaults;
            tally.notes.add(format("writer %d: seek of id %ld (record %u) in order ID found nothing", writer, id, recno));
            continue;
        }
        const ReadOutcome locked = readVersion(t);
        // The id of a record does not change once written, so a whole unlocked read and the locked
        // read must agree on it. After a torn first read there is no id to compare with.
        if (locked.fault != ReadFault::None || (unlocked.fault == ReadFault::None && locked.version.id != id)) {
            ++tally.lockedFaults;
            tally.notes.add(format("writer %d, locked read: ", writer) +
                            (locked.fault != ReadFault::None ? locked.detail
                                                             : format("record %u holds id %ld, not %ld", recno,
                                                                      locked.version.id, id)));
            // The record stays as it was found: a new version written over it would hide the
            // damage from the parent's check.
            t.unlock();
            continue;
        }
        const Version v = makeVersion(t, locked.version.id, locked.version.seq + 1, rng);
        putVersion(t, v);
        // Commit, journal, unlock, in this order. Journaled before the commit, a kill in between
        // would claim a version that was not written. As it stands, the kill leaves a committed
        // version without a line, which the check allows for.
        t.commit();
        logCommit(v);
        t.unlock();
    }
    // Comes before close(), so that the parent checks the table while other processes still have
    // it open.
    if (whenStopped)
        whenStopped();
    t.close();
    ::close(journal);
}

struct Committed {
    long seq = 0;
    std::set<std::string> crcs; // more than one: two writers built on the same version
};

// Merges the journals of all writers of a trial into the newest version of each id. The order of
// the files does not matter, as the highest number wins.
std::map<long, Committed> readJournals(const std::filesystem::path& folder) {
    std::map<long, Committed> latest;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // rfind() with position 0 can match only at the start, so this passes over the table's own
        // files in the same folder.
        if (entry.path().filename().string().rfind("journal", 0) != 0)
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            long id = 0, seq = 0;
            std::string crc;
            // A line without all its fields or with a short CRC is no proof of a commit.
            if (!(fields >> id >> seq >> crc) || crc.size() != 8)
                continue;
            Committed& c = latest[id];
            // Lines with versions 3, 4 and 4 for one id leave seq 4 with the CRCs of both fours.
            // Two different CRCs under one number mean that two writers each built on version 3,
            // so one update was lost.
            if (seq > c.seq) {
                c.seq = seq;
                c.crcs = {crc};
            } else if (seq == c.seq) {
                c.crcs.insert(crc);
            }
        }
    }
    return latest;
}

TEST_F(TableTest, StressWritersKilledAtRandomMomentsLoseNothingCommitted) {
    const int trials = sized(part(8), 60);
    const int killsPerTrial = sized(4, 6);
    const int survivors = 2;
    const int records = 30;
    const auto deadline = testDeadline();
    const std::uint32_t seed = baseSeed();
    std::mt19937 rng(seed);
    // Totals over all trials, for the report.
    long kills = 0, commits = 0, blanks = 0, unjournaled = 0, faultyTrials = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const auto folder = dir.path() / ("trial" + std::to_string(trial));
        std::filesystem::create_directory(folder);
        const std::string path = (folder / "DATA.DBF").string();
        createVersionTable(path, records, 1, seed + trial);
        Shared<KillTally> tally;
        Children children;
        // Survivors are 0 and 1, victims count on from 2. No number is used twice within a trial,
        // which keeps the journals, the ids of appended records and the random sequences apart.
        int writer = 0;
        // Survivors keep the table open from before the first kill until the check is done.
        for (int s = 0; s < survivors; ++s) {
            const int w = writer++;
            const std::uint32_t s2 = seed + 1000003u * (trial + 1) + 7u * w;
            const std::string journal = (folder / format("journal%d.txt", w)).string();
            children.spawn(format("trial %d survivor %d", trial, w), [&, w, s2, journal] {
                const auto end = childDeadline(deadline);
                writeVersions(path, journal, w, s2, *tally, false, end, [&] {
                    ++tally->parked; // the table stays open while the parent checks it
                    awaitFlag(tally->release, end, "the end of the check");
                });
            });
        }
        for (int k = 0; k < killsPerTrial; ++k) {
            const int w = writer++;
            const std::uint32_t s2 = seed + 1000003u * (trial + 1) + 7u * w;
            const std::string journal = (folder / format("journal%d.txt", w)).string();
            // Must come before the spawn, or the first commits of the new victim could be wiped
            // out and the wait below would take longer than meant.
            tally->victimCommits = 0;
            const pid_t victim = children.spawn(format("trial %d victim %d", trial, w), [&, w, s2, journal] {
                writeVersions(path, journal, w, s2, *tally, true, childDeadline(deadline), {});
            });
            // Between 1 and 20 commits first, so the kill hits a writer in full swing and not one
            // that is still opening its table.
            const long wanted = 1 + static_cast<long>(rng() % 20);
            ASSERT_TRUE(children.waitUntil([&] { return tally->victimCommits.load() >= wanted; }, deadline,
                                           format("victim %d to commit %ld versions", w, wanted)));
            usleep(rng() % 3000); // a random moment inside whatever it is doing
            children.kill(victim);
            // Passes only if the victim died of this SIGKILL; one that had failed on its own
            // before is reported with its reason.
            ASSERT_TRUE(children.wait(victim, deadline, format("victim %d to die", w)));
            ++kills;
        }
        // The survivors write on after the last kill, then park with the table open.
        const long after = tally->commits.load() + 40;
        ASSERT_TRUE(children.waitUntil([&] { return tally->commits.load() >= after; }, deadline,
                                       "the survivors to write on after the kills"));
        tally->stop = 1;
        ASSERT_TRUE(children.waitUntil([&] { return tally->parked.load() == survivors; }, deadline,
                                       "the survivors to finish writing"));
        commits += tally->commits.load();

        std::string problems;
        int shown = 0;
        auto problem = [&](const std::string& text) {
            if (shown++ < 12)
                problems += "\n  " + text;
        };
        {
            Table t(path);
            const std::map<long, Committed> journal = readJournals(folder);
            // Every record number under the id it holds, damaged records included, so that a
            // damaged record is not also reported as gone.
            std::map<long, std::vector<std::uint32_t>> recnos;
            std::map<long, Version> found;
            t.setOrder(0);
            for (t.goTop(); !t.eof(); t.skip()) {
                const ReadOutcome o = readVersion(t);
                // Left by a writer killed between append() and the commit of its fields. Nothing
                // was promised about such a record, so it is counted for the report only.
                if (o.blank() && o.fault == ReadFault::None) {
                    ++blanks;
                    continue;
                }
                recnos[o.version.id].push_back(t.recNo());
                if (o.fault != ReadFault::None)
                    problem(o.detail); // and no committed version to compare
                else
                    found[o.version.id] = o.version;
            }
            // Goes by the journals: ids without a line there, such as first records that were not
            // updated, only had to be whole in the walk above.
            for (const auto& [id, c] : journal) {
                auto it = found.find(id);
                if (it == found.end()) {
                    // An id that sits in a damaged record already has its problem from the walk.
                    if (!recnos.count(id))
                        problem(format("id %ld: committed version %ld is gone, no record holds the id", id, c.seq));
                    continue;
                }
                if (recnos[id].size() > 1)
                    problem(format("id %ld is in %zu records (%u and %u)", id, recnos[id].size(), recnos[id][0],
                                   recnos[id][1]));
                const Version& v = it->second;
                if (c.crcs.size() > 1)
                    problem(format("id %ld: version %ld committed %zu times by different writers (an update lost)", id,
                                   c.seq, c.crcs.size()));
                // Each victim can leave at most one commit without a line, so the table may be
                // ahead of the journals by up to the number of kills. With version 7 journaled and
                // 4 kills, 6 is a loss, 7 must match a journaled CRC, 8 to 11 are allowed, and 12
                // is a fault.
                if (v.seq < c.seq)
                    problem(format("id %ld (record %u): committed version %ld, the table holds version %ld", id,
                                   recnos[id][0], c.seq, v.seq));
                else if (v.seq == c.seq && !c.crcs.count(v.crc))
                    problem(format("id %ld (record %u): version %ld holds crc %s, committed %s", id, recnos[id][0], c.seq,
                                   v.crc.c_str(), c.crcs.begin()->c_str()));
                else if (v.seq > c.seq + killsPerTrial)
                    problem(format("id %ld (record %u): version %ld, but only %ld committed and %d writers killed", id,
                                   recnos[id][0], v.seq, c.seq, killsPerTrial));
                else if (v.seq > c.seq)
                    ++unjournaled; // committed by a victim that died before it journaled
                // The record must also be reachable by its key; data that is whole but has dropped
                // out of the index counts as a problem too.
                t.setOrder("ID");
                if (!t.seek(Value::text(str(id, 6)), SeekMode::Exact) || t.recNo() != recnos[id][0])
                    problem(format("id %ld (record %u): seek by ID finds %s", id, recnos[id][0],
                                   t.found() ? format("record %u", t.recNo()).c_str() : "nothing"));
                t.setOrder(0);
            }
            const OrderCheck orders = checkOrders(t);
            if (!orders.problems.empty())
                problems += orders.problems;
            if (tally->lockedFaults.load())
                problems += format("\n  %ld locked reads were no committed version or seeks missed:",
                                   tally->lockedFaults.load()) +
                            tally->notes.all();
        }
        // Only now may the survivors close their tables, which would otherwise change the state
        // being checked.
        tally->release = 1;
        // Judges the victims once more along with the survivors; their killed flag makes death by
        // SIGKILL a good end here too.
        EXPECT_TRUE(children.waitAll(deadline, format("the writers of trial %d", trial)));
        if (!problems.empty()) {
            ++faultyTrials;
            // Does not end the test, so the remaining trials still run and the report tells how
            // many of them had faults.
            ADD_FAILURE() << "trial " << trial << " (seed " << seed << ", " << killsPerTrial
                          << " writers killed): committed state lost or damaged:" << problems;
        }
    }
    report(format("writers killed at random moments, seed %u: %d trials, %ld writers killed, %ld versions committed "
                  "beside them, %ld commits the killed did not live to journal, %ld appends left blank; "
                  "trials with committed data lost or damaged or an order not whole: %ld",
                  seed, trials, kills, commits, unjournaled, blanks, faultyTrials));
}

} // namespace

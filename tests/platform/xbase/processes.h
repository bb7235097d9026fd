#pragma once
// Child processes for tests of several processes on one table.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/xbase/sharedfile.h"
#include "tests/support/forked.h"

namespace xbasetest {

// Runs `body` in a child process; the child's exit code says whether it succeeded.
inline pid_t spawn(const std::function<bool()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child %d: %s\n", getpid(), e.what());
        }
        _exit(ok ? 0 : 1);
    }
    return pid;
}

// How a child ended.
struct Ended {
    bool exited = false; // by _exit (code), else by a signal
    int code = -1;       // exit code or signal number
    bool ok() const { return exited && code == 0; }
    bool killed() const { return !exited && code == SIGKILL; }
};

// The bound of all the waits of one test together: twice that of one wait,
// still well below ctest's time-out (120 s). The engine's tests of several
// processes take a few seconds at most, with every core busy too.
constexpr int kTestWaitMs = 2 * testsupport::kWaitMs;

// One bound for several waits in a row (children that run side by side, the
// rounds of a loop, a handoff and then the child's end): each wait gets the
// time left, so together they end by the bound, well before ctest's
// time-out, whatever each of them takes.
class Deadline {
public:
    explicit Deadline(int ms = kTestWaitMs)
        : m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
    // The time left in ms, 0 once it has passed.
    int left() const {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now()).count();
        return static_cast<int>(std::max<long long>(0, ms));
    }

private:
    std::chrono::steady_clock::time_point m_end;
};

// Waits for the child, at most `ms`; a child still running then is killed
// and the failure names `what` it was doing. (testsupport::childSucceeds()
// waits for a child that is to run through.)
inline Ended waitEnded(pid_t pid, const std::string& what, int ms = testsupport::kWaitMs) {
    int status = 0;
    bool ranOut = false;
    const pid_t r = testsupport::waitChild(pid, ms, status, &ranOut);
    if (ranOut)
        ADD_FAILURE() << what << " (process " << pid << ") still ran after " << ms << " ms and was killed";
    if (r <= 0)
        return {}; // neither ok() nor killed(): it ran out, or waitpid failed
    if (WIFEXITED(status))
        return {true, WEXITSTATUS(status)};
    return {false, WIFSIGNALED(status) ? WTERMSIG(status) : -1};
}

// Kills the process at its n-th write to any file (1: the next write).
struct KillAtWrite {
    static inline int countdown = 0;
    static void hook(const std::string&, std::uint64_t, std::size_t) {
        if (countdown > 0 && --countdown == 0)
            raise(SIGKILL);
    }
    static void arm(int n) {
        countdown = n;
        xbase::setWriteHook(&hook);
    }
};

// Whether the long runs of the stress tests are asked for.
inline bool longRuns() {
    const char* v = std::getenv("XBASE_STRESS_LONG");
    return v && *v && std::string(v) != "0";
}

// The bound of the waits of a test that grows in the long runs: that of a
// test's waits together, six hours in the long runs (run by hand: they take
// longer than ctest allows).
inline int runWaitMs() { return longRuns() ? 6 * 3600 * 1000 : kTestWaitMs; }

} // namespace xbasetest

#pragma once
// Child processes for tests of several processes on one table.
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

// Waits for the child, at most `seconds`; a child still running then is
// killed and the failure names `what` it was doing.
inline Ended waitEnded(pid_t pid, int seconds = 90, const std::string& what = "child") {
    int status = 0;
    bool ranOut = false;
    const pid_t r = testsupport::waitChild(pid, seconds * 1000, status, &ranOut);
    if (ranOut)
        ADD_FAILURE() << what << " (process " << pid << ") did not end within " << seconds << " s";
    if (r <= 0)
        return {};
    if (WIFEXITED(status))
        return {true, WEXITSTATUS(status)};
    return {false, WIFSIGNALED(status) ? WTERMSIG(status) : -1};
}

inline bool waitOk(pid_t pid, int seconds = 90, const std::string& what = "child") {
    return waitEnded(pid, seconds, what).ok();
}

// A pipe to hand one byte from one process to the other, waited for at most
// the tests' bound.
struct Signal : testsupport::Handoff {
    Signal() : Handoff("the other process's signal") {}
};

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

} // namespace xbasetest

#pragma once
// Tests that fork() a second process (another workstation on the same
// files): waiting for the child to end and handing a byte from one process
// to the other, each bounded, and saying what was waited for when it gives
// up. Needs no Qt, so the engine's own tests use it too.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/waitbound.h"

namespace testsupport {

// Waits until the child `pid` has ended, at most `ms`: its waitpid() status,
// or 0 with `*ranOut` set when it still ran then (it is killed), or -1 when
// waitpid failed.
inline pid_t waitChild(pid_t pid, int ms, int& status, bool* ranOut = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (ranOut) *ranOut = ended == 0;
  return ended;
}

// Waits until the child `pid` has ended and answers whether it ended with
// status 0. A child that still runs after `ms` is killed.
inline ::testing::AssertionResult childSucceeds(pid_t pid, const std::string& what, int ms = kWaitMs) {
  int status = 0;
  const pid_t ended = waitChild(pid, ms, status);
  if (ended == 0) return ::testing::AssertionFailure() << what << " still ran after " << ms << " ms and was killed";
  if (ended < 0) return ::testing::AssertionFailure() << what << ": waitpid failed, errno " << errno;
  if (WIFSIGNALED(status)) return ::testing::AssertionFailure() << what << " was ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) != 0) return ::testing::AssertionFailure() << what << " ended with status " << WEXITSTATUS(status);
  return ::testing::AssertionSuccess();
}

// A pipe that hands one byte from one process to the other.
class Handoff {
public:
  explicit Handoff(std::string what) : m_what(std::move(what)) { EXPECT_EQ(pipe(m_fd), 0); }
  ~Handoff() {
    close(m_fd[0]);
    close(m_fd[1]);
  }
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;

  void send() {
    const char c = 1;
    EXPECT_EQ(write(m_fd[1], &c, 1), 1) << m_what;
  }
  // Waits for the other process's byte; false (and a failure naming what
  // was waited for) when none came within `ms`.
  bool wait(int ms = kWaitMs) {
    pollfd in{m_fd[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const int ready = poll(&in, 1, static_cast<int>(std::max<long long>(0, left.count())));
      if (ready > 0) {
        char c = 0;
        if (read(m_fd[0], &c, 1) == 1) return true;
        ADD_FAILURE() << "reading " << m_what << " failed";
        return false;
      }
      if (ready == 0 || errno != EINTR) break;
    }
    ADD_FAILURE() << "gave up waiting for " << m_what << " after " << ms << " ms";
    return false;
  }

private:
  std::string m_what;
  int m_fd[2] = {-1, -1};
};

} // namespace testsupport

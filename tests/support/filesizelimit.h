#pragma once
// A full disk, made reliable: a child process whose files may not grow past
// a size (RLIMIT_FSIZE, with SIGXFSZ ignored, so a write beyond it fails
// with EFBIG as one on a full disk fails with ENOSPC). The test's own
// process and its files stay untouched.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/forked.h"

namespace testsupport {

// Makes the calling process's files stop at `bytes`.
inline void limitFileSize(qint64 bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = rlim_t(bytes);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// What a save said: whether it saved, and its message when not.
struct SaveOutcome {
  bool ok = false;
  QString message;
};

// Runs `save` in a forked child under a file-size limit of `bytes` and hands
// its outcome back; a child that crashes or hangs fails the test (bounded).
inline SaveOutcome saveUnderFileSizeLimit(qint64 bytes, const std::function<SaveOutcome()>& save) {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    limitFileSize(bytes);
    const SaveOutcome outcome = save();
    const QByteArray answer = (outcome.ok ? "1" : "0") + outcome.message.toUtf8();
    for (qsizetype done = 0; done < answer.size();) {
      const ssize_t n = ::write(fds[1], answer.constData() + done, size_t(answer.size() - done));
      if (n <= 0) break;
      done += n;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd in{fds[0], POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&in, 1, int(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ADD_FAILURE() << "gave up waiting for the saving child's answer after " << kWaitMs << " ms";
      break;
    }
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, n);
  }
  ::close(fds[0]);
  EXPECT_TRUE(childSucceeds(pid, "the saving child"));
  return {answer.startsWith('1'), QString::fromUtf8(answer.mid(1))};
}

// Runs `program` with `arguments` under a file-size limit of `bytes`: its
// exit code 0 counts as saved, its standard error is the message.
inline SaveOutcome runUnderFileSizeLimit(qint64 bytes, const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setChildProcessModifier([bytes] { limitFileSize(bytes); });
  process.start(program, arguments);
  if (!process.waitForFinished(kWaitMs)) {
    ADD_FAILURE() << program.toStdString() << " did not end within " << kWaitMs << " ms";
    process.kill();
    process.waitForFinished();
    return {};
  }
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString() << " crashed";
  return {process.exitCode() == 0, QString::fromUtf8(process.readAllStandardError())};
}

} // namespace testsupport

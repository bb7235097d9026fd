#pragma once
// Starts the test worker (a second workstation) and waits for it to be ready.
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

#include "tests/support/wait.h"

inline std::unique_ptr<QProcess> startWorker(const QStringList& args) {
  auto p = std::make_unique<QProcess>();
  p->start(QStringLiteral(KV_SERVER_WORKER), args);
  const QString what = QStringLiteral("the worker ") + args.join(QLatin1Char(' '));
  EXPECT_TRUE(testsupport::waitUntil(what + QStringLiteral(" to be ready"),
                                     [&] { return p->canReadLine() || p->state() == QProcess::NotRunning; }));
  EXPECT_EQ(p->readLine().trimmed(), QByteArray("ready")) << what.toStdString() << ": "
                                                          << p->readAllStandardError().toStdString();
  return p;
}

// Ends a worker that waits for its standard input to close.
inline void stopWorker(QProcess& p) {
  p.closeWriteChannel();
  EXPECT_TRUE(testsupport::waitForEnd(p, QStringLiteral("the worker")));
}

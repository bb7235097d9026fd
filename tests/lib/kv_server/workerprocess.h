#pragma once
// Starts the test worker (a second workstation) and waits for it to be ready.
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

inline std::unique_ptr<QProcess> startWorker(const QStringList& args) {
  auto p = std::make_unique<QProcess>();
  p->start(QStringLiteral(KV_SERVER_WORKER), args);
  EXPECT_TRUE(p->waitForReadyRead(20000)) << p->readAllStandardError().toStdString();
  EXPECT_EQ(p->readAllStandardOutput().trimmed(), QByteArray("ready"));
  return p;
}

inline void stopWorker(QProcess& p) {
  p.closeWriteChannel();
  p.waitForFinished(20000);
}

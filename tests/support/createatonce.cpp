#include "tests/support/createatonce.h"

#include <QProcess>
#include <memory>
#include <vector>

#include "tests/support/wait.h"

namespace testsupport {

QStringList createAtOnce(const QString& progId, int count) {
  std::vector<std::unique_ptr<QProcess>> clients;
  for (int i = 0; i < count; ++i) {
    auto client = std::make_unique<QProcess>();
    client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client->start(QStringLiteral(AUTOMATION_CREATE_PROGRAM), {progId});
    clients.push_back(std::move(client));
  }
  const auto allReady = [&] {
    for (const auto& c : clients)
      if (!c->canReadLine()) return false;
    return true;
  };
  QStringList lines;
  if (waitUntil("the clients to be on the bus", allReady)) {
    for (const auto& c : clients) c->readLine();
    for (const auto& c : clients) c->write("go\n");
  }
  for (const auto& c : clients) {
    if (!waitForEnd(*c, QStringLiteral("a client creating ") + progId)) {
      c->kill();
      c->waitForFinished();
      lines << QStringLiteral("did not end");
      continue;
    }
    lines << QString::fromLocal8Bit(c->readAllStandardOutput()).trimmed();
  }
  return lines;
}

} // namespace testsupport

/*
 * Runs several processes against each other at one moment, to see how servers cope with clients or
 * rivals that come together. createAtOnce() holds its clients back until each has printed a line,
 * then lets them go with one word and gathers their answers. startRegisteredAtOnce() hands its
 * processes to the caller as owning pointers. oneServerLeft() watches that same list, and the
 * pointer it gives back in `left` points into it, so the list has to outlive its use.
 */
#include "tests/support/createatonce.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>

#include "platform/automation/classregistry.h"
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
    // Takes the ready line out of the buffer, so that the output read at the end holds the answer
    // alone.
    for (const auto& c : clients) c->readLine();
    // A loop of its own, so that no client gets its word while another's ready line is still
    // unread.
    for (const auto& c : clients) c->write("go\n");
  }
  // Also reached when the clients were not all ready: they got no word then, but each is still
  // waited for and gives one line, in the order of starting.
  for (const auto& c : clients) {
    if (!waitForEnd(*c, QStringLiteral("a client creating ") + progId)) {
      c->kill();
      // Collects the killed process before its QProcess is destroyed.
      c->waitForFinished();
      lines << QStringLiteral("did not end");
      continue;
    }
    lines << QString::fromLocal8Bit(c->readAllStandardOutput()).trimmed();
  }
  return lines;
}

std::vector<std::unique_ptr<QProcess>> startRegisteredAtOnce(const QString& classId, int count,
                                                             const QProcessEnvironment& environment) {
  const automation::ServerCommand command = automation::splitServerCommand(automation::localServerCommand(classId));
  std::vector<std::unique_ptr<QProcess>> servers;
  // The empty list makes oneServerLeft() fail with "0 servers started".
  if (command.program.isEmpty()) return servers;
  for (int i = 0; i < count; ++i) {
    auto server = std::make_unique<QProcess>();
    server->setProcessEnvironment(environment);
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->setProgram(command.program);
    server->setArguments(command.arguments);
    servers.push_back(std::move(server));
  }
  // Everything prepared first, so that the starts follow one another at once.
  for (const auto& server : servers) server->start();
  return servers;
}

::testing::AssertionResult oneServerLeft(const std::vector<std::unique_ptr<QProcess>>& servers,
                                         const QString& busName, QProcess** left, int ms) {
  *left = nullptr;
  // With one server or none, "all but one ended" would hold at once and prove nothing.
  if (servers.size() < 2) return ::testing::AssertionFailure() << servers.size() << " servers started, not two or more";
  // A server still starting counts as running; one that failed to start counts as ended and is
  // told apart by its error below.
  const auto running = [&] {
    std::vector<QProcess*> out;
    for (const auto& s : servers)
      if (s->state() != QProcess::NotRunning) out.push_back(s.get());
    return out;
  };
  QElapsedTimer timer;
  timer.start();
  const auto allButOneEnded = waitUntil(QStringLiteral("all servers but one to end"), [&] { return running().size() <= 1; }, ms);
  const qint64 elapsed = timer.elapsed();
  std::string seen;
  for (const auto& s : servers) {
    seen += "\n  server " + std::to_string(&s - servers.data() + 1) + ": ";
    if (s->state() != QProcess::NotRunning)
      seen += "runs";
    else if (s->error() == QProcess::FailedToStart)
      seen += "did not start (" + s->errorString().toStdString() + ")";
    else if (s->exitStatus() == QProcess::CrashExit)
      seen += "crashed";
    else
      seen += "ended with status " + std::to_string(s->exitCode());
  }
  if (!allButOneEnded)
    return ::testing::AssertionFailure() << "all servers but one should have ended within " << ms << " ms:" << seen;
  // Asked afresh, as the last server may have ended since the wait.
  const std::vector<QProcess*> still = running();
  if (still.empty()) return ::testing::AssertionFailure() << "none is left after " << elapsed << " ms:" << seen;
  for (const auto& s : servers)
    if (s.get() != still.front() && (s->exitStatus() != QProcess::NormalExit || s->exitCode() != 2))
      return ::testing::AssertionFailure() << "a server that is not left should end with status 2:" << seen;
  // Being the last to run is not enough: the bus must name this very process as the owner.
  const auto owner = QDBusConnection::sessionBus().interface()->servicePid(busName);
  if (!owner.isValid() || qint64(owner.value()) != still.front()->processId())
    return ::testing::AssertionFailure() << "the one left (" << still.front()->processId() << ") should own " << busName.toStdString()
                                         << ", owned by " << (owner.isValid() ? std::to_string(owner.value()) : "nobody") << seen;
  *left = still.front();
  return ::testing::AssertionSuccess() << "one left after " << elapsed << " ms";
}

} // namespace testsupport

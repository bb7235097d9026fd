/*
 * Measures how long one D-Bus call keeps a server from answering others. The call is sent without
 * blocking on one connection, while a second connection asks for NAME in a loop and records the
 * longest wait. Once the call is answered or the bound has passed, the reply is turned back into
 * an automation value or error. A separate helper reads a process's peak memory from /proc.
 */
#include "tests/support/watchedcall.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/automation/value.h"

namespace testsupport {

WatchedCall callWhileAnotherAsks(const QString& service, const QString& path, const QString& method,
                                 const QString& member, const QVariantList& args, int ms) {
  WatchedCall watched;
  QString why;
  // Put carries the single value args[0], any other method the whole list.
  const std::optional<QVariant> wire = method == QLatin1String("Put")
                                           ? automation::toWire(args.value(0), {}, &why)
                                           : automation::argsToWire(args, {}, &why);
  if (!wire) {
    ADD_FAILURE() << member.toStdString() << ": the arguments cannot travel: " << why.toStdString();
    return watched;
  }
  const QString caller = QStringLiteral("watched-call"), other = QStringLiteral("another-client");
  // Two names give two connections, so the bus sees two separate clients.
  QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, caller);
  QDBusConnection another = QDBusConnection::connectToBus(QDBusConnection::SessionBus, other);
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, automation::kInterface, method);
  call.setArguments({member, method == QLatin1String("Put") ? QVariant::fromValue(QDBusVariant(*wire))
                                                             : *wire});
  QDBusMessage name = QDBusMessage::createMethodCall(service, QStringLiteral("/"), automation::kInterface,
                                                     QStringLiteral("Get"));
  name.setArguments({QStringLiteral("NAME")});

  QElapsedTimer clock;
  clock.start();
  const QDBusPendingCall pending = connection.asyncCall(call, ms);
  while (!pending.isFinished() && !clock.hasExpired(ms)) {
    QElapsedTimer asked;
    asked.start();
    // The block lasts at most what is left of the bound: with ms 30000 and 29400 gone, 600 ms. The
    // floor of 1 keeps the time-out from reaching -1, which Qt reads as its default time-out.
    const QDBusMessage answer = another.call(name, QDBus::Block, int(std::max<qint64>(ms - clock.elapsed(), 1)));
    watched.longestWaitMs = std::max(watched.longestWaitMs, asked.elapsed());
    if (answer.type() != QDBusMessage::ReplyMessage) watched.othersAnswered = false;
    QThread::msleep(10);
  }
  // The end is noticed only between two rounds, so this can include the last NAME call and its 10
  // ms pause.
  watched.tookMs = clock.elapsed();
  watched.answered = pending.isFinished();
  // Without an answer yet, the reply is of type InvalidMessage; neither branch below runs and the
  // result keeps its default.
  const QDBusMessage reply = pending.reply();
  if (reply.type() == QDBusMessage::ErrorMessage) {
    automation::Error error;
    // The kind is found by building an error of each kind up to Transport and comparing D-Bus
    // names; a kind numbered after Transport would not be found, and an unknown name leaves the
    // default kind.
    for (int k = 0; k <= int(automation::ErrorKind::Transport); ++k)
      if (automation::Error::make(automation::ErrorKind(k), {}).dbusName() == reply.errorName())
        error.kind = automation::ErrorKind(k);
    error.description = reply.arguments().value(0).toString();
    error.subSystem = reply.arguments().value(1).toString();
    error.code = reply.arguments().value(2).toLongLong();
    watched.result = automation::Result::failure(error);
  } else if (reply.type() == QDBusMessage::ReplyMessage) {
    const std::optional<QVariant> value =
        automation::fromWire(reply.arguments().value(0).value<QDBusVariant>().variant(),
                             [](const automation::ObjectRef& ref) { return std::optional<QVariant>(ref.path); }, &why);
    EXPECT_TRUE(value) << member.toStdString() << ": the answer cannot be read: " << why.toStdString();
    watched.result.value = value.value_or(QVariant());
  }
  QDBusConnection::disconnectFromBus(caller);
  QDBusConnection::disconnectFromBus(other);
  return watched;
}

qint64 peakMemoryKib(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // From "VmHWM:  5124 kB", mid(6) drops the label, trimmed() the blanks, and the first word gives
  // 5124.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

} // namespace testsupport

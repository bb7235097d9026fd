// automation-testserver <class id>: a server of the automation tests in a
// process of its own, so that a test can see what its clients see when it
// ends, and feed it what no client of the suite sends. It serves
// TestApplication (testobjects.h) with two more members: END, which ends the
// process at once, in the middle of the call, and SLEEP, which keeps the
// process busy without serving anything; prints "ready" once it owns its
// bus name and serves until it is ended.
//
// automation-testserver --client <prog id>: a client in a process of its
// own, so that a test can see what a server does when its client ends. It
// binds the running server, waits for the direct connection, opens the
// table "Nord" (OPENDB), prints "direct" or "bus" and the table's path, and
// ends at once without releasing it.
//
// automation-testserver --hold <prog id> direct|bus: a client that opens
// the table "Nord" (OPENDB) of the running server, directly or over the bus,
// prints the table's path and ends without releasing it once its standard
// input ends.
//
// automation-testserver --quit-while-waiting <prog id> direct|bus: a
// client that calls SLEEP(5000) of the running server, directly or over the
// bus, and quits its event loop 300 ms into the call; prints how long the
// call took (ms) and its error (or "ok").
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <iostream>
#include <unistd.h>

#include "platform/automation/automation.h"
#include "tests/platform/automation/testobjects.h"

namespace {

class EndingApplication : public TestApplication {
  Q_OBJECT

public:
  // Ends the server while its caller waits for the answer.
  Q_INVOKABLE int END() { ::_exit(0); }
  // Busy for `ms` without serving anything.
  Q_INVOKABLE int SLEEP(int ms) {
    QThread::msleep(ms);
    return ms;
  }
};

automation::Object bindDirectly(const QString& progId) {
  const automation::Result bound = automation::getActiveObject(progId);
  if (!bound.ok()) {
    std::cerr << bound.error->description.toStdString() << '\n';
    return {};
  }
  const automation::Object root = automation::Object::from(bound.value);
  const QDeadlineTimer bound30(30000);
  while (!root.isDirect() && !bound30.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return root;
}

int client(const QString& progId) {
  const automation::Object root = bindDirectly(progId);
  if (root.isNull()) return 1;
  const automation::Result table = root.invoke(QStringLiteral("OPENDB"), {QStringLiteral("Nord")});
  if (!table.ok()) {
    std::cerr << table.error->description.toStdString() << '\n';
    return 1;
  }
  const automation::Object o = automation::Object::from(table.value);
  std::cout << (o.isDirect() ? "direct" : "bus") << '\n' << o.path().toStdString() << std::endl;
  ::_exit(0); // no release, no goodbye
}

// The root of the running server whose calls go directly, or over the bus;
// null (having said why) when they would not.
automation::Object rootOf(const QString& progId, bool directly) {
  automation::Object root = bindDirectly(progId);
  if (root.isNull()) return {};
  if (!directly) {
    // a bus connection that never looked the server up calls over the bus
    const QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    root = automation::Object::fromRef(other, root.ref(), false);
  }
  if (root.isDirect() != directly) {
    std::cerr << "the call would not go " << (directly ? "directly" : "over the bus") << '\n';
    return {};
  }
  return root;
}

int hold(const QString& progId, bool directly) {
  const automation::Object root = rootOf(progId, directly);
  if (root.isNull()) return 1;
  const automation::Result table = root.invoke(QStringLiteral("OPENDB"), {QStringLiteral("Nord")});
  if (!table.ok()) {
    std::cerr << table.error->description.toStdString() << '\n';
    return 1;
  }
  std::cout << automation::Object::from(table.value).path().toStdString() << std::endl;
  char c;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
  ::_exit(0); // no release, no goodbye
}

int quitWhileWaiting(const QString& progId, bool directly) {
  const automation::Object root = rootOf(progId, directly);
  if (root.isNull()) return 1;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(300, qApp, &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    const automation::Result r = root.invoke(QStringLiteral("SLEEP"), {5000});
    std::cout << clock.elapsed() << '\n' << (r.ok() ? std::string("ok") : r.error->description.toStdString()) << std::endl;
  });
  QApplication::exec();
  ::_exit(0);
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--client") return client(QString::fromUtf8(argv[2]));
  if (argc == 4 && QByteArray(argv[1]) == "--hold") return hold(QString::fromUtf8(argv[2]), QByteArray(argv[3]) == "direct");
  if (argc == 4 && QByteArray(argv[1]) == "--quit-while-waiting")
    return quitWhileWaiting(QString::fromUtf8(argv[2]), QByteArray(argv[3]) == "direct");
  if (argc != 2) {
    std::cerr << "usage: automation-testserver <class id> | --client <prog id> | --hold <prog id> direct|bus | "
                 "--quit-while-waiting <prog id> direct|bus\n";
    return 2;
  }
  EndingApplication root;
  automation::Server server(&root, QString::fromLatin1(argv[1]), QStringList{QStringLiteral("x")});
  if (!server.startUp()) {
    std::cerr << server.errorString().toStdString() << '\n';
    return 1;
  }
  std::cout << "ready" << std::endl;
  return QApplication::exec();
}

#include "automation_testserver.moc"

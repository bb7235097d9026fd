// automation-testserver <class id>: a server of the automation tests in a
// process of its own, so that a test can see what its clients see when it
// ends. It serves TestApplication (testobjects.h) with one more member, END,
// which ends the process at once, in the middle of the call; prints "ready"
// once it owns its bus name and serves until it is ended.
//
// automation-testserver --client <prog id>: a client in a process of its
// own, so that a test can see what a server does when its client ends. It
// binds the running server, waits for the direct connection, opens the
// table "Nord" (OPENDB), prints "direct" or "bus" and the table's path, and
// ends at once without releasing it.
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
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
};

} // namespace

int client(const QString& progId) {
  const automation::Result bound = automation::getActiveObject(progId);
  if (!bound.ok()) {
    std::cerr << bound.error->description.toStdString() << '\n';
    return 1;
  }
  const automation::Object root = automation::Object::from(bound.value);
  const QDeadlineTimer bound30(30000);
  while (!root.isDirect() && !bound30.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const automation::Result table = root.invoke(QStringLiteral("OPENDB"), {QStringLiteral("Nord")});
  if (!table.ok()) {
    std::cerr << table.error->description.toStdString() << '\n';
    return 1;
  }
  const automation::Object o = automation::Object::from(table.value);
  std::cout << (o.isDirect() ? "direct" : "bus") << '\n' << o.path().toStdString() << std::endl;
  ::_exit(0); // no release, no goodbye
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--client") return client(QString::fromUtf8(argv[2]));
  if (argc != 2) {
    std::cerr << "usage: automation-testserver <class id> | --client <prog id>\n";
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

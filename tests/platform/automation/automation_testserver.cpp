// automation-testserver <class id>: a server of the automation tests in a
// process of its own, so that a test can see what its clients see when it
// ends. It serves TestApplication (testobjects.h) with one more member, END,
// which ends the process at once, in the middle of the call; prints "ready"
// once it owns its bus name and serves until it is ended.
#include <QApplication>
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

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: automation-testserver <class id>\n";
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

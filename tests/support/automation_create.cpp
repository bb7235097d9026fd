// automation-create <ProgID>: a client that binds the server of <ProgID> the
// way the programs of the suite do (automation::createObject: the running
// one, else started through its registration). It connects to the bus,
// prints "ready", waits for a line on standard input and then creates the
// object, so that a test can have several clients create it at one moment.
// Prints "bound <bus name>" (exit status 0) or "failed <reason>" (1).
#include <QCoreApplication>
#include <QDBusConnection>
#include <iostream>
#include <string>

#include "platform/automation/object.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: automation-create <ProgID>\n";
    return 2;
  }
  if (!QDBusConnection::sessionBus().isConnected()) {
    std::cout << "failed no session bus" << std::endl;
    return 1;
  }
  std::cout << "ready" << std::endl;
  std::string go;
  std::getline(std::cin, go);
  const automation::Result r = automation::createObject(QString::fromLocal8Bit(argv[1]));
  if (!r.ok()) {
    std::cout << "failed " << r.error->description.toStdString() << std::endl;
    return 1;
  }
  std::cout << "bound " << automation::Object::from(r.value).service().toStdString() << std::endl;
  return 0;
}

// acad-standin: the stand-in AutoCAD. It registers itself as
// "AutoCAD.Application" (/REGSERVER, /UNREGSERVER) with the keys of the
// release it plays, serves the application object and
// "AutoCAD.AcadDockableContainers", and for release 14 the DDE service
// "autocad.r14.dde". See README.md for the whole contract.
#include <QApplication>
#include <QDBusConnection>
#include <QDebug>
#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "platform/automation/ddechannel.h"
#include "platform/automation/server.h"
#include "platform/ui/dialogstyle.h"
#include "standins/acad/acadapplication.h"
#include "standins/acad/dockablecontainers.h"
#include "standins/acad/registration.h"
#include "standins/acad/standinwindow.h"

namespace {

// Exit statuses.
constexpr int kBadSwitch = 2;
constexpr int kFailStart = 3;

QString journalFile(const QString& program) {
  const QString chosen = qEnvironmentVariable("ACAD_STANDIN_JOURNAL");
  if (!chosen.isEmpty()) return chosen;
  return QFileInfo(program).absolutePath() + QStringLiteral("/acad-standin.journal");
}

} // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const StandinOptions options = parseOptions(arguments);
  if (!options.error.isEmpty()) {
    qCritical().noquote() << options.error;
    return kBadSwitch;
  }
  if (options.regServer || options.unregServer) {
    // Registering needs no display.
    QCoreApplication core(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    if (options.unregServer) {
      unregisterStandin(options, program);
      return 0;
    }
    QString error;
    if (registerStandin(options, program, &error)) return 0;
    qCritical().noquote() << "Die Registrierung ist fehlgeschlagen:" << error;
    return 1;
  }
  if (options.failStart || qEnvironmentVariable("ACAD_STANDIN_FAILSTART") == QLatin1String("1")) return kFailStart;

  QApplication application(argc, argv);
  ui::prepareProgram();
  QApplication::setQuitOnLastWindowClosed(false);
  const QString program = QCoreApplication::applicationFilePath();
  AcadApplication acad(options.acadRelease(), program, journalFile(program));
  acad.setForgetsSupportPath(qEnvironmentVariable("ACAD_STANDIN_FORGETSUPPORTPATH") == QLatin1String("1"));
  // Release 14 takes command lines over DDE. The service is there before the
  // application object is: a client that has the object may send at once.
  std::unique_ptr<automation::DdeServer> dde;
  if (options.release == 14) {
    dde = std::make_unique<automation::DdeServer>(
        QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), [&acad](const QString& command) {
          if (!acad.gate().admitCommand(nullptr)) return false;
          return acad.receiveCommand(command);
        });
    if (!dde->isRegistered()) qWarning().noquote() << dde->errorString();
  }
  automation::Server server(&acad, CLSID_ACADAPPLICATION, arguments);
  if (!server.startUp()) {
    qCritical().noquote() << "AutoCAD.Application ist über den D-Bus nicht erreichbar:" << server.errorString();
    return 1;
  }
  if (server.isInteractive()) server.lock();

  // One bus connection serves one root object: the containers get their own.
  AcadDockableContainers containers(&acad);
  automation::Server containersServer(
      &containers, CLSID_ACADDOCKABLECONTAINERS, arguments,
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("acad-standin-containers")));
  if (!containersServer.startUp())
    qWarning().noquote() << "AutoCAD.AcadDockableContainers ist nicht erreichbar:" << containersServer.errorString();

  QObject::connect(&acad, &AcadApplication::quitRequested, &application, [&] {
    // The call that asked is answered first; then the program ends.
    server.shutDown();
    containersServer.shutDown();
    dde.reset();
    acad.window()->hide();
    QTimer::singleShot(100, &application, &QCoreApplication::quit);
  });

  // Without its session bus the stand-in can serve no one: it ends.
  QTimer busWatch;
  QObject::connect(&busWatch, &QTimer::timeout, &application, [] {
    if (!QDBusConnection::sessionBus().isConnected()) QCoreApplication::quit();
  });
  busWatch.start(2000);

  // Started by a user, AutoCAD shows itself; started by a client, it stays
  // invisible until the client makes it visible.
  if (server.isInteractive()) acad.window()->show();
  return application.exec();
}

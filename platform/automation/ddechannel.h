#pragma once
// DDE conversations as AutoCAD release 14 offered them (a service and a topic
// that take Execute requests), carried over the D-Bus session bus.
//
// The server of (service, topic) owns the bus name
//     org.civitect.Dde.S<service>.T<topic>[.H<home hash>]
// where service and topic are upper-cased (they compare without case) and
// every character other than A-Z and 0-9 is written as "_" and its UTF-8
// bytes in hex ("autocad.r14.dde" -> "SAUTOCAD_2ER14_2EDDE"); the home
// element is the one busNameForClassId() adds, so that test processes with
// their own CIVITECT_HOME never meet. It exports "/" with the interface
// org.civitect.Dde:
//     Execute(s command)      runs the command; fails with
//                             org.civitect.Dde.Error.Refused when the server refuses it
// so a shell can send one: gdbus call --session --dest <name> --object-path /
//     --method org.civitect.Dde.Execute "(command)".
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace automation {

inline const QString kDdeInterface = QStringLiteral("org.civitect.Dde");

// The bus name of the DDE server of (service, topic).
QString busNameForDde(const QString& service, const QString& topic);

class DdeServerNode;

// Serves Execute requests for (service, topic) on the session bus, on the
// thread it lives in (the user-interface thread). It uses a connection of its
// own, so it can live beside an automation Server in one process.
class DdeServer : public QObject {
  Q_OBJECT

public:
  // `onExecute` answers whether the command was taken.
  DdeServer(const QString& service, const QString& topic, std::function<bool(const QString& command)> onExecute,
            QObject* parent = nullptr);
  ~DdeServer() override;

  // Whether the server owns its bus name (false when another process serves
  // the same service and topic, or there is no bus); errorString() says why.
  bool isRegistered() const { return m_registered; }
  QString errorString() const { return m_error; }
  QString busName() const { return m_busName; }

private:
  friend class DdeServerNode;
  void execute(const QDBusMessage& message);

  QString m_service;
  QString m_topic;
  QString m_busName;
  QString m_connectionName;
  std::function<bool(const QString&)> m_onExecute;
  std::unique_ptr<DdeServerNode> m_node;
  bool m_registered = false;
  QString m_error;
};

// Sends one command to the server of (service, topic) and waits for its
// answer without a time-out (outside the test environment, see
// calltimeout.h), serving this thread's events (not user input) meanwhile. False (with the reason in
// *error) when no server answers or it refused the command.
bool ddeExecute(const QString& service, const QString& topic, const QString& command, QString* error = nullptr);

} // namespace automation

#pragma once
// The server side: a program's component that offers its root object (and the
// objects it hands out) to automation clients under the bus name of its class
// id. It stands where the COM component of a local server stood: start-up,
// the interactive flag, the lock, shut-down.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/automation/value.h"

class QDBusServiceWatcher;

namespace automation {

class ServerNode;
namespace direct {
class Listener;
class Socket;
struct Request;
} // namespace direct

class Server : public QObject {
  Q_OBJECT
  // Read by automation clients through the application's COMCOMPONENT.
  Q_PROPERTY(bool INTERACTIVE READ isInteractive)
  Q_PROPERTY(bool LOCKED READ isLocked)
  Q_PROPERTY(QString BUSNAME READ busName)

public:
  // `root` answers the calls to "/"; `arguments` (the process's by default)
  // decide the interactive flag. Nothing is offered before startUp().
  Server(QObject* root, const QString& classId, QDBusConnection connection = QDBusConnection::sessionBus(),
         QObject* parent = nullptr);
  Server(QObject* root, const QString& classId, const QStringList& arguments,
         QDBusConnection connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  ~Server() override;

  // Exports the root object and takes the bus name. Fails (and says why in
  // errorString()) when there is no bus or another process holds the name.
  bool startUp();
  // Ends the offer: the bus name goes, handed-out objects are released.
  // Called by a member while it serves a call (QUIT), it takes effect once
  // that call is answered. Calling it twice is harmless.
  void shutDown();
  bool isStarted() const { return m_started; }
  QString errorString() const { return m_error; }
  // After a failed startUp(): another process holds the bus name (a server
  // of the class runs already), rather than there being no bus at all.
  bool nameTaken() const { return m_nameTaken; }

  // True when a user started the program, false when an automation client did.
  bool isInteractive() const { return m_interactive; }
  void setInteractive(bool interactive) { m_interactive = interactive; }
  // A locked server stays when its clients let go (a user works with it).
  // Servers do not end by themselves when their clients let go, locked or
  // not: a client ends a server it started with QUIT.
  void lock() { ++m_locks; }
  void unlock() { if (m_locks > 0) --m_locks; }
  bool isLocked() const { return m_locks > 0; }

  // While held (the calls nest), calls that arrive wait in their order and
  // are served once the last hold is let go: work that lets events through
  // (a long build) is never entered by a client's request.
  void holdRequests() { ++m_holds; }
  void releaseRequests();
  bool requestsHeld() const { return m_holds > 0; }
  int heldRequestCount() const { return int(m_held.size()); }

  QString busName() const { return m_busName; }
  QString classId() const { return m_classId; }
  QObject* root() const { return m_root; }
  QDBusConnection connection() const { return m_connection; }

  // Objects exported for clients at the moment, and the references the
  // clients hold on them (tests look at them). An object whose last
  // reference goes while a member of it runs stays exported until that
  // member has answered (see MemberRun in dispatcher.h).
  int exportedObjectCount() const { return int(m_exports.size()); }
  int heldReferenceCount() const;

  // Handles one call to `path` (used by the bus node, exposed for tests).
  void serve(const QDBusMessage& message);

private:
  struct Export {
    QPointer<QObject> object;
    QHash<QString, int> holds; // client unique name -> references
    bool handedOver = false;
    bool dropWaits = false; // the last hold went while a member of the object ran
  };

  QObject* target(const QString& path) const;
  std::optional<ObjectRef> refFor(const QVariant& value, const QString& client);
  std::optional<QVariant> resolve(const ObjectRef& ref) const;
  void release(const QString& path, const QString& client, bool all);
  void watchClient(const QString& client);
  void clientLeft(const QString& client);
  void dropExport(const QString& path);
  void reply(const QDBusMessage& message, const Result& result);
  void dispatch(const QDBusMessage& message);
  void serveInTurn(const std::function<void()>& dispatchIt); // or held, in order
  void finishShutDown();
  QString introspection() const;
  friend class ServerNode;

  // The direct connections of the suite's clients (see direct.h).
  struct Direct {
    direct::Socket* socket = nullptr;
    QString busClient; // the client's unique name on the bus, once it said it
    bool welcomed = false;
  };
  void answerAddress(const QDBusMessage& message);
  void acceptDirect(direct::Socket* socket);
  void directFrame(const QString& client, const QByteArray& frame);
  void dropDirect(const QString& client);
  void dispatchDirect(const QString& client, const direct::Request& call);
  void answerDirect(const QString& client, const direct::Request& call, const Result& result);

  QPointer<QObject> m_root;
  QString m_classId;
  QString m_busName;
  QDBusConnection m_connection;
  QString m_error;
  bool m_started = false;
  bool m_nameTaken = false;
  int m_serving = 0;              // calls being served (nested while a member waits)
  bool m_shutDownPending = false;
  int m_holds = 0;
  QList<std::function<void()>> m_held; // calls that arrived while held
  bool m_interactive = true;
  int m_locks = 0;
  std::unique_ptr<ServerNode> m_node;
  QDBusServiceWatcher* m_clients = nullptr;
  QHash<QString, Export> m_exports;     // path -> export
  QHash<QObject*, QString> m_pathOf;    // object -> path
  quint64 m_nextId = 1;
  direct::Listener* m_listener = nullptr;
  QHash<QString, Direct> m_direct;      // client ("direct:<n>") -> its connection
  quint64 m_nextDirect = 1;
};

} // namespace automation

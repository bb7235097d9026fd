#include "platform/automation/server.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <utility>

#include "platform/automation/classregistry.h"
#include "platform/automation/dispatcher.h"
#include "platform/automation/object.h"

namespace automation {

namespace {

const QString kRootPath = QStringLiteral("/");
const QString kObjectsPath = QStringLiteral("/objects/");

} // namespace

// The bus side of a server: receives every call below "/" and hands it to the
// server on the server's thread.
class ServerNode : public QDBusVirtualObject {
public:
  explicit ServerNode(Server* server) : m_server(server) {}

  QString introspect(const QString& path) const override {
    QString xml = m_server->introspection();
    if (path == kRootPath && !m_server->m_exports.isEmpty()) xml += QStringLiteral("<node name=\"objects\"/>");
    if (path == QStringLiteral("/objects"))
      for (const QString& p : m_server->m_exports.keys())
        xml += QStringLiteral("<node name=\"%1\"/>").arg(p.mid(kObjectsPath.size()));
    return xml;
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    if (!message.interface().isEmpty() && message.interface() != kInterface) return false;
    static const QStringList ours = {QStringLiteral("Invoke"), QStringLiteral("Get"), QStringLiteral("Put"),
                                     QStringLiteral("Release"), QStringLiteral("Members")};
    if (!ours.contains(message.member())) return false;
    if (QThread::currentThread() == m_server->thread()) {
      m_server->serve(message);
    } else {
      QPointer<Server> server = m_server;
      QMetaObject::invokeMethod(m_server, [server, message] { if (server) server->serve(message); },
                                Qt::QueuedConnection);
    }
    return true;
  }

private:
  Server* m_server;
};

Server::Server(QObject* root, const QString& classId, QDBusConnection connection, QObject* parent)
    : Server(root, classId, QCoreApplication::arguments(), std::move(connection), parent) {}

Server::Server(QObject* root, const QString& classId, const QStringList& arguments, QDBusConnection connection,
               QObject* parent)
    : QObject(parent),
      m_root(root),
      m_classId(classId),
      m_busName(busNameForClassId(classId)),
      m_connection(std::move(connection)),
      m_interactive(!startedByAutomation(arguments)),
      m_node(std::make_unique<ServerNode>(this)) {
  m_clients = new QDBusServiceWatcher(this);
  m_clients->setConnection(m_connection);
  m_clients->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(m_clients, &QDBusServiceWatcher::serviceUnregistered, this, &Server::clientLeft);
}

Server::~Server() {
  if (m_started) finishShutDown();
}

bool Server::startUp() {
  if (m_started) return true;
  if (!m_connection.isConnected()) {
    m_error = QStringLiteral("Keine Verbindung zum D-Bus: %1").arg(busErrorText(m_connection.lastError()));
    return false;
  }
  if (!m_connection.registerVirtualObject(kRootPath, m_node.get(), QDBusConnection::SubPath)) {
    m_error = QStringLiteral("Der Pfad / ist auf dieser Verbindung schon belegt.");
    return false;
  }
  if (!m_connection.registerService(m_busName)) {
    m_connection.unregisterObject(kRootPath, QDBusConnection::UnregisterTree);
    m_nameTaken = m_connection.interface() && m_connection.interface()->isServiceRegistered(m_busName).value();
    // Refused because another one holds it, the bus says no reason.
    const QString reason = busErrorText(m_connection.lastError());
    m_error = reason.isEmpty() ? QStringLiteral("Der Name %1 ist schon vergeben.").arg(m_busName)
                               : QStringLiteral("Der Name %1 ist schon vergeben: %2").arg(m_busName, reason);
    return false;
  }
  m_started = true;
  m_nameTaken = false;
  m_error.clear();
  return true;
}

void Server::shutDown() {
  if (!m_started) return;
  if (m_serving > 0) {
    m_shutDownPending = true;
    return;
  }
  finishShutDown();
}

void Server::finishShutDown() {
  m_shutDownPending = false;
  m_started = false;
  m_connection.unregisterService(m_busName);
  m_connection.unregisterObject(kRootPath, QDBusConnection::UnregisterTree);
  for (const QString& path : m_exports.keys()) dropExport(path);
  for (const QString& client : m_clients->watchedServices()) m_clients->removeWatchedService(client);
}

QObject* Server::target(const QString& path) const {
  if (path == kRootPath) return m_root;
  const auto it = m_exports.constFind(path);
  return it == m_exports.constEnd() ? nullptr : it->object.data();
}

std::optional<ObjectRef> Server::refFor(const QVariant& value, const QString& client) {
  if (QObject* o = objectOf(value)) {
    if (o == m_root) return ObjectRef{m_busName, kRootPath};
    QString path = m_pathOf.value(o);
    if (path.isEmpty()) {
      path = kObjectsPath + QString::number(m_nextId++);
      m_pathOf.insert(o, path);
      m_exports.insert(path, Export{o, {}, isHandedOver(o)});
      connect(o, &QObject::destroyed, this, [this, o, path] {
        m_pathOf.remove(o);
        m_exports.remove(path);
      });
    }
    Export& e = m_exports[path];
    if (!client.isEmpty() && !m_clients->watchedServices().contains(client)) watchClient(client);
    ++e.holds[client];
    return ObjectRef{m_busName, path};
  }
  const Object proxy = Object::from(value);
  if (!proxy.isNull()) return proxy.ref();
  return std::nullopt;
}

std::optional<QVariant> Server::resolve(const ObjectRef& ref) const {
  if (ref.service == m_busName || ref.service == m_connection.baseService()) {
    QObject* o = target(ref.path);
    if (!o) return std::nullopt;
    return QVariant::fromValue(o);
  }
  return QVariant::fromValue(Object::fromRef(m_connection, ref, false));
}

void Server::release(const QString& path, const QString& client, bool all) {
  auto it = m_exports.find(path);
  if (it == m_exports.end()) return;
  auto hold = it->holds.find(client);
  if (hold == it->holds.end()) return;
  if (all || --*hold <= 0) it->holds.erase(hold);
  if (it->holds.isEmpty()) dropExport(path);
}

void Server::watchClient(const QString& client) {
  m_clients->addWatchedService(client);
  // A client that left before the watch began is noticed by asking the bus.
  const QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(QDBusMessage(ask) << client), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, client](QDBusPendingCallWatcher* w) {
    const QDBusMessage answer = w->reply();
    if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().value(0).toBool()) clientLeft(client);
    w->deleteLater();
  });
}

void Server::clientLeft(const QString& client) {
  for (const QString& path : m_exports.keys()) release(path, client, true);
  m_clients->removeWatchedService(client);
}

void Server::dropExport(const QString& path) {
  const Export e = m_exports.take(path);
  QObject* o = e.object.data();
  if (!o) return;
  m_pathOf.remove(o);
  disconnect(o, &QObject::destroyed, this, nullptr);
  if (e.handedOver) o->deleteLater();
}

void Server::reply(const QDBusMessage& message, const Result& result) {
  if (!message.isReplyRequired() && result.ok()) {
    // Nobody receives the object: one made for the caller goes at once.
    QObject* o = objectOf(result.value);
    if (o && isHandedOver(o) && !m_pathOf.contains(o)) o->deleteLater();
    return;
  }
  Result r = result;
  std::optional<QVariant> wire;
  if (r.ok()) {
    QString why;
    wire = toWire(r.value, [&](const QVariant& v) { return refFor(v, message.service()); }, &why);
    if (!wire) r = Result::failure(Error::make(ErrorKind::TypeMismatch, why));
  }
  if (!r.ok()) {
    QDBusMessage e = message.createErrorReply(r.error->dbusName(), r.error->description);
    // Qt puts the description first; sub-system and code follow it.
    e.setArguments({r.error->subSystem, r.error->code});
    m_connection.send(e);
    return;
  }
  m_connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*wire))));
}

void Server::releaseRequests() {
  if (m_holds == 0 || --m_holds > 0) return;
  // Served from the event loop, in their order, as if they came now.
  const QList<QDBusMessage> held = std::exchange(m_held, {});
  for (const QDBusMessage& message : held)
    QMetaObject::invokeMethod(this, [this, message] { serve(message); }, Qt::QueuedConnection);
}

void Server::serve(const QDBusMessage& message) {
  if (m_holds > 0) {
    m_held.append(message);
    return;
  }
  ++m_serving;
  dispatch(message);
  if (--m_serving == 0 && m_shutDownPending) finishShutDown();
}

void Server::dispatch(const QDBusMessage& message) {
  const QString member = message.member();
  const QString path = message.path();
  if (member == QLatin1String("Release")) {
    release(path, message.service(), false);
    if (message.isReplyRequired()) m_connection.send(message.createReply());
    return;
  }
  QObject* t = target(path);
  if (!t) {
    reply(message, Result::failure(Error::make(ErrorKind::UnknownObject,
                                               QStringLiteral("Das Objekt %1 gibt es nicht (mehr).").arg(path))));
    return;
  }
  const QVariantList args = message.arguments();
  const QString signature = message.signature();
  const FromRef fromRef = [this](const ObjectRef& ref) { return resolve(ref); };
  const auto badSignature = [&](const QString& expected) {
    QDBusMessage e = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                              QStringLiteral("%1 erwartet die Signatur \"%2\", nicht \"%3\".")
                                                  .arg(member, expected, signature));
    m_connection.send(e);
  };
  QString why;
  if (member == QLatin1String("Invoke")) {
    if (signature != QLatin1String("sav")) return badSignature(QStringLiteral("sav"));
    auto list = fromWire(args[1], fromRef, &why);
    if (!list) return reply(message, Result::failure(Error::make(ErrorKind::TypeMismatch, why)));
    return reply(message, invokeMember(t, args[0].toString(), list->toList()));
  }
  if (member == QLatin1String("Get")) {
    if (signature != QLatin1String("s")) return badSignature(QStringLiteral("s"));
    return reply(message, getProperty(t, args[0].toString()));
  }
  if (member == QLatin1String("Put")) {
    if (signature != QLatin1String("sv")) return badSignature(QStringLiteral("sv"));
    auto value = fromWire(args[1], fromRef, &why);
    if (!value) return reply(message, Result::failure(Error::make(ErrorKind::TypeMismatch, why)));
    return reply(message, putProperty(t, args[0].toString(), *value));
  }
  if (member == QLatin1String("Members")) {
    m_connection.send(message.createReply(QVariant(memberNames(t))));
    return;
  }
}

QString Server::introspection() const {
  return QStringLiteral(
      "<interface name=\"org.civitect.Automation\">"
      "<method name=\"Invoke\"><arg name=\"member\" type=\"s\" direction=\"in\"/>"
      "<arg name=\"args\" type=\"av\" direction=\"in\"/><arg name=\"result\" type=\"v\" direction=\"out\"/></method>"
      "<method name=\"Get\"><arg name=\"property\" type=\"s\" direction=\"in\"/>"
      "<arg name=\"value\" type=\"v\" direction=\"out\"/></method>"
      "<method name=\"Put\"><arg name=\"property\" type=\"s\" direction=\"in\"/>"
      "<arg name=\"value\" type=\"v\" direction=\"in\"/><arg name=\"result\" type=\"v\" direction=\"out\"/></method>"
      "<method name=\"Release\"/>"
      "<method name=\"Members\"><arg name=\"names\" type=\"as\" direction=\"out\"/></method>"
      "</interface>");
}

} // namespace automation

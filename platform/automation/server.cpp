/*
 * Serves the objects of one automation server to clients on the D-Bus and on direct socket
 * connections. Bus calls enter through the virtual object at "/", direct ones as socket frames;
 * both pass serveInTurn, where they can be held back, before a dispatch method runs the member and
 * answers. Objects travel as paths: refFor exports an object when it is first handed out and
 * counts a hold per client. Release calls and departing clients take holds away, and an export
 * without holds is dropped. Nothing is served before startUp has succeeded, and a shutdown asked
 * for during a request waits until that request is done.
 */
#include "platform/automation/server.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <QTimer>
#include <utility>

#include "platform/automation/classregistry.h"
#include "platform/automation/direct.h"
#include "platform/automation/dispatcher.h"
#include "platform/automation/object.h"

namespace automation {

namespace {

const QString kRootPath = QStringLiteral("/");
// refFor appends a running number to this prefix, and introspect cuts it off again: the object at
// "/objects/7" is listed below "/objects" as the node "7".
const QString kObjectsPath = QStringLiteral("/objects/");
// The clients of direct connections are told apart from bus clients (whose
// names begin with ":") by this prefix.
const QString kDirectClient = QStringLiteral("direct:");

bool isDirectClient(const QString& client) { return client.startsWith(kDirectClient); }

} // namespace

// The bus side of a server: receives every call below "/" and hands it to the
// server on the server's thread.
class ServerNode : public QDBusVirtualObject {
public:
  explicit ServerNode(Server* server) : m_server(server) {}

  QString introspect(const QString& path) const override {
    QString xml = m_server->introspection();
    if (path == kRootPath)
      xml += QStringLiteral("<interface name=\"%1\"><method name=\"%2\">"
                            "<arg name=\"address\" type=\"s\" direction=\"out\"/></method></interface>")
                 .arg(direct::kPeerInterface, direct::kAddressMethod);
    if (path == kRootPath && !m_server->m_exports.isEmpty()) xml += QStringLiteral("<node name=\"objects\"/>");
    if (path == QStringLiteral("/objects"))
      for (const QString& p : m_server->m_exports.keys())
        xml += QStringLiteral("<node name=\"%1\"/>").arg(p.mid(kObjectsPath.size()));
    return xml;
  }

  // Returning false leaves the message to Qt, which answers the caller with a D-Bus error; true
  // means that the server sends any answer itself.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    if (message.interface() == direct::kPeerInterface) {
      if (message.member() != direct::kAddressMethod || message.path() != kRootPath) return false;
      // Answered at once, also while requests are held: it is no request.
      QPointer<Server> server = m_server;
      QMetaObject::invokeMethod(m_server, [server, message] { if (server) server->answerAddress(message); },
                                Qt::QueuedConnection);
      return true;
    }
    // D-Bus allows a call without an interface; such a call is accepted here and judged by its
    // member name alone.
    if (!message.interface().isEmpty() && message.interface() != kInterface) return false;
    static const QStringList ours = {QStringLiteral("Invoke"), QStringLiteral("Get"), QStringLiteral("Put"),
                                     QStringLiteral("Release"), QStringLiteral("Members")};
    if (!ours.contains(message.member())) return false;
    // Objects and export tables are touched only on the server's thread. A call arriving there is
    // served at once; one from another thread is posted, and the guarded pointer is checked again
    // when its turn comes.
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
  // Not owned: the server holds this node in m_node, so the node goes with it.
  Server* m_server;
};

Server::Server(QObject* root, const QString& classId, QDBusConnection connection, QObject* parent)
    : Server(root, classId, QCoreApplication::arguments(), std::move(connection), parent) {}

// Puts nothing on the bus yet; that is left to startUp. The watcher starts without any names:
// watchClient adds a client when it first receives an object or greets the server on a direct
// connection.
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
  // Calls finishShutDown rather than shutDown, because shutDown would merely note the wish while a
  // request is running.
  if (m_started) finishShutDown();
}

// Can be called again: a started server answers true at once, and a failed start leaves its reason
// in m_error. The object tree is registered before the name, so a client that waits for the name
// finds the objects answering as soon as it appears.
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
    // Takes back the registration made just above; otherwise a later startUp on this connection
    // would find "/" occupied.
    m_connection.unregisterObject(kRootPath, QDBusConnection::UnregisterTree);
    m_nameTaken = m_connection.interface() && m_connection.interface()->isServiceRegistered(m_busName).value();
    // Refused because another one holds it, the bus says no reason.
    const QString reason = busErrorText(m_connection.lastError());
    // busErrorText gives an empty text for NoError, so the message then ends after the name
    // instead of with a colon and nothing behind it.
    m_error = reason.isEmpty() ? QStringLiteral("Der Name %1 ist schon vergeben.").arg(m_busName)
                               : QStringLiteral("Der Name %1 ist schon vergeben: %2").arg(m_busName, reason);
    return false;
  }
  m_started = true;
  m_nameTaken = false;
  m_error.clear();
  // Only the owner of the name offers the direct way (see direct.h).
  m_listener = new direct::Listener(this);
  m_listener->onConnection = [this](direct::Socket* socket) { acceptDirect(socket); };
  return true;
}

// A member may ask for the shutdown while it runs itself. Its answer still has to go out, so the
// wish is only noted here and serveInTurn carries it out once the outermost request has returned.
void Server::shutDown() {
  if (!m_started) return;
  if (m_serving > 0) {
    m_shutDownPending = true;
    return;
  }
  finishShutDown();
}

// The name goes first so that new clients no longer find the server. The listener follows, then
// the direct connections with their holds, and last the exports that are left, whoever still holds
// them.
void Server::finishShutDown() {
  m_shutDownPending = false;
  m_started = false;
  m_connection.unregisterService(m_busName);
  m_connection.unregisterObject(kRootPath, QDBusConnection::UnregisterTree);
  // The member is null before the listener is deleted, so answerAddress, which may still run from
  // a queued call, sees that there is none.
  delete std::exchange(m_listener, nullptr);
  // keys() returns a copy; the loops need it because dropDirect and dropExport remove entries from
  // the tables being walked.
  for (const QString& client : m_direct.keys()) dropDirect(client);
  for (const QString& path : m_exports.keys()) dropExport(path);
  for (const QString& client : m_clients->watchedServices()) m_clients->removeWatchedService(client);
}

// Null stands for an object that cannot be reached: the dispatch methods answer it with
// UnknownObject, and resolve passes it on as no value.
QObject* Server::target(const QString& path) const {
  if (path == kRootPath) return m_root;
  const auto it = m_exports.constFind(path);
  return it == m_exports.constEnd() ? nullptr : it->object.data();
}

// Each successful call for an exported object counts one more hold, so it must be called once per
// reference actually handed out. If client ":1.7" receives the same object twice, it gets the same
// path both times, its count is 2, and it has to release twice. The root is neither exported nor
// counted.
std::optional<ObjectRef> Server::refFor(const QVariant& value, const QString& client) {
  if (QObject* o = objectOf(value)) {
    if (o == m_root) return ObjectRef{m_busName, kRootPath};
    QString path = m_pathOf.value(o);
    if (path.isEmpty()) {
      path = kObjectsPath + QString::number(m_nextId++);
      m_pathOf.insert(o, path);
      // Whether the object was handed over is recorded now, at export; dropExport decides by this
      // entry whether to delete the object.
      m_exports.insert(path, Export{o, {}, isHandedOver(o)});
      // An object can be destroyed while clients still hold it. Both tables then forget it
      // together, so its path answers UnknownObject and a later release finds nothing to do.
      connect(o, &QObject::destroyed, this, [this, o, path] {
        m_pathOf.remove(o);
        m_exports.remove(path);
      });
    }
    Export& e = m_exports[path];
    // a direct connection's holds go when it closes
    if (!client.isEmpty() && !isDirectClient(client) && !m_clients->watchedServices().contains(client))
      watchClient(client);
    ++e.holds[client];
    return ObjectRef{m_busName, path};
  }
  const Object proxy = Object::from(value);
  // An object of another server is passed on under its own service and path; no hold is counted
  // for it here.
  if (!proxy.isNull()) return proxy.ref();
  return std::nullopt;
}

// The reverse of refFor. A reference to this server, by its bus name or by the connection's unique
// name, becomes the local object itself, so members work on it without a call back over the bus.
// Any other reference becomes a proxy marked as not held, which sends no Release when it goes.
std::optional<QVariant> Server::resolve(const ObjectRef& ref) const {
  if (ref.service == m_busName || ref.service == m_connection.baseService()) {
    QObject* o = target(ref.path);
    if (!o) return std::nullopt;
    return QVariant::fromValue(o);
  }
  return QVariant::fromValue(Object::fromRef(m_connection, ref, false));
}

// Gives back one hold of the client, or all of them when it has left. With a count of 2, the first
// release leaves 1; the second reaches 0, removes the client and, if nobody else holds the object,
// drops the export. An unknown path or client is ignored, so a surplus release never takes another
// client's hold.
void Server::release(const QString& path, const QString& client, bool all) {
  auto it = m_exports.find(path);
  if (it == m_exports.end()) return;
  auto hold = it->holds.find(client);
  if (hold == it->holds.end()) return;
  if (all || --*hold <= 0) it->holds.erase(hold);
  if (it->holds.isEmpty()) dropExport(path);
}

// Watching comes first and asking second, which leaves no gap: a client that went earlier shows in
// the answer, one that goes later is reported by the watcher.
void Server::watchClient(const QString& client) {
  m_clients->addWatchedService(client);
  // A client that left before the watch began is noticed by asking the bus.
  const QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(QDBusMessage(ask) << client), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, client](QDBusPendingCallWatcher* w) {
    const QDBusMessage answer = w->reply();
    // Only a clear "no owner" counts as leaving; an error answer changes nothing. If the watcher
    // has reported the same client already, the second clientLeft finds nothing left to release.
    if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().value(0).toBool()) clientLeft(client);
    w->deleteLater();
  });
}

void Server::clientLeft(const QString& client) {
  for (const QString& path : m_exports.keys()) release(path, client, true);
  m_clients->removeWatchedService(client);
  // A client that leaves the bus leaves by its direct connections too.
  QStringList directs;
  // The names are collected first because dropDirect erases from m_direct, which must not happen
  // during this iteration.
  for (auto it = m_direct.cbegin(); it != m_direct.cend(); ++it)
    if (it->busClient == client) directs.append(it.key());
  for (const QString& direct : directs) dropDirect(direct);
}

// Counts references, not objects or clients: an object held twice by one client and once by
// another adds 3.
int Server::heldReferenceCount() const {
  int count = 0;
  for (const Export& e : m_exports)
    for (int references : e.holds) count += references;
  return count;
}

void Server::dropExport(const QString& path) {
  const auto waiting = m_exports.find(path);
  if (waiting == m_exports.end()) return;
  // A member of the object runs (a box, a call out): the drop waits until it
  // has answered, and is no drop when that answer handed the object out anew.
  if (QObject* running = waiting->object.data(); running && memberRuns(running)) {
    // Several releases may arrive while the member runs; the flag makes sure that only one
    // callback is waiting per export.
    if (!waiting->dropWaits) {
      waiting->dropWaits = true;
      // The callback looks the path up again, since the object may have been destroyed in the
      // meantime and its entry removed.
      whenNoMemberRuns(running, this, [this, path] {
        const auto it = m_exports.find(path);
        if (it == m_exports.end()) return;
        it->dropWaits = false;
        if (it->holds.isEmpty()) dropExport(path);
      });
    }
    return;
  }
  // The entry leaves the table before the object goes, so the path stops answering at once. An
  // object that was not handed over stays alive, and gets a new path if it is handed out again.
  const Export e = m_exports.take(path);
  QObject* o = e.object.data();
  if (!o) return;
  m_pathOf.remove(o);
  // Both tables are already cleared, so the handler set up in refFor has nothing left to do for
  // this object.
  disconnect(o, &QObject::destroyed, this, nullptr);
  if (e.handedOver) o->deleteLater();
}

void Server::reply(const QDBusMessage& message, const Result& result) {
  if (!message.isReplyRequired() && result.ok()) {
    // Nobody receives the object: one made for the caller goes at once.
    QObject* o = objectOf(result.value);
    // An object with a path in m_pathOf is exported, and clients may hold it; its end is left to
    // dropExport.
    if (o && isHandedOver(o) && !m_pathOf.contains(o)) o->deleteLater();
    return;
  }
  Result r = result;
  std::optional<QVariant> wire;
  if (r.ok()) {
    QString why;
    // Converting the value counts holds for the caller: refFor runs for the objects in it with the
    // sender's bus name, the same name under which Release and clientLeft give them back.
    wire = toWire(r.value, [&](const QVariant& v) { return refFor(v, message.service()); }, &why);
    if (!wire) r = Result::failure(Error::make(ErrorKind::TypeMismatch, why));
  }
  if (!r.ok()) {
    // The order of the arguments is part of the protocol: errorFrom on the client side reads the
    // description, the sub-system at index 1 and the code at index 2.
    QDBusMessage e = message.createErrorReply(r.error->dbusName(), carriedText(r.error->description));
    // Qt puts the description first; sub-system and code follow it.
    e.setArguments({carriedText(r.error->subSystem), r.error->code});
    m_connection.send(e);
    return;
  }
  m_connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*wire))));
}

void Server::releaseRequests() {
  // Holds nest: with two in force, the first release only brings the count to 1 and the requests
  // go on waiting. A release without a hold does nothing.
  if (m_holds == 0 || --m_holds > 0) return;
  // Served from the event loop, in their order, as if they came now.
  const QList<std::function<void()>> held = std::exchange(m_held, {});
  // Each stored function goes through serveInTurn again, so a request whose turn comes after a new
  // hold has begun is put back in the list.
  for (const std::function<void()>& serveIt : held) QMetaObject::invokeMethod(this, serveIt, Qt::QueuedConnection);
}

void Server::serve(const QDBusMessage& message) {
  serveInTurn([this, message] { dispatch(message); });
}

// A member can run an event loop, for example for a dialog, and further requests are then served
// inside it. m_serving counts this nesting: 1 for the outer request, 2 during the inner one, back
// to 1 and then 0, and only at 0 is a pending shutdown carried out.
void Server::serveInTurn(const std::function<void()>& dispatchIt) {
  // Requests of the bus and of the direct connections wait in one order.
  if (m_holds > 0) {
    m_held.append([this, dispatchIt] { serveInTurn(dispatchIt); });
    return;
  }
  ++m_serving;
  dispatchIt();
  if (--m_serving == 0 && m_shutDownPending) finishShutDown();
}

void Server::dispatch(const QDBusMessage& message) {
  const QString member = message.member();
  const QString path = message.path();
  // Release is handled before the target is looked up, so giving back an object that is already
  // gone is no error.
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
  // The object stays until the member has run and its answer has gone out.
  const MemberRun run(t);
  const QVariantList args = message.arguments();
  const QString signature = message.signature();
  const FromRef fromRef = [this](const ObjectRef& ref) { return resolve(ref); };
  // what the call's path and name take of its message, as its client counted
  const auto spent = [&] { return callCost(path, args.value(0).toString(), nullptr).value_or(0); };
  // The client shows this text as it stands, because errorFrom keeps the message of an InvalidArgs
  // error. A Get sent with two strings is told that "s" was expected, not "ss".
  const auto badSignature = [&](const QString& expected) {
    QDBusMessage e = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                              QStringLiteral("%1 erwartet die Signatur \"%2\", nicht \"%3\".")
                                                  .arg(member, expected, signature));
    m_connection.send(e);
  };
  QString why;
  if (member == QLatin1String("Invoke")) {
    // The signature check also guarantees that args[0] and args[1] exist and have the expected
    // types before they are used.
    if (signature != QLatin1String("sav")) return badSignature(QStringLiteral("sav"));
    auto list = argsFromWire(args[1], fromRef, &why, spent());
    if (!list) return reply(message, Result::failure(Error::make(ErrorKind::TypeMismatch, why)));
    return reply(message, invokeMember(t, args[0].toString(), *list));
  }
  if (member == QLatin1String("Get")) {
    if (signature != QLatin1String("s")) return badSignature(QStringLiteral("s"));
    return reply(message, getProperty(t, args[0].toString()));
  }
  if (member == QLatin1String("Put")) {
    if (signature != QLatin1String("sv")) return badSignature(QStringLiteral("sv"));
    auto value = fromWire(args[1], fromRef, &why, spent());
    if (!value) return reply(message, Result::failure(Error::make(ErrorKind::TypeMismatch, why)));
    return reply(message, putProperty(t, args[0].toString(), *value));
  }
  if (member == QLatin1String("Members")) {
    // The names travel as a plain string list rather than in a variant, and the client reads them
    // that way.
    m_connection.send(message.createReply(QVariant(memberNames(t))));
    return;
  }
}

// ---------------------------------------------------------------- direct connections

void Server::answerAddress(const QDBusMessage& message) {
  // The question is queued, so it may be answered after the server has shut down; the address is
  // then empty.
  const QString address = m_started && m_listener ? m_listener->address() : QString();
  m_connection.send(message.createReply(address));
}

void Server::acceptDirect(direct::Socket* socket) {
  socket->setParent(this);
  // Refused at once past the bound: the client calls over the bus.
  if (m_direct.size() >= direct::kMostConnections) {
    delete socket;
    return;
  }
  const QString client = kDirectClient + QString::number(m_nextDirect++);
  m_direct.insert(client, {socket, {}, false});
  // Until the greeting has been accepted, only a frame of greeting size may come in; directFrame
  // raises the limit afterwards.
  socket->setLongestFrame(direct::kLongestHello);
  socket->boundQueuedOutput(direct::kQueuedReplyBytes);
  socket->watchStalls(direct::kStallMs);
  // The handlers keep the client's name, not its table entry, because the entry may be gone by the
  // time they run.
  socket->onFrame = [this, client](const QByteArray& frame) { directFrame(client, frame); };
  socket->onClosed = [this, client] { dropDirect(client); };
  // The socket is the timer's context, so the timer lapses if the socket is deleted first.
  QTimer::singleShot(direct::kHelloMs, socket, [this, client, socket] {
    // What came meanwhile counts (the event loop may tell the timer first).
    socket->receive();
    // Looked up only after receive(), which may just have welcomed the client or dropped it.
    const auto it = m_direct.constFind(client);
    if (it != m_direct.constEnd() && !it->welcomed) dropDirect(client);
  });
}

// The first frame must be the greeting; every later one is a request. The two states are told
// apart by the welcomed flag of the entry.
void Server::directFrame(const QString& client, const QByteArray& frame) {
  const auto it = m_direct.find(client);
  if (it == m_direct.end()) return;
  if (!it->welcomed) {
    // The client says who it is on the bus and whom it wants to reach.
    const std::optional<direct::Hello> hello = direct::readHello(frame);
    const bool welcome =
        hello && hello->protocol == direct::kProtocol && hello->server == m_busName && m_started;
    // The answer goes out in either case, so a refused client is told before its connection is
    // closed.
    it->socket->send(direct::welcomeFrame(welcome));
    if (!welcome) return dropDirect(client);
    it->welcomed = true;
    it->busClient = hello->client;
    it->socket->setLongestFrame(direct::kLongestFrame);
    if (hello->client.startsWith(QLatin1Char(':')) && !m_clients->watchedServices().contains(hello->client))
      watchClient(hello->client);
    return;
  }
  // Anything but a whole call or release is no client of ours.
  std::optional<direct::Request> request = direct::readRequest(frame);
  if (!request) return dropDirect(client);
  // Served at once: the socket tells its frames from the event loop, in
  // their order.
  serveInTurn([this, client, call = std::move(*request)] { dispatchDirect(client, call); });
}

// Removes the entry and the handlers before closing, so that the close is not reported back into
// this method. Everything the connection held is released last; an unknown name does nothing.
void Server::dropDirect(const QString& client) {
  const auto it = m_direct.find(client);
  if (it == m_direct.end()) return;
  direct::Socket* socket = it->socket;
  m_direct.erase(it);
  socket->onFrame = nullptr;
  socket->onClosed = nullptr;
  socket->close();
  // Not deleted on the spot, since a drop can start inside one of the socket's own handlers, as
  // when directFrame meets an unreadable request.
  socket->deleteLater();
  for (const QString& path : m_exports.keys()) release(path, client, true);
}

// The counterpart of dispatch for direct connections, with the same order of steps. A release gets
// no answer here, whether or not the object was known.
void Server::dispatchDirect(const QString& client, const direct::Request& call) {
  if (call.release) {
    release(call.path, client, false);
    return;
  }
  QObject* t = target(call.path);
  if (!t)
    return answerDirect(client, call, Result::failure(Error::make(
                                          ErrorKind::UnknownObject, QStringLiteral("Das Objekt %1 gibt es nicht (mehr).").arg(call.path))));
  const MemberRun run(t);
  if (call.method == direct::Method::Members) return answerDirect(client, call, {memberNames(t), {}});
  if (call.method == direct::Method::Get) return answerDirect(client, call, getProperty(t, call.name));
  const FromRef fromRef = [this](const ObjectRef& ref) { return resolve(ref); };
  const qint64 spent = callCost(call.path, call.name, nullptr).value_or(0);
  QString why;
  // Two kinds of failure are kept apart: broken means that the bytes themselves make no sense and
  // ends the connection, while readable values that cannot be accepted leave it open and are
  // answered with the reason in why.
  bool broken = false;
  std::optional<QVariantList> args;
  if (call.method == direct::Method::Invoke) args = readArguments(call.values(), fromRef, &why, &broken, spent);
  else if (const auto value = readValue(call.values(), fromRef, &why, &broken, spent)) args = QVariantList{*value};
  // Values cut off, with bytes over or of an unknown kind: not sent by a
  // client of ours, and never run.
  if (broken) return dropDirect(client);
  if (!args) return answerDirect(client, call, Result::failure(Error::make(ErrorKind::TypeMismatch, why)));
  if (call.method == direct::Method::Invoke) return answerDirect(client, call, invokeMember(t, call.name, *args));
  answerDirect(client, call, putProperty(t, call.name, args->value(0)));
}

void Server::answerDirect(const QString& client, const direct::Request& call, const Result& result) {
  // The client is looked up anew because the member may have run for long, and the connection can
  // have been dropped meanwhile.
  const auto it = m_direct.constFind(client);
  if (it == m_direct.constEnd() || !it->socket->isOpen()) {
    // The client went: one made for it goes at once.
    QObject* o = result.ok() ? objectOf(result.value) : nullptr;
    if (o && isHandedOver(o) && !m_pathOf.contains(o)) o->deleteLater();
    return;
  }
  direct::Socket* socket = it->socket;
  // The reply as the bus gives it: the value, or the error with its kind,
  // description, sub-system and code.
  if (!result.ok()) return void(socket->send(direct::errorReplyFrame(call.id, *result.error)));
  if (call.method == direct::Method::Members)
    return void(socket->send(direct::namesReplyFrame(call.id, result.value.toStringList())));
  QByteArray value;
  QString why;
  // The holds are counted under the connection's own name, not the client's bus name, so
  // dropDirect gives back exactly what went out over this connection.
  if (!writeValue(value, result.value, [&](const QVariant& v) { return refFor(v, client); }, &why))
    return void(socket->send(direct::errorReplyFrame(call.id, Error::make(ErrorKind::TypeMismatch, why))));
  socket->send(direct::valueReplyFrame(call.id, value));
}

// The part common to all paths; introspect adds what only some have. The argument types must agree
// with the signatures that dispatch checks: "sav" for Invoke, "s" for Get and "sv" for Put.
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

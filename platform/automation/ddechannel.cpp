/*
 * Carries DDE Execute requests over the D-Bus session bus, for both ends. Server and client find
 * each other only because both derive the bus name from service and topic through the same
 * function. A request reaches the node at "/", passes to the server's own thread, where the
 * callback decides, and the answer is sent by hand from there. The client blocks until that answer
 * comes and turns it into true, or false with a reason.
 */
#include "platform/automation/ddechannel.h"

#include "platform/automation/object.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <limits>

#include "platform/automation/classregistry.h"

namespace automation {

namespace {

const QString kRefused = QStringLiteral("org.civitect.Dde.Error.Refused");

// One element of a bus name for a DDE name: upper case, A-Z and 0-9 as they
// are, everything else as "_" and the hex of its UTF-8 bytes.
QString nameElement(const QString& prefix, const QString& name) {
  // The prefix letter keeps the element from being empty or starting with a digit, which D-Bus
  // forbids in such names.
  QString element = prefix;
  for (const char c : name.toUpper().toUtf8()) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) element += QLatin1Char(c);
    else element += QStringLiteral("_%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
  }
  return element;
}

// The element the home adds to every bus name: taken from the automation
// names so that both kinds of name follow one rule.
QString homeElement() {
  const QString automationName = busNameForClassId(QString());
  const QString base = QStringLiteral("org.civitect.Automation.CLSID_");
  // Cuts by length without comparing the text, so the prefix above must stay as long as the one
  // busNameForClassId() writes. When nothing follows it, the result is empty.
  return automationName.mid(base.size());
}

QString conversation(const QString& service, const QString& topic) { return service + QLatin1Char('|') + topic; }

} // namespace

QString busNameForDde(const QString& service, const QString& topic) {
  // The home element is joined without a dot, so it has to bring its own. Without one, " acad "
  // and "System" give "org.civitect.Dde.SACAD.TSYSTEM".
  return QStringLiteral("org.civitect.Dde.") + nameElement(QStringLiteral("S"), service.trimmed()) + QLatin1Char('.') +
         nameElement(QStringLiteral("T"), topic.trimmed()) + homeElement();
}

// Receives the calls to "/" on the server's connection.
class DdeServerNode : public QDBusVirtualObject {
public:
  explicit DdeServerNode(DdeServer* server) : m_server(server) {}

  QString introspect(const QString&) const override {
    return QStringLiteral("<interface name=\"org.civitect.Dde\"><method name=\"Execute\">"
                          "<arg name=\"command\" type=\"s\" direction=\"in\"/></method></interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    // A D-Bus method call may leave out its interface, so an empty one is accepted. False tells Qt
    // that this node does not handle the message.
    if (!message.interface().isEmpty() && message.interface() != kDdeInterface) return false;
    if (message.member() != QLatin1String("Execute")) return false;
    QPointer<DdeServer> server = m_server;
    if (QThread::currentThread() == m_server->thread()) m_server->execute(message);
    else QMetaObject::invokeMethod(m_server, [server, message] { if (server) server->execute(message); }, Qt::QueuedConnection);
    // True may be returned before a queued execute() has run, so execute() has to send the answer
    // itself.
    return true;
  }

private:
  DdeServer* m_server;
};

DdeServer::DdeServer(const QString& service, const QString& topic, std::function<bool(const QString&)> onExecute,
                     QObject* parent)
    : QObject(parent),
      m_service(service.trimmed()),
      m_topic(topic.trimmed()),
      m_busName(busNameForDde(service, topic)),
      m_onExecute(std::move(onExecute)),
      m_node(std::make_unique<DdeServerNode>(this)) {
  // Qt finds connections by name across the process. A number for each server gives it a
  // connection of its own, so several can export "/" side by side.
  static std::atomic<int> counter{0};
  m_connectionName = QStringLiteral("civitect-dde-%1").arg(++counter);
  // Needs its own check, since an empty service would still give a valid name element, a bare "S".
  if (m_service.isEmpty() || m_topic.isEmpty()) {
    m_error = QStringLiteral("Ein DDE-Server braucht einen Dienst und ein Thema.");
    return;
  }
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
  if (!bus.isConnected()) {
    m_error = QStringLiteral("Keine Verbindung zum D-Bus: %1").arg(busErrorText(bus.lastError()));
    return;
  }
  // Exported before the name is claimed, so that a client that sees the name already finds "/"
  // answering.
  if (!bus.registerVirtualObject(QStringLiteral("/"), m_node.get())) {
    m_error = QStringLiteral("Der Pfad / ist auf der Verbindung des DDE-Servers schon belegt.");
    return;
  }
  if (!bus.registerService(m_busName)) {
    m_error = QStringLiteral("Der DDE-Dienst %1 wird schon bedient: %2")
                  .arg(conversation(m_service, m_topic), busErrorText(bus.lastError()));
    bus.unregisterObject(QStringLiteral("/"));
    return;
  }
  m_registered = true;
}

DdeServer::~DdeServer() {
  QDBusConnection bus(m_connectionName);
  if (m_registered) {
    bus.unregisterService(m_busName);
    bus.unregisterObject(QStringLiteral("/"));
  }
  // Also runs after a failed start; the connection name is set before the constructor's first
  // early return.
  QDBusConnection::disconnectFromBus(m_connectionName);
}

void DdeServer::execute(const QDBusMessage& message) {
  QDBusConnection bus(m_connectionName);
  // Without this check toString() would turn other types into commands: an integer 5 would run as
  // "5".
  if (message.signature() != QLatin1String("s")) {
    bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                      QStringLiteral("Execute erwartet einen Text (Signatur \"s\").")));
    return;
  }
  // A server without a callback refuses every command.
  const bool taken = m_onExecute && m_onExecute(message.arguments().value(0).toString());
  if (taken) {
    if (message.isReplyRequired()) bus.send(message.createReply());
    return;
  }
  bus.send(message.createErrorReply(
      kRefused, QStringLiteral("Der DDE-Server %1 hat den Befehl abgelehnt.").arg(conversation(m_service, m_topic))));
}

bool ddeExecute(const QString& service, const QString& topic, const QString& command, QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return fail(QStringLiteral("Keine Verbindung zum D-Bus."));
  const QString name = busNameForDde(service, topic);
  QDBusMessage call = QDBusMessage::createMethodCall(name, QStringLiteral("/"), kDdeInterface, QStringLiteral("Execute"));
  call << command;
  // Like every automation call it waits without a time-out (outside the test
  // environment): a server that leaves the bus makes the bus answer.
  const QDBusMessage reply = callAndWait(bus, call);
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  // Both errors mean that nobody owns the name. Other failures, a refusal included, pass on the
  // text of the error reply.
  if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
    return fail(QStringLiteral("Kein DDE-Server antwortet auf %1.").arg(conversation(service.trimmed(), topic.trimmed())));
  return fail(reply.errorMessage());
}

} // namespace automation

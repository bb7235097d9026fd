#include "platform/automation/object.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

#include "platform/automation/classregistry.h"
#include "platform/automation/direct.h"
#include "platform/home/civitecthome.h"

namespace automation {

struct Object::Data {
  QDBusConnection connection;
  ObjectRef ref;
  bool held = false;
  // The direct connection the server counted the hold on (none: the bus);
  // the hold is given back the way it was taken.
  std::shared_ptr<direct::Link> heldOn;
  // The direct connection the last call went over.
  std::weak_ptr<direct::Link> link;

  Data(QDBusConnection c, ObjectRef r, bool h) : connection(std::move(c)), ref(std::move(r)), held(h) {}
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  ~Data() {
    if (!held) return;
    if (heldOn) {
      // A closed connection took its holds with it. The connection is
      // served by its own thread: a copy let go elsewhere tells it there.
      const auto give = [link = heldOn, path = ref.path] {
        if (link->isOpen()) link->release(path);
      };
      if (heldOn->thread() == QThread::currentThread()) give();
      else QMetaObject::invokeMethod(heldOn.get(), give, Qt::QueuedConnection);
      return;
    }
    if (!connection.isConnected()) return;
    QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path, kInterface, QStringLiteral("Release"));
    m.setAutoStartService(false);
    connection.send(m);
  }
};

namespace {

// True when the process `pid` has ended (gone, or a zombie not yet reaped).
bool processEnded(qint64 pid) {
  if (pid <= 0) return false;
  if (::kill(pid_t(pid), 0) != 0) return errno == ESRCH;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close >= 0 && line.mid(close + 2, 1) == "Z";
}

// Calls wait as long as the server needs (a modal dialog may be open there),
// unless the test environment bounds them.
constexpr int kNoTimeout = INT_MAX;

// The bound of a call in milliseconds (kCallTimeoutSwitch); 0: none.
int callBoundMs() {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue(kCallTimeoutSwitch, &ok);
  return ok && ms > 0 ? ms : 0;
}

// The member a call asks for: `Invoke("QUIT")`, `Get("CAPTION")`, `Members`.
QString calledMember(const QDBusMessage& call) {
  const QVariant first = call.arguments().value(0);
  if (call.interface() != kInterface || first.typeId() != QMetaType::QString) return call.member();
  return QStringLiteral("%1(\"%2\")").arg(call.member(), first.toString());
}

} // namespace

QString busErrorText(const QDBusError& error) {
  switch (error.type()) {
  case QDBusError::NoError: return {};
  case QDBusError::NoMemory: return QStringLiteral("Nicht genügend Arbeitsspeicher.");
  case QDBusError::ServiceUnknown: return QStringLiteral("Der Server ist nicht erreichbar.");
  case QDBusError::NoReply: return QStringLiteral("Der Server hat nicht geantwortet.");
  case QDBusError::BadAddress: return QStringLiteral("Die Adresse des D-Bus ist ungültig.");
  case QDBusError::NotSupported: return QStringLiteral("Der Vorgang wird vom D-Bus nicht unterstützt.");
  case QDBusError::LimitsExceeded: return QStringLiteral("Eine Grenze des D-Bus ist überschritten.");
  case QDBusError::AccessDenied: return QStringLiteral("Der D-Bus hat den Zugriff verweigert.");
  case QDBusError::NoServer: return QStringLiteral("Der D-Bus ist nicht erreichbar.");
  case QDBusError::Timeout:
  case QDBusError::TimedOut: return QStringLiteral("Zeitüberschreitung auf dem D-Bus.");
  case QDBusError::NoNetwork: return QStringLiteral("Keine Netzwerkverbindung zum D-Bus.");
  case QDBusError::AddressInUse: return QStringLiteral("Die Adresse wird auf dem D-Bus schon verwendet.");
  case QDBusError::Disconnected: return QStringLiteral("Die Verbindung zum D-Bus ist getrennt.");
  case QDBusError::InvalidArgs: return QStringLiteral("Ungültige Argumente.");
  case QDBusError::UnknownMethod: return QStringLiteral("Unbekannte Methode.");
  case QDBusError::InvalidSignature: return QStringLiteral("Ungültige Signatur.");
  case QDBusError::UnknownInterface: return QStringLiteral("Unbekannte Schnittstelle.");
  case QDBusError::UnknownObject: return QStringLiteral("Das Objekt gibt es nicht (mehr).");
  case QDBusError::UnknownProperty: return QStringLiteral("Unbekannte Eigenschaft.");
  case QDBusError::PropertyReadOnly: return QStringLiteral("Die Eigenschaft kann nur gelesen werden.");
  case QDBusError::InternalError: return QStringLiteral("Interner Fehler des D-Bus.");
  case QDBusError::InvalidService:
  case QDBusError::InvalidObjectPath:
  case QDBusError::InvalidInterface:
  case QDBusError::InvalidMember: return QStringLiteral("Ungültiger Name auf dem D-Bus.");
  case QDBusError::Other:
  case QDBusError::Failed:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  default:
#endif
    break;
  }
  return QStringLiteral("Fehler auf dem D-Bus.");
}

namespace {

// The error object of a failed call: its D-Bus error name, message and
// arguments (description, sub-system, code for the errors of the layer).
Error errorFrom(const QString& name, const QString& message, const QVariantList& args) {
  if (name.startsWith(kErrorPrefix) && args.size() >= 3) {
    const QString kindName = name.mid(kErrorPrefix.size());
    static const QHash<QString, ErrorKind> kinds = {
        {QStringLiteral("UnknownMember"), ErrorKind::UnknownMember},
        {QStringLiteral("BadArgumentCount"), ErrorKind::BadArgumentCount},
        {QStringLiteral("TypeMismatch"), ErrorKind::TypeMismatch},
        {QStringLiteral("ReadOnly"), ErrorKind::ReadOnly},
        {QStringLiteral("UnknownObject"), ErrorKind::UnknownObject},
        {QStringLiteral("ClassNotRegistered"), ErrorKind::ClassNotRegistered},
        {QStringLiteral("ServerUnavailable"), ErrorKind::ServerUnavailable},
        {QStringLiteral("Transport"), ErrorKind::Transport}};
    Error e = Error::make(kinds.value(kindName, ErrorKind::Exception), message);
    e.subSystem = args[1].toString();
    e.code = args[2].toLongLong();
    return e;
  }
  const bool gone = name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                    name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
  const bool noObject = name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
  // the servers of the suite answer a call of the wrong signature, and this
  // client a call it gave up, in words of their own (German); every other
  // failure of the bus is worded by Qt or the bus daemon
  const bool ours = (name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs") ||
                     name == QLatin1String("org.freedesktop.DBus.Error.Timeout")) &&
                    !message.isEmpty();
  return Error::make(gone ? ErrorKind::ServerUnavailable : noObject ? ErrorKind::UnknownObject : ErrorKind::Transport,
                     ours   ? message
                     : gone ? QStringLiteral("Der Server ist nicht erreichbar.")
                            : busErrorText(QDBusError(QDBusMessage::createError(name, message))));
}

Error errorFrom(const QDBusMessage& reply) {
  return errorFrom(reply.errorName(), reply.errorMessage(), reply.arguments());
}

// What the bus answers for a call whose server left before it answered: a
// direct connection that closes under a call answers the same.
const QString kNoReply = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
const QString kRecipientLeft = QStringLiteral("Message recipient disconnected from message bus without replying");

// The text of a call given up after `boundMs` (see callAndWait).
QString gaveUp(const QString& service, const QString& member, const QString& path, int boundMs) {
  return QStringLiteral("Der Server %1 hat auf %2 (Objekt %3) nicht innerhalb von %4 ms geantwortet (%5).")
      .arg(service, member, path)
      .arg(boundMs)
      .arg(QLatin1String(kCallTimeoutSwitch));
}

Result bind(const QDBusConnection& connection, const QString& busName) {
  // Found on the bus: later calls may go to it directly.
  direct::openLink(connection, busName);
  return {QVariant::fromValue(Object::fromRef(connection, {busName, QStringLiteral("/")}, false)), {}};
}

bool running(const QDBusConnection& connection, const QString& busName) {
  QDBusConnectionInterface* bus = connection.interface();
  return bus && bus->isServiceRegistered(busName).value();
}

// Runs this process's events other than user input (so that the calls
// coming to it are served) until `done` holds or `deadline` has passed;
// `done` is asked every 20 ms and may move the deadline.
void serveUntil(QDeadlineTimer& deadline, const std::function<bool()>& done) {
  if (done() || deadline.hasExpired()) return;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done() || deadline.hasExpired()) loop.quit();
  });
  poll.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The lock of the start of one server (by bus name), shared by the
// processes of this user: a lock file in the runtime folder of the home,
// locked with flock, so that a process that ends gives it back. Not
// inherited by the server started under it.
class StartLock {
public:
  explicit StartLock(const QString& busName)
      : m_path(home::runtimeDir() + QLatin1Char('/') + busName + QStringLiteral(".lock")) {}
  ~StartLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;

  // True once this process holds the lock. Without a lock file (a folder
  // that cannot be written) the start goes ahead unlocked.
  bool tryAcquire() {
    if (m_fd < 0) m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
      qWarning().noquote() << "Die Startsperre" << m_path << "kann nicht angelegt werden:" << qt_error_string(errno);
      return true;
    }
    return ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
  }

private:
  QString m_path;
  int m_fd = -1;
};

// The servers this process is starting at the moment (bus name -> the
// started process), for the calls that nest in the wait for one.
QHash<QString, qint64>& startsInThisProcess() {
  static QHash<QString, qint64> starts;
  return starts;
}

RefOf clientRefOf() {
  return [](const QVariant& v) -> std::optional<ObjectRef> {
    const Object o = Object::from(v);
    if (o.isNull()) return std::nullopt;
    return o.ref();
  };
}

} // namespace

Object Object::fromRef(const QDBusConnection& connection, const ObjectRef& ref, bool held) {
  Object o;
  o.d = std::make_shared<Data>(connection, ref, held);
  return o;
}

Object Object::from(const QVariant& value) {
  return value.metaType() == QMetaType::fromType<Object>() ? value.value<Object>() : Object();
}

QString Object::service() const { return d ? d->ref.service : QString(); }
QString Object::path() const { return d ? d->ref.path : QString(); }

bool Object::isDirect() const { return d && d->connection.isConnected() && directLink(); }

std::shared_ptr<direct::Link> Object::directLink() const {
  // Direct connections live in the main thread: a copy used elsewhere calls
  // over the bus and touches nothing of them.
  if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) return {};
  if (auto known = d->link.lock(); known && known->isReady()) return known;
  auto link = direct::linkFor(d->connection, d->ref.service);
  d->link = link;
  return link;
}

Result Object::call(direct::Method method, const QString& name, const QVariantList& args) const {
  if (!d) return Result::failure(Error::make(ErrorKind::UnknownObject, QStringLiteral("Kein Objekt.")));
  // What the call carries is checked once, the same whichever way it takes.
  QString why;
  const std::optional<qint64> spent = callCost(d->ref.path, name, &why);
  if (!spent) return Result::failure(Error::make(ErrorKind::TypeMismatch, why));
  // A client whose bus connection is gone reaches nobody, directly or not.
  if (d->connection.isConnected())
    if (const std::shared_ptr<direct::Link> link = directLink()) {
      QByteArray values;
      bool written = true;
      if (method == direct::Method::Invoke) written = writeArguments(values, args, clientRefOf(), &why, *spent);
      else if (method == direct::Method::Put) written = writeValue(values, args.value(0), clientRefOf(), &why, *spent);
      if (!written) return Result::failure(Error::make(ErrorKind::TypeMismatch, why));
      if (const quint64 id = link->call(method, d->ref.path, name, values)) return directReply(link, id, method, name);
      // The connection closed before the call went out: the bus takes it.
    }
  return busCall(method, name, args, *spent);
}

Result Object::directReply(const std::shared_ptr<direct::Link>& link, quint64 id, direct::Method method,
                           const QString& name) const {
  const int boundMs = callBoundMs();
  if (!link->await(id, boundMs)) {
    link->abandon(id);
    if (!link->isOpen()) return Result::failure(errorFrom(kNoReply, kRecipientLeft, {}));
    // Given up at the bound, or the program quits: as the bus wait answers.
    const QString member = method == direct::Method::Members
                               ? direct::methodName(method)
                               : QStringLiteral("%1(\"%2\")").arg(direct::methodName(method), name);
    const QString why = gaveUp(d->ref.service, member, d->ref.path, boundMs);
    qWarning().noquote() << why;
    return Result::failure(errorFrom(QStringLiteral("org.freedesktop.DBus.Error.Timeout"), why, {}));
  }
  const QByteArray frame = link->takeReply(id);
  const std::optional<direct::Reply> reply = direct::readReply(frame);
  if (!reply) return Result::failure(errorFrom(kNoReply, kRecipientLeft, {}));
  if (!reply->ok)
    return Result::failure(
        errorFrom(reply->errorName, reply->description, {reply->description, reply->subSystem, reply->code}));
  if (method == direct::Method::Members) {
    if (const std::optional<QStringList> names = direct::readMemberNames(reply->value)) return {*names, {}};
    return Result::failure(errorFrom(kNoReply, kRecipientLeft, {}));
  }
  const QDBusConnection connection = d->connection;
  QString why;
  // Objects of this server in the answer are references this client now
  // holds on this connection; others, as on the bus, on the bus.
  auto value = readValue(reply->value, [&](const ObjectRef& ref) -> std::optional<QVariant> {
    Object o = Object::fromRef(connection, ref, true);
    if (ref.service == link->service()) o.d->heldOn = link;
    return QVariant::fromValue(o);
  }, &why, nullptr);
  if (!value) return Result::failure(Error::make(ErrorKind::TypeMismatch, why));
  return {*value, {}};
}

Result Object::busCall(direct::Method method, const QString& name, const QVariantList& args, qint64 spent) const {
  QVariantList wireArgs;
  QString why;
  if (method == direct::Method::Invoke) {
    auto wire = argsToWire(args, clientRefOf(), &why, spent);
    if (!wire) return Result::failure(Error::make(ErrorKind::TypeMismatch, why));
    wireArgs = {name, *wire};
  } else if (method == direct::Method::Put) {
    auto wire = toWire(args.value(0), clientRefOf(), &why, spent);
    if (!wire) return Result::failure(Error::make(ErrorKind::TypeMismatch, why));
    wireArgs = {name, QVariant::fromValue(QDBusVariant(*wire))};
  } else if (method == direct::Method::Get) {
    wireArgs = {name};
  }
  QDBusMessage m = QDBusMessage::createMethodCall(d->ref.service, d->ref.path, kInterface, direct::methodName(method));
  if (method != direct::Method::Members) m.setAutoStartService(false);
  m.setArguments(wireArgs);
  const QDBusMessage reply = callAndWait(d->connection, m);
  if (reply.type() != QDBusMessage::ReplyMessage) return Result::failure(errorFrom(reply));
  if (method == direct::Method::Members) return {reply.arguments().value(0).toStringList(), {}};
  const QDBusConnection connection = d->connection;
  // Objects in the answer are references this client now holds.
  auto value = fromWire(reply.arguments().value(0), [&](const ObjectRef& ref) -> std::optional<QVariant> {
    return QVariant::fromValue(Object::fromRef(connection, ref, true));
  }, &why);
  if (!value) return Result::failure(Error::make(ErrorKind::TypeMismatch, why));
  return {*value, {}};
}

Result Object::invoke(const QString& member, const QVariantList& args) const {
  return call(direct::Method::Invoke, member, args);
}

Result Object::get(const QString& property) const { return call(direct::Method::Get, property, {}); }

Result Object::put(const QString& property, const QVariant& value) const {
  return call(direct::Method::Put, property, {value});
}

QList<Result> Object::getEach(const QStringList& properties) const {
  QList<Result> results;
  const std::shared_ptr<direct::Link> link = d && d->connection.isConnected() ? directLink() : nullptr;
  if (!link) {
    for (const QString& name : properties) results.append(get(name));
    return results;
  }
  // All requests out first, then the answers in their order; one that did
  // not go out (the connection closed meanwhile) goes over the bus, and one
  // that cannot travel is refused as get() refuses it.
  QList<quint64> ids;
  for (const QString& name : properties)
    ids.append(callCost(d->ref.path, name, nullptr) ? link->call(direct::Method::Get, d->ref.path, name, {}) : 0);
  for (qsizetype i = 0; i < properties.size(); ++i)
    results.append(ids[i] ? directReply(link, ids[i], direct::Method::Get, properties[i]) : get(properties[i]));
  return results;
}

Result Object::getPath(const QStringList& properties) const {
  Object current = *this;
  Result r{QVariant::fromValue(current), {}};
  for (const QString& name : properties) {
    if (current.isNull())
      return Result::failure(Error::make(ErrorKind::UnknownObject,
                                         QStringLiteral("%1: der vorige Wert ist kein Objekt.").arg(name)));
    r = current.get(name);
    if (!r.ok()) return r;
    current = Object::from(r.value);
  }
  return r;
}

Result Object::members() const { return call(direct::Method::Members, QString(), {}); }

QDBusMessage callAndWait(const QDBusConnection& connection, const QDBusMessage& call) {
  const int boundMs = callBoundMs();
  const QDeadlineTimer deadline = boundMs > 0 ? QDeadlineTimer(boundMs) : QDeadlineTimer(QDeadlineTimer::Forever);
  QDBusPendingCall pending = connection.asyncCall(call, kNoTimeout);
  if (!pending.isFinished()) {
    QEventLoop loop;
    QDBusPendingCallWatcher watcher(pending);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      if (pending.isFinished() || deadline.hasExpired()) loop.quit();
    });
    look.start();
    if (!pending.isFinished()) loop.exec();
  }
  if (pending.isFinished()) return pending.reply();
  // Given up (the pending call is dropped with `pending`). Said on standard
  // error too: a caller may pass the error over silently.
  const QString why = gaveUp(call.service(), calledMember(call), call.path(), boundMs);
  qWarning().noquote() << why;
  return call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Timeout"), why);
}

Result getActiveObject(const QString& progId, const QDBusConnection& connection) {
  const Result id = classIdForProgId(progId);
  if (!id.ok()) return id;
  const QString busName = busNameForClassId(id.value.toString());
  if (!running(connection, busName))
    return Result::failure(Error::make(ErrorKind::ServerUnavailable,
                                       QStringLiteral("Operation nicht verfügbar: %1 läuft nicht.").arg(progId)));
  return bind(connection, busName);
}

Result createObject(const QString& progId, int startTimeoutMs, const QDBusConnection& connection) {
  const Result id = classIdForProgId(progId);
  if (!id.ok()) return id;
  const QString classId = id.value.toString();
  const QString busName = busNameForClassId(classId);
  if (running(connection, busName)) return bind(connection, busName);

  const QString commandLine = localServerCommand(classId);
  const ServerCommand command = splitServerCommand(commandLine);
  if (command.program.isEmpty())
    return Result::failure(Error::make(ErrorKind::ClassNotRegistered,
                                       QStringLiteral("Klasse nicht registriert: %1 hat keinen LocalServer32.").arg(progId)));

  // One start at a time: whoever holds the start lock starts the server, the
  // others wait for its name. A call of this process that comes in while it
  // waits for its own start (a request it serves meanwhile) waits for that
  // start, too.
  QDeadlineTimer deadline(startTimeoutMs);
  StartLock lock(busName);
  QHash<QString, qint64>& starting = startsInThisProcess();
  bool ours = false;
  bool ended = false; // the server started by this process's own start
  const auto endedWithoutName = [&] {
    return Result::failure(Error::make(ErrorKind::ServerUnavailable,
                                       QStringLiteral("Der Server %1 hat sich beendet, ohne sich zu melden (%2).")
                                           .arg(progId, commandLine)));
  };
  // A server that ends before it takes its name will not come: no need to
  // wait it out, only a moment more for one that started its real server
  // and left.
  const auto noteEnd = [&](qint64 pid) {
    if (ended || !processEnded(pid)) return;
    ended = true;
    if (deadline.isForever() || deadline.remainingTime() > 500) deadline.setRemainingTime(500);
  };
  serveUntil(deadline, [&] {
    if (running(connection, busName)) return true;
    if (starting.contains(busName)) {
      noteEnd(starting.value(busName));
      return false;
    }
    ours = lock.tryAcquire();
    return ours;
  });
  if (running(connection, busName)) return bind(connection, busName);
  if (!ours) {
    if (ended) return endedWithoutName();
    return Result::failure(Error::make(ErrorKind::ServerUnavailable,
                                       QStringLiteral("Der Server %1 wird gerade gestartet und hat sich nicht innerhalb "
                                                      "von %2 ms gemeldet.")
                                           .arg(progId)
                                           .arg(startTimeoutMs)));
  }

  // The server lives on its own: it does not keep our standard channels
  // open (a caller reading our output would otherwise wait for it too).
  QProcess server;
  server.setProgram(command.program);
  server.setArguments(command.arguments);
  server.setStandardInputFile(QProcess::nullDevice());
  server.setStandardOutputFile(QProcess::nullDevice());
  server.setStandardErrorFile(QProcess::nullDevice());
  qint64 pid = 0;
  if (!server.startDetached(&pid))
    return Result::failure(Error::make(ErrorKind::ServerUnavailable,
                                       QStringLiteral("Der Server %1 konnte nicht gestartet werden (%2).").arg(progId, commandLine)));
  starting.insert(busName, pid);
  const auto started = qScopeGuard([&] { starting.remove(busName); });

  // Wait for the bus name, serving our own callers meanwhile.
  serveUntil(deadline, [&] {
    if (running(connection, busName)) return true;
    noteEnd(pid);
    return false;
  });
  if (ended && !running(connection, busName)) return endedWithoutName();
  if (!running(connection, busName))
    return Result::failure(Error::make(ErrorKind::ServerUnavailable,
                                       QStringLiteral("Der Server %1 hat sich nicht innerhalb von %2 ms gemeldet.")
                                           .arg(progId)
                                           .arg(startTimeoutMs)));
  return bind(connection, busName);
}

} // namespace automation

#include "platform/automation/object.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QFile>
#include <QScopeGuard>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

#include "platform/automation/classregistry.h"
#include "platform/home/civitecthome.h"

namespace automation {

struct Object::Data {
  QDBusConnection connection;
  ObjectRef ref;
  bool held = false;

  Data(QDBusConnection c, ObjectRef r, bool h) : connection(std::move(c)), ref(std::move(r)), held(h) {}
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  ~Data() {
    if (!held || !connection.isConnected()) return;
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

Error errorFrom(const QDBusMessage& reply) {
  const QString name = reply.errorName();
  const QVariantList args = reply.arguments();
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
    Error e = Error::make(kinds.value(kindName, ErrorKind::Exception), reply.errorMessage());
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
                    !reply.errorMessage().isEmpty();
  return Error::make(gone ? ErrorKind::ServerUnavailable : noObject ? ErrorKind::UnknownObject : ErrorKind::Transport,
                     ours   ? reply.errorMessage()
                     : gone ? QStringLiteral("Der Server ist nicht erreichbar.")
                            : busErrorText(QDBusError(reply)));
}

Result bind(const QDBusConnection& connection, const QString& busName) {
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

Result Object::call(const QString& method, const QVariantList& wireArgs) const {
  if (!d) return Result::failure(Error::make(ErrorKind::UnknownObject, QStringLiteral("Kein Objekt.")));
  QDBusMessage m = QDBusMessage::createMethodCall(d->ref.service, d->ref.path, kInterface, method);
  m.setAutoStartService(false);
  m.setArguments(wireArgs);
  const QDBusMessage reply = callAndWait(d->connection, m);
  if (reply.type() != QDBusMessage::ReplyMessage) return Result::failure(errorFrom(reply));
  const QDBusConnection connection = d->connection;
  QString why;
  // Objects in the answer are references this client now holds.
  auto value = fromWire(reply.arguments().value(0), [&](const ObjectRef& ref) -> std::optional<QVariant> {
    return QVariant::fromValue(Object::fromRef(connection, ref, true));
  }, &why);
  if (!value) return Result::failure(Error::make(ErrorKind::TypeMismatch, why));
  return {*value, {}};
}

namespace {

RefOf clientRefOf() {
  return [](const QVariant& v) -> std::optional<ObjectRef> {
    const Object o = Object::from(v);
    if (o.isNull()) return std::nullopt;
    return o.ref();
  };
}

} // namespace

Result Object::invoke(const QString& member, const QVariantList& args) const {
  QString why;
  auto wire = argsToWire(args, clientRefOf(), &why);
  if (!wire) return Result::failure(Error::make(ErrorKind::TypeMismatch, why));
  return call(QStringLiteral("Invoke"), {member, *wire});
}

Result Object::get(const QString& property) const { return call(QStringLiteral("Get"), {property}); }

Result Object::put(const QString& property, const QVariant& value) const {
  QString why;
  auto wire = toWire(value, clientRefOf(), &why);
  if (!wire) return Result::failure(Error::make(ErrorKind::TypeMismatch, why));
  return call(QStringLiteral("Put"), {property, QVariant::fromValue(QDBusVariant(*wire))});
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

Result Object::members() const {
  if (!d) return Result::failure(Error::make(ErrorKind::UnknownObject, QStringLiteral("Kein Objekt.")));
  QDBusMessage m = QDBusMessage::createMethodCall(d->ref.service, d->ref.path, kInterface, QStringLiteral("Members"));
  const QDBusMessage reply = callAndWait(d->connection, m);
  if (reply.type() != QDBusMessage::ReplyMessage) return Result::failure(errorFrom(reply));
  return {reply.arguments().value(0).toStringList(), {}};
}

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
  const QString why = QStringLiteral("Der Server %1 hat auf %2 (Objekt %3) nicht innerhalb von %4 ms geantwortet (%5).")
                          .arg(call.service(), calledMember(call), call.path())
                          .arg(boundMs)
                          .arg(QLatin1String(kCallTimeoutSwitch));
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

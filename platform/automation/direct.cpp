#include "platform/automation/direct.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/home/civitecthome.h"

namespace automation::direct {

namespace {

// How long a client waits for the server's socket address before it gives
// the direct connection up (its calls go over the bus meanwhile anyway).
constexpr int kAddressWaitMs = 10000;
// A reply between two of the suite's processes takes some tens of
// microseconds. Sleeping for it and being woken costs as much again (more
// on a virtual machine), so a client first looks for it awake this long.
constexpr qint64 kBriefWaitNs = 100'000;
// A read takes this much at least, and no more than this much again of what
// has come in one turn of the event loop (the rest waits for the next).
constexpr qsizetype kReadStep = 64 * 1024;
constexpr qsizetype kReadBudget = 256 * 1024;
// Out of descriptors without one kept in reserve, a server stops accepting
// for this long instead of being woken again at once.
constexpr int kAcceptPauseMs = 200;
constexpr int kAcceptsPerWake = 64;

// Whether the other end of `fd` runs as this process's user.
bool sameUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

// The runtime folder when only this user may enter it (it is made so when it
// is ours and more open); empty when it is not ours.
QString privateFolder() {
  const QString folder = home::runtimeDir();
  const QByteArray native = QFile::encodeName(folder);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) return {};
  return folder;
}

bool fillAddress(sockaddr_un& address, const QByteArray& path) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return false;
  std::copy(path.begin(), path.end(), address.sun_path);
  return true;
}

// A connected, non-blocking socket to the server at `path`, when it runs as
// this user; -1 otherwise.
int connectTo(const QString& path) {
  sockaddr_un address;
  if (!fillAddress(address, QFile::encodeName(path))) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // A local connection is made at once or not at all (a server whose queue
  // is full is not waited for: the bus serves meanwhile).
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !sameUser(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool inMainThread() {
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The direct connections of this process's clients (in the main thread),
// by bus connection and server.
class Registry : public QObject {
public:
  struct Entry {
    std::shared_ptr<Link> link; // none while the server's address is awaited
  };
  QHash<QString, Entry> entries;

  static Registry* instance(bool create) {
    static QPointer<Registry> registry;
    if (!registry && create && QCoreApplication::instance()) {
      registry = new Registry;
      registry->setParent(QCoreApplication::instance());
    }
    return registry;
  }
  static QString key(const QDBusConnection& connection, const QString& service) {
    return connection.name() + QLatin1Char('\n') + connection.baseService() + QLatin1Char('\n') + service;
  }
  void forget(const QString& key, const Link* link) {
    const auto it = entries.constFind(key);
    if (it != entries.constEnd() && it->link.get() == link) entries.erase(it);
  }
};

// ---------------------------------------------------------------- the sockets a signal removes

// The paths of this process's listening sockets, where a signal handler
// finds them: a process ended by TERM, INT or HUP removes them first.
struct SocketSlot {
  std::atomic<bool> used{false};
  char path[sizeof(sockaddr_un::sun_path)] = {};
};
SocketSlot g_sockets[16];
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void removeSocketsAndEnd(int signal) {
  const int saved = errno;
  for (SocketSlot& slot : g_sockets)
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
  // Then the signal's own ending (this handler is only put where that was it).
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigaction(signal, &standard, nullptr);
  ::raise(signal);
  errno = saved;
}

void handleEndingSignals() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  for (int signal : kEndingSignals) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0) continue;
    // a program that ignores the signal or handles it itself keeps its way
    if ((before.sa_flags & SA_SIGINFO) || before.sa_handler != SIG_DFL) continue;
    struct sigaction removing {};
    removing.sa_handler = removeSocketsAndEnd;
    sigemptyset(&removing.sa_mask);
    removing.sa_flags = SA_RESTART;
    ::sigaction(signal, &removing, nullptr);
  }
}

int rememberSocket(const QByteArray& path) {
  handleEndingSignals();
  for (int i = 0; i < int(std::size(g_sockets)); ++i) {
    SocketSlot& slot = g_sockets[i];
    if (slot.used.load(std::memory_order_acquire)) continue;
    std::memcpy(slot.path, path.constData(), size_t(path.size()) + 1);
    slot.used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void forgetSocket(int index) {
  if (index >= 0) g_sockets[index].used.store(false, std::memory_order_release);
}

} // namespace

// ---------------------------------------------------------------- Socket

Socket::Socket(int fd, QObject* parent) : QObject(parent), m_fd(fd) {
  m_read = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
  connect(m_read, &QSocketNotifier::activated, this, &Socket::receive);
  m_write = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
  m_write->setEnabled(false);
  connect(m_write, &QSocketNotifier::activated, this, &Socket::flush);
}

Socket::~Socket() {
  onFrame = nullptr;
  onClosed = nullptr;
  close();
}

void Socket::watchStalls(int ms) {
  m_stallMs = ms;
  if (m_stall) return;
  m_stall = new QTimer(this);
  m_stall->setSingleShot(true);
  connect(m_stall, &QTimer::timeout, this, &Socket::stallCheck);
}

bool Socket::send(const QByteArray& frame) {
  if (m_fd < 0) return false;
  // The frame begins after what waits already.
  const qint64 begins = m_sent + queuedOutput();
  QByteArray head;
  ByteWriter(head).u32(quint32(frame.size()));
  if (frame.size() <= kReadStep) {
    enqueue(head + frame);
  } else {
    enqueue(head);
    enqueue(frame); // not copied
  }
  flush();
  // Closed while sending: the call went out only when some of it did (then
  // the other end may have read it before it closed).
  return m_fd >= 0 || m_sent > begins;
}

void Socket::enqueue(const QByteArray& bytes) {
  if (!m_out.isEmpty() && bytes.size() <= kReadStep && m_out.last().size() + bytes.size() <= kReadStep)
    m_out.last().append(bytes);
  else
    m_out.append(bytes);
  m_queued += bytes.size();
}

void Socket::flush() {
  while (m_fd >= 0 && m_queued > 0) {
    iovec parts[16];
    int count = 0;
    for (qsizetype i = 0; i < m_out.size() && count < 16; ++i) {
      const qsizetype from = i == 0 ? m_outAt : 0;
      parts[count++] = {const_cast<char*>(m_out[i].constData() + from), size_t(m_out[i].size() - from)};
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = size_t(count);
    ssize_t n = ::sendmsg(m_fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      m_sent += n;
      m_queued -= n;
      while (n > 0) {
        const qsizetype rest = m_out.first().size() - m_outAt;
        if (n < rest) {
          m_outAt += n;
          break;
        }
        n -= rest;
        m_out.removeFirst();
        m_outAt = 0;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    lost();
    return;
  }
  if (m_fd < 0) return;
  m_write->setEnabled(m_queued > 0);
  if (m_readingHeld && !held()) holdReading(false);
}

void Socket::holdReading(bool hold) {
  m_readingHeld = hold;
  if (m_read) m_read->setEnabled(!hold);
  // What was read before is told as soon as the event loop comes round.
  if (!hold) QMetaObject::invokeMethod(this, &Socket::receive, Qt::QueuedConnection);
}

void Socket::receive() {
  if (m_fd < 0) return;
  // The other end reads no replies: nothing more is read of it until it does.
  if (held()) return holdReading(true);
  // Frames read before and not told yet (their calls run event loops in
  // which this is called again) are told before more is read.
  const bool ended = m_whole.isEmpty() && !readSome();
  const QPointer<Socket> alive(this);
  tell();
  if (ended && alive) lost();
}

bool Socket::readSome() {
  bool ended = false;
  bool progress = false;
  qsizetype budget = kReadBudget;
  for (;;) {
    // The rest of a long frame at once, but never more than has come so far
    // again: its announced length is not trusted.
    const qsizetype want = qBound(kReadStep, m_frames.wanted(), qMax(kReadStep, m_frames.buffered()));
    char* room = m_frames.room(want);
    const ssize_t n = ::recv(m_fd, room, size_t(want), MSG_DONTWAIT);
    m_frames.commit(n > 0 ? qsizetype(n) : 0);
    if (n > 0) {
      progress = true;
      budget -= n;
      // A read not filled was all there was; what comes later makes the
      // socket readable again.
      if (n < want || budget <= 0) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    ended = true; // the other end closed (or the connection broke)
    break;
  }
  while (std::optional<QByteArray> frame = m_frames.take()) m_whole.append(std::move(*frame));
  if (m_stall) {
    if (!m_frames.partial()) {
      m_stall->stop();
    } else if (progress || !m_stall->isActive()) {
      if (progress) m_progress.start();
      if (!m_stall->isActive()) m_stall->start(m_stallMs);
    }
  }
  return !ended && !m_frames.broken();
}

void Socket::tell() {
  const QPointer<Socket> alive(this);
  while (alive && m_fd >= 0 && onFrame && !m_whole.isEmpty() && !held()) {
    const QByteArray frame = m_whole.takeFirst();
    const auto deliver = onFrame; // the callback may replace itself
    deliver(frame);
  }
  if (alive && m_fd >= 0 && held()) holdReading(true);
}

void Socket::stallCheck() {
  // What came meanwhile counts (the event loop may tell the timer first).
  const QPointer<Socket> alive(this);
  receive();
  if (!alive || m_fd < 0 || !m_frames.partial() || m_readingHeld) return;
  const qint64 quiet = m_progress.isValid() ? m_progress.elapsed() : m_stallMs;
  if (quiet >= m_stallMs) return lost();
  m_stall->start(int(m_stallMs - quiet));
}

void Socket::lost() {
  if (m_fd < 0) return;
  close();
  // Told from the event loop, never from within send().
  QMetaObject::invokeMethod(this, [this] {
    const auto tell = onClosed; // the callback may end this socket's owner
    if (tell) tell();
  }, Qt::QueuedConnection);
}

void Socket::close() {
  if (m_fd < 0) return;
  // The notifiers may be the ones whose signal runs now: they go later.
  for (QSocketNotifier* n : {m_read, m_write}) {
    n->setEnabled(false);
    n->deleteLater();
  }
  m_read = m_write = nullptr;
  if (m_stall) m_stall->stop();
  ::close(m_fd);
  m_fd = -1;
  m_out.clear();
  m_outAt = 0;
  m_queued = 0;
  m_frames = FrameBuffer();
  m_whole.clear();
}

// ---------------------------------------------------------------- Listener

void clearStaleSockets(const QString& folder) {
  static const QRegularExpression name(QStringLiteral("^direct-([0-9]+)-[0-9]+$"));
  const QStringList entries =
      QDir(folder).entryList({QStringLiteral("direct-*")}, QDir::System | QDir::Files | QDir::Hidden);
  for (const QString& entry : entries) {
    const QRegularExpressionMatch match = name.match(entry);
    bool ok = false;
    const qint64 pid = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid()) continue;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + entry);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) continue;
    // No process of that id runs, or not as this user: its server has gone.
    if (::kill(pid_t(pid), 0) != 0 && (errno == ESRCH || errno == EPERM)) ::unlink(path.constData());
  }
}

Listener::Listener(QObject* parent) : QObject(parent) {
  const QString folder = privateFolder();
  if (folder.isEmpty()) return;
  clearStaleSockets(folder);
  static int counter = 0;
  const QString path = folder + QStringLiteral("/direct-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
  const QByteArray native = QFile::encodeName(path);
  sockaddr_un address;
  if (!fillAddress(address, native)) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  // A socket of that name is left over from an ended process of the same id.
  ::unlink(native.constData());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(native.constData(), 0600) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    ::unlink(native.constData());
    return;
  }
  m_fd = fd;
  m_path = path;
  m_slot = rememberSocket(native);
  m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &Listener::accept);
}

Listener::~Listener() {
  if (m_fd < 0) return;
  forgetSocket(m_slot);
  ::close(m_fd);
  if (m_spare >= 0) ::close(m_spare);
  ::unlink(QFile::encodeName(m_path).constData());
}

void Listener::accept() {
  for (int i = 0; i < kAcceptsPerWake; ++i) {
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      if (!sameUser(fd) || !onConnection) ::close(fd);
      else onConnection(new Socket(fd));
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    if ((errno == EMFILE || errno == ENFILE) && m_spare >= 0) {
      // Out of descriptors: the waiting client is turned away with the one
      // kept for it (it calls over the bus), instead of waking this again.
      ::close(m_spare);
      const int refused = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (refused >= 0) ::close(refused);
      m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      continue;
    }
    return pause();
  }
}

void Listener::pause() {
  m_notifier->setEnabled(false);
  QTimer::singleShot(kAcceptPauseMs, this, [this] {
    if (m_spare < 0) m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_notifier->setEnabled(true);
  });
}

// ---------------------------------------------------------------- Link

Link::Link(Socket* socket, QString service, const QString& client) : m_socket(socket), m_service(std::move(service)) {
  m_socket->onFrame = [this](const QByteArray& f) { frame(f); };
  m_socket->onClosed = [this] { ended(); };
  m_socket->send(helloFrame({kProtocol, client, m_service}));
}

Link::~Link() {
  m_socket->onFrame = nullptr;
  m_socket->onClosed = nullptr;
  m_socket->close();
  m_socket->deleteLater();
}

quint64 Link::call(Method method, const QString& path, const QString& name, const QByteArray& values) {
  const quint64 id = m_nextId++;
  m_lastCall.start();
  return m_socket->send(callFrame(id, method, path, name, values)) ? id : 0;
}

bool Link::awaitBriefly(quint64 id) {
  if (m_briefWait) {
    QElapsedTimer clock;
    clock.start();
    while (!m_replies.contains(id) && m_socket->isOpen() && clock.nsecsElapsed() < kBriefWaitNs) m_socket->receive();
  }
  return m_replies.contains(id);
}

bool Link::await(quint64 id, int boundMs) {
  if (awaitBriefly(id) || !isOpen()) return hasReply(id);
  // The loop ends with the reply, the connection, the bound, or the
  // program's quit (which ends every loop that runs).
  QEventLoop loop;
  m_waits.insert(id, &loop);
  QTimer bound;
  if (boundMs > 0) {
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(boundMs);
  }
  loop.exec();
  m_waits.remove(id);
  return hasReply(id);
}

void Link::abandon(quint64 id) {
  if (!m_replies.remove(id)) m_abandoned.insert(id);
}

void Link::release(const QString& path) { m_socket->send(releaseFrame(path)); }

void Link::frame(const QByteArray& frame) {
  if (!m_ready) {
    const std::optional<bool> welcome = readWelcome(frame);
    if (welcome && *welcome) {
      m_ready = true;
      return;
    }
  } else if (const std::optional<quint64> id = replyId(frame);
             id && *id > 0 && *id < m_nextId && !m_replies.contains(*id)) {
    if (*id == m_nextId - 1) m_briefWait = m_lastCall.nsecsElapsed() <= kBriefWaitNs;
    if (m_abandoned.remove(*id)) return;
    m_replies.insert(*id, frame);
    if (QEventLoop* loop = m_waits.value(*id)) loop->exit();
    return;
  }
  // Refused, or a frame no server of the suite sends: the connection ends.
  m_socket->close();
  for (QEventLoop* loop : std::as_const(m_waits)) loop->exit();
  QMetaObject::invokeMethod(this, [this] { ended(); }, Qt::QueuedConnection);
}

void Link::ended() {
  for (QEventLoop* loop : std::as_const(m_waits)) loop->exit();
  const auto tell = onClosed; // may end this link
  if (tell) tell();
}

// ---------------------------------------------------------------- the links of this process

std::shared_ptr<Link> linkFor(const QDBusConnection& connection, const QString& service) {
  if (!inMainThread()) return {};
  Registry* registry = Registry::instance(false);
  if (!registry || registry->entries.isEmpty()) return {};
  const auto it = registry->entries.constFind(Registry::key(connection, service));
  if (it == registry->entries.constEnd() || !it->link || !it->link->isReady()) return {};
  return it->link;
}

void openLink(const QDBusConnection& connection, const QString& service) {
  if (!inMainThread() || !connection.isConnected() || !service.startsWith(QLatin1String("org.civitect.Automation.")))
    return;
  Registry* registry = Registry::instance(true);
  const QString key = Registry::key(connection, service);
  if (const auto it = registry->entries.constFind(key); it != registry->entries.constEnd()) {
    if (!it->link || it->link->isOpen()) return; // being opened, or open
    registry->entries.erase(it);
  }
  registry->entries.insert(key, {});
  QDBusMessage ask = QDBusMessage::createMethodCall(service, QStringLiteral("/"), kPeerInterface, kAddressMethod);
  ask.setAutoStartService(false);
  auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(ask, kAddressWaitMs), registry);
  const QString client = connection.baseService();
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, registry,
                   [registry, key, service, client](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     const auto it = registry->entries.find(key);
                     if (it == registry->entries.end() || it->link) return;
                     const QDBusMessage answer = w->reply();
                     const QString path = answer.type() == QDBusMessage::ReplyMessage
                                              ? answer.arguments().value(0).toString()
                                              : QString();
                     const int fd = path.isEmpty() ? -1 : connectTo(path);
                     if (fd < 0) {
                       registry->entries.erase(it); // the bus it is
                       return;
                     }
                     auto link = std::make_shared<Link>(new Socket(fd), service, client);
                     const Link* raw = link.get();
                     link->onClosed = [registry, key, raw] { registry->forget(key, raw); };
                     it->link = link;
                   });
}

} // namespace automation::direct

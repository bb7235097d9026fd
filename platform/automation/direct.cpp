#include "platform/automation/direct.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/home/civitecthome.h"

namespace automation::direct {

namespace {

// A frame longer than this is no frame of ours: the connection is dropped.
constexpr quint32 kLongestFrame = 256u * 1024u * 1024u;
// How long a client waits for the server's socket address before it gives
// the direct connection up (its calls go over the bus meanwhile anyway).
constexpr int kAddressWaitMs = 10000;
// A reply between two of the suite's processes takes some tens of
// microseconds. Sleeping for it and being woken costs as much again (more
// on a virtual machine), so a client first looks for it awake this long.
constexpr qint64 kBriefWaitNs = 100'000;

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

QByteArray frameOf(const std::function<void(QDataStream&)>& write) {
  QByteArray frame;
  QDataStream out(&frame, QIODevice::WriteOnly);
  write(out);
  return frame;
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

bool inMainThread() {
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

QString methodName(Method method) {
  switch (method) {
  case Method::Invoke: return QStringLiteral("Invoke");
  case Method::Get: return QStringLiteral("Get");
  case Method::Put: return QStringLiteral("Put");
  case Method::Members: return QStringLiteral("Members");
  }
  return {};
}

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

bool Socket::send(const QByteArray& frame) {
  if (m_fd < 0) return false;
  const quint32 size = quint32(frame.size());
  const char header[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
  // The frame begins after what waits already.
  const qint64 begins = m_sent + m_out.size();
  m_out.append(header, 4);
  m_out.append(frame);
  flush();
  // Closed while sending: the call went out only when some of it did (then
  // the other end may have read it before it closed).
  return m_fd >= 0 || m_sent > begins;
}

void Socket::flush() {
  while (m_fd >= 0 && !m_out.isEmpty()) {
    const ssize_t n = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      m_out.remove(0, qsizetype(n));
      m_sent += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      m_write->setEnabled(true);
      return;
    } else {
      lost();
      return;
    }
  }
  if (m_write) m_write->setEnabled(false);
}

void Socket::receive() {
  bool ended = false;
  char chunk[65536];
  while (m_fd >= 0) {
    const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      m_in.append(chunk, qsizetype(n));
      // A chunk not filled was all there was; what comes later makes the
      // socket readable again.
      if (size_t(n) < sizeof chunk) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    ended = true; // the other end closed (or the connection broke)
    break;
  }
  // Every whole frame first, then the callbacks: a callback may close.
  qsizetype at = 0;
  while (m_in.size() - at >= 4) {
    const auto* p = reinterpret_cast<const uchar*>(m_in.constData() + at);
    const quint32 size = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    if (size > kLongestFrame) {
      ended = true;
      break;
    }
    if (m_in.size() - at - 4 < qsizetype(size)) break;
    m_frames.append(m_in.mid(at + 4, qsizetype(size)));
    at += 4 + qsizetype(size);
  }
  m_in.remove(0, at);
  // A callback may run an event loop of its own, in which this is called
  // again: the frames wait in one queue, so they are told in their order
  // whichever call tells them.
  const QPointer<Socket> alive(this);
  while (alive && m_fd >= 0 && onFrame && !m_frames.isEmpty()) {
    const QByteArray frame = m_frames.takeFirst();
    const auto deliver = onFrame; // the callback may replace itself
    deliver(frame);
  }
  if (ended && alive) lost();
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
  ::close(m_fd);
  m_fd = -1;
  m_out.clear();
  m_in.clear();
  m_frames.clear();
}

// ---------------------------------------------------------------- Listener

Listener::Listener(QObject* parent) : QObject(parent) {
  const QString folder = privateFolder();
  if (folder.isEmpty()) return;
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
  m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &Listener::accept);
}

Listener::~Listener() {
  if (m_fd < 0) return;
  ::close(m_fd);
  ::unlink(QFile::encodeName(m_path).constData());
}

void Listener::accept() {
  for (;;) {
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!sameUser(fd) || !onConnection) {
      ::close(fd);
      continue;
    }
    onConnection(new Socket(fd));
  }
}

// ---------------------------------------------------------------- Link

Link::Link(Socket* socket, QString service) : m_socket(socket), m_service(std::move(service)) {
  m_socket->onFrame = [this](const QByteArray& f) { frame(f); };
}

Link::~Link() {
  m_socket->onFrame = nullptr;
  m_socket->onClosed = nullptr;
  m_socket->close();
  m_socket->deleteLater();
}

quint64 Link::call(Method method, const QString& path, const QString& name, const QByteArray& arguments) {
  const quint64 id = m_nextId++;
  m_lastCall.start();
  QByteArray frame = frameOf([&](QDataStream& out) { out << quint8(Frame::Call) << id << quint8(method) << path << name; });
  frame.append(arguments);
  return m_socket->send(frame) ? id : 0;
}

bool Link::awaitBriefly(quint64 id) {
  if (m_briefWait) {
    QElapsedTimer clock;
    clock.start();
    while (!m_replies.contains(id) && m_socket->isOpen() && clock.nsecsElapsed() < kBriefWaitNs) m_socket->receive();
  }
  return m_replies.contains(id);
}

void Link::abandon(quint64 id) {
  if (!m_replies.remove(id)) m_abandoned.insert(id);
}

void Link::release(const QString& path) {
  m_socket->send(frameOf([&](QDataStream& out) { out << quint8(Frame::Release) << path; }));
}

void Link::frame(const QByteArray& frame) {
  QDataStream in(frame);
  quint8 type = 0;
  in >> type;
  if (Frame(type) == Frame::Welcome) {
    bool welcome = false;
    in >> welcome;
    if (welcome && in.status() == QDataStream::Ok) m_ready = true;
    else m_socket->close();
  } else if (Frame(type) == Frame::Reply) {
    quint64 id = 0;
    in >> id;
    if (id == m_nextId - 1) m_briefWait = m_lastCall.nsecsElapsed() <= kBriefWaitNs;
    if (!m_abandoned.remove(id)) m_replies.insert(id, frame);
  } else {
    m_socket->close(); // nothing else comes from a server
  }
}

// ---------------------------------------------------------------- the links of this process

std::shared_ptr<Link> linkFor(const QDBusConnection& connection, const QString& service) {
  Registry* registry = Registry::instance(false);
  if (!registry || registry->entries.isEmpty() || !inMainThread()) return {};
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
                     auto link = std::make_shared<Link>(new Socket(fd), service);
                     const Link* raw = link.get();
                     link->m_socket->onClosed = [registry, key, raw] { registry->forget(key, raw); };
                     it->link = link;
                     link->m_socket->send(frameOf([&](QDataStream& out) {
                       out << quint8(Frame::Hello) << kProtocol << client << service;
                     }));
                   });
}

} // namespace automation::direct

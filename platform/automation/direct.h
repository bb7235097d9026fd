#pragma once
// Direct connections between two of the suite's programs. A call over the
// session bus crosses the bus daemon and Qt's D-Bus thread on both sides;
// between korvalis, CVFSServ and the stand-in AutoCAD, which call each other
// thousands of times in a run, that cost is the bus, not the work. So a
// server also listens on a private socket, and a client of the suite that
// has looked the server up on the bus connects to it and sends its later
// calls there, from thread to thread without a hop.
//
// The way in stays the bus: the server answers
//     org.civitect.Automation.Peer.Address() -> s   (on "/")
// with the path of its socket (empty when it has none), and every client
// outside the suite (busctl, Python's dbus) goes on calling over the bus.
//
// The socket lies in the user's runtime folder (home::runtimeDir(), kept at
// mode 0700), and both sides check that the other end runs as the same user
// (SO_PEERCRED). On it travel frames (a 32-bit length, then the content,
// QDataStream): the client's Hello (protocol, its own unique bus name, the
// bus name it wants to reach), the server's Welcome, then calls and
// releases and their replies. Calls carry the same values as on the bus
// (writeValue/readValue in value.h) and answer the same errors; object
// references are the same (bus name, path) pairs on both ways, so a
// reference handed out on one works on the other. A server holds the
// objects it hands out over a direct connection for that connection, and
// drops them when the client releases them, closes the connection, or
// leaves the bus.
//
// Internal to the automation layer (object.cpp, server.cpp).
#include <QByteArray>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace automation::direct {

inline const QString kPeerInterface = QStringLiteral("org.civitect.Automation.Peer");
inline const QString kAddressMethod = QStringLiteral("Address");
constexpr quint32 kProtocol = 1;

// What a frame is.
enum class Frame : quint8 { Hello = 1, Call = 2, Release = 3, Welcome = 4, Reply = 5 };
// What a call asks, as the bus's methods of org.civitect.Automation.
enum class Method : quint8 { Invoke = 1, Get = 2, Put = 3, Members = 4 };
QString methodName(Method method);

// One end of a direct connection: frames in and out over a non-blocking
// Unix socket, served by the event loop of the thread it lives in. Sending
// never blocks (what the socket does not take at once waits for it).
class Socket : public QObject {
  Q_OBJECT

public:
  // Takes over `fd` (connected, non-blocking).
  Socket(int fd, QObject* parent = nullptr);
  ~Socket() override;

  bool isOpen() const { return m_fd >= 0; }
  // Sends one frame; false when the connection is closed (nothing went out).
  bool send(const QByteArray& frame);
  // Closes the connection (no more frames either way). Harmless when closed.
  void close();
  // Reads what has come, without waiting, and tells its whole frames (the
  // event loop calls it when the socket is readable).
  void receive();

  // Called for every frame that arrives, in their order (also when a call
  // of it runs an event loop in which more frames come), and once when the
  // other end closes. Neither is called from within send() or close().
  std::function<void(const QByteArray&)> onFrame;
  std::function<void()> onClosed;

private:
  void flush();
  void lost();

  int m_fd = -1;
  QSocketNotifier* m_read = nullptr;
  QSocketNotifier* m_write = nullptr;
  QByteArray m_in;
  QList<QByteArray> m_frames; // whole frames not yet told
  QByteArray m_out;
  qint64 m_sent = 0; // bytes sent since the connection was made
};

// The listening socket of a server. address() is empty when the server
// cannot listen (no private runtime folder, a path too long for a socket):
// its clients then call over the bus.
class Listener : public QObject {
  Q_OBJECT

public:
  explicit Listener(QObject* parent = nullptr);
  ~Listener() override;

  QString address() const { return m_path; }
  // A client of this user connected; the Socket is the server's to own.
  std::function<void(Socket*)> onConnection;

private:
  void accept();

  int m_fd = -1;
  QString m_path;
  QSocketNotifier* m_notifier = nullptr;
};

// ---------------------------------------------------------------- client side

// The direct connection of a client to one server, for the calls of one bus
// connection of this process.
class Link : public QObject {
  Q_OBJECT

public:
  Link(Socket* socket, QString service);
  ~Link() override;

  bool isReady() const { return m_ready && m_socket->isOpen(); }
  bool isOpen() const { return m_socket->isOpen(); }
  QString service() const { return m_service; }

  // Sends a call; 0 when the connection is closed (the call did not go out).
  quint64 call(Method method, const QString& path, const QString& name, const QByteArray& arguments);
  // The reply of call `id` once it came (its content after the id).
  bool hasReply(quint64 id) const { return m_replies.contains(id); }
  QByteArray takeReply(quint64 id) { return m_replies.take(id); }
  // The caller no longer waits for the reply of call `id` (it gave up).
  void abandon(quint64 id);
  // Looks for the reply of call `id` for a moment without sleeping, unless
  // the last reply was slower than that; true when it is there.
  bool awaitBriefly(quint64 id);
  // Lets go of a hold this client has on the object at `path`.
  void release(const QString& path);

private:
  friend void openLink(const QDBusConnection&, const QString&);
  void frame(const QByteArray& frame);

  Socket* m_socket;
  QString m_service;
  bool m_ready = false;
  quint64 m_nextId = 1;
  QElapsedTimer m_lastCall; // since call m_nextId - 1 went out
  bool m_briefWait = true;  // whether the last reply came within a brief wait
  QHash<quint64, QByteArray> m_replies;
  QSet<quint64> m_abandoned;
};

// The ready direct connection for calls to `service` made over `connection`
// from this thread, or none (then they go over the bus).
std::shared_ptr<Link> linkFor(const QDBusConnection& connection, const QString& service);
// Starts opening a direct connection to `service` for `connection`, after a
// look-up of the server on the bus, unless one is open or being opened. It
// happens in the background: calls go over the bus until it is ready.
void openLink(const QDBusConnection& connection, const QString& service);

} // namespace automation::direct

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
// (SO_PEERCRED). On it travel frames (see wire.h): the client's Hello
// (protocol, its own unique bus name, the bus name it wants to reach), the
// server's Welcome, then calls and releases and their replies. Calls carry
// the same values as on the bus, through the same walk and within the same
// limits (value.h), and answer the same errors; object references are the
// same (bus name, path) pairs on both ways, so a reference handed out on
// one works on the other. A server holds the objects it hands out over a
// direct connection for that connection, and drops them when the client
// releases them, closes the connection, or leaves the bus.
//
// A server takes what a client sends as the bus would: a frame is read
// whole and exactly, and one that is cut off, too long, has bytes left over
// or a tag no client of the suite writes closes the connection (a member
// never runs with arguments it was not sent); a value past a limit is
// refused with the bus's error. It keeps at most kMostConnections
// connections (more are closed at once), closes one that sends no Hello
// within kHelloMs or stops inside a frame for kStallMs, and reads no more
// of a client while more than kQueuedReplyBytes of its replies wait to be
// read. Its socket goes when it ends, also by TERM, INT or HUP; sockets left
// by servers of this user that no longer run are cleared when a server
// starts listening.
//
// Direct connections are made and used from the main thread only: a call
// from another thread goes over the bus (the same values, the same answers).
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

#include "platform/automation/wire.h"

class QEventLoop;
class QSocketNotifier;
class QTimer;

namespace automation::direct {

inline const QString kPeerInterface = QStringLiteral("org.civitect.Automation.Peer");
inline const QString kAddressMethod = QStringLiteral("Address");

constexpr int kMostConnections = 32;
constexpr int kHelloMs = 3000;
constexpr int kStallMs = 3000;
constexpr qsizetype kQueuedReplyBytes = 1 << 20;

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

  // The longest frame the other end may send (kLongestFrame at first).
  void setLongestFrame(quint32 longest) { m_frames.setLongest(longest); }
  // While more than `bytes` of what was sent wait to be read by the other
  // end, this end reads and tells nothing more (0: no bound).
  void boundQueuedOutput(qsizetype bytes) { m_outBound = bytes; }
  // Closes the connection when a frame begun makes no progress for `ms`.
  void watchStalls(int ms);

  // Called for every frame that arrives, in their order (also when a call
  // of it runs an event loop in which more frames come), and once when the
  // connection ends (closed by the other end, broken, stalled). Neither is
  // called from within send() or close().
  std::function<void(const QByteArray&)> onFrame;
  std::function<void()> onClosed;

private:
  bool readSome();
  void tell();
  void enqueue(const QByteArray& bytes);
  void flush();
  void lost();
  void stallCheck();
  qsizetype queuedOutput() const { return m_queued; }
  bool held() const { return m_outBound > 0 && queuedOutput() > m_outBound; }
  void holdReading(bool hold);

  int m_fd = -1;
  QSocketNotifier* m_read = nullptr;
  QSocketNotifier* m_write = nullptr;
  FrameBuffer m_frames;
  QList<QByteArray> m_whole; // whole frames not yet told
  QList<QByteArray> m_out; // what waits to go out: a long frame as it is, short ones together
  qsizetype m_outAt = 0;   // what of the first went out already
  qsizetype m_queued = 0;  // bytes waiting
  qint64 m_sent = 0;     // bytes sent since the connection was made
  qsizetype m_outBound = 0;
  bool m_readingHeld = false;
  QTimer* m_stall = nullptr;
  int m_stallMs = 0;
  QElapsedTimer m_progress; // since bytes of the frame begun last came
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
  void pause();

  int m_fd = -1;
  int m_spare = -1; // kept to turn a client away when descriptors run out
  int m_slot = -1;  // where a signal finds the path
  QString m_path;
  QSocketNotifier* m_notifier = nullptr;
};

// The sockets in `folder` of servers of this user that no longer run
// ("direct-<process id>-<n>"), removed.
void clearStaleSockets(const QString& folder);

// ---------------------------------------------------------------- client side

// The direct connection of a client to one server, for the calls of one bus
// connection of this process. It says Hello (for the client `client`, the
// unique name of that bus connection) as it is made.
class Link : public QObject {
  Q_OBJECT

public:
  Link(Socket* socket, QString service, const QString& client);
  ~Link() override;

  bool isReady() const { return m_ready && m_socket->isOpen(); }
  bool isOpen() const { return m_socket->isOpen(); }
  QString service() const { return m_service; }

  // Sends a call (its values as writeValue/writeArguments wrote them); 0
  // when the connection is closed (the call did not go out).
  quint64 call(Method method, const QString& path, const QString& name, const QByteArray& values);
  // Waits for the reply of call `id`: a moment awake (unless the last reply
  // was slower than that), then in an event loop that serves this process's
  // events, until the reply came, the connection ended, `boundMs` passed
  // (0: no bound) or the program quits. True when the reply is there.
  bool await(quint64 id, int boundMs);
  bool hasReply(quint64 id) const { return m_replies.contains(id); }
  QByteArray takeReply(quint64 id) { return m_replies.take(id); }
  // The caller no longer waits for the reply of call `id` (it gave up).
  void abandon(quint64 id);
  // Lets go of a hold this client has on the object at `path`.
  void release(const QString& path);

  // Told once when the connection has ended.
  std::function<void()> onClosed;

private:
  bool awaitBriefly(quint64 id);
  void frame(const QByteArray& frame);
  void ended();

  Socket* m_socket;
  QString m_service;
  bool m_ready = false;
  quint64 m_nextId = 1;
  QElapsedTimer m_lastCall; // since call m_nextId - 1 went out
  bool m_briefWait = true;  // whether the last reply came within a brief wait
  QHash<quint64, QByteArray> m_replies;
  QSet<quint64> m_abandoned;
  QHash<quint64, QEventLoop*> m_waits; // the loops that wait for a reply, by call
};

// The ready direct connection for calls to `service` made over `connection`,
// or none (then they go over the bus); none outside the main thread.
std::shared_ptr<Link> linkFor(const QDBusConnection& connection, const QString& service);
// Starts opening a direct connection to `service` for `connection`, after a
// look-up of the server on the bus, unless one is open or being opened. It
// happens in the background: calls go over the bus until it is ready.
void openLink(const QDBusConnection& connection, const QString& service);

} // namespace automation::direct

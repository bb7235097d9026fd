#pragma once
// The bytes of the direct connections (see direct.h), apart from the
// sockets: reading and writing them exactly, frames out of a byte stream,
// and the layout of each frame. Numbers are big-endian; a text is its
// length (32 bits) and its UTF-8 bytes, valid and without NUL (what the bus
// carries). Every reader answers nothing when its bytes are cut off, run on
// past what they announce, or leave bytes over: such a frame is no frame of
// a client or server of the suite, and its connection is closed.
//
// Frames (after the 32-bit length of each):
//   Hello    1, protocol (32), the client's unique bus name, the bus name it wants to reach
//   Welcome  4, welcomed (8: 0 or 1)
//   Call     2, id (64), method (8: Invoke 1, Get 2, Put 3, Members 4), path, member name,
//            then Invoke: the count of arguments (32) and the values; Put: the value
//   Release  3, path
//   Reply    5, id (64), ok (8), then the value (Members: the count and the names), or the
//            error: its D-Bus name, description, sub-system, code (64)
// Values: see writeValue/readValue in value.h.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/automation/value.h"

namespace automation::direct {

constexpr quint32 kProtocol = 2;

// What a frame is.
enum class Frame : quint8 { Hello = 1, Call = 2, Release = 3, Welcome = 4, Reply = 5 };
// What a call asks, as the bus's methods of org.civitect.Automation.
enum class Method : quint8 { Invoke = 1, Get = 2, Put = 3, Members = 4 };
QString methodName(Method method);

// The longest frame: a call or reply at the size limit of its values with
// room for its names and an error's texts. A longer length closes the
// connection before anything of the frame is kept.
constexpr quint32 kLongestFrame = quint32(kLargestMessage + (4 << 20));
// The longest frame before the server has welcomed a client (its Hello).
constexpr quint32 kLongestHello = 4096;

// Reads bytes exactly: each read answers false when the bytes are not there
// (and every later read fails too).
class ByteReader {
public:
  explicit ByteReader(QByteArrayView bytes) : m_at(bytes.data()), m_end(bytes.data() + bytes.size()) {}

  bool u8(quint8& v);
  bool u32(quint32& v);
  bool u64(quint64& v);
  bool f64(double& v);
  // A text the bus can carry (valid UTF-8 without NUL); `bytes` gets its
  // UTF-8 length.
  bool text(QString& v, qint64* bytes = nullptr);
  qsizetype left() const { return m_end - m_at; }
  bool atEnd() const { return m_at == m_end; }
  bool failed() const { return m_failed; }

private:
  const char* take(qsizetype n);
  const char* m_at;
  const char* m_end;
  bool m_failed = false;
};

// Appends bytes to `out`.
class ByteWriter {
public:
  explicit ByteWriter(QByteArray& out) : m_out(out) {}
  void u8(quint8 v) { m_out.append(char(v)); }
  void u32(quint32 v);
  void u64(quint64 v);
  void f64(double v);
  // `utf8`: the UTF-8 form of a text the bus can carry.
  void text(QByteArrayView utf8);
  // A text the bus can carry; `utf8Length`, when known, is its UTF-8 length.
  void text(QStringView v, qint64 utf8Length = -1);

private:
  QByteArray& m_out;
};

// The frames of a byte stream, each behind its 32-bit length. Bytes go in as
// they come; whole frames come out in their order. A length past the
// longest frame breaks the stream (nothing of that frame is kept).
class FrameBuffer {
public:
  explicit FrameBuffer(quint32 longest = kLongestFrame) : m_longest(longest) {}
  void setLongest(quint32 longest) { m_longest = longest; }

  // Room for up to `n` bytes at the end; commit() says how many came.
  char* room(qsizetype n);
  void commit(qsizetype n);
  void append(QByteArrayView bytes);

  // The next whole frame, or nothing while it is incomplete (or broken).
  std::optional<QByteArray> take();
  bool broken() const { return m_broken; }
  // Whether a frame (or its length) has begun and is not whole yet.
  bool partial() const { return m_in.size() > m_at; }
  // The bytes still missing of the frame begun, at least its length's.
  qsizetype wanted() const;
  // What is held (tests and the read's growth look at it).
  qsizetype buffered() const { return m_in.size() - m_at; }

private:
  QByteArray m_in;
  qsizetype m_at = 0; // where the next frame's length begins
  qsizetype m_committed = 0;
  quint32 m_longest;
  bool m_broken = false;
};

// Prefixes `frame` with its length.
QByteArray framed(const QByteArray& frame);

struct Hello {
  quint32 protocol = 0;
  QString client; // the unique bus name of the client's connection
  QString server; // the bus name it wants to reach
};
QByteArray helloFrame(const Hello& hello);
std::optional<Hello> readHello(QByteArrayView frame);

QByteArray welcomeFrame(bool welcome);
std::optional<bool> readWelcome(QByteArrayView frame);

// A call or a release, as a server reads it.
struct Request {
  bool release = false;
  quint64 id = 0;
  Method method = Method::Invoke;
  QString path;
  QString name;
  QByteArray frame;       // the whole frame, kept for its values
  qsizetype valuesAt = 0; // where the arguments begin, read when the call is served
  QByteArrayView values() const { return QByteArrayView(frame).sliced(valuesAt); }
};
QByteArray callFrame(quint64 id, Method method, const QString& path, const QString& name, QByteArrayView values);
QByteArray releaseFrame(const QString& path);
std::optional<Request> readRequest(const QByteArray& frame);

// A reply, as a client reads it: the call's id, and its value's bytes or
// its error as the bus words it (D-Bus error name, description, sub-system,
// code).
struct Reply {
  quint64 id = 0;
  bool ok = false;
  QByteArrayView value; // within the frame read: read by readValue (value.h) or readMemberNames
  QString errorName;
  QString description;
  QString subSystem;
  qint64 code = 0;
};
QByteArray valueReplyFrame(quint64 id, QByteArrayView value);
QByteArray errorReplyFrame(quint64 id, const Error& error);
QByteArray namesReplyFrame(quint64 id, const QStringList& names);
// `frame` must outlive the Reply (its value is a view into it).
std::optional<Reply> readReply(QByteArrayView frame);
// The id of a reply frame (the rest is read once the reply is taken).
std::optional<quint64> replyId(QByteArrayView frame);
std::optional<QStringList> readMemberNames(QByteArrayView value);

} // namespace automation::direct

/*
 * Turns the messages of a direct connection into byte frames and back. A frame is a type byte
 * followed by its fields, with numbers in big-endian order and texts as a length and UTF-8 bytes.
 * framed() puts a 32-bit length in front for the stream, and FrameBuffer collects received bytes
 * and hands out whole frames without that length. The read functions run on a ByteReader whose
 * failure sticks, so they can chain reads and answer nothing when one fails. Each write function
 * and its reader must keep the same field order.
 */
#include "platform/automation/wire.h"

#include <QStringEncoder>

#include <cstring>
#include <functional>

namespace automation::direct {

namespace {

// Whether `bytes` are valid UTF-8 without NUL: no overlong forms, no
// surrogates, nothing past U+10FFFF (the texts the bus carries).
bool carriedUtf8(const uchar* p, qsizetype n) {
  qsizetype i = 0;
  while (i < n) {
    const uchar c = p[i];
    if (c < 0x80) {
      if (c == 0) return false;
      ++i;
      continue;
    }
    qsizetype length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
      least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
      least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
      least = 0x10000;
    } else {
      return false;
    }
    // This must come before the loop below, which reads up to length - 1 bytes past i.
    if (n - i < length) return false;
    for (qsizetype k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      code = code << 6 | (p[i + k] & 0x3F);
    }
    // `least` catches overlong forms: C1 81 decodes to 0x41, below 0x80. ED A0 80 decodes to
    // 0xD800, a surrogate.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// A frame of `type`: what `write` writes, then `tail` as it is.
QByteArray frameOf(Frame type, const std::function<void(ByteWriter&)>& write, QByteArrayView tail = {}) {
  // The tail gets no length of its own; a reader takes it as whatever follows the head. The 64
  // bytes are only a reserve for the head, which may grow past it.
  QByteArray frame;
  frame.reserve(64 + tail.size());
  ByteWriter out(frame);
  out.u8(quint8(type));
  write(out);
  frame.append(tail);
  return frame;
}

// Reads a frame's type and wants it to be `type`.
bool typed(ByteReader& in, Frame type) {
  // The type byte is consumed even when it does not match.
  quint8 t = 0;
  return in.u8(t) && t == quint8(type);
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

// ---------------------------------------------------------------- ByteReader, ByteWriter

const char* ByteReader::take(qsizetype n) {
  // The bytes left are compared with n, so no pointer past the end is ever formed. After one
  // failure every later take fails too, even one that would fit.
  if (m_failed || n < 0 || m_end - m_at < n) {
    m_failed = true;
    m_at = m_end;
    return nullptr;
  }
  const char* at = m_at;
  m_at += n;
  return at;
}

bool ByteReader::u8(quint8& v) {
  const char* p = take(1);
  // On failure v keeps its former value.
  if (p) v = quint8(*p);
  return p;
}

bool ByteReader::u32(quint32& v) {
  // Read as unsigned bytes, so that one of 0x80 or more is not sign-extended: 00 00 01 80 gives
  // 384.
  const auto* p = reinterpret_cast<const uchar*>(take(4));
  if (p) v = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
  return p;
}

bool ByteReader::u64(quint64& v) {
  quint32 high = 0, low = 0;
  if (!u32(high) || !u32(low)) return false;
  v = quint64(high) << 32 | low;
  return true;
}

bool ByteReader::f64(double& v) {
  quint64 bits = 0;
  if (!u64(bits)) return false;
  std::memcpy(&v, &bits, sizeof v);
  return true;
}

bool ByteReader::text(QString& v, qint64* bytes) {
  quint32 n = 0;
  if (!u32(n)) return false;
  const char* p = take(qsizetype(n));
  // The length is checked against the bytes present before a string is made of it. take() succeeds
  // on bad UTF-8, so the failure is set here to stop the reads that follow.
  if (!p || !carriedUtf8(reinterpret_cast<const uchar*>(p), qsizetype(n))) {
    m_failed = true;
    return false;
  }
  v = QString::fromUtf8(p, qsizetype(n));
  // Counts UTF-8 bytes, not characters: "é" gives 2.
  if (bytes) *bytes = n;
  return true;
}

void ByteWriter::u32(quint32 v) {
  const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  m_out.append(bytes, 4);
}

void ByteWriter::u64(quint64 v) {
  u32(quint32(v >> 32));
  u32(quint32(v));
}

void ByteWriter::f64(double v) {
  quint64 bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  u64(bits);
}

void ByteWriter::text(QByteArrayView utf8) {
  u32(quint32(utf8.size()));
  m_out.append(utf8);
}

void ByteWriter::text(QStringView v, qint64 utf8Length) {
  // A negative length means that the caller has not measured the text.
  if (utf8Length < 0) return text(QByteArrayView(v.toUtf8()));
  // encoded in place: a long text is not copied once more
  u32(quint32(utf8Length));
  // utf8Length must be the exact encoded size: the buffer grows by just that much, and the encoder
  // is given no limit.
  const qsizetype at = m_out.size();
  m_out.resize(at + qsizetype(utf8Length));
  QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
  encoder.appendToBuffer(m_out.data() + at, v);
}

// ---------------------------------------------------------------- FrameBuffer

char* FrameBuffer::room(qsizetype n) {
  // What was told goes before the buffer grows.
  if (m_at > 0 && (m_at == m_in.size() || m_at >= m_in.size() / 2)) {
    // Waiting until half is told keeps the move small: with 60 of 100 bytes told, 40 move; with 10
    // told, nothing does.
    m_in.remove(0, m_at);
    m_at = 0;
  }
  // From here until commit() the end of m_in holds unfilled bytes, so take() and wanted() must not
  // be called in between.
  m_committed = m_in.size();
  m_in.resize(m_committed + n);
  return m_in.data() + m_committed;
}

// Counts from m_committed and cuts off unused room; commit(0) undoes room().
void FrameBuffer::commit(qsizetype n) { m_in.resize(m_committed + n); }

void FrameBuffer::append(QByteArrayView bytes) {
  std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
  commit(bytes.size());
}

// Asks for the rest of the length first, then for the rest of the frame. With a length of 10 and 6
// bytes held it gives 8; with a whole frame held, 0.
qsizetype FrameBuffer::wanted() const {
  const qsizetype have = m_in.size() - m_at;
  if (have < 4) return 4 - have;
  ByteReader in(QByteArrayView(m_in).sliced(m_at, 4));
  quint32 size = 0;
  in.u32(size);
  return qMax(qsizetype(0), qsizetype(4 + qint64(size)) - have);
}

std::optional<QByteArray> FrameBuffer::take() {
  // Hands out one frame per call, so a caller repeats it until nothing comes. Nothing means either
  // an incomplete frame or a broken stream.
  if (m_broken || m_in.size() - m_at < 4) return std::nullopt;
  ByteReader in(QByteArrayView(m_in).sliced(m_at, 4));
  quint32 size = 0;
  in.u32(size);
  if (size > m_longest) {
    // no frame of ours: nothing more is read of this stream
    m_broken = true;
    m_in.clear();
    m_at = 0;
    return std::nullopt;
  }
  if (m_in.size() - m_at - 4 < qsizetype(size)) return std::nullopt;
  if (m_at == 0 && m_in.size() == 4 + qsizetype(size) && size > 4096) {
    // one long frame, all of the buffer: moved out, not copied
    QByteArray frame = std::move(m_in);
    frame.remove(0, 4);
    m_in = QByteArray();
    return frame;
  }
  // A copy, since room() may later shift the buffer. With frames of 3 and 5 bytes held, m_at goes
  // to 7, then to 16, the end.
  QByteArray frame = m_in.mid(m_at + 4, qsizetype(size));
  m_at += 4 + qsizetype(size);
  if (m_at == m_in.size()) {
    // all told: a small buffer keeps its room for the next frames
    if (m_in.capacity() <= 256 * 1024) m_in.resize(0);
    else m_in.clear();
    // Must follow the emptying, or m_in.size() - m_at would turn negative.
    m_at = 0;
  }
  return frame;
}

QByteArray framed(const QByteArray& frame) {
  QByteArray bytes;
  bytes.reserve(4 + frame.size());
  // The length leaves out its own 4 bytes: a 2-byte welcome frame becomes 6 bytes.
  ByteWriter(bytes).u32(quint32(frame.size()));
  bytes.append(frame);
  return bytes;
}

// ---------------------------------------------------------------- the frames

QByteArray helloFrame(const Hello& hello) {
  return frameOf(Frame::Hello, [&](ByteWriter& out) {
    out.u32(hello.protocol);
    out.text(hello.client);
    out.text(hello.server);
  });
}

std::optional<Hello> readHello(QByteArrayView frame) {
  ByteReader in(frame);
  Hello hello;
  // Bytes left over are refused, so a field added to helloFrame must be read here too. The
  // protocol number is passed on unjudged.
  if (!typed(in, Frame::Hello) || !in.u32(hello.protocol) || !in.text(hello.client) || !in.text(hello.server) ||
      !in.atEnd())
    return std::nullopt;
  return hello;
}

QByteArray welcomeFrame(bool welcome) {
  return frameOf(Frame::Welcome, [&](ByteWriter& out) { out.u8(welcome ? 1 : 0); });
}

std::optional<bool> readWelcome(QByteArrayView frame) {
  ByteReader in(frame);
  quint8 welcome = 0;
  // Nothing means a malformed frame, false a well-formed refusal.
  if (!typed(in, Frame::Welcome) || !in.u8(welcome) || welcome > 1 || !in.atEnd()) return std::nullopt;
  return welcome == 1;
}

// `values` must already be encoded, and empty for Get and Members, where readRequest refuses
// anything after the name.
QByteArray callFrame(quint64 id, Method method, const QString& path, const QString& name, QByteArrayView values) {
  return frameOf(
      Frame::Call,
      [&](ByteWriter& out) {
        out.u64(id);
        out.u8(quint8(method));
        out.text(path);
        out.text(name);
      },
      values);
}

QByteArray releaseFrame(const QString& path) {
  return frameOf(Frame::Release, [&](ByteWriter& out) { out.text(path); });
}

std::optional<Request> readRequest(const QByteArray& frame) {
  ByteReader in(frame);
  quint8 type = 0;
  // An empty frame needs no check here: the reader has failed, so the next read refuses it.
  in.u8(type);
  Request r;
  if (type == quint8(Frame::Release)) {
    r.release = true;
    if (!in.text(r.path) || !in.atEnd()) return std::nullopt;
    return r;
  }
  quint8 method = 0;
  if (type != quint8(Frame::Call) || !in.u64(r.id) || !in.u8(method) || !in.text(r.path) || !in.text(r.name))
    return std::nullopt;
  r.method = Method(method);
  switch (r.method) {
  case Method::Invoke:
  case Method::Put:
    // the values follow; they are read exactly when the call is served
    r.frame = frame;
    // For path "/a" and name "X" the head takes 1 + 8 + 1 + 6 + 5 bytes, so the values start at
    // 21.
    r.valuesAt = frame.size() - in.left();
    return r;
  case Method::Get:
  case Method::Members:
    if (!in.atEnd()) return std::nullopt;
    return r;
  }
  // Reached by a method number that is none of the cases above.
  return std::nullopt;
}

QByteArray valueReplyFrame(quint64 id, QByteArrayView value) {
  return frameOf(
      Frame::Reply,
      [&](ByteWriter& out) {
        out.u64(id);
        out.u8(1);
      },
      value);
}

QByteArray errorReplyFrame(quint64 id, const Error& error) {
  return frameOf(Frame::Reply, [&](ByteWriter& out) {
    out.u64(id);
    out.u8(0);
    // The description and sub-system go through carriedText because a NUL in either would make
    // readReply refuse the whole reply.
    out.text(error.dbusName());
    out.text(carriedText(error.description));
    out.text(carriedText(error.subSystem));
    out.u64(quint64(error.code));
  });
}

QByteArray namesReplyFrame(quint64 id, const QStringList& names) {
  // A bare count and texts, without the tags of writeValue, so readMemberNames must read it.
  QByteArray value;
  ByteWriter out(value);
  out.u32(quint32(names.size()));
  for (const QString& name : names) out.text(carriedText(name));
  return valueReplyFrame(id, value);
}

// Looks no further than the id, so a reply can be matched to its call even when the rest is
// malformed.
std::optional<quint64> replyId(QByteArrayView frame) {
  ByteReader in(frame);
  quint64 id = 0;
  if (!typed(in, Frame::Reply) || !in.u64(id)) return std::nullopt;
  return id;
}

std::optional<Reply> readReply(QByteArrayView frame) {
  ByteReader in(frame);
  Reply r;
  quint8 ok = 0;
  if (!typed(in, Frame::Reply) || !in.u64(r.id) || !in.u8(ok) || ok > 1) return std::nullopt;
  r.ok = ok == 1;
  if (r.ok) {
    // The value stays encoded and unchecked here.
    r.value = frame.sliced(frame.size() - in.left());
    return r;
  }
  quint64 code = 0;
  if (!in.text(r.errorName) || !in.text(r.description) || !in.text(r.subSystem) || !in.u64(code) || !in.atEnd())
    return std::nullopt;
  r.code = qint64(code);
  return r;
}

std::optional<QStringList> readMemberNames(QByteArrayView value) {
  ByteReader in(value);
  quint32 count = 0;
  // A name takes at least 4 bytes, so a count above the bytes left cannot be true and is refused
  // before the loop.
  if (!in.u32(count) || count > quint64(in.left())) return std::nullopt;
  QStringList names;
  for (quint32 i = 0; i < count; ++i) {
    QString name;
    if (!in.text(name)) return std::nullopt;
    names.append(name);
  }
  if (!in.atEnd()) return std::nullopt;
  return names;
}

} // namespace automation::direct

// libFuzzer target for what a direct connection reads: the input is a byte
// stream, cut into frames (the first byte chooses how much comes at a time),
// and each frame is read as a server reads a client's and as a client reads
// a server's, its values included. Every input must end in a bounded time
// without a crash or a leak, a frame never longer than the bound, and a
// value read must read back the same once written again.
#include <QByteArray>
#include <QVariant>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/automation/wire.h"

using namespace automation;

namespace {

// An object reference as it arrived, to be written back as one.
struct Reference {
  ObjectRef ref;
};

const FromRef kFromRef = [](const ObjectRef& ref) -> std::optional<QVariant> {
  if (ref.path.endsWith(QLatin1String("/0"))) return std::nullopt; // an object that is gone
  return QVariant::fromValue(Reference{ref});
};
const RefOf kRefOf = [](const QVariant& v) -> std::optional<ObjectRef> {
  if (v.metaType() != QMetaType::fromType<Reference>()) return std::nullopt;
  return v.value<Reference>().ref;
};

bool same(const QVariant& a, const QVariant& b) {
  if (a.metaType() != b.metaType()) return false;
  if (a.metaType() == QMetaType::fromType<Reference>())
    return a.value<Reference>().ref.service == b.value<Reference>().ref.service &&
           a.value<Reference>().ref.path == b.value<Reference>().ref.path;
  if (a.typeId() == QMetaType::Double)
    return a.toDouble() == b.toDouble() || (std::isnan(a.toDouble()) && std::isnan(b.toDouble()));
  if (a.typeId() != QMetaType::QVariantList) return a == b;
  const QVariantList la = a.toList(), lb = b.toList();
  if (la.size() != lb.size()) return false;
  for (qsizetype i = 0; i < la.size(); ++i)
    if (!same(la[i], lb[i])) return false;
  return true;
}

// A value read is written again and read back the same.
void writesBack(const QVariant& value) {
  QByteArray bytes;
  QString why;
  if (!writeValue(bytes, value, kRefOf, &why)) std::abort();
  bool broken = true;
  const std::optional<QVariant> again = readValue(bytes, kFromRef, &why, &broken);
  if (!again || broken || !same(value, *again)) std::abort();
}

void readFrame(const QByteArray& frame) {
  QString why;
  bool broken = false;
  direct::readHello(frame);
  direct::readWelcome(frame);
  if (const std::optional<direct::Request> r = direct::readRequest(frame); r && !r->release) {
    if (r->method == direct::Method::Invoke) {
      if (const auto args = readArguments(r->values(), kFromRef, &why, &broken, 0))
        for (const QVariant& v : *args) writesBack(v);
    } else if (r->method == direct::Method::Put) {
      if (const auto v = readValue(r->values(), kFromRef, &why, &broken, 0)) writesBack(*v);
    }
  }
  if (const std::optional<direct::Reply> reply = direct::readReply(frame); reply && reply->ok) {
    if (const auto v = readValue(reply->value, kFromRef, &why, &broken, 0)) writesBack(*v);
    direct::readMemberNames(reply->value);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  constexpr quint32 kLongest = 1 << 16;
  const qsizetype step = 1 + data[0] % 64;
  direct::FrameBuffer stream(kLongest);
  for (size_t at = 1; at < size && !stream.broken(); at += size_t(step)) {
    const qsizetype n = qMin(step, qsizetype(size - at));
    stream.append(QByteArrayView(reinterpret_cast<const char*>(data + at), n));
    while (const std::optional<QByteArray> frame = stream.take()) {
      if (frame->size() > qsizetype(kLongest)) std::abort();
      readFrame(*frame);
    }
  }
  return 0;
}

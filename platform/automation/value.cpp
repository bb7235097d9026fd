#include "platform/automation/value.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QObject>

namespace automation {

namespace {

qint64 hresult(quint32 code) { return static_cast<qint32>(code); }

QVariant tagged(const QString& tag, const QVariant& inner) {
  QDBusArgument a;
  a.beginStructure();
  a << tag << QDBusVariant(inner);
  a.endStructure();
  return QVariant::fromValue(a);
}

QVariant integer(qint64 n) {
  if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
    return QVariant(static_cast<int>(n));
  return QVariant(static_cast<qlonglong>(n));
}

std::optional<QVariant> fail(QString* why, const QString& text) {
  if (why) *why = text;
  return std::nullopt;
}

std::optional<QVariant> decode(const QDBusArgument& a, const FromRef& fromRef, QString* why);

// A basic D-Bus value as a value of ours.
std::optional<QVariant> basic(const QVariant& v, QString* why) {
  switch (v.typeId()) {
  case QMetaType::Bool:
  case QMetaType::Int:
  case QMetaType::Double:
  case QMetaType::QString:
    return v;
  case QMetaType::UChar:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::UInt:
  case QMetaType::LongLong:
    return integer(v.toLongLong());
  case QMetaType::ULongLong:
    if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
      return fail(why, QStringLiteral("Die Zahl %1 ist zu groß.").arg(v.toULongLong()));
    return integer(v.toLongLong());
  case QMetaType::QByteArray:
    return QString::fromUtf8(v.toByteArray());
  default:
    break;
  }
  if (v.userType() == qMetaTypeId<QDBusObjectPath>()) return qvariant_cast<QDBusObjectPath>(v).path();
  if (v.userType() == qMetaTypeId<QDBusSignature>()) return qvariant_cast<QDBusSignature>(v).signature();
  return fail(why, QStringLiteral("Der Datentyp %1 wird nicht unterstützt.").arg(QString::fromLatin1(v.typeName())));
}

// The value of a reference that arrived (either way).
std::optional<QVariant> objectValue(const ObjectRef& ref, const FromRef& fromRef, QString* why) {
  if (ref.service.isEmpty() || ref.path.isEmpty()) return fail(why, QStringLiteral("Ungültiger Objektverweis."));
  if (!fromRef) return fail(why, QStringLiteral("Objektverweise werden hier nicht angenommen."));
  auto value = fromRef(ref);
  if (!value) return fail(why, QStringLiteral("Das Objekt %1 von %2 gibt es nicht (mehr).").arg(ref.path, ref.service));
  return value;
}

std::optional<QVariant> taggedValue(const QString& tag, const QVariant& inner, const FromRef& fromRef,
                                    QString* why) {
  const QString t = tag.toLower();
  if (t == QLatin1String("nil")) return QVariant();
  if (t == QLatin1String("date")) {
    const QDate d = QDate::fromString(inner.toString(), Qt::ISODate);
    if (!d.isValid()) return fail(why, QStringLiteral("Ungültiges Datum: %1").arg(inner.toString()));
    return QVariant(d);
  }
  if (t == QLatin1String("datetime")) {
    const QDateTime d = QDateTime::fromString(inner.toString(), Qt::ISODateWithMs);
    if (!d.isValid()) return fail(why, QStringLiteral("Ungültige Zeitangabe: %1").arg(inner.toString()));
    return QVariant(d);
  }
  if (t == QLatin1String("object")) {
    if (inner.userType() != qMetaTypeId<QDBusArgument>())
      return fail(why, QStringLiteral("Ungültiger Objektverweis."));
    const QDBusArgument r = qvariant_cast<QDBusArgument>(inner);
    if (r.currentType() != QDBusArgument::StructureType)
      return fail(why, QStringLiteral("Ungültiger Objektverweis."));
    ObjectRef ref;
    r.beginStructure();
    r >> ref.service;
    const QVariant path = r.asVariant();
    r.endStructure();
    ref.path = path.userType() == qMetaTypeId<QDBusObjectPath>() ? qvariant_cast<QDBusObjectPath>(path).path()
                                                                  : path.toString();
    return objectValue(ref, fromRef, why);
  }
  return fail(why, QStringLiteral("Unbekannte Wertart \"%1\".").arg(tag));
}

std::optional<QVariant> decode(const QDBusArgument& a, const FromRef& fromRef, QString* why) {
  switch (a.currentType()) {
  case QDBusArgument::BasicType:
    return basic(a.asVariant(), why);
  case QDBusArgument::VariantType: {
    QDBusVariant v;
    a >> v;
    return fromWire(v.variant(), fromRef, why);
  }
  case QDBusArgument::ArrayType: {
    QVariantList list;
    a.beginArray();
    while (!a.atEnd()) {
      auto element = decode(a, fromRef, why);
      if (!element) return std::nullopt;
      list.append(*element);
    }
    a.endArray();
    return list;
  }
  case QDBusArgument::StructureType: {
    const bool isTagged = a.currentSignature() == QLatin1String("(sv)");
    a.beginStructure();
    if (isTagged) {
      QString tag;
      QDBusVariant inner;
      a >> tag >> inner;
      a.endStructure();
      return taggedValue(tag, inner.variant(), fromRef, why);
    }
    // Any other structure arrives as the array of its members.
    QVariantList members;
    while (!a.atEnd()) {
      auto m = decode(a, fromRef, why);
      if (!m) return std::nullopt;
      members.append(*m);
    }
    a.endStructure();
    return members;
  }
  case QDBusArgument::MapType:
    return fail(why, QStringLiteral("Zuordnungstabellen (a{..}) werden nicht unterstützt."));
  default:
    return fail(why, QStringLiteral("Unbekannter D-Bus-Datentyp %1.").arg(a.currentSignature()));
  }
}

// The form a value takes on the way, the same on the bus and on a direct
// connection: NIL, a plain D-Bus value (logic, integer, float, text), the
// text of a date or of a date and time, an object reference or an array.
enum class Form { Nil, Plain, Date, DateTime, Object, List, Fail };
struct Shape {
  Form form = Form::Fail;
  QVariant plain;
  QString text;
  ObjectRef ref;
  QVariantList items;
};

Shape shapeOf(const QVariant& value, const RefOf& refOf, QString* why) {
  const auto plain = [](const QVariant& v) { return Shape{Form::Plain, v, {}, {}, {}}; };
  const Shape nil{Form::Nil, {}, {}, {}, {}};
  if (!value.isValid()) return nil;
  switch (value.typeId()) {
  case QMetaType::Bool:
  case QMetaType::Double:
  case QMetaType::QString:
    return plain(value);
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::UChar:
  case QMetaType::Char:
  case QMetaType::SChar:
    return plain(integer(value.toLongLong()));
  case QMetaType::ULong:
  case QMetaType::ULongLong:
    if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
      fail(why, QStringLiteral("Die Zahl %1 ist zu groß.").arg(value.toULongLong()));
      return {};
    }
    return plain(integer(value.toLongLong()));
  case QMetaType::Float:
    return plain(QVariant(value.toDouble()));
  case QMetaType::QChar:
  case QMetaType::QByteArray:
    return plain(QVariant(value.toString()));
  case QMetaType::QDate:
    if (!value.toDate().isValid()) return nil;
    return {Form::Date, {}, value.toDate().toString(Qt::ISODate), {}, {}};
  case QMetaType::QDateTime:
    if (!value.toDateTime().isValid()) return nil;
    return {Form::DateTime, {}, value.toDateTime().toString(Qt::ISODateWithMs), {}, {}};
  case QMetaType::QStringList:
  case QMetaType::QVariantList:
    return {Form::List, {}, {}, {}, value.toList()};
  default:
    break;
  }
  if ((value.metaType().flags() & QMetaType::PointerToQObject) && !objectOf(value)) return nil;
  if (refOf)
    if (auto ref = refOf(value)) return {Form::Object, {}, {}, *ref, {}};
  fail(why, QStringLiteral("Ein Wert vom Typ %1 kann nicht übertragen werden.").arg(QString::fromLatin1(value.typeName())));
  return {};
}

// The tags of the direct connection's values.
enum DirectTag : quint8 {
  kNil = 'N', kBool = 'b', kInt = 'i', kLong = 'x', kDouble = 'd', kText = 's',
  kDate = 'D', kDateTime = 'T', kObject = 'O', kArray = 'A'
};

} // namespace

Error Error::make(ErrorKind kind, const QString& description) {
  Error e;
  e.kind = kind;
  e.description = description;
  switch (kind) {
  case ErrorKind::UnknownMember: e.code = hresult(0x80020003); break;     // DISP_E_MEMBERNOTFOUND
  case ErrorKind::BadArgumentCount: e.code = hresult(0x8002000E); break;  // DISP_E_BADPARAMCOUNT
  case ErrorKind::TypeMismatch: e.code = hresult(0x80020005); break;      // DISP_E_TYPEMISMATCH
  case ErrorKind::ReadOnly: e.code = hresult(0x80070005); break;          // E_ACCESSDENIED
  case ErrorKind::UnknownObject: e.code = hresult(0x80010108); break;     // RPC_E_DISCONNECTED
  case ErrorKind::Exception: e.code = hresult(0x80020009); break;         // DISP_E_EXCEPTION
  case ErrorKind::ClassNotRegistered: e.code = hresult(0x800401F3); break; // CO_E_CLASSSTRING
  case ErrorKind::ServerUnavailable: e.code = hresult(0x800401E3); break;  // MK_E_UNAVAILABLE
  case ErrorKind::Transport: e.code = hresult(0x80010105); break;         // RPC_E_SERVERFAULT
  }
  return e;
}

QString Error::dbusName() const {
  switch (kind) {
  case ErrorKind::UnknownMember: return kErrorPrefix + QStringLiteral("UnknownMember");
  case ErrorKind::BadArgumentCount: return kErrorPrefix + QStringLiteral("BadArgumentCount");
  case ErrorKind::TypeMismatch: return kErrorPrefix + QStringLiteral("TypeMismatch");
  case ErrorKind::ReadOnly: return kErrorPrefix + QStringLiteral("ReadOnly");
  case ErrorKind::UnknownObject: return kErrorPrefix + QStringLiteral("UnknownObject");
  case ErrorKind::ClassNotRegistered: return kErrorPrefix + QStringLiteral("ClassNotRegistered");
  case ErrorKind::ServerUnavailable: return kErrorPrefix + QStringLiteral("ServerUnavailable");
  case ErrorKind::Transport: return kErrorPrefix + QStringLiteral("Transport");
  case ErrorKind::Exception: break;
  }
  return kErrorPrefix + QStringLiteral("Exception");
}

QObject* objectOf(const QVariant& value) {
  if (!(value.metaType().flags() & QMetaType::PointerToQObject)) return nullptr;
  return qvariant_cast<QObject*>(value);
}

std::optional<QVariant> toWire(const QVariant& value, const RefOf& refOf, QString* why) {
  Shape s = shapeOf(value, refOf, why);
  switch (s.form) {
  case Form::Nil: return tagged(QStringLiteral("nil"), QString());
  case Form::Plain: return s.plain;
  case Form::Date: return tagged(QStringLiteral("date"), s.text);
  case Form::DateTime: return tagged(QStringLiteral("datetime"), s.text);
  case Form::List: return argsToWire(s.items, refOf, why);
  case Form::Object: {
    QDBusArgument r;
    r.beginStructure();
    r << s.ref.service << QDBusObjectPath(s.ref.path);
    r.endStructure();
    return tagged(QStringLiteral("object"), QVariant::fromValue(r));
  }
  case Form::Fail: break;
  }
  return std::nullopt;
}

std::optional<QVariant> argsToWire(const QVariantList& args, const RefOf& refOf, QString* why) {
  QDBusArgument a;
  a.beginArray(QMetaType::fromType<QDBusVariant>());
  for (const QVariant& v : args) {
    auto w = toWire(v, refOf, why);
    if (!w) return std::nullopt;
    a << QDBusVariant(*w);
  }
  a.endArray();
  return QVariant::fromValue(a);
}

std::optional<QVariant> fromWire(const QVariant& wire, const FromRef& fromRef, QString* why) {
  if (wire.userType() == qMetaTypeId<QDBusVariant>())
    return fromWire(qvariant_cast<QDBusVariant>(wire).variant(), fromRef, why);
  if (wire.userType() == qMetaTypeId<QDBusArgument>())
    return decode(qvariant_cast<QDBusArgument>(wire), fromRef, why);
  if (wire.typeId() == QMetaType::QStringList) return QVariant(wire.toList());
  if (wire.typeId() == QMetaType::QVariantList) {
    QVariantList list;
    for (const QVariant& e : wire.toList()) {
      auto v = fromWire(e, fromRef, why);
      if (!v) return std::nullopt;
      list.append(*v);
    }
    return list;
  }
  return basic(wire, why);
}

bool writeValue(QDataStream& out, const QVariant& value, const RefOf& refOf, QString* why) {
  const Shape s = shapeOf(value, refOf, why);
  switch (s.form) {
  case Form::Nil: out << quint8(kNil); return true;
  case Form::Plain:
    switch (s.plain.typeId()) {
    case QMetaType::Bool: out << quint8(kBool) << s.plain.toBool(); return true;
    case QMetaType::Int: out << quint8(kInt) << qint32(s.plain.toInt()); return true;
    case QMetaType::LongLong: out << quint8(kLong) << qint64(s.plain.toLongLong()); return true;
    case QMetaType::Double: out << quint8(kDouble) << s.plain.toDouble(); return true;
    default: out << quint8(kText) << s.plain.toString(); return true;
    }
  case Form::Date: out << quint8(kDate) << s.text; return true;
  case Form::DateTime: out << quint8(kDateTime) << s.text; return true;
  case Form::Object: out << quint8(kObject) << s.ref.service << s.ref.path; return true;
  case Form::List:
    out << quint8(kArray) << quint32(s.items.size());
    for (const QVariant& item : s.items)
      if (!writeValue(out, item, refOf, why)) return false;
    return true;
  case Form::Fail: break;
  }
  return false;
}

std::optional<QVariant> readValue(QDataStream& in, const FromRef& fromRef, QString* why) {
  const auto broken = [&] { return fail(why, QStringLiteral("Ein Wert kam unvollständig an.")); };
  quint8 tag = 0;
  in >> tag;
  if (in.status() != QDataStream::Ok) return broken();
  std::optional<QVariant> v;
  switch (tag) {
  case kNil: return QVariant();
  case kBool: { bool b = false; in >> b; v = QVariant(b); break; }
  case kInt: { qint32 n = 0; in >> n; v = QVariant(int(n)); break; }
  case kLong: { qint64 n = 0; in >> n; v = basic(QVariant(qlonglong(n)), why); break; }
  case kDouble: { double d = 0; in >> d; v = QVariant(d); break; }
  case kText: { QString t; in >> t; v = QVariant(t); break; }
  case kDate:
  case kDateTime: {
    QString text;
    in >> text;
    if (in.status() != QDataStream::Ok) return broken();
    return taggedValue(tag == kDate ? QStringLiteral("date") : QStringLiteral("datetime"), text, fromRef, why);
  }
  case kObject: {
    ObjectRef ref;
    in >> ref.service >> ref.path;
    if (in.status() != QDataStream::Ok) return broken();
    return objectValue(ref, fromRef, why);
  }
  case kArray: {
    quint32 n = 0;
    in >> n;
    // every element takes one byte at least
    if (in.status() != QDataStream::Ok || (in.device() && n > in.device()->bytesAvailable())) return broken();
    QVariantList list;
    list.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
      auto element = readValue(in, fromRef, why);
      if (!element) return std::nullopt;
      list.append(*element);
    }
    return list;
  }
  default:
    return fail(why, QStringLiteral("Unbekannte Wertart \"%1\".").arg(QChar(tag)));
  }
  if (in.status() != QDataStream::Ok) return broken();
  return v;
}

} // namespace automation

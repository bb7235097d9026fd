/*
 * Carries values between QVariants and the two forms they travel in, the bus's D-Bus values and
 * the bytes of a direct connection, and gives errors their codes and names. On the way out, walk()
 * has shapeOf() sort a value into a form, counts its cost and hands it to a BusSink or a ByteSink.
 * On the way in, fromBus() and decode(), or readOne() for bytes, rebuild the value under the same
 * costs. One Budget is shared through the whole recursion, starting from what the caller says is
 * already spent. Failure comes back as false or an empty optional, with the reason in *why.
 */
#include "platform/automation/value.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <vector>

#include "platform/automation/wire.h"

namespace automation {

namespace {

// The detour through qint32 extends the sign, so a failure code comes out negative as a signed
// 32-bit HRESULT does: 0x80020003 gives -2147352573, not 2147614723.
qint64 hresult(quint32 code) { return static_cast<qint32>(code); }

// Builds a structure of a string and a variant, signature (sv). decode() recognizes tagged values
// by exactly this signature, so the two must change together.
QVariant tagged(const QString& tag, const QVariant& inner) {
  QDBusArgument a;
  a.beginStructure();
  a << tag << QDBusVariant(inner);
  a.endStructure();
  return QVariant::fromValue(a);
}

// Gives a number the narrowest of the two integer types in use: 2147483647 stays an int,
// 2147483648 becomes a qlonglong. The cost and the byte tag both follow from the type, so integers
// have to pass through here before they are counted or written.
QVariant integer(qint64 n) {
  if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
    return QVariant(static_cast<int>(n));
  return QVariant(static_cast<qlonglong>(n));
}

// Returns false so that a check can store its reason and leave in one statement. `why` may be null
// when the caller does not want the text.
bool failed(QString* why, const QString& text) {
  if (why) *why = text;
  return false;
}

std::optional<QVariant> fail(QString* why, const QString& text) {
  failed(why, text);
  return std::nullopt;
}

// What a value takes of a message at the most, as the bus lays it out in a
// variant (its signature, the padding before its content, the content):
// the same count on both ways and in both directions.
constexpr qint64 kSmallCost = 12;  // logic, 32-bit integer
constexpr qint64 kWideCost = 20;   // 64-bit integer, float
constexpr qint64 kTextCost = kTextOverhead; // and its UTF-8 bytes
constexpr qint64 kNilCost = 32;
constexpr qint64 kDateCost = 40;   // and its ISO text
constexpr qint64 kObjectCost = 56; // and its bus name and path
// A list of two 32-bit integers thus costs 12 + 2 * 12 = 36, and a list of one such integer and a
// NIL costs 12 + 12 + 32 = 56.
constexpr qint64 kArrayCost = 12;  // and its elements

// What one message may still carry, and how deep its arrays go.
struct Budget {
  // Starts negative if the caller has already spent more than a message holds; the first spend()
  // then fails.
  qint64 left;
  QString* why;

  // Takes the cost off only when it fits; a refused cost leaves `left` as it was.
  bool spend(qint64 cost) {
    if (cost <= left) {
      left -= cost;
      return true;
    }
    return failed(why, QStringLiteral("Die Werte sind zu groß: höchstens %1 MB werden übertragen.")
                           .arg(kLargestMessage >> 20));
  }
  // `depth` is the number of arrays around the one about to be opened, 0 for an outermost one.
  // With a limit of 3, the depths 0, 1 and 2 would pass and a fourth array inside them would be
  // refused. The walk and the readers recurse once per array level, so this also limits how far
  // nested arrays drive the stack.
  bool nest(int depth) {
    if (depth < kDeepestNesting) return true;
    return failed(why, QStringLiteral("Ein Array ist tiefer als %1 Ebenen verschachtelt.").arg(kDeepestNesting));
  }
};

Budget budgetAfter(qint64 spent, QString* why) { return {kLargestMessage - spent, why}; }

// The UTF-8 length of a text the bus can carry, or -1 (and *why).
qint64 carriedLength(QStringView text, QString* why) {
  // Counted from the UTF-16 units without building the UTF-8 text: "aä€" gives 1 + 2 + 3 = 6, and
  // a surrogate pair gives 4 for its two units. An empty text gives 0, so only a negative result
  // means failure.
  qint64 n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      if (c == 0) {
        failed(why, QStringLiteral("Ein Text mit dem Zeichen NUL kann nicht übertragen werden."));
        return -1;
      }
      n += 1;
    } else if (c < 0x800) {
      n += 2;
    } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      n += 4;
      // Steps over the low half of the pair, which the next turn would otherwise refuse as
      // unpaired.
      ++i;
    } else if (QChar::isSurrogate(c)) {
      failed(why, QStringLiteral("Ein Text mit dem ungepaarten UTF-16-Ersatzzeichen U+%1 kann nicht übertragen werden.")
                      .arg(QString::number(c, 16).toUpper()));
      return -1;
    } else {
      n += 3;
    }
  }
  return n;
}

// A D-Bus object path: "/" or elements of [A-Za-z0-9_] each behind a "/".
bool isObjectPath(QStringView path) {
  if (path.isEmpty() || path[0] != QLatin1Char('/')) return false;
  if (path.size() == 1) return true;
  // False right behind a slash. This is what refuses an empty element in the middle, as in
  // "/a//b", and, through the last return, a slash at the end, as in "/a/".
  bool elementBegun = false;
  for (qsizetype i = 1; i < path.size(); ++i) {
    const char16_t c = path[i].unicode();
    if (c == '/') {
      if (!elementBegun) return false;
      elementBegun = false;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      elementBegun = true;
    } else {
      return false;
    }
  }
  return elementBegun;
}

// What a reference takes of a message, or -1 (and *why) when it leads
// nowhere a call could go.
qint64 referenceCost(const ObjectRef& ref, QString* why) {
  // The reason from carriedLength() is dropped on purpose with a null `why`: whatever is wrong
  // with a reference, the caller reads the one message below. The name is only checked for being
  // non-empty and carriable, not for the syntax of a bus name.
  const qint64 service = ref.service.isEmpty() ? -1 : carriedLength(ref.service, nullptr);
  // isObjectPath() lets only ASCII through, so size() is also the path's length in bytes. Service
  // ":1.5" with path "/a" costs 56 + 4 + 2 = 62.
  if (service >= 0 && isObjectPath(ref.path)) return kObjectCost + service + ref.path.size();
  failed(why, QStringLiteral("Ungültiger Objektverweis."));
  return -1;
}

// The value of a reference that arrived (either way).
std::optional<QVariant> objectValue(const ObjectRef& ref, const FromRef& fromRef, Budget& budget) {
  const qint64 cost = referenceCost(ref, budget.why);
  if (cost < 0 || !budget.spend(cost)) return std::nullopt;
  if (!fromRef) return fail(budget.why, QStringLiteral("Objektverweise werden hier nicht angenommen."));
  auto value = fromRef(ref);
  if (!value)
    return fail(budget.why, QStringLiteral("Das Objekt %1 von %2 gibt es nicht (mehr).").arg(ref.path, ref.service));
  return value;
}

// A date or a date and time from its ISO text (either way).
std::optional<QVariant> dateValue(bool withTime, const QString& text, Budget& budget) {
  // Counts the text as it arrived and before parsing it, as walk() does when sending: "2024-03-01"
  // costs 40 + 10 = 50 on both sides.
  if (!budget.spend(kDateCost + text.size())) return std::nullopt;
  if (!withTime) {
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid()) return fail(budget.why, QStringLiteral("Ungültiges Datum: %1").arg(text));
    return QVariant(d);
  }
  const QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!d.isValid()) return fail(budget.why, QStringLiteral("Ungültige Zeitangabe: %1").arg(text));
  return QVariant(d);
}

// What a plain value (logic, integer, float, text) takes, counted against
// `budget`; -1 when it cannot travel. A text's UTF-8 length goes to *utf8.
qint64 spendPlain(const QVariant& v, Budget& budget, qint64* utf8 = nullptr) {
  qint64 cost = kSmallCost;
  if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double) cost = kWideCost;
  if (v.typeId() == QMetaType::QString) {
    const qint64 n = carriedLength(v.toString(), budget.why);
    if (n < 0) return -1;
    if (utf8) *utf8 = n;
    cost = kTextCost + n;
  }
  return budget.spend(cost) ? cost : -1;
}

// A plain value that arrived, counted.
std::optional<QVariant> plainValue(const QVariant& v, Budget& budget) {
  if (spendPlain(v, budget) < 0) return std::nullopt;
  return v;
}

// ---------------------------------------------------------------- the walk over a value

// The form a value takes on the way, the same on the bus and on a direct
// connection: NIL, a plain D-Bus value (logic, integer, float, text), the
// text of a date or of a date and time, an object reference or an array.
enum class Form { Nil, Plain, Date, DateTime, Object, List, Fail };
// Which member is filled depends on `form`: `plain` for Plain, `text` for Date and DateTime, `ref`
// for Object, `items` for List. Fail is the default, so returning {} reports a failure whose
// reason is already in *why.
struct Shape {
  Form form = Form::Fail;
  QVariant plain;
  QString text;
  ObjectRef ref;
  QVariantList items;
};

// Reduces the many QVariant types to a few. A Plain shape holds only Bool, Int, LongLong, Double
// or QString; spendPlain() and ByteSink::plain() depend on that, and a new type let through
// unconverted would be charged and written wrongly. Looks at one level only: the items of a list
// are left for walk() to sort.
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
    // Has to come before toLongLong(): a number from 2^63 on would turn negative in a qint64.
    if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
      failed(why, QStringLiteral("Die Zahl %1 ist zu groß.").arg(value.toULongLong()));
      return {};
    }
    return plain(integer(value.toLongLong()));
  case QMetaType::Float:
    return plain(QVariant(value.toDouble()));
  case QMetaType::QChar:
  case QMetaType::QByteArray:
    return plain(QVariant(value.toString()));
  case QMetaType::QDate:
    // An invalid date travels as NIL and therefore arrives as an invalid QVariant, no longer as a
    // date.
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
  // A null object pointer becomes NIL before `refOf` is asked. The flag is tested first because
  // objectOf() also returns null for values that are no object pointers, and those must go on to
  // the checks below.
  if ((value.metaType().flags() & QMetaType::PointerToQObject) && !objectOf(value)) return nil;
  if (refOf)
    if (auto ref = refOf(value)) return {Form::Object, {}, {}, *ref, {}};
  failed(why, QStringLiteral("Ein Wert vom Typ %1 kann nicht übertragen werden.").arg(QString::fromLatin1(value.typeName())));
  return {};
}

// Walks `value` as it travels: every check and count of either way happens
// here, in one order, and `sink` lays the value out for its way.
template <class Sink>
bool walk(Sink& sink, const QVariant& value, const RefOf& refOf, Budget& budget, int depth) {
  const Shape s = shapeOf(value, refOf, budget.why);
  switch (s.form) {
  case Form::Fail:
    return false;
  case Form::Nil:
    if (!budget.spend(kNilCost)) return false;
    sink.nil();
    return true;
  case Form::Plain: {
    qint64 utf8 = -1;
    if (spendPlain(s.plain, budget, &utf8) < 0) return false;
    sink.plain(s.plain, utf8);
    return true;
  }
  case Form::Date:
  case Form::DateTime:
    if (!budget.spend(kDateCost + s.text.size())) return false;
    sink.date(s.form == Form::DateTime, s.text);
    return true;
  case Form::Object: {
    const qint64 cost = referenceCost(s.ref, budget.why);
    if (cost < 0 || !budget.spend(cost)) return false;
    sink.object(s.ref);
    return true;
  }
  case Form::List:
    if (!budget.nest(depth) || !budget.spend(kArrayCost)) return false;
    sink.begin(s.items.size());
    for (const QVariant& item : s.items)
      if (!walk(sink, item, refOf, budget, depth + 1)) return false;
    sink.end();
    return true;
  }
  return false;
}

// The bus's form: D-Bus values, arrays `av` built as they are walked.
struct BusSink {
  std::vector<QDBusArgument> open; // the arrays being built, innermost last
  QVariant done;

  void put(const QVariant& wire) {
    // Inside an array each element is wrapped in a variant, which is what makes the array `av` and
    // lets elements of different types stand side by side.
    if (open.empty()) done = wire;
    else open.back() << QDBusVariant(wire);
  }
  void nil() {
    // made once per thread: an array of many NILs copies it
    thread_local const QVariant nilWire = tagged(QStringLiteral("nil"), QString());
    put(nilWire);
  }
  void plain(const QVariant& v, qint64) { put(v); }
  void date(bool withTime, const QString& text) {
    put(tagged(withTime ? QStringLiteral("datetime") : QStringLiteral("date"), text));
  }
  void object(const ObjectRef& ref) {
    QDBusArgument r;
    r.beginStructure();
    r << ref.service << QDBusObjectPath(ref.path);
    r.endStructure();
    put(tagged(QStringLiteral("object"), QVariant::fromValue(r)));
  }
  void begin(qsizetype) {
    open.emplace_back();
    open.back().beginArray(QMetaType::fromType<QDBusVariant>());
  }
  void end() {
    QDBusArgument array = std::move(open.back());
    // The finished array has to leave the stack before put(), which would otherwise append it to
    // itself instead of to the array around it.
    open.pop_back();
    array.endArray();
    put(QVariant::fromValue(array));
  }
};

// The tags of the direct connection's values.
enum DirectTag : quint8 {
  kNil = 'N', kBool = 'b', kInt = 'i', kLong = 'x', kDouble = 'd', kText = 's',
  kDate = 'D', kDateTime = 'T', kObject = 'O', kArray = 'A'
};

// The direct connection's form.
struct ByteSink {
  direct::ByteWriter out;

  void nil() { out.u8(kNil); }
  // `utf8` is the length that spendPlain() measured, passed on so that the text is not measured
  // again; it is -1 and unused for the other types. Negative integers go out as their two's
  // complement bits: -1 is written as 0xFFFFFFFF, and readOne() casts it back.
  void plain(const QVariant& v, qint64 utf8) {
    switch (v.typeId()) {
    case QMetaType::Bool: out.u8(kBool); out.u8(v.toBool() ? 1 : 0); return;
    case QMetaType::Int: out.u8(kInt); out.u32(quint32(v.toInt())); return;
    case QMetaType::LongLong: out.u8(kLong); out.u64(quint64(v.toLongLong())); return;
    case QMetaType::Double: out.u8(kDouble); out.f64(v.toDouble()); return;
    default: out.u8(kText); out.text(v.toString(), utf8); return;
    }
  }
  void date(bool withTime, const QString& text) {
    out.u8(withTime ? kDateTime : kDate);
    out.text(text);
  }
  void object(const ObjectRef& ref) {
    out.u8(kObject);
    out.text(ref.service);
    out.text(ref.path);
  }
  void begin(qsizetype count) {
    out.u8(kArray);
    out.u32(quint32(count));
  }
  // Nothing marks the end of an array, because begin() has written the number of elements and the
  // reader counts them off.
  void end() {}
};

// ---------------------------------------------------------------- reading the bus's form

std::optional<QVariant> fromBus(const QVariant& wire, const FromRef& fromRef, Budget& budget, int depth);

// A basic D-Bus value as a value of ours.
std::optional<QVariant> basic(const QVariant& v, Budget& budget) {
  switch (v.typeId()) {
  case QMetaType::Bool:
  case QMetaType::Int:
  case QMetaType::Double:
  case QMetaType::QString:
    return plainValue(v, budget);
  case QMetaType::UChar:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::UInt:
  case QMetaType::LongLong:
    return plainValue(integer(v.toLongLong()), budget);
  case QMetaType::ULongLong:
    if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
      return fail(budget.why, QStringLiteral("Die Zahl %1 ist zu groß.").arg(v.toULongLong()));
    return plainValue(integer(v.toLongLong()), budget);
  case QMetaType::QByteArray:
    return plainValue(QString::fromUtf8(v.toByteArray()), budget);
  default:
    break;
  }
  if (v.userType() == qMetaTypeId<QDBusObjectPath>()) return plainValue(qvariant_cast<QDBusObjectPath>(v).path(), budget);
  if (v.userType() == qMetaTypeId<QDBusSignature>()) return plainValue(qvariant_cast<QDBusSignature>(v).signature(), budget);
  return fail(budget.why, QStringLiteral("Der Datentyp %1 wird nicht unterstützt.").arg(QString::fromLatin1(v.typeName())));
}

std::optional<QVariant> taggedValue(const QString& tag, const QVariant& inner, const FromRef& fromRef,
                                    Budget& budget) {
  const QString t = tag.toLower();
  if (t == QLatin1String("nil")) {
    if (!budget.spend(kNilCost)) return std::nullopt;
    // NIL is an optional that holds an invalid QVariant, while an empty optional means failure.
    // Callers must test the optional itself, not the validity of the value inside.
    return QVariant();
  }
  if (t == QLatin1String("date") || t == QLatin1String("datetime"))
    return dateValue(t == QLatin1String("datetime"), inner.toString(), budget);
  if (t == QLatin1String("object")) {
    if (inner.userType() != qMetaTypeId<QDBusArgument>()) return fail(budget.why, QStringLiteral("Ungültiger Objektverweis."));
    // Const matters: it selects the overloads of QDBusArgument that read, where a non-const
    // argument would take those that write.
    const QDBusArgument r = qvariant_cast<QDBusArgument>(inner);
    if (r.currentType() != QDBusArgument::StructureType) return fail(budget.why, QStringLiteral("Ungültiger Objektverweis."));
    ObjectRef ref;
    r.beginStructure();
    r >> ref.service;
    // Read as a variant because the path may come as a D-Bus object path or as a plain string;
    // both are accepted, and objectValue() checks the syntax either way.
    const QVariant path = r.asVariant();
    r.endStructure();
    ref.path = path.userType() == qMetaTypeId<QDBusObjectPath>() ? qvariant_cast<QDBusObjectPath>(path).path()
                                                                  : path.toString();
    return objectValue(ref, fromRef, budget);
  }
  return fail(budget.why, QStringLiteral("Unbekannte Wertart \"%1\".").arg(tag));
}

// Consumes one element of `a`, whose read position moves on with each extraction. After a failure
// the position may be in the middle of a container, so the caller has to give up the whole message
// and not go on with the next element.
std::optional<QVariant> decode(const QDBusArgument& a, const FromRef& fromRef, Budget& budget, int depth) {
  switch (a.currentType()) {
  case QDBusArgument::BasicType:
    return basic(a.asVariant(), budget);
  case QDBusArgument::VariantType: {
    QDBusVariant v;
    a >> v;
    return fromBus(v.variant(), fromRef, budget, depth);
  }
  case QDBusArgument::ArrayType:
  case QDBusArgument::StructureType: {
    const bool array = a.currentType() == QDBusArgument::ArrayType;
    // A structure with this signature is always taken as a tagged value, so one with an unknown
    // tag fails and does not become a list. A structure (is) of 5 and "x", on the other hand,
    // arrives as the list [5, "x"].
    if (!array && a.currentSignature() == QLatin1String("(sv)")) {
      QString tag;
      QDBusVariant inner;
      a.beginStructure();
      a >> tag >> inner;
      a.endStructure();
      return taggedValue(tag, inner.variant(), fromRef, budget);
    }
    // Any other structure arrives as the array of its members.
    if (!budget.nest(depth) || !budget.spend(kArrayCost)) return std::nullopt;
    QVariantList list;
    if (array) a.beginArray();
    else a.beginStructure();
    while (!a.atEnd()) {
      auto element = decode(a, fromRef, budget, depth + 1);
      if (!element) return std::nullopt;
      list.append(*element);
    }
    if (array) a.endArray();
    else a.endStructure();
    return list;
  }
  case QDBusArgument::MapType:
    return fail(budget.why, QStringLiteral("Zuordnungstabellen (a{..}) werden nicht unterstützt."));
  default:
    return fail(budget.why, QStringLiteral("Unbekannter D-Bus-Datentyp %1.").arg(a.currentSignature()));
  }
}

// QtDBus hands over some containers ready-made, such as `as` as a QStringList and `av` as a
// QVariantList, and leaves others as a QDBusArgument to be read by decode(). Both routes charge
// and nest arrays alike. Unwrapping a variant is no level of its own, so `depth` stays the same
// there.
std::optional<QVariant> fromBus(const QVariant& wire, const FromRef& fromRef, Budget& budget, int depth) {
  if (wire.userType() == qMetaTypeId<QDBusVariant>())
    return fromBus(qvariant_cast<QDBusVariant>(wire).variant(), fromRef, budget, depth);
  if (wire.userType() == qMetaTypeId<QDBusArgument>())
    return decode(qvariant_cast<QDBusArgument>(wire), fromRef, budget, depth);
  if (wire.typeId() == QMetaType::QStringList || wire.typeId() == QMetaType::QVariantList) {
    if (!budget.nest(depth) || !budget.spend(kArrayCost)) return std::nullopt;
    QVariantList list;
    for (const QVariant& e : wire.toList()) {
      auto v = fromBus(e, fromRef, budget, depth + 1);
      if (!v) return std::nullopt;
      list.append(*v);
    }
    return list;
  }
  return basic(wire, budget);
}

// ---------------------------------------------------------------- reading the direct form

struct Reading {
  direct::ByteReader in;
  const FromRef& fromRef;
  Budget budget;
  // Set when the bytes themselves make no sense: cut short, an unknown tag, something left over. A
  // value that is readable but refused, such as an invalid date or one beyond the budget, leaves
  // it false, so callers can tell the two apart.
  bool broken = false;

  std::optional<QVariant> brokenValue() {
    broken = true;
    return fail(budget.why, QStringLiteral("Ein Wert kam unvollständig an."));
  }
};

std::optional<QVariant> readOne(Reading& r, int depth) {
  quint8 tag = 0;
  if (!r.in.u8(tag)) return r.brokenValue();
  switch (tag) {
  case kNil:
    if (!r.budget.spend(kNilCost)) return std::nullopt;
    return QVariant();
  case kBool: {
    quint8 b = 0;
    if (!r.in.u8(b) || b > 1) return r.brokenValue();
    return plainValue(QVariant(b == 1), r.budget);
  }
  case kInt: {
    quint32 n = 0;
    if (!r.in.u32(n)) return r.brokenValue();
    return plainValue(QVariant(int(qint32(n))), r.budget);
  }
  case kLong: {
    quint64 n = 0;
    if (!r.in.u64(n)) return r.brokenValue();
    // A 64-bit number that fits into 32 bits becomes an int here, as it does when read from the
    // bus, and is charged as one.
    return plainValue(integer(qint64(n)), r.budget);
  }
  case kDouble: {
    double d = 0;
    if (!r.in.f64(d)) return r.brokenValue();
    return plainValue(QVariant(d), r.budget);
  }
  case kText: {
    QString t;
    if (!r.in.text(t)) return r.brokenValue();
    return plainValue(QVariant(t), r.budget);
  }
  case kDate:
  case kDateTime: {
    QString text;
    if (!r.in.text(text)) return r.brokenValue();
    return dateValue(tag == kDateTime, text, r.budget);
  }
  case kObject: {
    ObjectRef ref;
    if (!r.in.text(ref.service) || !r.in.text(ref.path)) return r.brokenValue();
    return objectValue(ref, r.fromRef, r.budget);
  }
  case kArray: {
    quint32 n = 0;
    // every element takes one byte at least
    if (!r.in.u32(n) || n > quint64(r.in.left())) return r.brokenValue();
    if (!r.budget.nest(depth) || !r.budget.spend(kArrayCost)) return std::nullopt;
    QVariantList list;
    // Comes after the check against the bytes left, so a count of four billion in a message of a
    // few bytes is refused before any memory is reserved for it.
    list.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
      auto element = readOne(r, depth + 1);
      if (!element) return std::nullopt;
      list.append(*element);
    }
    return list;
  }
  default:
    return r.brokenValue();
  }
}

// Reads what `read` reads, then wants the bytes at their end.
template <class T, class Read>
std::optional<T> readExactly(QByteArrayView bytes, const FromRef& fromRef, QString* why, bool* broken, qint64 spent,
                             Read read) {
  Reading r{direct::ByteReader(bytes), fromRef, budgetAfter(spent, why)};
  std::optional<T> value = read(r);
  // Only a successful read is checked for leftover bytes; after a failure the rest is unread
  // anyway, and the first reason has to stay in *why.
  if (value && !r.in.atEnd()) {
    r.brokenValue();
    value.reset();
  }
  if (broken) *broken = r.broken;
  return value;
}

} // namespace

// The switch has no default: a kind added to ErrorKind needs its case here, or `code` keeps the
// value that Error starts with.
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
  // Shares the return at the end, which also serves as the name for a kind that has no case above.
  case ErrorKind::Exception: break;
  }
  return kErrorPrefix + QStringLiteral("Exception");
}

// Returns null both for a value that is no QObject pointer and for a null pointer; callers who
// need to tell them apart must look at the metatype flag themselves.
QObject* objectOf(const QVariant& value) {
  if (!(value.metaType().flags() & QMetaType::PointerToQObject)) return nullptr;
  return qvariant_cast<QObject*>(value);
}


// The cost of a call's path and name, in the same unit as the `spent` of the functions below,
// whose values then get what remains of the message.
std::optional<qint64> callCost(const QString& path, const QString& name, QString* why) {
  if (!isObjectPath(path)) {
    failed(why, QStringLiteral("Ungültiger Objektpfad: %1").arg(path));
    return std::nullopt;
  }
  const qint64 n = carriedLength(name, why);
  Budget budget{kLargestMessage, why};
  const qint64 cost = 2 * kTextCost + path.size() + n;
  // The test of `n` comes first so that the reason carriedLength() gave for the name is not
  // overwritten by spend().
  if (n < 0 || !budget.spend(cost)) return std::nullopt;
  return cost;
}

std::optional<QVariant> toWire(const QVariant& value, const RefOf& refOf, QString* why, qint64 spent) {
  BusSink sink;
  Budget budget = budgetAfter(spent, why);
  if (!walk(sink, value, refOf, budget, 0)) return std::nullopt;
  return sink.done;
}

std::optional<QVariant> argsToWire(const QVariantList& args, const RefOf& refOf, QString* why, qint64 spent) {
  BusSink sink;
  Budget budget = budgetAfter(spent, why);
  // The argument list is opened directly on the sink, without nest() or spend(), so it costs
  // nothing and its elements start at depth 0. argsFromWire() counts the same way. An empty list
  // still yields an empty array, not a failure.
  sink.begin(args.size());
  for (const QVariant& v : args)
    if (!walk(sink, v, refOf, budget, 0)) return std::nullopt;
  sink.end();
  return sink.done;
}

std::optional<QVariant> fromWire(const QVariant& wire, const FromRef& fromRef, QString* why, qint64 spent) {
  Budget budget = budgetAfter(spent, why);
  return fromBus(wire, fromRef, budget, 0);
}

std::optional<QVariantList> argsFromWire(const QVariant& wire, const FromRef& fromRef, QString* why, qint64 spent) {
  // The list itself is no value: its elements are at the outermost level.
  Budget budget = budgetAfter(spent, why);
  QVariantList args;
  const auto add = [&](const std::optional<QVariant>& v) {
    if (v) args.append(*v);
    return v.has_value();
  };
  if (wire.userType() == qMetaTypeId<QDBusArgument>() &&
      qvariant_cast<QDBusArgument>(wire).currentType() == QDBusArgument::ArrayType) {
    const QDBusArgument a = qvariant_cast<QDBusArgument>(wire);
    a.beginArray();
    while (!a.atEnd())
      if (!add(decode(a, fromRef, budget, 0))) return std::nullopt;
    a.endArray();
    return args;
  }
  if (wire.typeId() != QMetaType::QVariantList && wire.typeId() != QMetaType::QStringList) {
    failed(why, QStringLiteral("Die Argumente sind kein Array."));
    return std::nullopt;
  }
  for (const QVariant& e : wire.toList())
    if (!add(fromBus(e, fromRef, budget, 0))) return std::nullopt;
  return args;
}

// Elements written before a failure are not taken back here, so after false the caller must not
// use what this call put into `out`.
bool writeValue(QByteArray& out, const QVariant& value, const RefOf& refOf, QString* why, qint64 spent) {
  ByteSink sink{direct::ByteWriter(out)};
  Budget budget = budgetAfter(spent, why);
  return walk(sink, value, refOf, budget, 0);
}

bool writeArguments(QByteArray& out, const QVariantList& args, const RefOf& refOf, QString* why, qint64 spent) {
  ByteSink sink{direct::ByteWriter(out)};
  Budget budget = budgetAfter(spent, why);
  // The count goes in front and, like the outer array on the bus, is not charged to the budget.
  // readArguments() expects it there.
  sink.out.u32(quint32(args.size()));
  for (const QVariant& v : args)
    if (!walk(sink, v, refOf, budget, 0)) return false;
  return true;
}

std::optional<QVariant> readValue(QByteArrayView bytes, const FromRef& fromRef, QString* why, bool* broken,
                                  qint64 spent) {
  return readExactly<QVariant>(bytes, fromRef, why, broken, spent, [](Reading& r) { return readOne(r, 0); });
}

std::optional<QVariantList> readArguments(QByteArrayView bytes, const FromRef& fromRef, QString* why, bool* broken,
                                          qint64 spent) {
  return readExactly<QVariantList>(bytes, fromRef, why, broken, spent, [](Reading& r) -> std::optional<QVariantList> {
    quint32 count = 0;
    // An argument takes at least one byte, so a count above the bytes left cannot be true. A count
    // of 0 with nothing behind it passes and gives an empty list.
    if (!r.in.u32(count) || count > quint64(r.in.left())) {
      r.brokenValue();
      return std::nullopt;
    }
    QVariantList args;
    for (quint32 i = 0; i < count; ++i) {
      auto v = readOne(r, 0);
      if (!v) return std::nullopt;
      args.append(*v);
    }
    return args;
  });
}

QString carriedText(const QString& text) {
  // Cuts at the first NUL or at the length limit, whichever comes first: "abc", NUL, "def" becomes
  // "abc". The limit counts UTF-16 units.
  QString t = text.left(qMin(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)), kLongestErrorText));
  // Checked after the cut, because the cut can split a surrogate pair and leave half of it at the
  // end. NULs are gone by now, so an unpaired surrogate is all that can still fail; the conversion
  // below replaces it.
  if (carriedLength(t, nullptr) >= 0) return t;
  // as the bus's own conversion makes it
  return QString::fromUtf8(t.toUtf8());
}

} // namespace automation

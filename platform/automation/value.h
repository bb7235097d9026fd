#pragma once
// Values and errors of automation calls, and their form on the wire (see
// automation.h for the layout).
#include <QDBusConnection>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QObject;

namespace automation {

inline const QString kInterface = QStringLiteral("org.civitect.Automation");
inline const QString kErrorPrefix = QStringLiteral("org.civitect.Automation.Error.");
// The sub-system of errors that the automation layer itself reports.
inline const QString kClientSubSystem = QStringLiteral("OLE Automation Client");

// The kinds of failure, with the COM codes the callers know them by.
enum class ErrorKind { UnknownMember, BadArgumentCount, TypeMismatch, ReadOnly, UnknownObject,
                       Exception, ClassNotRegistered, ServerUnavailable, Transport };

// An error object: what the callers' error blocks look at.
struct Error {
  ErrorKind kind = ErrorKind::Exception;
  QString subSystem = kClientSubSystem;
  QString description;
  qint64 code = 0;

  static Error make(ErrorKind kind, const QString& description);
  // The D-Bus error name of the kind ("org.civitect.Automation.Error.UnknownMember").
  QString dbusName() const;
};

// A value or an error.
struct Result {
  QVariant value;
  std::optional<Error> error;

  bool ok() const { return !error; }
  static Result failure(Error e) { return {QVariant(), std::move(e)}; }
};

// NIL: the missing argument, the empty result.
inline QVariant nil() { return QVariant(); }
inline bool isNil(const QVariant& v) { return !v.isValid(); }

// Where an object lives on the bus.
struct ObjectRef {
  QString service;
  QString path;
};

// Limits of what one message carries, the same on the bus and on a direct
// connection (see direct.h), so that a call is passed or refused alike
// whichever way it takes. The bus allows 64 containers around a value;
// each level of an array takes two (the array and the variant of each
// element), a call's argument list two more and an object reference three:
// arrays nest at most kDeepestNesting deep. An array on the bus holds at
// most 64 MiB: the values of one message (a call's arguments with its
// member name and object path, or a reply's value) take at most
// kLargestMessage, each counted at the most it takes on the bus. Texts are
// what the bus carries: no NUL, no lone UTF-16 surrogate.
inline constexpr int kDeepestNesting = 29;
inline constexpr qint64 kLargestMessage = qint64(64) << 20;
// A text counts its UTF-8 bytes and this much (its length, its variant).
inline constexpr qint64 kTextOverhead = 12;

// What a call's object path and member name take of its message; nothing
// (and *why) when either cannot travel.
std::optional<qint64> callCost(const QString& path, const QString& name, QString* why);

// Turns a value into its wire form (the content of a D-Bus variant).
// `refOf` gives the reference of an object value (QObject* or Object); it
// answers nothing when the object cannot be passed. `spent`: what the
// message holds already (callCost).
using RefOf = std::function<std::optional<ObjectRef>(const QVariant&)>;
std::optional<QVariant> toWire(const QVariant& value, const RefOf& refOf, QString* why, qint64 spent = 0);
// The argument list `av` of Invoke in wire form.
std::optional<QVariant> argsToWire(const QVariantList& args, const RefOf& refOf, QString* why, qint64 spent = 0);

// Turns a received D-Bus value (variant content, QDBusArgument, basic type)
// back into a value; `fromRef` makes the value of an object reference.
using FromRef = std::function<std::optional<QVariant>(const ObjectRef&)>;
std::optional<QVariant> fromWire(const QVariant& wire, const FromRef& fromRef, QString* why, qint64 spent = 0);
// Invoke's argument list `av`.
std::optional<QVariantList> argsFromWire(const QVariant& wire, const FromRef& fromRef, QString* why,
                                         qint64 spent = 0);

// The same values on a direct connection between two of the suite's
// programs, as bytes of their own (see wire.h): a tag, then the content:
//   N NIL · b logic (8) · i integer (32) · x integer (64) · d float (64) ·
//   s text · D date (its ISO text) · T date and time (its ISO text) ·
//   O object reference (bus name, path) · A array (count (32), elements)
// The same kinds, conversions, limits and errors as on the bus: both ways go
// through one walk over the value. writeArguments writes Invoke's count and
// arguments.
bool writeValue(QByteArray& out, const QVariant& value, const RefOf& refOf, QString* why, qint64 spent = 0);
bool writeArguments(QByteArray& out, const QVariantList& args, const RefOf& refOf, QString* why, qint64 spent = 0);
// Reads `bytes` as exactly one value (readArguments: a count and that many
// values). Nothing, with *broken set, when the bytes are not what the suite
// writes (cut off, bytes over, an unknown tag, a text that is no valid
// UTF-8); nothing, with *why, when a value is refused as the bus refuses it.
std::optional<QVariant> readValue(QByteArrayView bytes, const FromRef& fromRef, QString* why, bool* broken,
                                  qint64 spent = 0);
std::optional<QVariantList> readArguments(QByteArrayView bytes, const FromRef& fromRef, QString* why, bool* broken,
                                          qint64 spent = 0);

// An error's text as it travels either way: cut at a NUL, a lone surrogate
// replaced (as the bus does), at most kLongestErrorText characters. Error
// texts are not refused: the error is what the caller needs to see.
inline constexpr qsizetype kLongestErrorText = 256 * 1024;
QString carriedText(const QString& text);

// A QObject* held by a QVariant, or nullptr.
QObject* objectOf(const QVariant& value);

} // namespace automation

#pragma once
// Values and errors of automation calls, and their form on the wire (see
// automation.h for the layout).
#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QDataStream;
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

// Turns a value into its wire form (the content of a D-Bus variant).
// `refOf` gives the reference of an object value (QObject* or Object); it
// answers nothing when the object cannot be passed.
using RefOf = std::function<std::optional<ObjectRef>(const QVariant&)>;
std::optional<QVariant> toWire(const QVariant& value, const RefOf& refOf, QString* why);
// The argument list `av` of Invoke in wire form.
std::optional<QVariant> argsToWire(const QVariantList& args, const RefOf& refOf, QString* why);

// Turns a received D-Bus value (variant content, QDBusArgument, basic type)
// back into a value; `fromRef` makes the value of an object reference.
using FromRef = std::function<std::optional<QVariant>(const ObjectRef&)>;
std::optional<QVariant> fromWire(const QVariant& wire, const FromRef& fromRef, QString* why);

// The same values on a direct connection between two of the suite's
// programs (see direct.h), in a byte stream of its own: the same kinds and
// conversions as on the bus (dates as their ISO text, NIL, references), the
// same errors. writeValue says why it failed in *why.
bool writeValue(QDataStream& out, const QVariant& value, const RefOf& refOf, QString* why);
std::optional<QVariant> readValue(QDataStream& in, const FromRef& fromRef, QString* why);

// A QObject* held by a QVariant, or nullptr.
QObject* objectOf(const QVariant& value);

} // namespace automation

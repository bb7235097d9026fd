#pragma once
// The client side: a reference to an object of an automation server, bound
// by ProgID (getActiveObject, createObject) or handed out by another call.
//
//   automation::Result r = automation::createObject("Korvalis2000.Application");
//   if (!r.ok()) ... r.error->description ...
//   automation::Object app = automation::Object::from(r.value);
//   app.put("DEFAULTFILEPATH", "C:\\Daten");
//   automation::Result doc = app.getPath({"APPLICATIONWINDOW", "ACTIVEDOCUMENT"});
//
// Calls wait in a local event loop without a time-out, except in the test
// environment (see automation.h and calltimeout.h).
// Copies share one reference; when the last copy of a handed-out object goes,
// the server is told to let go of it.
#include <QDBusConnection>
#include <QMetaType>
#include <QStringList>
#include <memory>

#include "platform/automation/calltimeout.h"
#include "platform/automation/value.h"

namespace automation {

namespace direct {
class Link;
enum class Method : quint8;
} // namespace direct

class Object {
public:
  Object() = default;
  // A reference to `ref` reached through `connection`. `held`: the server
  // counted a reference for this client, given back when the last copy goes.
  static Object fromRef(const QDBusConnection& connection, const ObjectRef& ref, bool held);
  // The Object a value holds (a null Object for any other value).
  static Object from(const QVariant& value);

  bool isNull() const { return !d; }
  QString service() const;
  QString path() const;
  ObjectRef ref() const { return {service(), path()}; }

  Result invoke(const QString& member, const QVariantList& args = {}) const;
  Result get(const QString& property) const;
  Result put(const QString& property, const QVariant& value) const;
  // Reads several properties of the object, each answered as get() would.
  // Over a direct connection the requests go out together and are answered
  // in their order (one wait instead of one per property); the server
  // reads them one after another as if they came one by one.
  QList<Result> getEach(const QStringList& properties) const;
  // Reads a chain of properties, each on the object the previous one gave.
  Result getPath(const QStringList& properties) const;
  // The names of the members the object offers.
  Result members() const;
  // Whether calls to the object go over a direct connection to its server
  // at the moment (see direct.h), rather than over the bus. Never outside
  // the main thread: copies used in other threads call over the bus.
  bool isDirect() const;

  // Lets go of this copy's share now.
  void release() { d.reset(); }

  friend bool operator==(const Object& a, const Object& b) {
    return a.service() == b.service() && a.path() == b.path();
  }

private:
  struct Data;
  // A call by the direct connection when there is one, else by the bus.
  Result call(direct::Method method, const QString& name, const QVariantList& args) const;
  Result busCall(direct::Method method, const QString& name, const QVariantList& args, qint64 spent) const;
  Result directReply(const std::shared_ptr<direct::Link>& link, quint64 id, direct::Method method,
                     const QString& name) const;
  std::shared_ptr<direct::Link> directLink() const;
  std::shared_ptr<Data> d;
};

// Binds the running server of `progId`; fails when none runs.
Result getActiveObject(const QString& progId, const QDBusConnection& connection = QDBusConnection::sessionBus());
// Binds the running server of `progId` or starts it through its LocalServer32
// command and waits up to `startTimeoutMs` for its bus name. Starts of one
// class are one at a time across the user's processes (a lock file per bus
// name in the home's runtime folder): clients that create the server at the
// same moment bind the one process the first of them starts.
Result createObject(const QString& progId, int startTimeoutMs = 30000,
                    const QDBusConnection& connection = QDBusConnection::sessionBus());

// Sends `call` and waits for its reply as long as the server needs, running
// this process's events meanwhile (so that calls coming back are served).
// It looks at the pending call itself as well: Qt's own blocking call can
// miss a reply that comes in while it sets up its wait, and then waits
// forever. With kCallTimeoutSwitch set (the test environment) it waits at
// most that many milliseconds and then answers an error reply
// (org.freedesktop.DBus.Error.Timeout) whose message names the server, the
// member and the object; the message also goes to standard error.
QDBusMessage callAndWait(const QDBusConnection& connection, const QDBusMessage& call);

// A failure of the bus (of Qt's D-Bus layer or the bus daemon, which word it
// in English) in German, by its kind.
QString busErrorText(const QDBusError& error);

} // namespace automation

Q_DECLARE_METATYPE(automation::Object)

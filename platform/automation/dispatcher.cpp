/*
 * Calls members of a QObject by name. A cached table per class maps the lower-case name to
 * meta-object indexes, the number of arguments picks the overload, the arguments are converted
 * into holders, and the meta-object makes the call. A guard normally surrounds it and turns a
 * raised error or an exception into a failed Result, through a per-thread slot that nests. Beside
 * this, a per-thread stack records the objects whose members or handlers run; waiting callbacks
 * and an event filter consult it to postpone work and deletions. Runs must end in the reverse
 * order of their start, as scoped MemberRun and HandlerRun objects do.
 */
#include "platform/automation/dispatcher.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMetaClassInfo>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <array>
#include <memory>

namespace automation {

namespace {

const char* const kHandedOver = "_automation_handedOver";

// The members of one class, by lower-case name.
struct MemberTable {
  // Indexes into the meta-object, several per name where a method is overloaded or has default
  // arguments.
  QMultiHash<QString, int> methods;
  QHash<QString, int> properties;
  QStringList names;
  QSet<QString> putAnswersNothing; // lower-case property names
};

// Builds the table on the first request for a class and keeps it from then on. The returned
// reference outlives the lock because entries are never removed and the table lives behind a
// shared_ptr, so a rehash moves the pointer, not the table.
const MemberTable& membersOf(const QMetaObject* mo) {
  static QMutex mutex;
  static QHash<const QMetaObject*, std::shared_ptr<const MemberTable>> tables;
  QMutexLocker lock(&mutex);
  if (auto found = tables.value(mo)) return *found;
  auto table = std::make_shared<MemberTable>();
  MemberTable& t = *table;
  // Starting at QObject's own count skips its members. Indexes rise from base to derived class,
  // and QMultiHash::values() gives the latest insertion first, so callers get the most derived
  // method first; callOverload relies on this order.
  for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.access() != QMetaMethod::Public) continue;
    if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot) continue;
    const QString name = QString::fromLatin1(m.name());
    // Overloads share one entry in the list of names, spelled as first met.
    if (!t.methods.contains(name.toLower())) t.names.append(name);
    t.methods.insert(name.toLower(), i);
  }
  for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
    const QString name = QString::fromLatin1(mo->property(i).name());
    // A property declared again in a derived class has the higher index and replaces the inherited
    // one here.
    t.properties.insert(name.toLower(), i);
    t.names.append(name);
  }
  // Counting from 0 takes in the class infos of the base classes too, so a derived class adds to
  // the inherited list rather than replacing it.
  for (int i = 0; i < mo->classInfoCount(); ++i)
    if (qstrcmp(mo->classInfo(i).name(), kPutAnswersNothing) == 0)
      for (const QString& name : QString::fromLatin1(mo->classInfo(i).value()).split(QLatin1Char(',')))
        t.putAnswersNothing.insert(name.trimmed().toLower());
  tables.insert(mo, table);
  return t;
}

// The error raised by the member now running on this thread. raiseError() fills it, and guarded()
// empties it before a call and looks at it afterwards.
thread_local std::optional<Error> t_raised;

// `position` counts from 1, as it is shown to the user.
Result typeMismatch(const QString& member, int position, const QVariant& value, const char* typeName) {
  return Result::failure(Error::make(
      ErrorKind::TypeMismatch,
      QStringLiteral("%1: das Argument %2 (%3) passt nicht zum Typ %4.")
          .arg(member)
          .arg(position)
          .arg(value.isValid() ? QString::fromLatin1(value.typeName()) : QStringLiteral("NIL"))
          .arg(QString::fromLatin1(typeName))));
}

Result unknownMember(const QObject* target, const QString& name) {
  return Result::failure(Error::make(
      ErrorKind::UnknownMember,
      QStringLiteral("Unbekannter Name: %1 (Klasse %2).").arg(name, QString::fromLatin1(target->metaObject()->className()))));
}

// Converts `arg` for a parameter of type `type` into `holder`.
bool convertArgument(const QVariant& arg, QMetaType type, QVariant& holder) {
  if (type == QMetaType::fromType<QVariant>()) {
    holder = arg;
    return true;
  }
  // An object must be of the parameter's class or derived from it. NIL passes as nullptr, but a
  // valid value that yields no object is refused. Without a known meta-object for the type the
  // class check is left out.
  if (type.flags() & QMetaType::PointerToQObject) {
    QObject* o = objectOf(arg);
    if (arg.isValid() && !o) return false;
    if (o && type.metaObject() && !o->metaObject()->inherits(type.metaObject())) return false;
    holder = QVariant::fromValue(o);
    return true;
  }
  // NIL becomes a default-constructed value, for example 0 for an int or an empty QString.
  if (!arg.isValid()) {
    holder = QVariant(type);
    return true;
  }
  holder = arg;
  // The convert() is tried only when the types differ. A text such as "abc" does not convert to
  // int, which the caller reports as a type mismatch.
  return holder.metaType() == type || holder.convert(type);
}

// The result as a value: a returned object pointer becomes a reference.
QVariant normalized(const QVariant& v) {
  if (v.metaType().flags() & QMetaType::PointerToQObject) {
    // A null pointer becomes NIL, and any other is stored as a plain QObject*, whatever class the
    // member declared.
    QObject* o = objectOf(v);
    return o ? QVariant::fromValue(o) : QVariant();
  }
  return v;
}

ExceptionTranslator& exceptionTranslator() {
  static ExceptionTranslator translator;
  return translator;
}

// Rethrows the exception because its type can only be told apart in a catch clause.
Error defaultErrorOf(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return Error::make(ErrorKind::Exception, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    return Error::make(ErrorKind::Exception, QStringLiteral("Unbekannter Fehler"));
  }
}

// Runs `call` with a fresh raised-error slot, restoring the outer one after.
// An exception ends the call with its translated error.
template <typename F> Result guarded(F call) {
  // Saving the outer slot lets calls nest: if member A calls member B by name and B raises an
  // error, only B's call fails, and A's own slot comes back as it was.
  std::optional<Error> outer = std::move(t_raised);
  t_raised.reset();
  Result r;
  try {
    r = call();
  } catch (...) {
    const ExceptionTranslator& translate = exceptionTranslator();
    r = Result::failure(translate ? translate(std::current_exception()) : defaultErrorOf(std::current_exception()));
  }
  // A raised error takes precedence over the result and also over an exception that ended the
  // call.
  if (t_raised) r = Result::failure(*t_raised);
  t_raised = std::move(outer);
  return r;
}

// Calls `m` with `args` converted to its parameter types. Guarded as an
// automation call, or, unguarded, leaving exceptions to the caller.
enum class Guard { On, Off };
// Needs no more than 10 arguments, and no more than `m` has parameters; callOverload checks both
// before it comes here. Conversion failures are answered before the guard starts, without running
// the member. With the guard off, an error the member raises stays in t_raised, where an enclosing
// guarded call on this thread finds it.
Result callMethod(QObject* target, const QMetaMethod& m, const QString& name, const QVariantList& args,
                  Guard guard = Guard::On) {
  // The holders own the converted values; `params` only points into them, so they must live until
  // the invocation is over.
  std::array<QVariant, 10> holders;
  std::array<QGenericArgument, 10> params;
  for (int i = 0; i < args.size(); ++i) {
    const QMetaType type = m.parameterMetaType(i);
    if (!convertArgument(args[i], type, holders[i])) return typeMismatch(name, i + 1, args[i], type.name());
    // A QVariant parameter needs the address of the variant itself, any other type the address of
    // the value inside it.
    void* data = type == QMetaType::fromType<QVariant>() ? static_cast<void*>(&holders[i]) : holders[i].data();
    params[i] = QGenericArgument(type.name(), data);
  }
  const QMetaType rt = m.returnMetaType();
  QVariant result;
  QVariant storage;
  QGenericReturnArgument ret;
  QObject* returnedObject = nullptr;
  if (rt == QMetaType::fromType<QVariant>()) {
    ret = QGenericReturnArgument(m.typeName(), &result);
  } else if (rt.flags() & QMetaType::PointerToQObject) {
    ret = QGenericReturnArgument(m.typeName(), &returnedObject);
  } else if (rt.id() != QMetaType::Void) {
    // The variant is created with the return type first, so that the invocation has a constructed
    // value to write into.
    storage = QVariant(rt);
    ret = QGenericReturnArgument(m.typeName(), storage.data());
  }
  const auto call = [&] {
    // A direct connection runs the method in the calling thread and returns when it is done, which
    // the pointers to local variables depend on. Unused entries of `params` are empty and end the
    // argument list.
    if (!m.invoke(target, Qt::DirectConnection, ret, params[0], params[1], params[2], params[3], params[4],
                  params[5], params[6], params[7], params[8], params[9]))
      return Result::failure(Error::make(ErrorKind::Exception, QStringLiteral("%1 konnte nicht aufgerufen werden.").arg(name)));
    if (rt.flags() & QMetaType::PointerToQObject)
      return Result{returnedObject ? QVariant::fromValue(returnedObject) : QVariant(), {}};
    // For a void method both variants stay invalid, so the answer is NIL.
    if (storage.isValid()) return Result{normalized(storage), {}};
    return Result{normalized(result), {}};
  };
  return guard == Guard::On ? guarded(call) : call();
}

// Calls the method among `candidates` (most derived first) that takes as
// many arguments as `args` holds.
Result callOverload(QObject* target, const QList<int>& candidates, const QString& name, const QVariantList& args,
                    Guard guard) {
  if (args.size() > 10)
    return Result::failure(Error::make(ErrorKind::BadArgumentCount,
                                       QStringLiteral("%1: höchstens 10 Argumente.").arg(name)));
  const QMetaObject* mo = target->metaObject();
  QStringList counts;
  for (int index : candidates) {
    const QMetaMethod m = mo->method(index);
    // The first match wins, so a derived method hides an inherited one with the same number of
    // arguments. Argument types play no part in the choice.
    if (m.parameterCount() == args.size()) return callMethod(target, m, name, args, guard);
    // Prepending reverses the candidates into declaration order: overloads declared with 1 and
    // then 3 parameters arrive as 3, 1 and are reported as "1 oder 3".
    counts.prepend(QString::number(m.parameterCount()));
  }
  return Result::failure(Error::make(ErrorKind::BadArgumentCount,
                                     QStringLiteral("%1 erwartet %2 Argumente, nicht %3.")
                                         .arg(name, counts.join(QStringLiteral(" oder ")))
                                         .arg(args.size())));
}

std::optional<QMetaProperty> findProperty(const QObject* target, const QString& name) {
  const QMetaObject* mo = target->metaObject();
  const MemberTable& t = membersOf(mo);
  auto it = t.properties.find(name.toLower());
  if (it == t.properties.end()) return std::nullopt;
  return mo->property(*it);
}

// ---------------------------------------------------------------- members that run

// The members and event handlers running on this thread, innermost last
// (runs nest: one that starts in another's event loop ends before that one
// goes on), and what waits for them.
struct Runs {
  struct Running {
    // An object may be destroyed during its own run. The pointer then becomes null and matches
    // nothing, while the entry stays until its run ends.
    QPointer<QObject> object;
    bool member; // a member run, else an event handler
  };
  QList<Running> running;
  // A callback to be made when the runs of `object` are over. It is dropped if `object` or
  // `context` is destroyed first.
  struct Waiter {
    QPointer<QObject> object; // what is waited for
    QPointer<QObject> context;
    std::function<void()> then;
    bool handlers = false; // waits for event handlers too (a deletion)
  };
  QList<Waiter> waiting;
};
thread_local Runs t_runs;

// Counts the object itself as well as its ancestors; a null `below` gives false.
bool isAtOrAbove(const QObject* object, const QObject* below) {
  for (const QObject* o = below; o; o = o->parent())
    if (o == object) return true;
  return false;
}

// Looks from each running object upwards. While a button's handler runs, the window that is its
// parent counts as busy, but a sibling of the button does not.
bool runsAtOrBelow(const QObject* object, bool membersOnly) {
  for (const Runs::Running& running : std::as_const(t_runs.running))
    if ((running.member || !membersOnly) && running.object && isAtOrAbove(object, running.object)) return true;
  return false;
}

bool stillWaits(const Runs::Waiter& w) { return w.handlers ? handlerRuns(w.object) : memberRuns(w.object); }

// Deletes `object` from the event loop: a deferred deletion, which the hold
// below keeps back again should a handler of it run by then.
void postDeletion(const QPointer<QObject>& object) {
  if (object) QCoreApplication::postEvent(object, new QDeferredDeleteEvent());
}

// Holds back the deferred deletion of an object while a member or an event
// handler of it or below it runs, and posts it anew once the last of them
// has returned (the deletion then happens when the event loop goes on). It
// sees the events of the main thread's objects, as every filter of the
// application does.
class DeletionHold : public QObject {
public:
  static void installOnce() {
    // The filter is a child of the application and is destroyed with it; the QPointer then turns
    // null, so a later application gets a new filter.
    static QPointer<DeletionHold> hold;
    if (hold) return;
    QCoreApplication* app = QCoreApplication::instance();
    // An event filter on the application must live in the application's thread. Runs started on
    // other threads are still recorded, but install nothing.
    if (!app || QThread::currentThread() != app->thread()) return;
    // set before it becomes the application's child: the event that tells
    // the application of its child is a handler run too
    hold = new DeletionHold;
    hold->setParent(app);
    app->installEventFilter(hold);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::DeferredDelete || !handlerRuns(watched)) return false;
    QList<Runs::Waiter>& waiting = t_runs.waiting;
    // Several deletion events for the same object leave a single waiter, so only one deletion is
    // posted when the runs end. The context is compared too, because a waiter of
    // deleteWhenNoHandlerRuns can wait for this object in order to delete another one.
    const bool held = std::any_of(waiting.cbegin(), waiting.cend(), [&](const Runs::Waiter& w) {
      return w.handlers && w.object == watched && w.context == watched;
    });
    if (!held)
      waiting.append({watched, watched, [object = QPointer<QObject>(watched)] { postDeletion(object); }, true});
    // Returning true swallows the event, so the object lives on until the waiter posts a new one.
    return true;
  }

private:
  DeletionHold() = default;
};

void runStarts(QObject* object, bool member) {
  DeletionHold::installOnce();
  t_runs.running.append({object, member});
}

void runEnds() {
  Runs& runs = t_runs;
  // Removes the innermost entry without checking whose it is, which is why runs have to end
  // strictly in reverse order.
  runs.running.removeLast();
  if (runs.waiting.isEmpty()) return;
  // What waited for this run and waits for nothing else now goes on.
  QList<std::function<void()>> due;
  // Callbacks are only collected here and called after the list is settled, since a callback may
  // start runs or add waiters and so change the list being walked.
  runs.waiting.removeIf([&](const Runs::Waiter& w) {
    if (!w.object || !w.context) return true;
    if (stillWaits(w)) return false;
    due.append(w.then);
    return true;
  });
  for (const std::function<void()>& then : due) then();
}

} // namespace

MemberRun::MemberRun(QObject* object) { runStarts(object, true); }
MemberRun::~MemberRun() { runEnds(); }

HandlerRun::HandlerRun(QObject* object) { runStarts(object, false); }
HandlerRun::~HandlerRun() { runEnds(); }

bool memberRuns(const QObject* object) { return runsAtOrBelow(object, true); }

bool handlerRuns(const QObject* object) { return runsAtOrBelow(object, false); }

// `then` runs synchronously, either inside this call or inside the destructor of the run that ends
// last. Running event handlers do not delay it.
void whenNoMemberRuns(QObject* object, QObject* context, std::function<void()> then) {
  if (!object || !context) return;
  if (!memberRuns(object)) return then();
  t_runs.waiting.append({object, context, std::move(then)});
}

void deleteWhenNoHandlerRuns(QObject* object, QObject* owner) {
  if (!object) return;
  if (!owner) owner = object;
  // Both are checked because the object need not be below its owner. Only when neither is busy is
  // the object deleted before this function returns.
  if (!handlerRuns(owner) && !handlerRuns(object)) {
    delete object;
    return;
  }
  // Waits for the owner's handlers; the deletion it then posts waits for the
  // object's own, should any still run.
  if (!handlerRuns(owner)) return postDeletion(object);
  // The object is the context here, so the waiter lapses if something else deletes it first.
  t_runs.waiting.append({owner, object, [o = QPointer<QObject>(object)] { postDeletion(o); }, true});
}

// `target` must not be null. The run is recorded before the lookup and lasts until the result is
// built, so a deferred deletion the member causes on its own target is held back meanwhile.
Result invokeMember(QObject* target, const QString& name, const QVariantList& args) {
  const MemberRun run(target);
  const QMetaObject* mo = target->metaObject();
  const MemberTable& t = membersOf(mo);
  const QList<int> candidates = t.methods.values(name.toLower());
  if (candidates.isEmpty()) {
    // Methods come first; a property is only considered when no method has the name, and then a
    // call without arguments reads it.
    if (t.properties.contains(name.toLower())) {
      if (args.isEmpty()) return getProperty(target, name);
      return Result::failure(Error::make(ErrorKind::BadArgumentCount,
                                         QStringLiteral("%1 ist eine Eigenschaft und nimmt keine Argumente.").arg(name)));
    }
    return unknownMember(target, name);
  }
  return callOverload(target, candidates, name, args, Guard::On);
}

// Records no MemberRun of its own, so memberRuns() does not notice this call unless something
// around it does.
Result callMethodUnguarded(QObject* target, const QString& name, const QVariantList& args) {
  const QList<int> candidates = membersOf(target->metaObject()).methods.values(name.toLower());
  if (candidates.isEmpty()) return unknownMember(target, name);
  return callOverload(target, candidates, name, args, Guard::Off);
}

bool hasMethod(const QObject* target, const QString& name, int argCount) {
  const QMetaObject* mo = target->metaObject();
  for (int index : membersOf(mo).methods.values(name.toLower()))
    if (mo->method(index).parameterCount() == argCount) return true;
  return false;
}

Result getProperty(QObject* target, const QString& name) {
  const MemberRun run(target);
  // The object's value: the member its DEFAULTVALUEDEFINITION names.
  if (name.isEmpty()) {
    const auto definition = findProperty(target, QStringLiteral("DEFAULTVALUEDEFINITION"));
    const QString member = definition ? definition->read(target).toString() : QString();
    // A definition that names itself would recurse without end, so it counts as no default value.
    // Any other name, say "VALUE", leads to one further call with a name that is not empty.
    if (member.isEmpty() || member.compare(QLatin1String("DEFAULTVALUEDEFINITION"), Qt::CaseInsensitive) == 0)
      return Result::failure(Error::make(ErrorKind::UnknownMember, QStringLiteral("Das Objekt hat keinen Standardwert.")));
    return getProperty(target, member);
  }
  if (auto p = findProperty(target, name)) {
    if (!p->isReadable())
      return Result::failure(Error::make(ErrorKind::UnknownMember, QStringLiteral("%1 kann nicht gelesen werden.").arg(name)));
    return guarded([&] { return Result{normalized(p->read(target)), {}}; });
  }
  // An access method without arguments reads like a property.
  const QMetaObject* mo = target->metaObject();
  // Reached only when no property has the name. A method whose parameters all have default values
  // qualifies too, as it is also listed with none.
  for (int index : membersOf(mo).methods.values(name.toLower())) {
    const QMetaMethod m = mo->method(index);
    if (m.parameterCount() == 0) return callMethod(target, m, name, {});
  }
  if (membersOf(mo).methods.contains(name.toLower()))
    return Result::failure(Error::make(ErrorKind::BadArgumentCount,
                                       QStringLiteral("%1 ist eine Methode mit Argumenten.").arg(name)));
  return unknownMember(target, name);
}

Result putProperty(QObject* target, const QString& name, const QVariant& value) {
  const MemberRun run(target);
  auto p = findProperty(target, name);
  if (!p) {
    if (membersOf(target->metaObject()).methods.contains(name.toLower()))
      return Result::failure(Error::make(ErrorKind::ReadOnly, QStringLiteral("%1 ist eine Methode und kann nicht zugewiesen werden.").arg(name)));
    return unknownMember(target, name);
  }
  if (!p->isWritable())
    return Result::failure(Error::make(ErrorKind::ReadOnly, QStringLiteral("Die Eigenschaft %1 kann nur gelesen werden.").arg(name)));
  QVariant converted;
  // The value is converted before the setter is touched, so a mismatch leaves the property
  // unchanged.
  if (!convertArgument(value, p->metaType(), converted)) return typeMismatch(name, 1, value, p->typeName());
  const bool readBack = p->isReadable() && !membersOf(target->metaObject()).putAnswersNothing.contains(name.toLower());
  // Writing and reading back share one guard, so an error raised by either fails the assignment.
  // The answer is what the getter returns: if a setter limits 150 to 100, the caller gets 100.
  return guarded([&] {
    if (!p->write(target, converted)) return typeMismatch(name, 1, value, p->typeName());
    return Result{readBack ? normalized(p->read(target)) : QVariant(), {}};
  });
}

bool hasMember(const QObject* target, const QString& name) {
  const MemberTable& t = membersOf(target->metaObject());
  return t.methods.contains(name.toLower()) || t.properties.contains(name.toLower());
}

QStringList memberNames(const QObject* target) { return membersOf(target->metaObject()).names; }

// Only stores the error: the member goes on until it returns by itself, and a second call before
// that replaces the first error.
void raiseError(const Error& error) {
  Error e = error;
  if (e.subSystem.isEmpty()) e.subSystem = kClientSubSystem;
  if (e.code == 0) e.code = Error::make(ErrorKind::Exception, {}).code;
  t_raised = e;
}

void raiseError(const QString& subSystem, const QString& description, qint64 code) {
  Error e = Error::make(ErrorKind::Exception, description);
  e.subSystem = subSystem;
  // With code 0 the code set by Error::make stays.
  if (code != 0) e.code = code;
  raiseError(e);
}

// One translator serves the whole process, unlike t_raised, which each thread has for itself.
void setExceptionTranslator(ExceptionTranslator translator) { exceptionTranslator() = std::move(translator); }

void markHandedOver(QObject* object) {
  // Setting an undeclared name creates a dynamic property on this one object. It does not show up
  // in memberNames(), which reads the class's meta-object.
  if (object) object->setProperty(kHandedOver, true);
}

// An object never marked has no such property; the invalid value it yields reads as false.
bool isHandedOver(const QObject* object) { return object && object->property(kHandedOver).toBool(); }

} // namespace automation

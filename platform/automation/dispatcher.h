#pragma once
// Calls by name on a QObject through its meta-object, names compared without
// case. The members are the Q_INVOKABLE methods, public slots and Q_PROPERTYs
// declared below QObject (QObject's own, deleteLater and objectName among
// them, are never reached). Overloads are told apart by their number of
// arguments; a method with default arguments takes every count from its
// required to its full number.
//
// Arguments are converted to the parameter types: a QVariant parameter takes
// the value as it is (NIL included); a typed parameter takes a value Qt can
// convert (NIL becomes the type's empty value), else the call fails with
// TypeMismatch. A returned QObject* is a reference to that object (nullptr:
// NIL); void returns NIL.
//
// A member reports a failure by calling raiseError() before it returns; the
// call then answers that error instead of the member's result. An exception
// that leaves a member ends the call too: the exception translator makes the
// error the call answers (by default the exception's what()).
#include <QStringList>
#include <exception>
#include <functional>

#include "platform/automation/value.h"

class QObject;

namespace automation {

Result invokeMember(QObject* target, const QString& name, const QVariantList& args);
// The empty name reads the object's value: the member named by its property
// DEFAULTVALUEDEFINITION, when it has one.
Result getProperty(QObject* target, const QString& name);
// Assigns a writable property and answers the value it reads afterwards,
// except for a property whose read is a request of its own (it is logged as
// one, say): the class lists those in its class info kPutAnswersNothing,
//     Q_CLASSINFO("PutAnswersNothing", "POPUPVISIBLE")
// (names separated by commas, any case), and assigning one answers NIL.
inline constexpr char kPutAnswersNothing[] = "PutAnswersNothing";
Result putProperty(QObject* target, const QString& name, const QVariant& value);
// Whether `name` is a method or property of `target` (without case).
bool hasMember(const QObject* target, const QString& name);
// Whether `target` has a method `name` (not a property) taking `argCount`
// arguments.
bool hasMethod(const QObject* target, const QString& name, int argCount);
// Calls the method `name` (never a property) that takes as many arguments as
// `args` holds, like invokeMember but without its guard: for a program's own
// calls, whose exceptions leave through the caller to the caller's handler.
// An error the member raises is not looked at. Fails without calling when
// there is no such method or an argument does not convert.
Result callMethodUnguarded(QObject* target, const QString& name, const QVariantList& args);
// The names of the methods and properties, as declared.
QStringList memberNames(const QObject* target);

// Called by a member while it runs: the running call fails with `error`.
// Without a sub-system the error keeps the layer's own; without a code it gets
// DISP_E_EXCEPTION.
void raiseError(const Error& error);
void raiseError(const QString& subSystem, const QString& description, qint64 code = 0);

// Replaces how an exception that leaves a member becomes the call's error (a
// program hands it to its error handler here). An empty function restores the
// default.
using ExceptionTranslator = std::function<Error(std::exception_ptr)>;
void setExceptionTranslator(ExceptionTranslator translator);

// What runs on the stack of this thread, and when an object may go.
//
// One rule holds for every object of the main thread, a window and what it
// owns above all: it is deleted only when no handler of it, or of an object
// below it, is on the stack. Handlers are of two kinds:
// - a member run (MemberRun): a call by name (invokeMember, getProperty,
//   putProperty; the server counts the calls it serves from before the
//   member runs until the answer has gone out), a command a window runs for
//   a menu item, a button or a tool-bar button (ui::invokeMethod), and a
//   command a window runs on its own (a registered one, a context menu it
//   holds open);
// - an event handler (HandlerRun): every delivery of an event (a close, a
//   key or click into a menu, a tree's mouse press and the signals it
//   emits, a timer, a queued call), as the application's notify counts it
//   (ui::Application).
// Members and handlers that let events through while they run (a box, a
// dialog, an open menu, a wait for another program) meet calls, closes and
// deletions meanwhile. A deferred deletion (deleteLater, also Qt's own, a
// window's WA_DeleteOnClose) that comes while a handler of the object or
// below it runs is held back and posted anew once the last of them has
// returned; it then happens when the event loop goes on, after the
// outermost handler, never from a destructor deep in a stack. Runs are
// counted per thread; deletions are held back for the objects of the main
// thread.
class MemberRun {
public:
  explicit MemberRun(QObject* object);
  ~MemberRun();
  MemberRun(const MemberRun&) = delete;
  MemberRun& operator=(const MemberRun&) = delete;
};
class HandlerRun {
public:
  explicit HandlerRun(QObject* object);
  ~HandlerRun();
  HandlerRun(const HandlerRun&) = delete;
  HandlerRun& operator=(const HandlerRun&) = delete;
};
// Whether a member of `object`, or of an object below it, runs (on this
// thread). Event handlers are not counted: a window's timer asks this to
// know whether a command of the window runs.
bool memberRuns(const QObject* object);
// Whether a member or an event handler of `object`, or of an object below
// it, is on this thread's stack: whether it may not go now.
bool handlerRuns(const QObject* object);
// Calls `then` once no member of `object` or below it runs: at once when
// none does, else when the last such run ends. Not at all once `object` or
// `context` is gone.
void whenNoMemberRuns(QObject* object, QObject* context, std::function<void()> then);
// Deletes `object` at once when no member or event handler of `owner` (by
// default of the object itself) nor of the object is on the stack; else
// once the last of them has returned, from the event loop (see above).
void deleteWhenNoHandlerRuns(QObject* object, QObject* owner = nullptr);

// Marks `object` as handed over to the clients it is returned to: it is
// deleted when the last of them lets go. Answers `object`.
template <typename T> T* handOver(T* object);
void markHandedOver(QObject* object);
bool isHandedOver(const QObject* object);

template <typename T> T* handOver(T* object) {
  markHandedOver(object);
  return object;
}

} // namespace automation

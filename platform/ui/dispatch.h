#pragma once
// Calling a window's members by name, and opening window classes by name.
//
// Menu items, tool-bar buttons and push buttons name an event; the window that
// owns them runs its method of that name (a public Q_INVOKABLE method or
// slot, never a property, found without regard to case by the automation
// dispatcher, which also converts the arguments) or, when it has none and a
// window class of that name is registered, opens that class with the window
// as owner. One mechanism for every window of the suite. An exception that
// leaves the method leaves through the caller, to the application's handler.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class QObject;
class QWidget;

namespace ui {

// Whether `target` has a method `name` that takes `argCount` arguments (or
// has defaults down to that count), without case. Only methods declared
// below QObject are found; the most derived of the same name wins.
bool hasMethod(const QObject* target, const QString& name, int argCount = 0);

// Calls `name` on `target` with `args`, each converted to its parameter type
// (a QVariant parameter takes the value as it is). Returns false when there
// is no such method or an argument cannot be converted; `result` receives
// the method's return value (invalid for void; a returned object as QObject*).
// The call is a run of the target's member (automation::MemberRun): a
// deferred deletion of the target, or of a window holding it, that comes
// while the method's box or dialog waits takes effect once it has returned.
bool invokeMethod(QObject* target, const QString& name, const QVariantList& args = {},
                  QVariant* result = nullptr);

// Window classes by name. A factory builds the window with its owner.
using WindowFactory = std::function<QWidget*(QWidget* owner)>;
void registerWindowClass(const QString& name, WindowFactory factory);
bool hasWindowClass(const QString& name);
// The new window, shown; null when no class of that name is registered.
QWidget* openWindowClass(const QString& name, QWidget* owner);
// Window classes built with arguments besides the owner (a window on a
// given table, say). A class registered either way can be built either
// way: a factory without arguments ignores them, one with arguments gets
// none from openWindowClass.
using WindowFactoryWithArgs = std::function<QWidget*(QWidget* owner, const QVariantList& args)>;
void registerWindowClassWithArgs(const QString& name, WindowFactoryWithArgs factory);
// The new window, not shown yet; null when no class of that name is
// registered.
QWidget* createWindowClass(const QString& name, QWidget* owner, const QVariantList& args = {});

enum class DispatchResult { Method, WindowClass, NotFound };

// Resolves an event name for `owner`: its method of that name without
// arguments, else the window class of that name opened with `owner`.
// Nothing found: a box tells the user that the command is not available.
DispatchResult dispatchEvent(QWidget* owner, const QString& eventName);

// Connects every push button below `form` so that its click runs the
// method of `handler` named like the button (its object name). Buttons
// without such a method stay unconnected. Connecting twice is harmless.
void connectButtonsByName(QWidget* form, QObject* handler);

} // namespace ui

// Registers a window class constructible from (QWidget* owner) under its
// C++ name, at load time: CIVITECT_WINDOW_CLASS(WDLGPROJEKTLOESCHEN)
#define CIVITECT_WINDOW_CLASS(Class)                                                       \
  static const bool civitect_window_class_##Class = [] {                                   \
    ::ui::registerWindowClass(QStringLiteral(#Class),                                      \
                              [](QWidget* owner) -> QWidget* { return new Class(owner); }); \
    return true;                                                                           \
  }()

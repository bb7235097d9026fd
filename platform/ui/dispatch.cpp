#include "platform/ui/dispatch.h"

#include <QHash>
#include <QPushButton>
#include <QWidget>

#include "platform/automation/dispatcher.h"
#include "platform/ui/messagebox.h"

namespace ui {
namespace {

QHash<QString, WindowFactoryWithArgs>& windowClasses() {
  static QHash<QString, WindowFactoryWithArgs> classes;
  return classes;
}

} // namespace

bool hasMethod(const QObject* target, const QString& name, int argCount) {
  return target && automation::hasMethod(target, name.trimmed(), argCount);
}

bool invokeMethod(QObject* target, const QString& name, const QVariantList& args, QVariant* result) {
  if (!target) return false;
  // A box or dialog of the method lets calls through that may close its
  // window; the window stays until the method has returned.
  const automation::MemberRun run(target);
  const automation::Result r = automation::callMethodUnguarded(target, name.trimmed(), args);
  if (r.ok() && result) *result = r.value;
  return r.ok();
}

void registerWindowClass(const QString& name, WindowFactory factory) {
  windowClasses().insert(name.trimmed().toUpper(),
                         [factory = std::move(factory)](QWidget* owner, const QVariantList&) { return factory(owner); });
}

void registerWindowClassWithArgs(const QString& name, WindowFactoryWithArgs factory) {
  windowClasses().insert(name.trimmed().toUpper(), std::move(factory));
}

QWidget* createWindowClass(const QString& name, QWidget* owner, const QVariantList& args) {
  const auto it = windowClasses().constFind(name.trimmed().toUpper());
  return it == windowClasses().constEnd() ? nullptr : (*it)(owner, args);
}

bool hasWindowClass(const QString& name) {
  return windowClasses().contains(name.trimmed().toUpper());
}

QWidget* openWindowClass(const QString& name, QWidget* owner) {
  const auto it = windowClasses().constFind(name.trimmed().toUpper());
  if (it == windowClasses().constEnd()) return nullptr;
  QWidget* window = (*it)(owner, {});
  if (window && !window->isVisible()) window->show();
  return window;
}

DispatchResult dispatchEvent(QWidget* owner, const QString& eventName) {
  if (invokeMethod(owner, eventName)) return DispatchResult::Method;
  if (hasWindowClass(eventName)) {
    openWindowClass(eventName, owner);
    return DispatchResult::WindowClass;
  }
  warningBox(owner, QStringLiteral("Befehl nicht verfügbar"),
             QStringLiteral("Der Befehl \"%1\" ist in dieser Programmversion nicht verfügbar.")
                 .arg(eventName));
  return DispatchResult::NotFound;
}

void connectButtonsByName(QWidget* form, QObject* handler) {
  const auto buttons = form->findChildren<QPushButton*>();
  for (QPushButton* button : buttons) {
    if (button->objectName().isEmpty() || button->property("civitectConnected").toBool()) continue;
    if (!hasMethod(handler, button->objectName())) continue;
    button->setProperty("civitectConnected", true);
    QObject::connect(button, &QPushButton::clicked, handler,
                     [handler, name = button->objectName()] { invokeMethod(handler, name); });
  }
}

} // namespace ui

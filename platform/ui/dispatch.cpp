#include "platform/ui/dispatch.h"

#include <QPushButton>
#include <QHash>
#include <QMetaMethod>
#include <QWidget>

#include "platform/ui/messagebox.h"

namespace ui {
namespace {

QHash<QString, WindowFactory>& windowClasses() {
  static QHash<QString, WindowFactory> classes;
  return classes;
}

bool isCallable(const QMetaMethod& m) {
  return m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot;
}

} // namespace

int findMethod(const QObject* target, const QString& name, int argCount) {
  if (!target) return -1;
  const QMetaObject* mo = target->metaObject();
  const QByteArray wanted = name.trimmed().toLatin1().toUpper();
  // Most derived first, so an override of a base method wins.
  for (int i = mo->methodCount() - 1; i >= QObject::staticMetaObject.methodCount(); --i) {
    const QMetaMethod m = mo->method(i);
    if (!isCallable(m) || m.parameterCount() != argCount) continue;
    if (m.name().toUpper() == wanted) return i;
  }
  return -1;
}

bool hasMethod(const QObject* target, const QString& name, int argCount) {
  return findMethod(target, name, argCount) >= 0;
}

bool invokeMethod(QObject* target, const QString& name, const QVariantList& args, QVariant* result) {
  const int index = findMethod(target, name, int(args.size()));
  if (index < 0) return false;
  const QMetaMethod m = target->metaObject()->method(index);
  if (args.size() > 10) return false;

  QVariantList converted = args;
  QGenericArgument generic[10];
  for (int i = 0; i < int(args.size()); ++i) {
    const QMetaType type = m.parameterMetaType(i);
    if (type.id() == QMetaType::QVariant) {
      generic[i] = QGenericArgument("QVariant", &converted[i]);
      continue;
    }
    QVariant& v = converted[i];
    if (!v.isValid()) v = QVariant(type);
    else if (v.metaType() != type && !v.convert(type)) return false;
    generic[i] = QGenericArgument(type.name(), v.constData());
  }

  const QMetaType returnType = m.returnMetaType();
  QVariant returned;
  QGenericReturnArgument ret;
  if (returnType.isValid() && returnType.id() != QMetaType::Void) {
    returned = QVariant(returnType);
    ret = QGenericReturnArgument(returnType.name(), returned.data());
  }
  const bool ok = m.invoke(target, Qt::DirectConnection, ret, generic[0], generic[1], generic[2],
                           generic[3], generic[4], generic[5], generic[6], generic[7], generic[8],
                           generic[9]);
  if (ok && result) *result = returned;
  return ok;
}

void registerWindowClass(const QString& name, WindowFactory factory) {
  windowClasses().insert(name.trimmed().toUpper(), std::move(factory));
}

bool hasWindowClass(const QString& name) {
  return windowClasses().contains(name.trimmed().toUpper());
}

QWidget* openWindowClass(const QString& name, QWidget* owner) {
  const auto it = windowClasses().constFind(name.trimmed().toUpper());
  if (it == windowClasses().constEnd()) return nullptr;
  QWidget* window = (*it)(owner);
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

#include "acad/acadwindow.h"

#include <QApplication>
#include <QWidget>

#include "acad/acadglobals.h"

using automation::Object;

namespace {

QWidget* ownWindow(quint64 handle) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->internalWinId() != 0 && static_cast<quint64>(w->internalWinId()) == handle) return w;
  return nullptr;
}

// The AutoCAD that answers for the window: the bound one, else a running one.
Object runningAcad() {
  if (!goAcad.isNull()) return goAcad;
  const automation::Result bound = automation::getActiveObject(QStringLiteral("AutoCAD.Application"));
  return bound.ok() ? Object::from(bound.value) : Object();
}

quint64 acadWindowHandle(const Object& acad) {
  const automation::Result hwnd = acad.get(QStringLiteral("HWND"));
  return hwnd.ok() ? hwnd.value.toULongLong() : 0;
}

} // namespace

quint64 findTopLevelWindow(const QString& title) {
  if (title.isEmpty()) return 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle().compare(title, Qt::CaseInsensitive) == 0) return static_cast<quint64>(w->winId());
  const Object acad = runningAcad();
  if (acad.isNull()) return 0;
  const automation::Result caption = acad.get(QStringLiteral("CAPTION"));
  if (!caption.ok() || caption.value.toString().compare(title, Qt::CaseInsensitive) != 0) return 0;
  return acadWindowHandle(acad);
}

void showTopLevelWindow(quint64 handle, bool maximised) {
  if (QWidget* w = ownWindow(handle)) {
    maximised ? w->showMaximized() : w->showNormal();
    return;
  }
  const Object acad = runningAcad();
  if (acad.isNull() || acadWindowHandle(acad) != handle) return;
  // AutoCAD's window states: 1 normal, 3 maximised; both show the window.
  acad.put(QStringLiteral("WINDOWSTATE"), maximised ? 3 : 1);
}

bool setForegroundWindow(quint64 handle) {
  if (QWidget* w = ownWindow(handle)) {
    w->raise();
    w->activateWindow();
    return true;
  }
  const Object acad = runningAcad();
  return !acad.isNull() && acadWindowHandle(acad) == handle;
}

#include "lib/cv_acad/acadwindow.h"

#include "lib/cv_acad/cv_acad.h"

using automation::Object;

namespace {

// AutoCAD's window states.
constexpr int kNormal = 1;
constexpr int kMaximised = 3;

Object acadOrRunning(const Object& acad) { return acad.isNull() ? GetAcadApp() : acad; }

quint64 acadWindowHandle(const Object& acad) {
  const automation::Result hwnd = acad.get(QStringLiteral("HWND"));
  return hwnd.ok() ? hwnd.value.toULongLong() : 0;
}

// The AutoCAD whose main window is `handle`; null when it is none of AutoCAD's.
Object acadOwning(quint64 handle, const Object& acad) {
  const Object owner = acadOrRunning(acad);
  return !owner.isNull() && handle != 0 && acadWindowHandle(owner) == handle ? owner : Object();
}

} // namespace

quint64 findAcadWindow(const QString& title, const Object& acad) {
  if (title.isEmpty()) return 0;
  const Object owner = acadOrRunning(acad);
  if (owner.isNull()) return 0;
  const automation::Result caption = owner.get(QStringLiteral("CAPTION"));
  if (!caption.ok() || caption.value.toString().compare(title, Qt::CaseInsensitive) != 0) return 0;
  return acadWindowHandle(owner);
}

void showAcadWindow(quint64 handle, bool maximised, const Object& acad) {
  if (const Object owner = acadOwning(handle, acad); !owner.isNull())
    owner.put(QStringLiteral("WINDOWSTATE"), maximised ? kMaximised : kNormal);
}

bool setAcadForegroundWindow(quint64 handle, const Object& acad) {
  const Object owner = acadOwning(handle, acad);
  if (owner.isNull()) return false;
  const automation::Result visible = owner.get(QStringLiteral("VISIBLE"));
  const automation::Result state = owner.get(QStringLiteral("WINDOWSTATE"));
  // Assigning the state it has raises a shown window and activates it.
  if (visible.ok() && visible.value.toInt() == -1 && state.ok() &&
      (state.value.toInt() == kNormal || state.value.toInt() == kMaximised))
    owner.put(QStringLiteral("WINDOWSTATE"), state.value.toInt());
  return true;
}

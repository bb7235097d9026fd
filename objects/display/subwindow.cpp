/*
 * Prepares a sub-window's form and fits it over a placeholder found by control id. If the page is
 * no data window or has no such id, the form is still bound but the sub-window stays unplaced.
 */
#include "objects/display/subwindow.h"

#include "lib/kv_class/mydatawindow.h"
#include "objects/pickers/blockfiles.h"
#include "platform/ui/dialogunits.h"

void placeSubWindow(MyDataWindow* subWindow, QWidget* page, int id) {
  ui::applyDialogUnits(subWindow->form());
  subWindow->form()->setMinimumSize(subWindow->form()->size());
  subWindow->bindControls();
  guardBlockNameEdits(subWindow->form());
  auto* owner = qobject_cast<MyDataWindow*>(page);
  if (!owner) return;
  for (QWidget* w : owner->form()->findChildren<QWidget*>()) {
    if (w->property("controlId").toInt() != id) continue;
    // The parent is set before the geometry, which is relative to it. Qt hides a widget when its
    // parent changes, so the caller has to show it.
    subWindow->setParent(owner->form());
    subWindow->setGeometry(w->geometry());
    return;
  }
}

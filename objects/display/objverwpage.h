#pragma once
// The tab pages of object management: each is a data window over the
// object-management window's table server (the window is its owner), and
// answers the page protocol of the window:
//   3     the page was attached to the table or the current record changed:
//         load the record (the bound controls through the data window),
//         then re-check which controls apply;
//   9999  the object kind or a display flag may have changed: re-check;
//   -1    a sibling page changed what this page offers: re-check;
//   other codes are the table server's and go to the data window.
// A page reads the window's properties by name (NTOPO, the display flags,
// BUSY, LCLOSING, SUPPORTPATH, LINETYPES, CURRENTTAB, ATABS).
#include <QVariant>

#include "frame/shell/mytabcontrol.h"

class OBJVERWTABPAGE : public MYDATATABWINDOW {
  Q_OBJECT
public:
  // The owner is the object-management window; `id` the form's control id.
  explicit OBJVERWTABPAGE(QWidget* owner, int id = 0);

  void NOTIFY(int code, const QVariant& description = {}) override;
  // Sets the enabled state of the page's controls from the owner's
  // properties and the record. A page without controls has nothing to set.
  Q_INVOKABLE virtual void CHKCONTROLS() {}

protected:
  // The owner's property `name` (an invalid value without an owner).
  QVariant ownerValue(const char* name) const;
  bool ownerBusy() const { return ownerValue("BUSY").toBool(); }
  bool ownerClosing() const { return ownerValue("LCLOSING").toBool(); }
  // Lays out the page's form (dialog units) for the tab control.
  void prepareForm();
};

#pragma once
// The CAD controls by ProgID, as a host of ActiveX controls created them:
// `createControl` puts a new control of that ProgID into `container` (it
// fills it) and answers it, or null when no control of that ProgID is
// available. The ProgIDs compare without case; "AutoCAD.DWGThumbnailCTRL.1"
// and "AutoCAD.DWGThumbnailCTRL" make a DwgThumbnail, "AutoCAD.AcadColorCtrl"
// an AcadColorCtrl, "AutoCAD.HatchpatternCtrl.1" (and without ".1") a
// HatchPatternCtrl.
#include <QString>
#include <QWidget>
#include <functional>

namespace cadwidgets {

QWidget* createControl(const QString& progId, QWidget* container);

// Adds a control to the factory (the library's own are there from the start).
using ControlMaker = std::function<QWidget*(QWidget* parent)>;
void registerControl(const QString& progId, ControlMaker maker);

// For tests: makes the controls of `progId` unavailable (as an unregistered
// ActiveX control is), or available again.
void setControlMissing(const QString& progId, bool missing);

} // namespace cadwidgets

/*
 * Maps ProgIDs to functions that make a control, and places the new control in its container. One
 * shared Factory holds both the makers, found by the full upper-case ProgID, and the set of
 * controls marked missing, kept by base name without a version number. createControl() consults
 * both, so a change through the other two functions affects later creations, not controls that
 * exist.
 */
#include "platform/cadwidgets/controlfactory.h"

#include <QHash>
#include <QSet>
#include <QVBoxLayout>

#include "platform/cadwidgets/acicolorctrl.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/cadwidgets/hatchpatternctrl.h"

namespace cadwidgets {

namespace {

struct Factory {
  QHash<QString, ControlMaker> makers; // upper-case ProgID -> maker
  QSet<QString> missing;
  Factory() {
    const ControlMaker thumbnail = [](QWidget* parent) -> QWidget* { return new DwgThumbnail(parent); };
    makers.insert(QStringLiteral("AUTOCAD.DWGTHUMBNAILCTRL.1"), thumbnail);
    makers.insert(QStringLiteral("AUTOCAD.DWGTHUMBNAILCTRL"), thumbnail);
    makers.insert(QStringLiteral("AUTOCAD.ACADCOLORCTRL"), [](QWidget* parent) -> QWidget* { return new AcadColorCtrl(parent); });
    const ControlMaker hatch = [](QWidget* parent) -> QWidget* { return new HatchPatternCtrl(parent); };
    makers.insert(QStringLiteral("AUTOCAD.HATCHPATTERNCTRL.1"), hatch);
    makers.insert(QStringLiteral("AUTOCAD.HATCHPATTERNCTRL"), hatch);
  }
};

// Built on first use, so a registration during static initialisation elsewhere already finds the
// built-in makers.
Factory& factory() {
  static Factory f;
  return f;
}

// "AutoCAD.DWGThumbnailCTRL.1" and "AutoCAD.DWGThumbnailCTRL" are one control.
QString baseName(const QString& upper) {
  // Only a numeric last part is cut: "AUTOCAD.HATCHPATTERNCTRL.1" loses ".1", while
  // "AUTOCAD.ACADCOLORCTRL" stays whole.
  const qsizetype dot = upper.lastIndexOf(QLatin1Char('.'));
  bool number = false;
  if (dot > 0) upper.mid(dot + 1).toInt(&number);
  return number ? upper.left(dot) : upper;
}

} // namespace

QWidget* createControl(const QString& progId, QWidget* container) {
  const QString key = progId.trimmed().toUpper();
  Factory& f = factory();
  const auto it = f.makers.constFind(key);
  if (it == f.makers.constEnd() || f.missing.contains(baseName(key)) || !container) return nullptr;
  QWidget* control = (*it)(container);
  if (!control) return nullptr;
  auto* layout = qobject_cast<QVBoxLayout*>(container->layout());
  // A container with a layout of another kind keeps it; the control is then just a child widget,
  // not placed by that layout.
  if (!layout && !container->layout()) {
    layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  if (layout) layout->addWidget(control);
  // Qt leaves a child hidden when it is added to a parent already on screen, hence the explicit
  // show().
  control->show();
  return control;
}

void registerControl(const QString& progId, ControlMaker maker) {
  // An existing maker under the same ProgID is replaced.
  factory().makers.insert(progId.trimmed().toUpper(), std::move(maker));
}

void setControlMissing(const QString& progId, bool missing) {
  // Marking either spelling hides both; the makers stay, so the control can come back.
  const QString key = baseName(progId.trimmed().toUpper());
  if (missing) factory().missing.insert(key);
  else factory().missing.remove(key);
}

} // namespace cadwidgets

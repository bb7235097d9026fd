/*
 * Common base of the display pages: it routes the owner window's notifications into loading the
 * record and re-checking the controls, and offers the chooser and preview steps the pages share.
 * State such as the current tab, the line types and the support path stays in the owner and is
 * read by property name at each use. A derived page sets up its form first and then calls
 * prepareForm; its own rules go into CHKCONTROLS, which is reached through checkControls.
 */
#include "objects/display/objverwpage.h"

#include <QLineEdit>

#include "frame/globals/errorblock.h"
#include "objects/pickers/blockfiles.h"
#include "objects/pickers/linetypechoice.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/dialogunits.h"

OBJVERWTABPAGE::OBJVERWTABPAGE(QWidget* owner, int /*id*/) : MYDATATABWINDOW(owner) {}

QVariant OBJVERWTABPAGE::ownerValue(const char* name) const {
  return OWNER() ? OWNER()->property(name) : QVariant();
}

bool OBJVERWTABPAGE::isCurrentPage() const {
  const QList<QObject*> pages = ownerValue("ATABS").value<QList<QObject*>>();
  const int current = ownerValue("CURRENTTAB").toInt();
  // CURRENTTAB counts from 1, so tab 3 is entry 2 of ATABS. A number past the end yields null from
  // value(), which never equals this page.
  return current >= 1 && pages.value(current - 1) == this;
}

void OBJVERWTABPAGE::prepareForm() {
  ui::applyDialogUnits(form());
  // The size after the dialog-unit layout becomes both the minimum and the design size, so the
  // layout has to run first.
  form()->setMinimumSize(form()->size());
  setDesignSize(form()->size());
  bindControls();
  guardBlockNameEdits(form());
}

void OBJVERWTABPAGE::checkControls() {
  CHKCONTROLS();
  // Comes after CHKCONTROLS because the page's own rules may have enabled controls that a detached
  // page must not offer.
  if (!SERVER() && isCurrentPage()) DisableControls();
}

void OBJVERWTABPAGE::NOTIFY(int code, const QVariant& description) {
  switch (code) {
  case 3:
    // The base class loads the record first, so the re-check works on the new values.
    MYDATATABWINDOW::NOTIFY(code, description);
    checkControls();
    break;
  case 9999:
  case -1: checkControls(); break;
  default: MYDATATABWINDOW::NOTIFY(code, description); break;
  }
}

void OBJVERWTABPAGE::switchHalf(QWidget* half, bool enabled) {
  if (!half) return;
  half->setEnabled(enabled);
  // Each control is set by itself: in Qt a child that was disabled explicitly stays disabled when
  // its parent is enabled again.
  for (QWidget* w : half->findChildren<QWidget*>()) w->setEnabled(enabled);
}

namespace {
// The property `name` of the nearest window at or above `owner` that has it.
QVariant windowValue(QWidget* owner, const char* name) {
  // A sub-window's owner may lack the property, so the search climbs the parents until one returns
  // a valid value.
  for (QWidget* w = owner; w; w = w->parentWidget())
    if (const QVariant value = w->property(name); value.isValid()) return value;
  return {};
}
} // namespace

void OBJVERWTABPAGE::switchHalfOnce(QWidget* half, QWidget* member, bool enabled) {
  // When both already have the wanted state nothing is touched, so controls in the half that were
  // set singly keep their state.
  if (half && (IsEnabled(half) != enabled || (member && IsEnabled(member) != enabled))) switchHalf(half, enabled);
}

QStringList OBJVERWTABPAGE::supportPath() const { return windowValue(OWNER(), "SUPPORTPATH").toStringList(); }

QStringList OBJVERWTABPAGE::lineTypes() const { return windowValue(OWNER(), "LINETYPES").toStringList(); }

bool OBJVERWTABPAGE::chooseLineType(const QString& field, QLineEdit* edit) {
  const QString chosen = CHOOSELINETYPE(this, lineTypes());
  if (chosen.isEmpty()) return false;
  // a choice its field cannot hold is refused (FIELDPUT tells), and nothing changes
  if (!field.isEmpty() && SERVER() && !FIELDPUT(field, chosen)) return false;
  // The edit changes only after the field has accepted the text, so the two cannot differ after a
  // refusal.
  if (edit) edit->setText(chosen);
  return true;
}

bool OBJVERWTABPAGE::chooseBlock(const QString& field, QLineEdit* edit, cadwidgets::DwgThumbnail* preview) {
  // the chooser opens on the object's block
  const QString current = !field.isEmpty() && SERVER() ? SERVER()->FIELDGET(field).toString() : edit ? edit->text() : QString();
  WDLGDWGCHOICE chooser(this, supportPath(), current.trimmed());
  chooser.SHOW();
  const QString block = chooser.DWG().trimmed();
  // a drawing whose file name is no block name (it holds ":" or "\")
  if (block.isEmpty() || !acceptBlockName(this, block)) return false;
  // a name its field cannot hold is refused (FIELDPUT tells), and nothing changes
  if (!field.isEmpty() && SERVER() && !FIELDPUT(field, block)) return false;
  if (edit) edit->setText(block);
  // the user picked this drawing: one whose preview cannot be shown is named now
  if (const QString drawing = findBlockDrawing(supportPath(), block); !drawing.isEmpty()) {
    // The name is already stored here, so a preview error is reported but does not undo the
    // choice. This trial load is needed because showBlockPreview swallows the same error silently.
    try {
      cadwidgets::DwgThumbnail::previewOf(drawing);
    } catch (const cadwidgets::ControlError&) {
      errorBlock()(errorObjectOfException(std::current_exception()));
    }
  }
  if (preview) showBlockPreview(preview, block);
  return true;
}

QString OBJVERWTABPAGE::showBlockPreview(cadwidgets::DwgThumbnail* preview, const QString& name) {
  if (!preview) return QString();
  const QString path = findBlockDrawing(supportPath(), name);
  try {
    preview->setDwgFileName(path);
  } catch (const cadwidgets::ControlError&) {
    // Empties the control, so the drawing of the previous record does not stay beside the new
    // name.
    preview->setDwgFileName(QString());
    return QString();
  }
  return path;
}

QWidget* OBJVERWTABPAGE::embedControl(const QString& container, const QString& progId) {
  auto* holder = form()->findChild<QWidget*>(container);
  // A missing container gives null just as an unavailable control does, so callers have to check
  // the result.
  return holder ? cadwidgets::createControl(progId, holder) : nullptr;
}

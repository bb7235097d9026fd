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
//
// Only the page on display is attached to the table. Should the window
// leave it detached, the page takes no input: its re-check disables every
// control, so no edit or click of the user goes nowhere.
#include <QStringList>
#include <QVariant>

#include "frame/shell/mytabcontrol.h"

class QLineEdit;
namespace cadwidgets {
class DwgThumbnail;
}

class OBJVERWTABPAGE : public MYDATATABWINDOW {
  Q_OBJECT
public:
  // The owner is the object-management window; `id` the form's control id.
  explicit OBJVERWTABPAGE(QWidget* owner, int id = 0);

  void NOTIFY(int code, const QVariant& description = {}) override;
  // Sets the enabled state of the page's controls from the owner's
  // properties; without rules of its own every control is usable.
  Q_INVOKABLE virtual void CHKCONTROLS() { EnableControls(); }
  // Whether the page is the one on display (the owner's CURRENTTAB).
  bool isCurrentPage() const;

protected:
  // The owner's property `name` (an invalid value without an owner).
  QVariant ownerValue(const char* name) const;
  bool ownerFlag(const char* name) const { return ownerValue(name).toBool(); }
  int ownerKind() const { return ownerValue("NTOPO").toInt(); }
  bool ownerBusy() const { return ownerValue("BUSY").toBool(); }
  bool ownerClosing() const { return ownerValue("LCLOSING").toBool(); }
  // Lays out the page's form (dialog units) for the tab control and binds
  // it; its block-name edits take names only (guardBlockNameEdits).
  void prepareForm();
  // CHKCONTROLS, then every control off while the page on display is
  // detached from the table.
  void checkControls();

  // Switches one half of a page (the black/white or the colour version) as
  // a whole: `half`, its group box, and every control in it, hidden ones
  // included (enabling does not show them).
  static void switchHalf(QWidget* half, bool enabled);
  // switchHalf, only when the half is not in that state yet: its group box
  // stands for it, and `member` too, since DisableControls switches every
  // control on its own.
  static void switchHalfOnce(QWidget* half, QWidget* member, bool enabled);

  // The folders of the AutoCAD support path (the owner window's, or its
  // owner's for a sub-window).
  QStringList supportPath() const;
  // A block button: the block chooser over the support path, opened on the
  // object's block (`field` of the current record, else the text of
  // `edit`). A chosen block (the name trimmed, not empty) goes into `field`
  // of the current record, into `edit` and into `preview`, each when given;
  // true then. A chosen drawing whose preview cannot be shown goes to the
  // application's error handling, which names it. Nothing changes when the
  // chooser ends without a choice, for a drawing whose name is no block
  // name, nor when the field cannot hold the name (a box says so).
  bool chooseBlock(const QString& field, QLineEdit* edit = nullptr, cadwidgets::DwgThumbnail* preview = nullptr);
  // A block preview: `preview` shows the drawing of block `name` found along
  // the support path (findBlockDrawing), nothing when no folder holds it or
  // the control cannot show the drawing (no box: the preview follows the
  // record). Returns the path shown, empty when none.
  QString showBlockPreview(cadwidgets::DwgThumbnail* preview, const QString& name);
  // The line types of the window (its LINETYPES, or its owner's for a
  // sub-window).
  QStringList lineTypes() const;
  // A line-type button: the line-type choice over the window's line types.
  // A usable choice goes, as chosen, into `field` of the current record and
  // into `edit`; true then. Nothing changes otherwise (a line type its field
  // cannot hold is refused with the box).
  bool chooseLineType(const QString& field, QLineEdit* edit);
  // The control of `progId` created in the form's container `container`
  // (a control name); null when the control is not available.
  QWidget* embedControl(const QString& container, const QString& progId);
};

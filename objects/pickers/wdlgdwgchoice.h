#pragma once
// The block chooser "Datei für Block wählen...": every drawing (*.DWG) of a
// list of folders (the AutoCAD support path), sorted by name, in a list and
// in a scrollable grid of nine DWG thumbnails; hands back the chosen
// drawing as a block name (DWG: no folder, upper case, without its ending
// ".DWG"). Every block button of the display pages runs it.
//
// The choice is one entry of the list: a click on a thumbnail or on a row,
// a move through the list with the keyboard, and a double-click on a
// thumbnail (which also ends the dialog) choose; the frame marks the chosen
// drawing wherever it stands in the grid, and "OK" hands back what it
// marks. "Abbrechen", Escape and the close box hand back nothing. The
// dialog opens on the object's current block where the list holds it (its
// row selected, its drawing framed in the first position), else on the
// first drawing. The folders are listed once, when the dialog is built; an
// empty folder entry is no folder. A drawing whose preview cannot be shown
// is listed with an empty thumbnail, without a box.
#include <QList>
#include <QStringList>

#include "lib/kv_class/mydialogwindow.h"

class QGroupBox;
namespace Ui {
class WDLGDWGCHOICE_VO;
}
namespace cadwidgets {
class DwgThumbnail;
}

class WDLGDWGCHOICE : public MyDialogWindow {
  Q_OBJECT
public:
  // One drawing found: its file name as the folder lists it, and the folder
  // as the caller passed it.
  struct Entry {
    QString file;
    QString folder;
  };

  // `owner` shows the wait pointer while the folders are listed; `current`
  // is the block the object has (a block name, any case), chosen at once
  // when a drawing of that name is listed.
  WDLGDWGCHOICE(QWidget* owner, const QStringList& folders, const QString& current = QString());
  ~WDLGDWGCHOICE() override;

  // Runs the dialog modally; returns at once when it ended while it was
  // built (the thumbnail control is missing).
  int SHOW();
  // The block name of the choice: empty when nothing was chosen.
  QString DWG();
  // The block name of a drawing's file name: upper case, without its
  // ending ".DWG".
  static QString blockOfFile(const QString& file);
  // The choice: folder, "\" and file after a thumbnail click, the file
  // alone after a choice in the list, empty after "Abbrechen".
  QString CDWG() const { return m_cdwg; }
  const QList<Entry>& AFILES() const { return m_files; }

  Q_INVOKABLE void PBOK();
  Q_INVOKABLE void PBABBRUCH();
  // Thumbnail `k` (1 to 9) clicked or double-clicked.
  void OCXDWGCLICK(int k);
  void OCXDWGDBLCLICK(int k);
  // Row `row` (from 0) of the list chosen, by the mouse or the keyboard.
  void LISTVIEWMOUSEBUTTONDOWN(int row);
  // Fills the nine thumbnails from the scroll bar's value.
  void SHOWPREVIEW();

  cadwidgets::DwgThumbnail* thumbnail(int k) const;
  QGroupBox* frame(int k) const;
  // The path thumbnail `k` was given (empty when none).
  QString thumbnailPath(int k) const;
  Ui::WDLGDWGCHOICE_VO* form() const { return m_ui; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BUILDLISTVIEWCOLUMNS();
  void BUILDLISTVIEWITEMS();
  void VERTICALSCROLL();
  void HIDEGROUPBOX();
  void SELECTINLISTVIEW();
  // Puts the frame on the chosen entry when it stands in the grid.
  void markChoice();
  void choose(int entry, const QString& cdwg);
  void setThumbnail(int k, const QString& path);

  Ui::WDLGDWGCHOICE_VO* m_ui;
  QList<Entry> m_files;
  QString m_cdwg;
  int m_chosen = 0; // the chosen entry of m_files, from 1; 0: none
  QList<cadwidgets::DwgThumbnail*> m_thumbnails;
  QStringList m_paths;
  bool m_endedWhileBuilt = false;
  bool m_syncing = false; // the program moves the list or the scroll bar
};

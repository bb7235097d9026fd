#pragma once
// The maintenance window of the designations table CVNT of the work folder:
// the whole table as a grid (and a form) in which the fields are edited in
// place, with the record menu of the table windows; "&Elemente anzeigen"
// shows the current record's drawing element in AutoCAD.
#include <optional>

#include "frame/shell/myshellwindow.h"

class WDTAFESTSETZ : public CVDATAWINDOW {
  Q_OBJECT
public:
  explicit WDTAFESTSETZ(STANDARDSHELLWINDOW* owner);

  // Saves the current record (a refused lock is told), switches the view,
  // and lets the grid show the record anew.
  Q_INVOKABLE void VIEWAS(int view);
  Q_INVOKABLE void VIEWTABLE() { VIEWAS(BROWSEVIEW); }
  Q_INVOKABLE void VIEWFORM() { VIEWAS(FORMVIEW); }
  // Saves the current record; the window always closes.
  Q_INVOKABLE bool QUERYCLOSE();
  // Sends AutoCAD "(C:OBZEIG \"<OBJ_ID>\") " for the current record; a
  // handle no LISP string carries sends nothing, and a warning says why.
  Q_INVOKABLE void DDEOBJZEIG();

  // The command line DDEOBJZEIG sends for a handle; nothing, with the
  // reason in `refusal`, for one no LISP string carries.
  static std::optional<QString> showElementCommand(const QString& objId, QString* refusal = nullptr);

protected:
  void closeEvent(QCloseEvent* event) override;
};

// Opens the designations window from the shell (its EXTRASFESTSETZUNGEN):
// the work folder made current, the grid view, shown. A table that cannot
// be opened is told and no window opens (null).
QWidget* openDesignationsWindow(QWidget* shell);
// Registers the window class WDTAFESTSETZ, which opens it so.
void registerDesignationsWindow();

#pragma once
// The window of one open project: a data window over its own project table
// server (PM_DB) standing on the project's record, with a tab control of
// seven pages (information, drawings and the five file pages). It registers
// with the shell window as an open project, makes itself the active project
// when it is built and whenever it is activated, and leaves the shell's
// lists when it closes. Closing the last project hides AutoCAD.
//
// The CAD side reaches the active project window through the application
// object's APPLICATIONWINDOW and its ACTIVEDOCUMENT and sends it the
// requests below by name: the balance tables (balancerequests.cpp) and the
// balance window, object list and Topobase (balancewindowrequests.cpp).
#include <QIcon>
#include <QList>
#include <QPointer>

#include "project/window/wdtapm_vo.h"

class FLSERVER;
class MYSHELLWINDOW;
class PM_DB;
class dbFestsetz;

class WDTAPM : public WDTAPM_VO {
  Q_OBJECT
  Q_PROPERTY(QString CZEICHNUNG READ CZEICHNUNG WRITE setCZEICHNUNG)
  Q_PROPERTY(bool LPROTOTYP READ LPROTOTYP WRITE setLPROTOTYP)
  Q_PROPERTY(bool LDWGSTART READ LDWGSTART WRITE setLDWGSTART)
  Q_PROPERTY(QString Z_PFAD READ Z_PFAD)
  Q_PROPERTY(QString R_PFAD READ R_PFAD)
  Q_PROPERTY(QString S_PFAD READ S_PFAD)
  Q_PROPERTY(QString T_PFAD READ T_PFAD)
  Q_PROPERTY(QString K_PFAD READ K_PFAD)
  Q_PROPERTY(QString M_PFAD READ M_PFAD)
  Q_PROPERTY(QString TESTSTRING READ TESTSTRING)
  // The balance window and the object list the requests opened (none: NIL).
  Q_PROPERTY(QObject* BALANCEWINDOW READ balanceWindow)
  Q_PROPERTY(QObject* OBJECTLIST READ objectList)
public:
  // Opens the project `name` (sought upper-cased, as a whole, in the
  // project table), builds the pages, selects the page of the tab symbol
  // `tab` (TAB_INFO, ZEICHNUNGEN, RASTER, SACHDATEN, TEXTE, TABELLEN,
  // MULTIMEDIA; without case) and hands it `file` to open at once. A name
  // that is no project leaves the window without a record, unregistered.
  WDTAPM(MYSHELLWINDOW* shell, const QString& name, const QString& tab = QString(), const QString& file = QString());
  ~WDTAPM() override;

  // The shell's check after building the window: the project's name
  // without trailing blanks when the window found `key` (answered once),
  // empty otherwise. A window that has found its project stays on it:
  // asked again, or for another project, it answers empty.
  Q_INVOKABLE QString FINDPROJECT(const QString& key);

  QString CZEICHNUNG() const { return m_zeichnung; }
  void setCZEICHNUNG(const QString& name) { m_zeichnung = name; }
  bool LPROTOTYP() const { return m_prototyp; }
  void setLPROTOTYP(bool use) { m_prototyp = use; }
  bool LDWGSTART() const { return m_dwgStart; }
  void setLDWGSTART(bool running) { m_dwgStart = running; }
  // The project's folders as the record holds them, without trailing blanks.
  QString Z_PFAD() const { return field(QStringLiteral("Z_PFAD")); }
  QString R_PFAD() const { return field(QStringLiteral("R_PFAD")); }
  QString S_PFAD() const { return field(QStringLiteral("S_PFAD")); }
  QString T_PFAD() const { return field(QStringLiteral("T_PFAD")); }
  QString K_PFAD() const { return field(QStringLiteral("K_PFAD")); }
  QString M_PFAD() const { return field(QStringLiteral("M_PFAD")); }
  // "Ich bin das Projekt " and the window's caption.
  QString TESTSTRING() const { return QStringLiteral("Ich bin das Projekt ") + windowTitle(); }

  // The balance tables (balancerequests.cpp). Flags answer "1" or "0".
  // CREATEDB: creates the table S_PFAD + kind + "_" + name (decimals of
  // FLAECHE as text) and opens it; "0" when it could not be created (no
  // table is open then).
  Q_INVOKABLE QString CREATEDB(const QVariant& name = {}, const QVariant& decimals = {}, const QVariant& kind = {});
  // OPENDB: opens an existing table and goes to its first record.
  Q_INVOKABLE QString OPENDB(const QVariant& name = {}, const QVariant& kind = {});
  // CLOSEDB: closes the table ("1" when one was open) and the profile's
  // object table.
  Q_INVOKABLE QString CLOSEDB();
  // WRITEDB: writes the record of the drawing object `handle` (one per
  // handle); values 1 to 3 left out come from the profile. Always "1".
  Q_INVOKABLE QString WRITEDB(const QVariant& code = {}, const QVariant& description = {}, const QVariant& value = {},
                              const QVariant& handle = {}, const QVariant& type = {}, const QVariant& count = {},
                              const QVariant& value1 = {}, const QVariant& value2 = {}, const QVariant& value3 = {});
  Q_INVOKABLE QString GOTOPDB();
  Q_INVOKABLE void SKIPDB();
  // The first key number after the current one's group; "" at the end.
  Q_INVOKABLE QString NEXTCODEDB();
  // A field of the current record (texts trimmed); NIL for a field the
  // table lacks.
  Q_INVOKABLE QVariant FIELDGETDB(const QVariant& fieldName = {});
  // Numbers the records 1, 2 … in key-number order; the last number (1 for
  // an empty table, 0 without a table).
  Q_INVOKABLE int NUMDB();
  Q_INVOKABLE QString GETHANDLE();
  Q_INVOKABLE int GETLFDNUM();

  // The balance window, the object list and Topobase
  // (balancewindowrequests.cpp).
  Q_INVOKABLE void SHOWOBJLIST(const QVariant& name = {});
  Q_INVOKABLE int SHOWFLBIL(const QVariant& name = {});
  Q_INVOKABLE void HIDEFLBIL();
  Q_INVOKABLE void REFRESHFLBIL();
  Q_INVOKABLE void WRITE2TB();
  Q_INVOKABLE void TBDWT();
  // Inserts every drawing of the GFK folder into AutoCAD's active drawing
  // and saves it, after the user's OK; always false. A drawing whose name
  // no AutoLISP string carries sends nothing, and a box names it.
  Q_INVOKABLE bool CREATETBPROTOTYP();

  // The close query: when the project's record has unsaved edits, asks
  // "Soll ich die geänderten Daten speichern?" (Yes stores them as the
  // information page does, No drops them, Cancel keeps the window); false
  // keeps the window open.
  Q_INVOKABLE bool QUERYCLOSE();

  FLSERVER* balanceTable() const { return m_balance; }
  dbFestsetz* profileObjects() const { return m_objects; }
  QWidget* balanceWindow() const { return m_balanceWindow; }
  QWidget* objectList() const { return m_objectList; }

  QString tab() const { return m_tab; }
  QString startFile() const { return m_file; }
  // The name the project was opened under (empty when it was not found).
  QString projectName() const { return m_name; }
  // The shared image list of the tabs and the file lists.
  const QList<QIcon>& imageList() const { return m_images; }

protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

private:
  QString field(const QString& name) const;
  void buildPages();
  // Makes this window's project the shell's active project and points
  // AutoCAD's plot styles at its drawings folder when the user wants that.
  void activated();
  void showStatus(const QString& text) const;
  void closeBalanceTable();
  void openProfileObjects();
  // Whether the area, length or quantity table of that balance is there
  // (never for a name holding a folder).
  bool anyBalanceTable(const QString& name) const;
  void endObjectList();
  // Lets go of the balance window: at once, or, while it waits in a modal
  // dialog of its own, hidden now and deleted when the dialog is done.
  void releaseBalanceWindow();

  MYSHELLWINDOW* m_shell;
  QString m_key;  // the upper-cased name the window was built for
  QString m_name; // the project's name, as found
  QString m_tab, m_file, m_zeichnung;
  QList<QIcon> m_images;
  bool m_prototyp = true;
  bool m_dwgStart = false;
  bool m_found = false;
  bool m_answered = false;
  bool m_registered = false;
  FLSERVER* m_balance = nullptr;
  dbFestsetz* m_objects = nullptr;
  QPointer<QWidget> m_balanceWindow, m_objectList;
  int m_balanceWindowLevel = 0; // the event loop's depth when it was built
};

// Lets the shell window build project windows.
void registerProjectWindow();

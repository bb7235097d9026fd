#pragma once
// The shell window: the program's main window, a multiple-document frame with
// the main menu and tool bar (MNUENHANCED), a status bar with a clock, two
// version items and a hidden progress bar that other windows borrow, the
// table windows opened from dropped or chosen DBF files, and the bookkeeping
// of the open project windows.
//
// Menu commands arrive as event names (MENUCOMMAND) and run the window's
// method of that name or open the window class of that name; commands of
// subsystems that register their windows later find no class yet and say so.
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <functional>

#include "frame/shell/shellmenu.h"
#include "platform/automation/object.h"
#include "lib/kv_class/mydatawindow.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class STDDATAWINDOW;

// A collection of objects by text key, as automation clients enumerate it.
class AutomationCollection : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  Q_INVOKABLE void Add(const QString& key, QObject* item);
  Q_INVOKABLE bool Remove(const QString& key);
  // The element under `key` (exactly), null when there is none.
  Q_INVOKABLE QObject* Item(const QString& key) const;
  Q_INVOKABLE int Count() const { return int(m_items.size()); }
  QStringList keys() const;

private:
  QList<QPair<QString, QPointer<QObject>>> m_items;
};

class STANDARDSHELLWINDOW : public QMainWindow {
  Q_OBJECT
public:
  explicit STANDARDSHELLWINDOW(QObject* owner = nullptr);
  ~STANDARDSHELLWINDOW() override;

  QObject* applicationObject() const { return m_application; }
  QMdiArea* mdiArea() const { return m_mdi; }
  const QList<STDDATAWINDOW*>& ADATAWINDOWS() const { return m_dataWindows; }

  // Places a child window in the frame. Every child goes through here: its
  // frame's own Ctrl+F4 is taken off, so the shell's accelerator holds.
  QMdiSubWindow* addChildWindow(QWidget* window);

  Q_INVOKABLE void ENDWINDOW() { close(); }
  Q_INVOKABLE void FILEEXIT() { ENDWINDOW(); }
  Q_INVOKABLE void WINDOWCASCADE();
  Q_INVOKABLE void WINDOWTILE();
  Q_INVOKABLE void WINDOWICON();
  Q_INVOKABLE void DOOPENFILE(const QString& name, bool readOnly = false);
  Q_INVOKABLE void DROP(const QStringList& files);
  Q_INVOKABLE void FILEOPEN();
  Q_INVOKABLE STDDATAWINDOW* NEWDATAWINDOW(const QString& name, bool readOnly);
  Q_INVOKABLE void REMOVECHILD(QObject* window);
  Q_INVOKABLE void CLOSEALL();
  Q_INVOKABLE void FILEPRINTERSETUP();
  Q_INVOKABLE void EXPLORER();
  Q_INVOKABLE void DATEIMANAGER();

  // The close query; the shut-down's confirmation and geometry saving
  // extend it. The window closes only when it agrees.
  Q_INVOKABLE virtual bool QUERYCLOSE() { return true; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  QObject* m_application;
  QMdiArea* m_mdi;
  QList<STDDATAWINDOW*> m_dataWindows;
};

class MYSHELLWINDOW : public STANDARDSHELLWINDOW {
  Q_OBJECT
  // What automation clients read and write by name.
  Q_PROPERTY(QString ACTIVEDOCUMENTNAME READ ACTIVEDOCUMENTNAME WRITE setACTIVEDOCUMENTNAME)
  Q_PROPERTY(QObject* ACTIVEDOCUMENT READ ACTIVEDOCUMENT)
  Q_PROPERTY(QObject* OPENPROJECTS READ openProjectsObject)
  Q_PROPERTY(QObject* MENU READ menuObject)
  Q_PROPERTY(QString AKTIVESPROJEKT READ AKTIVESPROJEKT WRITE setAKTIVESPROJEKT)
  Q_PROPERTY(bool PROJEKTCHANGED READ PROJEKTCHANGED WRITE setPROJEKTCHANGED)
  // The open load or delete dialog or project explorer, null when none is open.
  Q_PROPERTY(QObject* NPROJEKTLADEN READ nprojektLadenObject)
  Q_PROPERTY(bool LREORGEXIT READ LREORGEXIT WRITE setLREORGEXIT)
public:
  explicit MYSHELLWINDOW(QObject* owner = nullptr);
  // The child windows go first, while the lists they leave still exist.
  ~MYSHELLWINDOW() override;

  MNUENHANCED* menu() const { return m_menu; }

  // Menu commands: traces the event and resolves it by name.
  Q_INVOKABLE void MENUCOMMAND(const QString& event);
  Q_INVOKABLE void AUSIS();
  Q_INVOKABLE void EXTRASVOREINSTELLUNGEN();
  Q_INVOKABLE void EXTRASVERZEICHNISSE();
  // The object-profile manager (window class WDTAOBJEKTPROFIL), a further
  // one at every call; the designations table window (WDTAFESTSETZ) with
  // the work folder made current.
  Q_INVOKABLE void OBJEKTPROFILE();
  Q_INVOKABLE QObject* EXTRASFESTSETZUNGEN();
  Q_INVOKABLE void CHKSYSTEMPATHS(const QVariant& unused = {});
  Q_INVOKABLE void ANWENDUNGEN_SICAD();
  Q_INVOKABLE void ANWENDUNGEN_EDBS();
  Q_INVOKABLE void AUTOCADANZEIGEN();
  Q_INVOKABLE void CREATEMENUBITMAPS() {}
  // Law texts, help, About (shellhelp.cpp).
  Q_INVOKABLE void GESETZEBAUGB();
  Q_INVOKABLE void GESETZEBAUNVO();
  Q_INVOKABLE void GESETZEBNATSCHG();
  Q_INVOKABLE void GESETZEBBODSCHG();
  Q_INVOKABLE void GESETZEBAUGBMASSNAHMENG();
  Q_INVOKABLE void CVNTDDEHLP();
  Q_INVOKABLE void VEXA_INFO();
  Q_INVOKABLE void SHOWMEMORY();
  // The online update (shellhelp.cpp): the start-up's silent check, the
  // menu's check with messages, and TEST, silent too.
  Q_INVOKABLE void CHKFORUPDATE(bool showMessages = false);
  Q_INVOKABLE void ONLINEUPDATE() { CHKFORUPDATE(true); }
  // Named so that test frameworks' TEST macro leaves it alone; found by name as TEST.
  Q_INVOKABLE void Test() { CHKFORUPDATE(false); }
  // The Internet menu's web page and support mail, the point import, the
  // printed structure of the object tables.
  Q_INVOKABLE void GOWWW();
  Q_INVOKABLE void MAILTOSUPPORT();
  Q_INVOKABLE void PUNKTIMPORT();
  Q_INVOKABLE void PRINTCVNTSTRUCTURE();
  QString supportNotes() const;
  static QString supportMailLink();
  // Open and recent projects (openprojects.cpp). The project window comes
  // from a factory the project window's library installs: it makes sure of
  // the project's drawing table, builds the window with the shell, the
  // search key, the tab and the file, and the window answers
  // FINDPROJECT(key) with the project's name (empty when not found).
  using ProjectWindowFactory =
      std::function<QWidget*(MYSHELLWINDOW* shell, const QString& key, const QString& tab, const QString& file)>;
  static void setProjectWindowFactory(ProjectWindowFactory factory);
  Q_INVOKABLE void DATEIPROJEKTBEARBEITEN(const QString& name, const QString& tab = QString(),
                                          const QString& file = QString());
  Q_INVOKABLE void OPENPROJECT1() { openRecent(1); }
  Q_INVOKABLE void OPENPROJECT2() { openRecent(2); }
  Q_INVOKABLE void OPENPROJECT3() { openRecent(3); }
  Q_INVOKABLE void OPENPROJECT4() { openRecent(4); }
  Q_INVOKABLE void OPENPROJECT5() { openRecent(5); }
  void ADDPROJEKT(const QString& name, QWidget* window);
  // The number of open projects left.
  Q_INVOKABLE int REMOVEPROJEKT(const QString& name);
  // Removes the pair of this project window, whatever its record is called
  // by now; the number of open projects left.
  int removeProjectWindow(QWidget* window);
  // Whether a project of that name is open: the name as it stands, or
  // upper-cased as the tables do it or as Qt does it ("ß" to "SS").
  Q_INVOKABLE bool ISOPENPROJEKT(const QString& name) const;
  Q_INVOKABLE void CLOSEPROJEKT();
  Q_INVOKABLE void DATEIPROJEKTOEFFNEN();
  Q_INVOKABLE void DATEIPROJEKTEXPLORER();
  // The new-project wizard (its library registers the window class).
  Q_INVOKABLE void DATEIPROJEKTNEU();
  QStringList openProjectNames() const;
  // Object management (objectmanagement.cpp): the entry, with its password
  // gate, comes from the object-management library, which installs it; the
  // password dialog is the window class WDLGOBJVERWSECURITY.
  using ObjectManagementEntry = std::function<void(MYSHELLWINDOW* shell, const QString& code, const QString& page)>;
  static void setObjectManagementEntry(ObjectManagementEntry entry);
  Q_INVOKABLE void EXTRASOBJEKTVERWALTUNG(const QString& code = QString(), const QString& page = QString());
  Q_INVOKABLE void OBJVERWSECURITY();
  // Data reorganisation (menu "&Datenreorganisation"): deletes the index
  // files it can, leaves REORG.TXT for the next start and ends the program.
  Q_INVOKABLE void EXTRASREORGANISATION();
  // The close query of the program (shutdown.cpp): confirmation, geometry,
  // AutoCAD, the designation server, the globals.
  bool QUERYCLOSE() override;

  // State other windows read and write.
  QWidget* NPROJEKTLADEN() const { return m_projektLaden; }
  void setNPROJEKTLADEN(QWidget* window) { m_projektLaden = window; }
  QObject* nprojektLadenObject() const { return m_projektLaden.data(); }
  QString AKTIVESPROJEKT() const { return m_aktivesProjekt; }
  // Stored in key form (umlauts to ASCII, blanks to "_"), not upper-cased.
  void setAKTIVESPROJEKT(const QString& name);
  bool LREORGEXIT() const { return m_reorgExit; }
  void setLREORGEXIT(bool on) { m_reorgExit = on; }
  bool PROJEKTCHANGED() const { return m_projektChanged; }
  void setPROJEKTCHANGED(bool on) { m_projektChanged = on; }
  // The shell window holds no DDE server: reading gives the window itself,
  // assigning stores nothing.
  Q_INVOKABLE QObject* ODDESERVER() { return this; }
  void setODDESERVER(QObject*) {}
  QObject* ODDECLIENT() const { return m_ddeClient; }
  void setODDECLIENT(QObject* client) { m_ddeClient = client; }
  QProgressBar* SHELLPROGBAR() const { return m_progress; }
  void setSHELLPROGBAR(QProgressBar* bar);

  // The open project windows by key form, and the active one.
  AutomationCollection* OPENPROJECTS() const { return m_openProjects; }
  QObject* openProjectsObject() const { return m_openProjects; }
  QObject* menuObject() const { return m_menu; }
  Q_INVOKABLE void REGISTERPROJECT(QWidget* projectWindow);
  Q_INVOKABLE void UNREGISTERPROJECT(QWidget* projectWindow);
  // Stored in key form (PROJECTKEY), the form OPENPROJECTS is keyed by.
  Q_INVOKABLE QString ACTIVEDOCUMENTNAME() const { return m_activeDocumentName; }
  Q_INVOKABLE void setACTIVEDOCUMENTNAME(const QString& name);
  // The project window under ACTIVEDOCUMENTNAME; null when it is empty or
  // no window has that key.
  Q_INVOKABLE QObject* ACTIVEDOCUMENT() const;

  // Status-bar items: "PERMANENTTEXT" (where messages go), "MAPVERSION",
  // "CVVERSION" and "CLOCK". A version item takes `width` pixels where the
  // bar has room, and never less than its text needs (the CAD version gives
  // way to a message).
  QLabel* statusItem(const QString& name) const;
  void setStatusItem(const QString& name, const QString& text, int width = 0);

  // How AUTOCADANZEIGEN brings AutoCAD to the front (the AutoCAD
  // connection installs it).
  void setAcadShow(std::function<void()> show) { m_acadShow = std::move(show); }
  // How the close query ends AutoCAD, asking in front of `shell` when
  // configured (the AutoCAD connection's ACADEND, installed by the start-up);
  // without one the close query leaves AutoCAD alone.
  void setAcadEnd(std::function<void(QWidget* shell)> end) { m_acadEnd = std::move(end); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildStatusBar();
  void makeRoomForMessage();
  void fillWindowList();
  void openRecent(int number);
  void focusOrOpen(const QString& windowClass);
  QList<std::pair<QString, QPointer<QWidget>>> m_projects; // APROJEKTE

  MNUENHANCED* m_menu;
  QPointer<QWidget> m_projektLaden;
  automation::Object m_pointImport;
  QList<QPointer<QWidget>> m_projectWindows;
  QPointer<QObject> m_ddeClient;
  QString m_aktivesProjekt;
  bool m_reorgExit = false;
  bool m_projektChanged = false;
  QProgressBar* m_progress = nullptr;
  AutomationCollection* m_openProjects;
  QString m_activeDocumentName;
  QMap<QString, QLabel*> m_statusItems;
  std::function<void()> m_acadShow;
  std::function<void(QWidget*)> m_acadEnd;
};

// The window over one DBF table with the record menu and tool bar.
class STDDATAWINDOW : public MyDataWindow {
  Q_OBJECT
public:
  // Without a server the window opens `name` through the table opener.
  STDDATAWINDOW(STANDARDSHELLWINDOW* owner, const QString& name, bool readOnly = false,
                DataSource* server = nullptr);
  ~STDDATAWINDOW() override;

  STANDARDSHELLWINDOW* OOWNERSHELL() const { return m_ownerShell; }
  STANDARDSHELLMENU* recordMenu() const { return m_menu; }
  QString fileName() const { return m_fileName; }
  Q_INVOKABLE void FILECLOSE() { ENDWINDOW(); }

  // Opens a table file for a window: a MyServer on the file unless another
  // opener is installed (an empty one restores it). Returns null when the
  // file cannot be opened.
  using TableOpener = std::function<DataSource*(const QString& file, bool readOnly, QObject* parent)>;
  static void setTableOpener(TableOpener opener);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  QPointer<STANDARDSHELLWINDOW> m_ownerShell;
  STANDARDSHELLMENU* m_menu;
  QString m_fileName;
};

// The program's table windows; adds nothing. When one closes it tells the
// DDE server of its shell (ODDESERVER) to update, only when that object has
// the operation: the shell window has none, so nothing is sent.
class CVDATAWINDOW : public STDDATAWINDOW {
  Q_OBJECT
public:
  using STDDATAWINDOW::STDDATAWINDOW;

protected:
  void closeEvent(QCloseEvent* event) override;
};

// A yes/no warning box; Show() answers 6 for Yes.
class MYWARNING {
public:
  MYWARNING(QWidget* owner, const QString& caption, const QString& text);
  int Show() const;

private:
  QWidget* m_owner;
  QString m_caption;
  QString m_text;
};

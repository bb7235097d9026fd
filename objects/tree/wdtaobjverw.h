#pragma once
// Object management: the window in which a planner edits the objects of the
// current object profile. Its left side is the object tree, its right side
// the key number and name of the current object over eleven tab pages; the
// buttons along the bottom and the tree's context menu run the record
// commands. One table server (the profile's object table) serves the window
// and its pages; only the selected page is attached to it.
//
// The window's code, by what it does:
//   wdtaobjverw.cpp     construction, close query, timer, context menu
//   tabpages.cpp        the page list and the link of one page to the table
//   objecttree.cpp      the object tree: builds, selection, tab images
//   displayflags.cpp    NOTIFY: object kind and display flags of the record
//   recordcommands.cpp  new, copy, delete, store, the save question and the
//                       messages to the designation server and the CAD side
//
// Pages and other windows read the properties below by name. Commands of
// the window that other parts of object management add (search and paging,
// drawing, archives, READLINETYPES …) are found by name: a Q_INVOKABLE
// method of this class, or a handler registered with registerCommand().
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "lib/kv_class/mydatawindow.h"

class HelpDisplay;
class QMenu;
class QProgressBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class MYSHELLWINDOW;
class MYTABCONTROL;
class dbObjVerw;
class dbObjProf;
namespace Ui {
class WDTAOBJVERW_VO;
}

class WDTAOBJVERW : public MyDataWindow {
  Q_OBJECT
  Q_PROPERTY(bool BUSY READ BUSY)
  Q_PROPERTY(bool LCLOSING READ LCLOSING)
  Q_PROPERTY(bool LOPENEDONOBJECT READ LOPENEDONOBJECT)
  Q_PROPERTY(QStringList SUPPORTPATH READ SUPPORTPATH WRITE setSUPPORTPATH)
  Q_PROPERTY(QStringList LINETYPES READ LINETYPES WRITE setLINETYPES)
  Q_PROPERTY(QObject* TABCONTROL READ tabControlObject)
  Q_PROPERTY(QList<QObject*> ATABS READ atabsObjects)
  Q_PROPERTY(uint CURRENTTAB READ CURRENTTAB)
  Q_PROPERTY(int NTOPO READ NTOPO WRITE setNTOPO)
  Q_PROPERTY(int LINIENTYP READ LINIENTYP WRITE setLINIENTYP)
  Q_PROPERTY(bool LNOSYMBOL READ LNOSYMBOL WRITE setLNOSYMBOL)
  Q_PROPERTY(QString CFASSUNG READ CFASSUNG WRITE setCFASSUNG)
  Q_PROPERTY(bool LSWFASSUNG READ LSWFASSUNG)
  Q_PROPERTY(bool LFARBFASSUNG READ LFARBFASSUNG)
  Q_PROPERTY(bool LSWSCHRAFF READ LSWSCHRAFF WRITE setLSWSCHRAFF)
  Q_PROPERTY(bool LFARBSCHRAFF READ LFARBSCHRAFF WRITE setLFARBSCHRAFF)
  Q_PROPERTY(bool LSWRS READ LSWRS WRITE setLSWRS)
  Q_PROPERTY(bool LFARBRS READ LFARBRS WRITE setLFARBRS)
  Q_PROPERTY(bool LSWPO READ LSWPO WRITE setLSWPO)
  Q_PROPERTY(bool LFARBPO READ LFARBPO WRITE setLFARBPO)
  Q_PROPERTY(bool LSWBS READ LSWBS WRITE setLSWBS)
  Q_PROPERTY(bool LFARBBS READ LFARBBS WRITE setLFARBBS)
  Q_PROPERTY(bool LSWPS READ LSWPS WRITE setLSWPS)
  Q_PROPERTY(bool LFARBPS READ LFARBPS WRITE setLFARBPS)
  Q_PROPERTY(bool LSWUS READ LSWUS WRITE setLSWUS)
  Q_PROPERTY(bool LFARBUS READ LFARBUS WRITE setLFARBUS)
  Q_PROPERTY(bool LSWKO READ LSWKO WRITE setLSWKO)
  Q_PROPERTY(bool LFARBKO READ LFARBKO WRITE setLFARBKO)
  Q_PROPERTY(bool LSWUM READ LSWUM WRITE setLSWUM)
  Q_PROPERTY(bool LFARBUM READ LFARBUM WRITE setLFARBUM)
  Q_PROPERTY(bool LSWRA READ LSWRA WRITE setLSWRA)
  Q_PROPERTY(bool LFARBRA READ LFARBRA WRITE setLFARBRA)
  Q_PROPERTY(bool LSWNEUTRAL READ LSWNEUTRAL WRITE setLSWNEUTRAL)
  Q_PROPERTY(bool LFARBNEUTRAL READ LFARBNEUTRAL WRITE setLFARBNEUTRAL)
  Q_PROPERTY(QString CODE_NR READ CODE_NR WRITE setCODE_NR)
  Q_PROPERTY(QString TYPUS READ TYPUS WRITE setTYPUS)
public:
  // `code`: the object to select afterwards (the creator calls SELECTOBJECT);
  // `page`: the tab symbol of the page shown first ("ART" when empty). A
  // table server may be handed in; else the window opens the current
  // profile's object table.
  WDTAOBJVERW(QWidget* owner, const QString& code = QString(), const QString& page = QString(),
              dbObjVerw* server = nullptr);
  ~WDTAOBJVERW() override;

  // Why the window has no table to work on (the current profile's table
  // could not be opened, or lacks its order CODE_NR, which another
  // workstation may be building); empty when it has one. The entry shows
  // it and closes the window: no window stands empty.
  QString openRefusal() const;

  // The window opens at its form's size (the frame asks for it).
  QSize sizeHint() const override;

  dbObjVerw* table() const { return m_table; }
  QTreeWidget* tree() const;
  MYTABCONTROL* tabControl() const;
  QObject* tabControlObject() const;
  QString caption() const { return m_caption; }
  HelpDisplay* helpDisplay() const { return m_help; }

  // ---- window (wdtaobjverw.cpp)
  bool BUSY() const { return m_busy; }
  bool LCLOSING() const { return m_closing; }
  bool LOPENEDONOBJECT() const { return m_openedOnObject; }
  QStringList SUPPORTPATH() const { return m_supportPath; }
  // The folders as read when the window opened; another list replaces them
  // for the block choosers and previews from now on.
  void setSUPPORTPATH(const QStringList& folders) { m_supportPath = folders; }
  QStringList LINETYPES() const { return m_lineTypes; }
  void setLINETYPES(const QStringList& types) { m_lineTypes = types; }
  // True lets the window close: the save question, the table closed, the
  // designation server's popup shown again when the window was opened on
  // an object. A refused close leaves the window as it was.
  Q_INVOKABLE bool QUERYCLOSE();
  // A command of the window by name: its method, else a registered handler.
  // False when there is none.
  Q_INVOKABLE bool RUNCOMMAND(const QString& name);
  using Command = std::function<void(WDTAOBJVERW*)>;
  static void registerCommand(const QString& name, Command command);

  // ---- pages (tabpages.cpp)
  const QList<QPointer<QWidget>>& pages() const { return m_pages; }
  QList<QObject*> atabsObjects() const;
  uint CURRENTTAB() const { return m_currentTab; }
  QWidget* page(int position) const; // 1-based; null outside
  Q_INVOKABLE void TABSELECT();
  Q_INVOKABLE void UNLINKALLTABS();
  Q_INVOKABLE void LINKCURRENTTAB();
  Q_INVOKABLE void NOTIFYALLTABS(int code);
  Q_INVOKABLE void NOTIFYCURRENTPAGE();
  // The tab symbols, captions and tips in tab order.
  static const QStringList& tabSymbols();
  // For tests: the windows made from now on create the page at `position`
  // (1 to 11) with `maker`; an empty maker gives the page its own class.
  using PageMaker = std::function<QWidget*(WDTAOBJVERW*)>;
  static void setPageMaker(int position, PageMaker maker);

  // ---- object tree (objecttree.cpp)
  Q_INVOKABLE void INITTREEVIEW();
  Q_INVOKABLE void INITDATA();
  Q_INVOKABLE void SELECTOBJECT(const QString& code);
  Q_INVOKABLE void CHKIMAGES();
  Q_INVOKABLE void SETIMAGE(const QString& tab, int image);
  // Selects the item of that name (without case); false when there is none.
  bool selectItem(const QString& name);
  QTreeWidgetItem* itemNamed(const QString& name) const;
  static QString itemName(const QTreeWidgetItem* item);
  // The name of the item selected last (empty before the first selection).
  QString lastSelectedName() const { return m_lastSelected; }
  // The picture of an object's item, from its key number (0: none).
  static int imageOfCode(const QString& code);
  static bool isGroupCode(const QString& code);

  // ---- object kind and display flags (displayflags.cpp)
  void NOTIFY(int code, const QVariant& description = {}) override;
  int NTOPO() const { return m_ntopo; }
  void setNTOPO(int kind) { m_ntopo = kind; }
  int LINIENTYP() const { return m_linienTyp; }
  void setLINIENTYP(int kind) { m_linienTyp = kind; }
  bool LNOSYMBOL() const { return m_noSymbol; }
  void setLNOSYMBOL(bool on) { m_noSymbol = on; }
  QString CFASSUNG() const { return m_fassung; }
  void setCFASSUNG(const QString& command);
  bool LSWFASSUNG() const { return m_fassung.contains(QLatin1Char('S')); }
  bool LFARBFASSUNG() const { return m_fassung.contains(QLatin1Char('F')); }
  bool LSWSCHRAFF() const { return m_flags[fLSWSCHRAFF]; }
  void setLSWSCHRAFF(bool on) { m_flags[fLSWSCHRAFF] = on; }
  bool LFARBSCHRAFF() const { return m_flags[fLFARBSCHRAFF]; }
  void setLFARBSCHRAFF(bool on) { m_flags[fLFARBSCHRAFF] = on; }
  bool LSWRS() const { return m_flags[fLSWRS]; }
  void setLSWRS(bool on) { m_flags[fLSWRS] = on; }
  bool LFARBRS() const { return m_flags[fLFARBRS]; }
  void setLFARBRS(bool on) { m_flags[fLFARBRS] = on; }
  bool LSWPO() const { return m_flags[fLSWPO]; }
  void setLSWPO(bool on) { m_flags[fLSWPO] = on; }
  bool LFARBPO() const { return m_flags[fLFARBPO]; }
  void setLFARBPO(bool on) { m_flags[fLFARBPO] = on; }
  bool LSWBS() const { return m_flags[fLSWBS]; }
  void setLSWBS(bool on) { m_flags[fLSWBS] = on; }
  bool LFARBBS() const { return m_flags[fLFARBBS]; }
  void setLFARBBS(bool on) { m_flags[fLFARBBS] = on; }
  bool LSWPS() const { return m_flags[fLSWPS]; }
  void setLSWPS(bool on) { m_flags[fLSWPS] = on; }
  bool LFARBPS() const { return m_flags[fLFARBPS]; }
  void setLFARBPS(bool on) { m_flags[fLFARBPS] = on; }
  bool LSWUS() const { return m_flags[fLSWUS]; }
  void setLSWUS(bool on) { m_flags[fLSWUS] = on; }
  bool LFARBUS() const { return m_flags[fLFARBUS]; }
  void setLFARBUS(bool on) { m_flags[fLFARBUS] = on; }
  bool LSWKO() const { return m_flags[fLSWKO]; }
  void setLSWKO(bool on) { m_flags[fLSWKO] = on; }
  bool LFARBKO() const { return m_flags[fLFARBKO]; }
  void setLFARBKO(bool on) { m_flags[fLFARBKO] = on; }
  bool LSWUM() const { return m_flags[fLSWUM]; }
  void setLSWUM(bool on) { m_flags[fLSWUM] = on; }
  bool LFARBUM() const { return m_flags[fLFARBUM]; }
  void setLFARBUM(bool on) { m_flags[fLFARBUM] = on; }
  bool LSWRA() const { return m_flags[fLSWRA]; }
  void setLSWRA(bool on) { m_flags[fLSWRA] = on; }
  bool LFARBRA() const { return m_flags[fLFARBRA]; }
  void setLFARBRA(bool on) { m_flags[fLFARBRA] = on; }
  bool LSWNEUTRAL() const { return m_flags[fLSWNEUTRAL]; }
  void setLSWNEUTRAL(bool on) { m_flags[fLSWNEUTRAL] = on; }
  bool LFARBNEUTRAL() const { return m_flags[fLFARBNEUTRAL]; }
  void setLFARBNEUTRAL(bool on) { m_flags[fLFARBNEUTRAL] = on; }

  // ---- record commands (recordcommands.cpp)
  Q_INVOKABLE void PBNEU(const QString& code = QString());
  Q_INVOKABLE void PBCOPY();
  Q_INVOKABLE void PBLOESCHEN();
  // Stores the record (the button "Übernehmen"); false when it was not
  // stored (the user has been told why).
  Q_INVOKABLE bool PBSAVE();
  Q_INVOKABLE bool SAVERECORD();
  Q_INVOKABLE void CHKPBSAVE();
  Q_INVOKABLE void PBABBRUCH();
  enum class ServerRequest { RefreshList, RecordChange };
  // The message after a change, about the object of the item selected last,
  // or about each of `objects` (the server is told once; the CAD side gets
  // one line that names them all).
  void CHKCVFSSERV(ServerRequest request, const QStringList& objects = {});
  // The command line that tells the CAD side an object's symbol changed;
  // nothing, with the reason in `refusal`, for a key no LISP string carries.
  static std::optional<QString> symbolUpdateLine(const QString& code, QString* refusal = nullptr);
  Q_INVOKABLE void SETDEFAULTS();
  bool recordChanged() const { return m_recordChanged; }
  bool treeRebuildPending() const { return m_rebuildTree; }
  // The values the next PBNEU gives the new record (PBCOPY, the import):
  // one per field, an invalid QVariant for a field left unset.
  void setRecordCopy(const QVariantList& values) { m_copy = values; }
  // The key-number change (and others) ask for a rebuild at the next store.
  void setTreeRebuildPending() { m_rebuildTree = true; }
  // A batch of new objects (the archive import): from deferTreeRebuild() on,
  // a store that asks for a rebuild only stores; endDeferredRebuild() then
  // does once what such a store does: rebuilds the tree, selects the object
  // stored last and sends the message after a change (CHKCVFSSERV), the
  // CAD side's naming every object stored.
  void deferTreeRebuild() { m_deferRebuild = true; }
  void endDeferredRebuild();

  // The form's property pairs: the field of the current record.
  QString CODE_NR() const;
  void setCODE_NR(const QString& code);
  QString TYPUS() const;
  void setTYPUS(const QString& name);

protected:
  void EDITCHANGE(QWidget* control) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // construction steps
  void buildForm();
  void readSupportFolders();
  void setProfileCaption();
  void createPages(const QString& page);
  void showProgress(int step, int steps);
  MYSHELLWINDOW* shell() const;
  void statusText(const QString& text);
  // tree
  void buildFromLinks(int count);
  void buildFromCodes(int count);
  QTreeWidgetItem* makeItem(const QString& code, const QString& name);
  void selectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  // An item was chosen whose object another workstation deleted: says so,
  // builds the tree anew without it and selects `fallback` (else the root).
  void goneObjectChosen(const QString& gone, const QString& fallback);
  // Builds the tree anew without objects deleted elsewhere and selects the
  // item of the record the table stands on (else the root).
  void dropGoneObjects();
  void itemDoubleClicked(QTreeWidgetItem* item);
  void showContextMenu(const QPoint& at);
  // display flags
  void recomputeFlags();
  // record commands
  bool storeRecord();
  enum class NewObject { Stored, Taken, Failed };
  // Appends the object `code` under `parent` (or from the record copy) and
  // stores it, the key number tested again under the table's lock; a
  // failure is told here, a key taken meanwhile is the caller's to ask about.
  NewObject appendObject(const QString& code, const QString& parent);
  // What a store does around its work: the window busy, the pages detached
  // from the table and the current one attached again, the object kind put
  // back.
  void asStore(const std::function<void()>& work);
  // After a store that asks for it: the tree anew, the last of the objects
  // `stored` selected, the designation server told to refresh its list and
  // the CAD side told of each object.
  void rebuildTreeOn(const QStringList& stored);
  QString askNewCode(QString code);
  void cannotEdit();

  Ui::WDTAOBJVERW_VO* m_ui;
  dbObjVerw* m_table = nullptr;
  bool m_ownsTable = false;
  bool m_ordered = false; // the table is open in the order CODE_NR
  QString m_caption;
  QString m_firstPage;
  bool m_busy = true;
  bool m_closing = false;
  bool m_openedOnObject = false;
  QStringList m_supportPath, m_lineTypes;
  QList<QPointer<QWidget>> m_pages;
  uint m_currentTab = 0;
  bool m_pagesReady = false;
  QTimer* m_timer = nullptr;
  HelpDisplay* m_help = nullptr; // F1
  QMenu* m_contextMenu = nullptr;
  // tree
  QHash<QString, QTreeWidgetItem*> m_items; // by upper-cased name
  QTreeWidgetItem* m_root = nullptr;
  QString m_lastSelected;
  bool m_reselecting = false;
  bool m_building = false;
  // display flags
  int m_ntopo = 0;
  int m_linienTyp = 0;
  bool m_noSymbol = false;
  QString m_fassung;
  enum Flag { fLSWSCHRAFF, fLFARBSCHRAFF, fLSWRS, fLFARBRS, fLSWPO, fLFARBPO, fLSWBS, fLFARBBS, fLSWPS, fLFARBPS, fLSWUS, fLFARBUS, fLSWKO, fLFARBKO, fLSWUM, fLFARBUM, fLSWRA, fLFARBRA, fLSWNEUTRAL, fLFARBNEUTRAL, flagCount };
  bool m_flags[flagCount] = {};
  // record commands
  bool m_recordChanged = false;
  bool m_rebuildTree = false;
  bool m_deferRebuild = false;
  QStringList m_deferredObjects; // the objects stored while deferred, in turn
  QVariantList m_copy;
  // the form's copies of its property pairs
  QString m_codeNr, m_typus;
};

// The opening of object management from the shell: the password gate, the
// window, the selection of the given object (objverwentry.cpp). Installs
// itself in the shell window and registers the password dialog.
void registerObjectManagement();

#pragma once
// The balance-schema manager "Flächenbilanzen verwalten": the schemas of
// the work folder (FLBIL, FLBILDEF, lib/cv_server/dbflbil.h) in a combo
// box, the tree of the current schema (its sum element at the top, groups
// below it at any depth, areas under the groups) and the list of the
// current profile's area objects not yet in the schema. A double click on
// an entry of the list appends that area to the selected group; a double
// click on an area in the tree takes it out again; the tree's context menu
// makes a new group or deletes the selected element with everything
// beneath it (the element table is packed afterwards when nobody else has
// it open).
//
// The rules it keeps beyond the tables' own: an element's name is the key
// of its tree item (dbKey: trimmed, upper case as the order NAME has it), so
// a group or sum element whose name another element of the schema has
// (without case) is refused, and so is the name "Root", which marks the sum
// element; names are stored trimmed; a schema number above 999 does
// not fit the keys and is refused; a record another workstation holds
// locked is tried again for a while when a schema is deleted, and the
// elements that stayed are named.
//
// The shell's command EXTRASFLBIL opens it (registerBalanceSchemaManager),
// and refuses while a balance window is open.
#include <QMenu>
#include <memory>

#include "lib/kv_class/mydatawindow.h"

class QComboBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class dbFestsetz;
class dbFlBil;
class dbFlBilDef;
namespace Ui {
class WDTAFLBILDEF_VO;
}

// The form: the tree grows with the window, the area list and its group
// box keep their distance to the right edge and grow in height, "&Ok"
// keeps its distance to the right and bottom edges.
class WDTAFLBILDEF_VO : public MyDataWindow {
  Q_OBJECT
public:
  explicit WDTAFLBILDEF_VO(QWidget* owner);
  ~WDTAFLBILDEF_VO() override;

  QComboBox* CMBSCHEMA() const;
  QTreeWidget* TRVSCHEMA() const;
  QListWidget* LSTFLAECHEN() const;
  QPushButton* PBNEUBUTTON() const;
  QPushButton* PBKOPIERENBUTTON() const;
  QPushButton* PBLOESCHENBUTTON() const;
  QPushButton* PBAPPENDBUTTON() const;
  QPushButton* PBDELETEBUTTON() const;
  QSize sizeHint() const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  Ui::WDTAFLBILDEF_VO* m_ui;
};

// The tree's context menu: "&Neue Gruppe" (39403), "&Löschen" (39405).
class MNUFLBILDEF : public QMenu {
  Q_OBJECT
public:
  explicit MNUFLBILDEF(QWidget* owner);
  QAction* action(int id) const;

signals:
  void eventChosen(const QString& event);
};

class WDTAFLBILDEF : public WDTAFLBILDEF_VO {
  Q_OBJECT
public:
  // Tree item data: its key (dbKey of the element's name), its value
  // ("0" sum element, "GRUP" group, the key number of an area) and its
  // image (1 sum element and groups, 2 areas).
  enum ItemRole { KeyRole = Qt::UserRole, ValueRole, ImageRole };

  explicit WDTAFLBILDEF(QWidget* owner);
  ~WDTAFLBILDEF() override;

  // Buttons and the context menu.
  Q_INVOKABLE void PBNEU();
  Q_INVOKABLE void PBLOESCHEN();
  Q_INVOKABLE void PBABBRUCH();
  Q_INVOKABLE void PBAPPEND();
  Q_INVOKABLE void NEUEGRUPPE();
  Q_INVOKABLE void DELETEELEM();

  // Control events.
  void EDITCHANGE(QWidget* control) override;
  void LISTBOXSELECT(QWidget* control);
  void LISTBOXCLICK(QWidget* control);
  void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item);
  void TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item);

  void FILLSCHEMATA();
  void BUILDTREEVIEWITEMS();
  void SHOWFLBILDEF(qlonglong schema);
  void ADDTVITEM(const QString& parentKey);
  // Expands or collapses `item` (the selected item, else the top item,
  // when none is given) and everything beneath it.
  void EXPANDCOLLAPSEALLCHILDS(bool expand, QTreeWidgetItem* item = nullptr);
  // Closes the tables; the window may close.
  bool QUERYCLOSE();

  MNUFLBILDEF* contextMenu() const { return m_menu; }
  QTreeWidgetItem* currentItem() const { return m_current; }
  // The tree item of a key, null when there is none.
  QTreeWidgetItem* itemOfKey(const QString& key) const;

  // How long a schema deletion tries an element record another workstation
  // holds locked before it names it as left behind (tests shorten it).
  static void setLockRetryWindow(int ms);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  qlonglong schemaNumber() const;
  void fillAreaList();
  void putBackArea(const QString& text, const QString& code);
  // The tree item built from the element record the table stands on.
  QTreeWidgetItem* itemFromRecord() const;
  // Adds `item` under `parent`, at the top level when it is null.
  void addItem(QTreeWidgetItem* item, QTreeWidgetItem* parent);
  enum class Appended { Stored, ParentGone, NameTaken, AreaThere, SumThere, Failed };
  // Appends an element record. Under the element table's lock, with the
  // append, it looks again at what another workstation may have changed
  // since the window showed the schema: the parent element (a group or
  // the sum element) must be there still, a group's name free, an area
  // not in the schema yet, and a sum element is made only for a schema
  // that has none: otherwise nothing is appended and the answer says why
  // (tellNotAppended). A record that cannot be written is told here.
  Appended appendElement(int art, const QString& name, const QString& code, const QString& parentCode,
                         const QString& parentName, int level);
  // The box of an element not appended; `name` names the parent, the
  // area or the group as the case needs.
  void tellNotAppended(Appended appended, const QString& name);
  // The tree and the area list of the current schema anew from the tables
  // (no question for a missing sum element), the top item selected.
  void reloadSchema();
  // Whether `name` is taken by an element of the current schema (without
  // case); says so in a box when it is.
  bool nameTaken(const QString& name);
  void warnNameTaken(const QString& name);
  // Whether `name` is one the element table reserves ("ROOT", without case,
  // marks the sum element as its parent name); says so in a box when it is.
  bool nameReserved(const QString& name);
  // Whether the element table cannot store `name` (trimmed) in NAME: too
  // long, a letter its code page lacks; says so in a box when it cannot.
  bool nameRefused(const QString& name);
  int nameWidth() const;
  // The area `item`, whose element record the table stands on, leaves the
  // schema: record and item go, the area comes back into the list. False
  // when it is the top item or its record is locked elsewhere.
  bool removeAreaItem(QTreeWidgetItem* item);
  void showContextMenu(const QPoint& at);

  std::unique_ptr<dbFlBil> m_schemas;
  std::unique_ptr<dbFlBilDef> m_elements;
  std::unique_ptr<dbFestsetz> m_designations;
  MNUFLBILDEF* m_menu = nullptr;
  QTreeWidgetItem* m_current = nullptr;
  int m_level = 1;
  bool m_closed = false;
};

// Registers the shell's command EXTRASFLBIL: it refuses while a balance
// window is open, else opens the manager as a child window of the shell.
void registerBalanceSchemaManager();

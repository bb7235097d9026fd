#pragma once
// The designation explorer popup: a narrow, top-most tree of every object of
// the current profile. A double-click or "&Zeichnen" draws the object in
// AutoCAD (an object whose key number or own command cannot stand on the
// command line is not sent: a warning says why), "&Objektverwaltung" opens
// it in korvalis' object management,
// "&Ausblenden" and the close box hide the window. The server object creates
// it on the first SHOWPOPUP and has it rebuild its tree on REFRESHOBJLIST.
//
// The tree is built from the parent field (PARENT_ID, read in the order
// PARENTID) when the first record's parent is "0000000000", otherwise from
// the key numbers' trailing zeros. The key-number build lets window messages
// through after each record, and the creation does while it waits for
// AutoCAD to start; the owner holds its clients' requests meanwhile, so none
// moves the shared record pointer or closes the table under the build, and
// a second SHOWPOPUP finds this popup built: they are served when it is done.
#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QVector>
#include <functional>

#include "lib/cv_server/drawline.h"
#include "lib/kv_class/myexplorer.h"
#include "platform/automation/object.h"

class MyServer;
class QMenu;
class QTreeWidgetItem;

// What the popup tells the server object that owns it.
class PopupOwner {
public:
  virtual ~PopupOwner() = default;
  // POPUPVISIBLE := false (the popup hid itself).
  virtual void popupHidden() = 0;
  // POPUPVISIBLE := false and CLEARPOPUPWIN (the popup is destroyed).
  virtual void popupDestroyed() = 0;
  // Clients' requests wait while held (calls nest).
  virtual void holdRequests() = 0;
  virtual void releaseRequests() = 0;
};

class WEXPLFSTOP : public MyExplorer {
  Q_OBJECT
public:
  static inline const QString kRootName = QStringLiteral("CVNTROOT");
  static inline const QString kRootText = QStringLiteral("Civitect Objekte");
  static constexpr int kImageCount = 25;

  // INIT: binds AutoCAD (running, else started); without it a box says so
  // and the popup stays empty and inert. The owner's requests are held
  // until it is built.
  WEXPLFSTOP(PopupOwner& owner, MyServer* table);
  ~WEXPLFSTOP() override; // DESTROY

  void INITTREEVIEW();
  // Empties the tree and builds it again from the table held (or `table`
  // when the one held is gone or closed); nothing is selected afterwards.
  void INITDATA(MyServer* table);
  void SHOW();
  void HIDE();
  Q_INVOKABLE void AUSBLENDEN();
  Q_INVOKABLE void ACADCMD();
  Q_INVOKABLE void STARTOBJVERW();
  bool VISIBLE() const { return m_shown; }

  // The name of an item (CVNTROOT or its key number) and the item of a name.
  static QString nameOf(const QTreeWidgetItem* item);
  QTreeWidgetItem* itemNamed(const QString& name) const;
  QTreeWidgetItem* selectedItem() const { return m_selected; }
  // The image number (1-25) of an item, 0 for none.
  static int imageNumberOf(const QTreeWidgetItem* item);
  // The image numbers of the two builds for a key number (0: no image).
  static int parentTreeImage(const QString& code);
  static int keyTreeImage(const QString& code);
  // The menu the tree shows on a right click (none while the popup is inert).
  QMenu* contextMenu() const { return m_menu; }
  bool building() const { return m_building; }
  bool hasAutoCad() const { return !m_acad.isNull(); }

  // For tests: called after each record of the key-number build, before
  // window messages are let through.
  static void setBuildStepHook(std::function<void(int record)> hook);
  // For tests: how long "&Zeichnen" tries a record that cannot be read
  // (15 s; 0 or less puts that back). Returns the window before.
  static qint64 setDrawRetryWindow(qint64 ms);

protected:
  void closeEvent(QCloseEvent* event) override; // QUERYCLOSE

private:
  void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item);
  void TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item);
  QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& code, const QString& typus, int image);
  void buildFromParents(MyServer& table);
  void buildFromKeyNumbers(MyServer& table);
  // The command line that draws the record of `key` (objectDrawLine); no
  // line without a record, or with the refusal for one that cannot be drawn.
  ObjectDrawLine drawCommand(MyServer& table, const QString& key, bool* readFailed);

  PopupOwner& m_owner;
  QPointer<MyServer> m_table;
  automation::Object m_acad;
  QTreeWidgetItem* m_selected = nullptr;
  bool m_shown = false;
  QPoint m_origin{10, 10};
  QSize m_size{300, 500};
  QVector<QIcon> m_images; // image number n at n - 1
  QHash<QString, QTreeWidgetItem*> m_items; // upper-cased name -> item
  QMenu* m_menu = nullptr;
  bool m_building = false;
};

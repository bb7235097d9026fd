#pragma once
// What the object commands need of the object-management window: its table
// server, its record commands and its tree. The window implements it; the
// commands (draw, renumber, search, paging, drag and drop, archives) are
// written against it, so each stands on its own and is tested on its own.
#include <QString>
#include <QVariantList>

class MyServer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class ObjectWindowHost {
public:
  virtual ~ObjectWindowHost() = default;

  // The window (owner of every dialog and box of the commands).
  virtual QWidget* hostWindow() = 0;
  // The window's table server over the object table, in key-number order.
  virtual MyServer* objectTable() = 0;

  // The save question: true when the current record may be left.
  virtual bool saveQuestion() = 0;
  // Stores the current record (the button "Übernehmen"); with the
  // tree-rebuild flag set it rebuilds the tree, selects the stored object
  // and has the planning-designation server refresh its list. False when
  // the record was not stored (the user has been told why).
  virtual bool storeRecord() = 0;
  virtual void markTreeRebuild() = 0;
  // From holdRebuild() on, a store that asks for a rebuild only stores;
  // releaseRebuild() then rebuilds the tree once, selects the object stored
  // last and has the planning-designation server refresh its list (a
  // command that stores inside a disk::Operation rebuilds after it).
  virtual void holdRebuild() {}
  virtual void releaseRebuild() {}
  // Creates a new object with `key`: "Neu..." with the record copy buffer
  // `values` (one entry per field, invalid entries left unset; empty: none).
  virtual void newObject(const QString& key, const QVariantList& values) = 0;
  // One new object for each entry, one after another, each made as
  // newObject makes it and stored at once; a window rebuilds its tree,
  // selects the object stored last and has the planning-designation server
  // refresh its list only once, after the last (the archive import).
  struct NewObject {
    QString key;
    QVariantList values;
  };
  virtual void newObjects(const QList<NewObject>& objects) {
    for (const NewObject& object : objects) newObject(object.key, object.values);
  }
  // Shows a key number in the key-number edit, puts the focus on the name.
  virtual void showKeyNumber(const QString& key) = 0;
  virtual void focusName() = 0;

  // The object tree and its items' names (a key number, or "CVNTROOT").
  virtual QTreeWidget* objectTree() = 0;
  virtual QString itemName(const QTreeWidgetItem* item) const = 0;
  virtual QTreeWidgetItem* itemByName(const QString& name) const = 0;
  // Rebuilds the whole tree from the table; selects nothing.
  virtual void rebuildTree() = 0;
  // Selects the item of that name, through the window's selection handler.
  virtual void selectTreeItem(const QString& name) = 0;
  // Asks the planning-designation server to rebuild its object list.
  virtual void refreshDesignationServer() = 0;
};

#pragma once
// The object list "Civitect-Objekte": a small window above the others that
// lists the drawing objects of one balance as a tree: the root, a group for
// each kind of balance table that holds records ("Flächen", "Linien",
// "Punkte") and under it one item per object ("<key> <designation> (<value>
// m²)" …). Selecting an object zooms AutoCAD to it and brings AutoCAD to the
// front. The tables are read once, when the list is built, in their record
// order; records without a key number are left out.
//
// The window class WEXPLOBJTOP is built by name with the folder of the
// tables (Windows form, with its closing backslash) and the balance name.
#include <QPoint>

#include "lib/kv_class/myexplorer.h"

class QTreeWidgetItem;

class WEXPLOBJTOP : public MyExplorer {
  Q_OBJECT
  Q_PROPERTY(bool VISIBLE READ VISIBLE)
public:
  static inline const QString kRootName = QStringLiteral("CVNTROOT");

  WEXPLOBJTOP(QWidget* owner, const QString& folder, const QString& name);
  ~WEXPLOBJTOP() override; // DESTROY

  void INITTREEVIEW();
  // Empties the tree and fills it from the tables `folder` + "FL_", "LI_",
  // "ME_" + `name` + ".DBF".
  void INITDATA(const QString& folder, const QString& name);
  // Shows the window at its remembered origin, above the others.
  Q_INVOKABLE void SHOW();
  // Remembers the origin, then hides the window.
  Q_INVOKABLE void HIDE();
  // HIDE, and the window counts as not visible.
  Q_INVOKABLE void AUSBLENDEN();
  bool VISIBLE() const { return m_visible; }

  // The item of a name (CVNTROOT, FLAECHEN, LINIEN, PUNKTE or key number and
  // handle as one word), its text, and the handle an item stands for.
  QTreeWidgetItem* itemNamed(const QString& name) const;
  Q_INVOKABLE QString ITEMTEXT(const QString& name) const;
  static QString nameOf(const QTreeWidgetItem* item);
  static QString handleOf(const QTreeWidgetItem* item);
  QTreeWidgetItem* selectedItem() const { return m_selected; }
  QPoint origin() const { return m_origin; }

private:
  void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item);

  QPoint m_origin{10, 10};
  bool m_visible = false;
  QTreeWidgetItem* m_selected = nullptr;
};

// Registers the window class WEXPLOBJTOP: built with (folder, name), a
// window of its own whatever its owner.
void registerObjectList();

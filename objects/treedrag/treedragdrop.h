#pragma once
// Moving objects in the object tree by dragging an item onto its new parent.
//
// The drag is the window's own, with the mouse grabbed: a picture of the
// dragged item follows the pointer (20 pixels left of and 30 below it), the
// item under the pointer is drop-highlighted, the pointer shows the
// not-allowed cursor outside the tree and over the dragged item's own branch,
// and the tree scrolls down while the pointer is below it. Releasing the
// button over another item moves the object under it (TRANSFERITEM) and
// leaves the moved object selected.
#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class ObjectWindowHost;
class QTreeWidget;
class QTreeWidgetItem;

class TreeDragDrop : public QObject {
  Q_OBJECT
public:
  // Watches the host's tree (and the host window, which holds the grab).
  explicit TreeDragDrop(ObjectWindowHost& host, QObject* parent = nullptr);
  ~TreeDragDrop() override;

  bool dragging() const { return m_dragging; }
  QTreeWidgetItem* draggedItem() const { return m_dragged; }
  QTreeWidgetItem* dropTarget() const { return m_target; }
  // The picture that follows the pointer (null while no drag runs).
  QLabel* dragImage() const { return m_image; }

  // The three steps, by the pointer's global position.
  void TREEVIEWDRAGBEGIN(QTreeWidgetItem* item, const QPoint& globalPos);
  void TREEVIEWDRAGMOVE(const QPoint& globalPos);
  void TREEVIEWDRAGEND(const QPoint& globalPos);

  // Moves the object of `dragged` under `target`: after the save question
  // (Cancel moves nothing), writes the target's name (the root's
  // "CVNTROOT") into PARENT_ID and stores it; only a stored move rebuilds
  // the tree, selects the target and asks the planning-designation server to
  // refresh its list. Refused: the root, a target in the dragged item's own
  // branch (it would make a cycle), an item no record has. True when moved.
  static bool TRANSFERITEM(ObjectWindowHost& host, QTreeWidgetItem* dragged, QTreeWidgetItem* target);

  // Whether `item` is `ancestor` or lies below it.
  static bool inBranch(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setHighlight(QTreeWidgetItem* item);
  QTreeWidget* tree() const;

  ObjectWindowHost& m_host;
  // The host's tree, its viewport and the host window, taken when the
  // filter was installed on them: the filter compares and reads these, not
  // the host, which may be going while its parts still send events.
  QPointer<QTreeWidget> m_tree;
  QPointer<QWidget> m_viewport;
  QPointer<QWidget> m_window;
  bool m_dragging = false;
  QTreeWidgetItem* m_dragged = nullptr;
  QTreeWidgetItem* m_target = nullptr;
  QTreeWidgetItem* m_highlighted = nullptr;
  QTreeWidgetItem* m_pressed = nullptr;
  QPoint m_pressPos;
  QPointer<QLabel> m_image;
};

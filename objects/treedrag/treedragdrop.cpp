/*
 * Turns the mouse events of the object tree into a move of one object below another. eventFilter
 * remembers the item under a left press and, once the pointer has travelled far enough, starts the
 * drag, during which the host window holds the mouse grab. Moves then keep m_target up to date,
 * and the left release hands it with m_dragged to TRANSFERITEM, which changes the record and
 * rebuilds the tree. The item pointers are raw and belong to the tree, so the drag's end clears
 * them before the transfer.
 */
#include "objects/treedrag/treedragdrop.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>

#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "objects/commands/objectwindowhost.h"

namespace {
// Where the picture stands relative to the pointer: its top-left corner 20
// pixels left of and 30 pixels below it.
constexpr QPoint kImageOffset(-20, 30);
const QString kRoot = QStringLiteral("CVNTROOT");
} // namespace

TreeDragDrop::TreeDragDrop(ObjectWindowHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_tree(host.objectTree()), m_window(host.hostWindow()) {
  if (m_tree) {
    m_tree->setDragEnabled(false); // the drag is ours, not Qt's drag and drop
    m_viewport = m_tree->viewport();
    m_viewport->installEventFilter(this);
  }
  if (m_window) m_window->installEventFilter(this);
}

TreeDragDrop::~TreeDragDrop() {
  // The grab and the override cursor would outlast this object, so a drag cut off by its
  // destruction ends both here.
  if (m_dragging) {
    if (m_window) m_window->releaseMouse();
    QApplication::restoreOverrideCursor();
  }
  // m_image is a guarded pointer: if the window, its parent, has deleted the label already, it is
  // null and this does nothing.
  delete m_image;
}

QTreeWidget* TreeDragDrop::tree() const { return m_tree; }

bool TreeDragDrop::inBranch(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
  for (const QTreeWidgetItem* i = item; i; i = i->parent())
    if (i == ancestor) return true;
  return false;
}

void TreeDragDrop::setHighlight(QTreeWidgetItem* item) {
  if (m_highlighted == item) return;
  if (m_highlighted) {
    // An invalid QVariant takes the brush away, so the item is drawn in the tree's default colours
    // again.
    m_highlighted->setData(0, Qt::BackgroundRole, QVariant());
    m_highlighted->setData(0, Qt::ForegroundRole, QVariant());
  }
  m_highlighted = item;
  if (item && tree()) {
    const QPalette palette = tree()->palette();
    item->setBackground(0, palette.brush(QPalette::Active, QPalette::Highlight));
    item->setForeground(0, palette.brush(QPalette::Active, QPalette::HighlightedText));
  }
}

void TreeDragDrop::TREEVIEWDRAGBEGIN(QTreeWidgetItem* item, const QPoint& globalPos) {
  QTreeWidget* t = tree();
  QWidget* window = m_window;
  if (!t || !item || !window || m_dragging) return;
  m_dragged = item;
  m_target = nullptr;
  m_dragging = true;

  // The picture of the item as the tree draws it.
  delete m_image;
  m_image = new QLabel(window);
  m_image->setObjectName(QStringLiteral("DRAGIMAGE"));
  m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
  QRect rect = t->visualItemRect(item);
  // The item's rectangle can be far wider than its text, so it is cut to text, icon and 12 pixels:
  // with text 80 and icon 16 wide, a rectangle of 300 becomes 108.
  const int used = t->fontMetrics().horizontalAdvance(item->text(0)) + t->iconSize().width() + 12;
  rect.setWidth(qMin(rect.width(), used));
  m_image->setPixmap(t->viewport()->grab(rect));
  m_image->adjustSize();
  m_image->move(window->mapFromGlobal(globalPos) + kImageOffset);
  m_image->show();
  m_image->raise();

  // Pushes one cursor; the moves replace it by changeOverrideCursor, so a single restore at the
  // end is enough.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  window->grabMouse();
}

void TreeDragDrop::TREEVIEWDRAGMOVE(const QPoint& globalPos) {
  QTreeWidget* t = tree();
  QWidget* window = m_window;
  if (!m_dragging || !t || !window) return;
  if (m_image) m_image->move(window->mapFromGlobal(globalPos) + kImageOffset);

  QWidget* viewport = t->viewport();
  const QPoint p = viewport->mapFromGlobal(globalPos);
  const QRect area = viewport->rect();
  QTreeWidgetItem* item = t->itemAt(p);
  const bool inside = area.contains(p);
  // bottom() is the last row inside: in a viewport 200 high it is 199, so scrolling starts at y =
  // 200 and the probe looks at y = 198. If the items end above that row, itemAt finds none and
  // nothing scrolls.
  if (!inside && p.y() > area.bottom() && p.x() >= 0 && p.x() <= area.right()) {
    // Below the tree: scroll on by one item.
    if (QTreeWidgetItem* last = t->itemAt(QPoint(p.x(), area.bottom() - 1)))
      if (QTreeWidgetItem* next = t->itemBelow(last)) t->scrollToItem(next);
  }
  // A drop into the dragged item's own branch would make it its own
  // ancestor: refused like a drop outside the tree.
  const bool allowed = inside && !(item && inBranch(item, m_dragged) && item != m_dragged);
  QApplication::changeOverrideCursor(allowed ? Qt::ArrowCursor : Qt::ForbiddenCursor);
  // Empty space in the tree is allowed but gives no target, so a release there moves nothing. The
  // dragged item itself can become the target; TREEVIEWDRAGEND then sees equal names and skips the
  // transfer.
  if (item && allowed) {
    setHighlight(item);
    m_target = item;
  } else {
    setHighlight(nullptr);
    m_target = nullptr;
  }
  if (m_image) m_image->raise();
}

void TreeDragDrop::TREEVIEWDRAGEND(const QPoint&) {
  if (!m_dragging) return;
  if (m_window) m_window->releaseMouse();
  QApplication::restoreOverrideCursor();
  // Cleared before the transfer, so mouse events that arrive during the save question are no
  // longer taken for drag moves.
  m_dragging = false;
  delete m_image;
  setHighlight(nullptr);

  const QString draggedName = m_dragged ? m_host.itemName(m_dragged) : QString();
  QTreeWidgetItem* dragged = m_dragged;
  QTreeWidgetItem* target = m_target;
  m_target = nullptr;
  m_dragged = nullptr;
  m_pressed = nullptr;
  if (dragged && target && m_host.itemName(target) != draggedName) TRANSFERITEM(m_host, dragged, target);
  // Runs after a refused move too; after a stored one it replaces the selection of the target made
  // by TRANSFERITEM.
  if (!draggedName.isEmpty()) m_host.selectTreeItem(draggedName);
}

bool TreeDragDrop::TRANSFERITEM(ObjectWindowHost& host, QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
  if (!dragged || !target) return false;
  const QString name = dbKey(host.itemName(dragged));
  const QString targetName = dbKey(host.itemName(target));
  // inBranch also covers a target that is the dragged item itself.
  if (name.isEmpty() || name == kRoot || targetName.isEmpty() || inBranch(target, dragged)) return false;
  MyServer* table = host.objectTable();
  if (!table || !table->USED()) return false;
  // The move leaves the current record: unsaved changes are asked for first.
  if (!host.saveQuestion()) return false;
  table->SETORDER(QStringLiteral("CODE_NR"));
  if (!table->SEEKEXACT(name)) return false;
  table->FIELDPUT(QStringLiteral("PARENT_ID"), targetName);
  if (!table->SAVERECORD()) {
    table->REFRESH(); // the refused change is dropped, not left pending
    return false;
  }
  host.rebuildTree();
  host.selectTreeItem(targetName);
  host.refreshDesignationServer();
  return true;
}

bool TreeDragDrop::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  if (watched != m_viewport && watched != m_window) return false;
  QTreeWidget* t = tree();
  if (!t) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();
  if (m_dragging) {
    if (type == QEvent::MouseMove) {
      TREEVIEWDRAGMOVE(global);
      return true;
    }
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
      TREEVIEWDRAGEND(global);
      return true;
    }
    return true; // other buttons do nothing while a drag runs
  }
  if (watched != m_viewport) return false;
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
    // Null over empty space, and then no drag can start. The press is passed on, so the tree still
    // handles it.
    m_pressed = t->itemAt(mouse->position().toPoint());
    m_pressPos = global;
    return false;
  }
  if (type == QEvent::MouseButtonRelease) {
    m_pressed = nullptr;
    return false;
  }
  if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) && m_pressed) {
    // The distance is the sum of both axes: with a limit of 10, a move by 6 and 4 pixels starts
    // the drag. TREEVIEWDRAGMOVE follows at once so that cursor and target fit the pointer before
    // the next event.
    if ((global - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
      QTreeWidgetItem* item = m_pressed;
      m_pressed = nullptr;
      TREEVIEWDRAGBEGIN(item, global);
      TREEVIEWDRAGMOVE(global);
    }
    return true; // no rubber band or selection by moving while the button is held
  }
  return false;
}

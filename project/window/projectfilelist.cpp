/*
 * Fills and sorts the list view of a page and turns raw Qt events into signals that the page acts
 * on. One event filter sits on the page, for drops, and on the viewports of both item views, for
 * the mouse and the context menu. Directory changes run from the watcher through a timer to
 * directoryChanged; the list is not refilled here, so the receiver has to call fill. createColumns
 * belongs before fill, whose rows name their columns by the symbols set there.
 */
#include "project/window/projectfilelist.h"

#include <QContextMenuEvent>
#include <QDate>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>

#include "lib/kv_class/mylistview.h"
#include "lib/kv_std/mydir.h"
#include "lib/kv_std/resstrings.h"
#include "platform/winpath/winpath.h"
#include "project/window/pm_menu.h"

namespace projectfiles {

// Blanks around the name and its case do not matter: " rb_liste " gives 3. The 0 for an unknown
// name is a value setView ignores.
int viewOfName(const QString& name) {
  const QString n = name.trimmed().toUpper();
  if (n == QLatin1String("RB_GROSS")) return 1;
  if (n == QLatin1String("RB_KLEIN")) return 2;
  if (n == QLatin1String("RB_LISTE")) return 3;
  if (n == QLatin1String("RB_DETAIL")) return 4;
  return 0;
}

QString nameOfView(int view) {
  switch (view) {
  case 1: return QStringLiteral("RB_GROSS");
  case 2: return QStringLiteral("RB_KLEIN");
  case 3: return QStringLiteral("RB_LISTE");
  case 4: return QStringLiteral("RB_DETAIL");
  default: return {};
  }
}

} // namespace projectfiles

ProjectFileList::ProjectFileList(MyListView* list, QWidget* page, bool importCommand)
    : QObject(page), m_page(page), m_list(list), m_menu(new PM_MENU(page, importCommand)) {
  QAbstractItemView* const views[] = {list->reportView(), list->iconView()};
  for (int i = 0; i < 2; ++i) {
    QAbstractItemView* view = views[i];
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter goes on the viewport, since that is where Qt delivers an item view's mouse
    // events, with positions in the coordinates indexAt expects.
    view->viewport()->installEventFilter(this);
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_views[i] = {view->viewport(), view};
  }
  connect(list, &MyListView::columnClicked, this, &ProjectFileList::columnClicked);
  // Files dropped on the page; a burst of changes in the directory is
  // reported once.
  page->setAcceptDrops(true);
  page->installEventFilter(this);
  m_settle.setSingleShot(true);
  m_settle.setInterval(150);
  connect(&m_settle, &QTimer::timeout, this, &ProjectFileList::directoryChanged);
  // Each change starts the 150 ms anew: changes at 0, 100 and 200 ms give one signal at about 350
  // ms.
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
}

void ProjectFileList::watch(const QString& folder) {
  // The previous folder is dropped first, so at most one is watched. removePaths warns about an
  // empty list, hence the test.
  if (!m_watcher.directories().isEmpty()) m_watcher.removePaths(m_watcher.directories());
  // Kept even when the folder does not exist; watchedFolder then names a folder that is not being
  // watched.
  m_watched = folder.trimmed();
  const QString native = winpath::toNative(m_watched);
  if (!native.isEmpty() && QFileInfo(native).isDir()) m_watcher.addPath(native);
}

void ProjectFileList::createColumns(int nameWidth, int sizeWidth, int dateWidth, int timeWidth,
                                    Qt::Alignment dummyAlignment) {
  m_list->AddColumn(QStringLiteral("NAME"), GetResString(QStringLiteral("Name"), 61005), nameWidth, Qt::AlignLeft);
  m_list->AddColumn(QStringLiteral("GROESSE"), GetResString(QStringLiteral("Größe"), 61006), sizeWidth, Qt::AlignRight);
  m_list->AddColumn(QStringLiteral("DATUM"), GetResString(QStringLiteral("Geändert am"), 61007), dateWidth, Qt::AlignRight);
  m_list->AddColumn(QStringLiteral("UHRZEIT"), GetResString(QStringLiteral("Geändert um"), 61008), timeWidth, Qt::AlignRight);
  // Has to stay the last column, because fill leaves the last one out when it sizes the columns.
  m_list->AddColumn(QStringLiteral("DUMMY"), QString(), 1, dummyAlignment);
  m_list->SAVECAPTION();
}

void ProjectFileList::fill(const QString& pathWithMask, int image, const QString& sortColumn) {
  m_list->setUpdatesEnabled(false);
  m_list->DeleteAll();
  for (const QVariantList& entry : MyDir(pathWithMask)) {
    // Kept as a date, and the size below as a number, so that they can be compared by value: as
    // text "10000" would come before "900". Text in another format gives an invalid date.
    const QDate date = QDate::fromString(entry.value(2).toString(), QStringLiteral("dd.MM.yyyy"));
    m_list->AddItem({{QStringLiteral("NAME"), entry.value(0)},
                     {QStringLiteral("GROESSE"), entry.value(1).toLongLong()},
                     {QStringLiteral("DATUM"), date},
                     {QStringLiteral("UHRZEIT"), entry.value(3)},
                     {QStringLiteral("DUMMY"), QString()}},
                    image);
  }
  // With five columns this sizes 0 to 3 and leaves DUMMY at its width; without columns the loop
  // does not run.
  for (int c = 0; c + 1 < m_list->columnSymbols().size(); ++c) m_list->reportView()->resizeColumnToContents(c);
  if (!sortColumn.trimmed().isEmpty()) {
    // SORTITEMS takes no argument, so the column is set here before the call, in upper case like
    // the symbols of createColumns.
    m_list->symLVClicked = sortColumn.trimmed().toUpper();
    m_list->SORTITEMS();
  }
  m_list->setUpdatesEnabled(true);
}

void ProjectFileList::setView(int view) {
  switch (view) {
  case 1: m_list->setViewMode(MyListView::LargeIconView); break;
  case 2: m_list->setViewMode(MyListView::SmallIconView); break;
  case 3: m_list->setViewMode(MyListView::ListView); break;
  case 4: m_list->setViewMode(MyListView::ReportView); break;
  default: break;
  }
}

// The comparison is exact, including case, and the first match wins.
int ProjectFileList::rowOf(const QString& name) const {
  for (int r = 0; r < m_list->ItemCount(); ++r)
    if (m_list->value(r, QStringLiteral("NAME")).toString() == name) return r;
  return -1;
}

// A row out of range gives an empty string, so the -1 of pressed or rowOf can be passed in
// directly.
QString ProjectFileList::nameAt(int row) const {
  return row >= 0 && row < m_list->ItemCount() ? m_list->value(row, QStringLiteral("NAME")).toString() : QString();
}

bool ProjectFileList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_page) {
    if (event->type() == QEvent::DragEnter) {
      auto* drag = static_cast<QDragEnterEvent*>(event);
      // Only the presence of URLs is checked here; whether they are local files is decided at the
      // drop.
      if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      QStringList files;
      // URLs that are not local are left out, so dropped can carry an empty list.
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
      drop->acceptProposedAction();
      emit dropped(files);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
  // While the page goes, a dying viewport still sends events when the list
  // or the other view is freed already: only the events handled here are
  // looked at, and only against the guarded pointers, not the list.
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::ContextMenu)
    return QObject::eventFilter(watched, event);
  QAbstractItemView* view = nullptr;
  for (const WatchedView& v : m_views)
    if (v.viewport && watched == v.viewport) view = v.view;
  if (view) {
    if (type == QEvent::MouseButtonPress) {
      const QModelIndex index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      // Any mouse button counts, so a right click reports its row before the menu opens. The event
      // is not consumed: it goes on to the view, which does its own selecting.
      emit pressed(index.isValid() ? index.row() : -1);
    } else if (type == QEvent::MouseButtonDblClick) {
      const QModelIndex index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (index.isValid()) {
        // pressed goes out first, so a receiver that keeps the current row has it when
        // doubleClicked arrives. The event is then consumed; a double click on empty space goes on
        // to the view.
        emit pressed(index.row());
        emit doubleClicked(index.row());
        return true;
      }
    } else {
      m_menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

#pragma once
// The project explorer: on the left a tree with the root "Civitect-Projekte",
// one item per project (sorted by upper-cased name) and under each its six
// categories; on the right the projects (root chosen), nothing (a project
// chosen) or the files of a category's folder that match the category's mask
// (registry Projektmanager\Dateityp, "*.DWG" for drawings). Its context menu
// opens, creates, exports, imports and deletes projects; a double click on a
// category opens the project window on that tab. It rebuilds its tree within
// a second after another window set the shell's PROJEKTCHANGED, but never
// while one of its own commands runs (its menu, a box or dialog of the
// command): then at the first second after the command. A project
// whose drawings folder is gone is left out; on the workstation that created
// it the user is asked whether to delete it, and the explorer's own deletion
// (projectdeletion.h) deletes it or, refusing, keeps it in the tree. The
// current project, on which the marked-project commands act, is the one of
// the tree's current item however that changes; the root has none until a
// project is clicked in its list.
//
// Projects are found by their whole name, without case.
#include <QTreeWidget>

#include "lib/kv_class/myexplorer.h"
#include "lib/kv_class/mylistview.h"

class MNUPROJEKTEXPLORER;
class MYSHELLWINDOW;
class MyServer;

class PROJTREEVIEW : public QTreeWidget {
  Q_OBJECT
public:
  using QTreeWidget::QTreeWidget;
};

class PROJLISTVIEW : public MyListView {
  Q_OBJECT
public:
  using MyListView::MyListView;
};

class PROJEKTEXPLORER : public MyExplorer {
  Q_OBJECT
public:
  // Roles of the tree items: the name symbol (key), the value (the project's
  // name; "Civitect-Projekte" for the root), the image and selected image.
  enum Role { SymbolRole = Qt::UserRole + 10, ValueRole, ImageRole, SelectedImageRole };

  explicit PROJEKTEXPLORER(QWidget* owner);
  ~PROJEKTEXPLORER() override;

  // Context-menu commands and what the shell and the other windows call.
  Q_INVOKABLE void PROJEKTOEFFNEN(const QString& tab = QStringLiteral("TAB_INFO"), const QString& file = QString());
  Q_INVOKABLE void PROJEKTLOESCHEN();
  Q_INVOKABLE void EXPORTALLPROJECTS();
  Q_INVOKABLE void EXPORTCURRENTPROJECT();
  Q_INVOKABLE void IMPORTPROJECTS();
  Q_INVOKABLE void BUILDTREEVIEWITEMS();
  // Opens PROJEKTE.DBF of the work folder; a table that cannot be opened is
  // reported and leaves the tree empty.
  Q_INVOKABLE void OPENSERVER();
  // mode "ROOT" (all projects), "PROJEKT" (none) or "SUBITEM" (the files of
  // the category named by its tree text).
  Q_INVOKABLE void BUILDLISTVIEWITEMS(const QString& mode, const QString& category = QString());
  Q_INVOKABLE void BUILDLISTVIEWCOLUMNS();
  Q_INVOKABLE void DELETELISTVIEWITEMS();
  Q_INVOKABLE void AUTOSIZE();
  QString symLVClicked() const { return m_columnClicked; }

  PROJTREEVIEW* tree() const { return m_tree; }
  PROJLISTVIEW* list() const { return m_list; }
  MNUPROJEKTEXPLORER* contextMenu() const;
  MyServer* table() const { return m_table; }
  QString currentProject() const { return m_current; }
  // The tree item with that name symbol (without case), null when none.
  QTreeWidgetItem* itemBySymbol(const QString& symbol) const;
  QTreeWidgetItem* rootItem() const { return m_root; }

  // The event handlers, also for tests: what a press, a double click and a
  // column click on the panes do.
  void TREEVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* item);
  void TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item);
  void LISTVIEWMOUSEBUTTONDOWN(int row);
  void LISTVIEWMOUSEBUTTONDOUBLECLICK(int row);
  void LISTVIEWCOLUMNCLICK(const QString& symbol);

protected:
  void timerEvent(QTimerEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void runMenuEvent(const QString& event);
  // Makes `name` the current project and puts the table on it.
  void chooseProject(const QString& name);
  // The current project and the marked-project commands of the menu after
  // the tree's current item became `item`: its project, or none (and the
  // commands off) for the root or no item.
  void followTreeChoice(QTreeWidgetItem* item);
  void setMarkedCommandsEnabled(bool on);
  enum class Kind { None, Root, Project, Category };
  static Kind kindOf(const QTreeWidgetItem* item);
  MYSHELLWINDOW* shell() const;

  PROJTREEVIEW* m_tree;
  PROJLISTVIEW* m_list;
  MNUPROJEKTEXPLORER* m_menu = nullptr;
  MyServer* m_table = nullptr;
  QTreeWidgetItem* m_root = nullptr;
  QString m_current;
  int m_lastListRow = -1;
  QString m_columnClicked;
  QList<QIcon> m_treeImages;
  int m_timer = 0;
  bool m_sized = false;
  bool m_building = false;
};

// Registers the explorer as the window class "PROJEKTEXPLORER": the shell's
// DATEIPROJEKTEXPLORER and the start-up open it in the shell's frame.
void registerProjectExplorer();

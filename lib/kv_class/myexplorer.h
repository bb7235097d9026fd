#pragma once
// The explorer window: a tree pane on the left and a list pane on the right,
// split by a movable bar. The panes are instances of the classes the
// subclass hands in (a tree widget and a MyListView or subclasses of them).
#include <QMainWindow>

class QSplitter;
class QTreeWidget;
class MyListView;

class MyExplorer : public QMainWindow {
  Q_OBJECT
public:
  // Without panes given, plain ones are made.
  MyExplorer(QWidget* owner, bool withLabels = true, QTreeWidget* tree = nullptr, MyListView* list = nullptr);

  QTreeWidget* TreeView() const { return m_tree; }
  MyListView* ListView() const { return m_list; }
  QSplitter* splitter() const { return m_splitter; }

  // The width of the tree pane in pixels.
  Q_INVOKABLE int GETPANESIZE() const;
  Q_INVOKABLE void SETPANESIZE(int width);

private:
  QSplitter* m_splitter;
  QTreeWidget* m_tree;
  MyListView* m_list;
};

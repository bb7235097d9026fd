#include "lib/kv_class/myexplorer.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>

#include "lib/kv_class/mylistview.h"

MyExplorer::MyExplorer(QWidget* owner, bool withLabels, QTreeWidget* tree, MyListView* list)
    : QMainWindow(owner), m_splitter(new QSplitter(Qt::Horizontal, this)),
      m_tree(tree ? tree : new QTreeWidget), m_list(list ? list : new MyListView) {
  setWindowFlags(Qt::Widget);
  m_tree->setObjectName(QStringLiteral("TreeView"));
  m_list->setObjectName(QStringLiteral("ListView"));
  m_tree->setHeaderHidden(!withLabels);
  m_tree->setColumnCount(1);
  m_splitter->addWidget(m_tree);
  m_splitter->addWidget(m_list);
  m_splitter->setStretchFactor(0, 0);
  m_splitter->setStretchFactor(1, 1);
  m_splitter->setChildrenCollapsible(false);
  setCentralWidget(m_splitter);
  SETPANESIZE(fontMetrics().averageCharWidth() * 30);
}

int MyExplorer::GETPANESIZE() const {
  const QList<int> sizes = m_splitter->sizes();
  return sizes.isEmpty() ? 0 : sizes.first();
}

void MyExplorer::SETPANESIZE(int width) {
  const int total = qMax(m_splitter->width(), width + 100);
  m_splitter->setSizes({width, total - width});
}

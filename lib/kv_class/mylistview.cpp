#include "lib/kv_class/mylistview.h"

#include <QDate>
#include <QHeaderView>
#include <QListView>
#include <QStandardItemModel>
#include <QTreeView>

namespace {
constexpr int SortRole = Qt::UserRole + 1;
constexpr int ValueRole = Qt::UserRole + 2;
} // namespace

MyListView::MyListView(QWidget* owner)
    : QStackedWidget(owner), m_model(new QStandardItemModel(this)), m_report(new QTreeView(this)),
      m_icon(new QListView(this)) {
  m_model->setSortRole(SortRole);
  m_report->setModel(m_model);
  m_report->setRootIsDecorated(false);
  m_report->setUniformRowHeights(true);
  m_report->setAllColumnsShowFocus(false);
  m_report->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_report->header()->setSectionsClickable(true);
  m_report->header()->setSectionsMovable(false);
  m_report->header()->setStretchLastSection(true);
  m_icon->setModel(m_model);
  m_icon->setSelectionModel(m_report->selectionModel());
  m_icon->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_icon->setResizeMode(QListView::Adjust);
  addWidget(m_report);
  addWidget(m_icon);
  connect(m_report->header(), &QHeaderView::sectionClicked, this, &MyListView::headerClicked);
  connect(m_report, &QTreeView::activated, this, [this](const QModelIndex& i) { emit itemActivated(i.row()); });
  connect(m_icon, &QListView::activated, this, [this](const QModelIndex& i) { emit itemActivated(i.row()); });
  connect(m_report->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& i) { emit currentRowChanged(i.isValid() ? i.row() : -1); });
}

void MyListView::setViewMode(ViewMode mode) {
  m_mode = mode;
  if (mode == ReportView) {
    setCurrentWidget(m_report);
    return;
  }
  setCurrentWidget(m_icon);
  if (mode == LargeIconView) {
    m_icon->setViewMode(QListView::IconMode);
    m_icon->setIconSize({32, 32});
    m_icon->setGridSize({96, 64});
    m_icon->setFlow(QListView::LeftToRight);
    m_icon->setWrapping(true);
  } else {
    m_icon->setViewMode(QListView::ListMode);
    m_icon->setIconSize({16, 16});
    m_icon->setGridSize({});
    // Small icons run in rows, the list runs in columns.
    m_icon->setFlow(mode == SmallIconView ? QListView::LeftToRight : QListView::TopToBottom);
    m_icon->setWrapping(true);
  }
}

void MyListView::AddColumn(const QString& symbol, const QString& caption, int width, Qt::Alignment alignment,
                           bool hidden) {
  const int column = int(m_symbols.size());
  m_symbols << symbol;
  m_model->setColumnCount(column + 1);
  auto* header = new QStandardItem(caption);
  header->setTextAlignment(alignment | Qt::AlignVCenter);
  header->setData(int(alignment), ValueRole);
  m_model->setHorizontalHeaderItem(column, header);
  m_report->setColumnWidth(column, width * m_report->fontMetrics().averageCharWidth() + 8);
  m_report->setColumnHidden(column, hidden);
}

int MyListView::columnIndex(const QString& symbol) const {
  for (int i = 0; i < m_symbols.size(); ++i)
    if (m_symbols[i].compare(symbol.trimmed(), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void MyListView::setColumnHidden(const QString& symbol, bool hidden) {
  const int c = columnIndex(symbol);
  if (c >= 0) m_report->setColumnHidden(c, hidden);
}

bool MyListView::isColumnHidden(const QString& symbol) const {
  const int c = columnIndex(symbol);
  return c >= 0 && m_report->isColumnHidden(c);
}

QString MyListView::caption(const QString& symbol) const {
  const int c = columnIndex(symbol);
  return c >= 0 ? m_model->horizontalHeaderItem(c)->text() : QString();
}

namespace {

// An item's value, its text and its sort key (numbers and dates sort by
// value, texts without case).
void putValue(QStandardItem* item, const QVariant& value) {
  item->setData(value, ValueRole);
  item->setData(value.typeId() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                                   : value.toString(),
                Qt::DisplayRole);
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Double:
  case QMetaType::UInt:
  case QMetaType::ULongLong:
  case QMetaType::QDate:
  case QMetaType::QDateTime:
  case QMetaType::QTime: item->setData(value, SortRole); break;
  default: item->setData(value.toString().toUpper(), SortRole);
  }
}

} // namespace

int MyListView::AddItem(const QVariantMap& values, int image) {
  QList<QStandardItem*> row;
  for (int c = 0; c < qMax<qsizetype>(1, m_symbols.size()); ++c) {
    auto* item = new QStandardItem;
    item->setEditable(false);
    if (c < m_symbols.size()) {
      const auto header = m_model->horizontalHeaderItem(c);
      item->setTextAlignment(Qt::Alignment(header->data(ValueRole).toInt()) | Qt::AlignVCenter);
    }
    row << item;
  }
  if (image >= 1 && image <= m_icons.size()) row[0]->setIcon(m_icons[image - 1]);
  row[0]->setData(image, ValueRole + 1);
  // the values go in before the row joins the model, which then announces
  // one new row instead of a change per value
  for (auto it = values.constBegin(); it != values.constEnd(); ++it)
    if (const int c = columnIndex(it.key()); c >= 0 && c < row.size()) putValue(row[c], it.value());
  m_model->appendRow(row);
  return m_model->rowCount() - 1;
}

void MyListView::setValue(int row, const QString& symbol, const QVariant& value) {
  const int c = columnIndex(symbol);
  QStandardItem* item = c >= 0 ? m_model->item(row, c) : nullptr;
  if (item) putValue(item, value);
}

QVariant MyListView::value(int row, const QString& symbol) const {
  const int c = columnIndex(symbol);
  const QStandardItem* item = c >= 0 ? m_model->item(row, c) : nullptr;
  return item ? item->data(ValueRole) : QVariant();
}

void MyListView::DeleteAll() { m_model->removeRows(0, m_model->rowCount()); }
int MyListView::ItemCount() const { return m_model->rowCount(); }

int MyListView::imageOf(int row) const {
  const QStandardItem* item = m_model->item(row, 0);
  return item ? item->data(ValueRole + 1).toInt() : 0;
}

int MyListView::currentRow() const {
  const QModelIndex i = m_report->selectionModel()->currentIndex();
  return i.isValid() ? i.row() : -1;
}

void MyListView::setCurrentRow(int row) {
  m_report->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void MyListView::headerClicked(int section) {
  if (section < 0 || section >= m_symbols.size()) return;
  const bool again = m_sortedBy.compare(m_symbols[section], Qt::CaseInsensitive) == 0;
  if (again) m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  symLVClicked = m_symbols[section];
  emit columnClicked(symLVClicked);
  SORTITEMS();
}

void MyListView::SORTITEMS() {
  const int c = columnIndex(symLVClicked);
  if (c < 0) return;
  if (m_sortedBy.compare(symLVClicked, Qt::CaseInsensitive) != 0) m_order = Qt::AscendingOrder;
  m_sortedBy = symLVClicked;
  m_model->sort(c, m_order);
  m_report->header()->setSortIndicatorShown(true);
  m_report->header()->setSortIndicator(c, m_order);
}

void MyListView::SAVECAPTION() {
  m_savedCaptions.clear();
  for (int c = 0; c < m_symbols.size(); ++c) m_savedCaptions << m_model->horizontalHeaderItem(c)->text();
}

void MyListView::RESTORECAPTION() {
  for (int c = 0; c < m_savedCaptions.size() && c < m_symbols.size(); ++c)
    m_model->horizontalHeaderItem(c)->setText(m_savedCaptions[c]);
  m_report->header()->setSortIndicatorShown(false);
}

MyListView* MyListView::ADDEXSTYLE(int bits) {
  m_exStyle |= bits;
  if (m_exStyle & FullRowSelect) m_report->setAllColumnsShowFocus(true);
  m_report->setSelectionBehavior(QAbstractItemView::SelectRows);
  if (m_exStyle & HeaderDragDrop) m_report->header()->setSectionsMovable(true);
  if (m_exStyle & GridLines)
    m_report->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(midlight); "
                                           "border-bottom: 1px solid palette(midlight); }"));
  return this;
}

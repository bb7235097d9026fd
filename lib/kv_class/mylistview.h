#pragma once
// The list view: one list of items with columns, shown as a report (columns
// with a header), as large or small icons, or as a list. Columns are named by
// a symbol; a column may be hidden (it keeps values the user does not see).
// A click on a column header puts that column's symbol into symLVClicked and
// sorts the items by it (a second click on the same column reverses the
// order); numbers and dates sort by value.
#include <QIcon>
#include <QStackedWidget>
#include <QVariantMap>

class QListView;
class QStandardItemModel;
class QTreeView;
class QItemSelectionModel;

class MyListView : public QStackedWidget {
  Q_OBJECT
public:
  enum ViewMode { ReportView, LargeIconView, SmallIconView, ListView };
  // Extended styles (the values of the Windows list-view bits).
  enum : int { GridLines = 0x01, HeaderDragDrop = 0x10, FullRowSelect = 0x20 };

  explicit MyListView(QWidget* owner = nullptr);

  void setViewMode(ViewMode mode);
  ViewMode viewMode() const { return m_mode; }

  // `width` in characters of the list's font; alignment Qt::AlignLeft/Right.
  void AddColumn(const QString& symbol, const QString& caption, int width = 15,
                 Qt::Alignment alignment = Qt::AlignLeft, bool hidden = false);
  void setColumnHidden(const QString& symbol, bool hidden);
  bool isColumnHidden(const QString& symbol) const;
  int columnIndex(const QString& symbol) const; // -1 when absent, without case
  QStringList columnSymbols() const { return m_symbols; }
  QString caption(const QString& symbol) const;

  // Images for the icon views (32 x 32) and the report and list (16 x 16);
  // an item's image number counts from 1 into both lists.
  void setImageList(const QList<QIcon>& icons) { m_icons = icons; }

  // Adds an item with its values by column symbol; returns its row.
  int AddItem(const QVariantMap& values, int image = 0);
  void DeleteAll();
  int ItemCount() const;
  // The image number an item was added with (0 for none).
  int imageOf(int row) const;
  QVariant value(int row, const QString& symbol) const;
  void setValue(int row, const QString& symbol, const QVariant& value);
  int currentRow() const;
  void setCurrentRow(int row);

  // Sorting by the column in symLVClicked.
  QString symLVClicked;
  void SORTITEMS();
  Qt::SortOrder sortOrder() const { return m_order; }
  // Saves the column captions; RESTORECAPTION puts them back and removes
  // the sort marker.
  void SAVECAPTION();
  void RESTORECAPTION();

  // Adds extended style bits; bits are never removed.
  MyListView* ADDEXSTYLE(int bits);
  int exStyle() const { return m_exStyle; }

  QTreeView* reportView() const { return m_report; }
  QListView* iconView() const { return m_icon; }
  QStandardItemModel* model() const { return m_model; }

signals:
  void columnClicked(const QString& symbol);
  void itemActivated(int row);
  void currentRowChanged(int row);

private:
  void headerClicked(int section);

  QStandardItemModel* m_model;
  QTreeView* m_report;
  QListView* m_icon;
  ViewMode m_mode = ReportView;
  QStringList m_symbols;
  QStringList m_savedCaptions;
  QList<QIcon> m_icons;
  int m_exStyle = 0;
  QString m_sortedBy;
  Qt::SortOrder m_order = Qt::AscendingOrder;
};

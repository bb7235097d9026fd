#pragma once
// The file list of the project window's pages (drawings and files): the
// five columns NAME, GROESSE, DATUM, UHRZEIT, DUMMY filled from a directory
// listing, the four views, the context menu PM_MENU, the mouse on the list
// (a press on an item or on empty space, a double click) and the values
// each page keeps in the registry under its name: view, sort column, mask;
// and the page's directory watched for changes, and files dropped on it.
#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class MyListView;
class PM_MENU;
class QAbstractItemView;
class QWidget;

namespace projectfiles {

inline const QString kAnsichtKey = QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6\\Projektmanager\\Ansicht");
inline const QString kDateitypKey = QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6\\Projektmanager\\Dateityp");
inline const QString kTabZeichnungKey =
    QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6\\Projektmanager\\TabZeichnung");

// The view values of the radio group and the registry: 1 "RB_GROSS",
// 2 "RB_KLEIN", 3 "RB_LISTE", 4 "RB_DETAIL"; 0 for another name.
int viewOfName(const QString& name);
QString nameOfView(int view);

} // namespace projectfiles

class ProjectFileList : public QObject {
  Q_OBJECT
public:
  // `page` owns the list and receives the context menu's commands.
  ProjectFileList(MyListView* list, QWidget* page, bool importCommand);

  // The five columns, widths in characters; captions by number (61005 ...).
  void createColumns(int nameWidth, int sizeWidth, int dateWidth, int timeWidth, Qt::Alignment dummyAlignment);
  // Rebuilds the items from the listing of `pathWithMask` (folder ending in
  // a backslash, then the mask), each with image `image`; sizes the columns
  // and sorts by `sortColumn` when it is not empty.
  void fill(const QString& pathWithMask, int image, const QString& sortColumn);
  // Shows the view 1 to 4; another value changes nothing.
  void setView(int view);
  // Watches the directory (Windows or native path): a change of its files
  // is reported once it has settled (directoryChanged).
  void watch(const QString& folder);
  QString watchedFolder() const { return m_watched; }

  // The row of the item named `name`, -1 when none.
  int rowOf(const QString& name) const;
  QString nameAt(int row) const;

  MyListView* list() const { return m_list; }
  PM_MENU* menu() const { return m_menu; }

signals:
  // A mouse button went down on the item `row`, or on empty space (-1).
  void pressed(int row);
  void doubleClicked(int row);
  void columnClicked(const QString& symbol);
  void directoryChanged();
  // Files of the desktop were dropped on the page.
  void dropped(const QStringList& files);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // A view of the list and its viewport, whose events the filter reads.
  struct WatchedView {
    QPointer<QWidget> viewport;
    QPointer<QAbstractItemView> view;
  };

  QWidget* m_page;
  MyListView* m_list;
  WatchedView m_views[2];
  PM_MENU* m_menu;
  QFileSystemWatcher m_watcher;
  QTimer m_settle;
  QString m_watched;
};

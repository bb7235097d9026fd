#pragma once
// What stands in for HTML Help: a help window over a .CHM file (chmfile.h),
// captioned with the file's title, showing
// pages in a QTextBrowser. A window type with the navigation pane (tri-pane)
// has the tabs "Inhalt" and "Index" beside the page; one without shows the
// page alone. One window per file and window type, reused by later calls, as
// HTML Help reuses its windows; it belongs to no caller and stays open.
//
// htmlHelp() takes the calls of the HTML Help API: the file specification
// "file>window" (the window part optional), a command and its data.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "platform/help/chmfile.h"

class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QLineEdit;

namespace help {

enum class Command { DisplayTopic, DisplayToc, DisplayIndex, HelpContext, KeywordLookup, ALinkLookup };

// The look-up record (HH_AKLINK) of the keyword and ALink look-ups.
struct AkLink {
  QString keywords; // several separated by ";"
  QString msgText;  // shown when nothing is found (with msgTitle); empty: none
  QString msgTitle;
  QString window;   // the window type, without ">"
  bool indexOnFail = false;
};

class HelpWindow : public QWidget {
  Q_OBJECT
public:
  HelpWindow(std::shared_ptr<ChmFile> file, const QString& windowType);

  ChmFile& file() const { return *m_file; }
  QString windowType() const { return m_windowType; }
  bool hasNavigation() const { return m_tabs != nullptr; }
  // The page shown ("/a.htm"); empty before the first.
  QString currentTopic() const { return m_topic; }
  QString currentTitle() const;
  // Shows `topic` (default: the file's default topic); false when the file
  // lacks it (the window then says so on the page).
  bool showTopic(const QString& topic = QString());
  void showContents();
  // The index tab, with `keyword` selected when given.
  void showIndex(const QString& keyword = QString());
  QTabWidget* tabs() const { return m_tabs; }
  QTreeWidget* contentsTree() const { return m_contents; }
  QListWidget* indexList() const { return m_index; }
  QTextBrowser* browser() const { return m_browser; }

private:
  std::shared_ptr<ChmFile> m_file;
  QString m_windowType;
  QString m_topic;
  QTextBrowser* m_browser = nullptr;
  QTabWidget* m_tabs = nullptr;
  QTreeWidget* m_contents = nullptr;
  QListWidget* m_index = nullptr;
  QLineEdit* m_indexFilter = nullptr;
};

// Runs one HTML Help call. `fileSpec`: the native path of the .CHM file,
// optionally followed by ">" and a window type. `data`: the topic (a text),
// the context number, the index keyword, or the AkLink of a look-up.
// Answers the help window, nullptr when the file cannot be opened or nothing
// was shown (a look-up that found nothing and had no index to fall back on).
// Like the API it shows no message itself; `error` receives why the file
// could not be opened (German), or "".
HelpWindow* htmlHelp(QWidget* owner, const QString& fileSpec, Command command, const QVariant& data = {},
                     QString* error = nullptr);
// Opens a .CHM file in its default window on its default topic, as the
// desktop opens one; a file that cannot be opened is reported to the user
// (reportUnopened).
bool openFile(const QString& path, QWidget* owner);
// Tells the user that the help file `file` cannot be opened, and `reason`
// (ChmFile::errorString) when there is one.
void reportUnopened(QWidget* owner, const QString& file, const QString& reason);
// The help windows open at the moment (tests look at them).
QList<HelpWindow*> openWindows();

} // namespace help

Q_DECLARE_METATYPE(help::AkLink)

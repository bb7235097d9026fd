#include "platform/help/helpviewer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/messagebox.h"

namespace help {

namespace {

QList<QPointer<HelpWindow>>& windows() {
  static QList<QPointer<HelpWindow>> list;
  return list;
}

// A browser that takes pages and pictures from the help file.
class ChmBrowser : public QTextBrowser {
public:
  ChmBrowser(ChmFile& file, QWidget* parent) : QTextBrowser(parent), m_file(file) {
    setOpenLinks(true);
    setOpenExternalLinks(true);
  }
  QVariant loadResource(int type, const QUrl& url) override {
    if (url.scheme().isEmpty() || url.scheme() == QLatin1String("ms-its") || url.scheme() == QLatin1String("mk")) {
      const QString name = ChmFile::normalise(url.path());
      if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) {
        if (m_file.contains(name)) return m_file.text(name);
      } else {
        const QByteArray bytes = m_file.data(name);
        if (!bytes.isEmpty()) return bytes;
      }
    }
    return QTextBrowser::loadResource(type, url);
  }

private:
  ChmFile& m_file;
};

} // namespace

HelpWindow::HelpWindow(std::shared_ptr<ChmFile> file, const QString& windowType)
    : QWidget(nullptr, Qt::Window), m_file(std::move(file)), m_windowType(windowType) {
  setObjectName(QStringLiteral("HelpWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  const WindowType* type = m_file->windowType(windowType.isEmpty() ? m_file->defaultWindow() : windowType);
  // Without a window type the help system shows its standard window with
  // the navigation pane.
  const bool triPane = type ? type->triPane : true;
  setWindowTitle(m_file->title());

  m_browser = new ChmBrowser(*m_file, this);
  m_browser->setObjectName(QStringLiteral("Seite"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (triPane) {
    auto* splitter = new QSplitter(this);
    m_tabs = new QTabWidget(splitter);
    m_contents = new QTreeWidget(m_tabs);
    m_contents->setHeaderHidden(true);
    QList<QTreeWidgetItem*> parents;
    for (const SitemapEntry& entry : m_file->contents()) {
      QTreeWidgetItem* parent = entry.depth > 0 && entry.depth <= parents.size() ? parents[entry.depth - 1] : nullptr;
      auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_contents);
      item->setText(0, entry.name);
      item->setData(0, Qt::UserRole, entry.local);
      parents.resize(entry.depth);
      parents.append(item);
    }
    m_contents->expandAll();
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
      const QString local = item->data(0, Qt::UserRole).toString();
      if (!local.isEmpty()) showTopic(local);
    });
    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
      const QString local = item->data(0, Qt::UserRole).toString();
      if (!local.isEmpty()) showTopic(local);
    });
    auto* indexPage = new QWidget(m_tabs);
    auto* indexLayout = new QVBoxLayout(indexPage);
    m_indexFilter = new QLineEdit(indexPage);
    m_indexFilter->setPlaceholderText(QStringLiteral("Zu suchendes Schlüsselwort"));
    m_index = new QListWidget(indexPage);
    for (const SitemapEntry& entry : m_file->index()) {
      auto* item = new QListWidgetItem(QString(entry.depth * 2, QLatin1Char(' ')) + entry.name, m_index);
      item->setData(Qt::UserRole, entry.local);
      item->setData(Qt::UserRole + 1, entry.name);
    }
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(m_index);
    connect(m_indexFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
      for (int i = 0; i < m_index->count(); ++i)
        if (m_index->item(i)->data(Qt::UserRole + 1).toString().startsWith(text, Qt::CaseInsensitive)) {
          m_index->setCurrentRow(i);
          break;
        }
    });
    connect(m_index, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
      showTopic(item->data(Qt::UserRole).toString());
    });
    m_tabs->addTab(m_contents, QStringLiteral("Inhalt"));
    m_tabs->addTab(indexPage, QStringLiteral("Index"));
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter);
    resize(900, 640);
  } else {
    layout->addWidget(m_browser);
    resize(560, 420);
  }
  windows().append(this);
}

QString HelpWindow::currentTitle() const { return m_browser->documentTitle(); }

bool HelpWindow::showTopic(const QString& topicIn) {
  const QString topic = ChmFile::normalise(topicIn.isEmpty() ? m_file->defaultTopic() : topicIn);
  if (!m_file->contains(topic)) {
    m_topic.clear();
    m_browser->setHtml(QStringLiteral("<h3>Die Seite wurde nicht gefunden</h3><p>%1 enthält keine Seite %2.</p>")
                           .arg(QFileInfo(m_file->path()).fileName().toHtmlEscaped(), topic.toHtmlEscaped()));
    return false;
  }
  m_topic = topic;
  m_browser->setSource(QUrl(topic));
  return true;
}

void HelpWindow::showContents() {
  if (m_tabs) m_tabs->setCurrentIndex(0);
}

void HelpWindow::showIndex(const QString& keyword) {
  if (!m_tabs) return;
  m_tabs->setCurrentIndex(1);
  if (!keyword.isEmpty()) m_indexFilter->setText(keyword);
}

QList<HelpWindow*> openWindows() {
  QList<HelpWindow*> out;
  for (const auto& w : windows())
    if (w) out.append(w);
  return out;
}

HelpWindow* htmlHelp(QWidget* owner, const QString& fileSpec, Command command, const QVariant& data, QString* error) {
  if (error) error->clear();
  const int gt = fileSpec.indexOf(QLatin1Char('>'));
  const QString path = gt < 0 ? fileSpec : fileSpec.left(gt);
  AkLink link = data.value<AkLink>();
  const QString window = command == Command::KeywordLookup || command == Command::ALinkLookup
                             ? link.window
                             : (gt < 0 ? QString() : fileSpec.mid(gt + 1));
  HelpWindow* target = nullptr;
  for (HelpWindow* w : openWindows())
    if (w->file().path() == path && w->windowType().compare(window, Qt::CaseInsensitive) == 0) target = w;
  if (!target) {
    auto file = std::make_shared<ChmFile>(path);
    if (!file->isOpen()) {
      if (error) *error = file->errorString();
      return nullptr;
    }
    target = new HelpWindow(file, window);
  }
  Q_UNUSED(owner); // the help window belongs to the help system, not to its caller

  const auto lookUp = [&](const QStringList& found) -> HelpWindow* {
    if (!found.isEmpty()) {
      target->showTopic(found.first());
      return target;
    }
    if (!link.msgText.isEmpty()) {
      ui::messageBox({nullptr, link.msgTitle, link.msgText, ui::BoxIcon::Information});
      if (!target->isVisible()) target->deleteLater();
      return nullptr;
    }
    if (link.indexOnFail) {
      if (!target->hasNavigation()) return nullptr;
      target->showIndex(link.keywords.section(QLatin1Char(';'), 0, 0));
      if (target->currentTopic().isEmpty()) target->showTopic();
      return target;
    }
    if (!target->isVisible()) target->deleteLater();
    return nullptr;
  };

  HelpWindow* shown = target;
  switch (command) {
  case Command::DisplayTopic: target->showTopic(data.toString()); break;
  case Command::DisplayToc:
    target->showContents();
    if (target->currentTopic().isEmpty()) target->showTopic();
    break;
  case Command::DisplayIndex:
    target->showIndex(data.toString());
    if (target->currentTopic().isEmpty()) target->showTopic();
    break;
  case Command::HelpContext: {
    const QString topic = target->file().topicOfContext(data.toInt());
    target->showTopic(topic.isEmpty() ? QStringLiteral("/#context-%1").arg(data.toInt()) : topic);
    break;
  }
  case Command::KeywordLookup:
  case Command::ALinkLookup: {
    QStringList found;
    for (const QString& keyword : link.keywords.split(QLatin1Char(';'), Qt::SkipEmptyParts))
      found += command == Command::KeywordLookup ? target->file().keywordTopics(keyword)
                                                 : target->file().alinkTopics(keyword);
    shown = lookUp(found);
    break;
  }
  }
  if (shown) {
    shown->show();
    shown->raise();
    shown->activateWindow();
  }
  return shown;
}

bool openFile(const QString& path, QWidget* owner) {
  QString error;
  if (htmlHelp(owner, path, Command::DisplayTopic, {}, &error)) return true;
  reportUnopened(owner, path, error);
  return false;
}

void reportUnopened(QWidget* owner, const QString& file, const QString& reason) {
  ui::messageBox({owner, QStringLiteral("Hilfe"),
                  QStringLiteral("Die Hilfedatei ") + file + QStringLiteral(" kann nicht geöffnet werden.") +
                      (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason),
                  ui::BoxIcon::Information});
}

} // namespace help

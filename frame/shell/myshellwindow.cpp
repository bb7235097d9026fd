#include "frame/shell/myshellwindow.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "frame/shell/projectkey.h"
#include "frame/shell/shellmenu.h"
#include "frame/shell/windowhelpers.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_std/inifilespec.h"
#include "lib/kv_std/stdfunctions.h"
#include "platform/automation/dispatcher.h"
#include "platform/shell/shell.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "resources/resourceimages.h"

// AutomationCollection

void AutomationCollection::Add(const QString& key, QObject* item) {
  Remove(key);
  m_items.append({key, item});
}

bool AutomationCollection::Remove(const QString& key) {
  for (int i = 0; i < m_items.size(); ++i)
    if (m_items[i].first == key) {
      m_items.removeAt(i);
      return true;
    }
  return false;
}

QObject* AutomationCollection::Item(const QString& key) const {
  for (const auto& [k, item] : m_items)
    if (k == key) return item;
  return nullptr;
}

QStringList AutomationCollection::keys() const {
  QStringList out;
  for (const auto& entry : m_items) out << entry.first;
  return out;
}

// STANDARDSHELLWINDOW

STANDARDSHELLWINDOW::STANDARDSHELLWINDOW(QObject* owner)
    : QMainWindow(nullptr), m_application(owner), m_mdi(new QMdiArea(this)) {
  setObjectName(QStringLiteral("STANDARDSHELLWINDOW"));
  m_mdi->setObjectName(QStringLiteral("mdiArea"));
  m_mdi->setBackground(palette().brush(QPalette::Dark));
  // As the Windows frame did: a window that reaches beyond the frame (one
  // at its form's size in a small shell) can be scrolled into sight.
  m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(m_mdi);
  setAcceptDrops(true);
  setWindowIcon(ResourceIcon(QStringLiteral("AAAAAAPICO")));
  setWindowTitle(QStringLiteral("Standard MDI Application"));
}

STANDARDSHELLWINDOW::~STANDARDSHELLWINDOW() {
  // Table windows still open go with the shell; they need not report back.
  for (STDDATAWINDOW* w : std::as_const(m_dataWindows)) w->disconnect(this);
  m_dataWindows.clear();
}

void STANDARDSHELLWINDOW::WINDOWCASCADE() {
  // From the back to the front, the active window last: each window lies one
  // title bar lower and further right than the one behind it, so every title
  // bar stays in sight and the active window is in front. All take the same
  // size, the area less the steps, but no less than two thirds of the area
  // (nor their own minimum): more windows than that allows start a new
  // cascade at the top left.
  QMdiSubWindow* active = m_mdi->activeSubWindow();
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::StackingOrder))
    if (!sub->isHidden() && !sub->isMinimized() && sub != active) windows << sub;
  if (active && !active->isHidden() && !active->isMinimized()) windows << active;
  if (windows.isEmpty()) return;
  for (QMdiSubWindow* sub : std::as_const(windows))
    if (sub->isMaximized()) sub->showNormal();

  const QRect area = m_mdi->viewport()->rect();
  const int step = qMax(1, windows.first()->contentsMargins().top()); // the title bar's height
  QSize least = area.size() * 2 / 3;
  for (QMdiSubWindow* sub : std::as_const(windows)) least = least.expandedTo(sub->minimumSizeHint());
  const int fit = 1 + qMax(0, qMin(area.width() - least.width(), area.height() - least.height()) / step);
  const int run = qMin(int(windows.size()), fit);
  const QSize size = QSize(area.width(), area.height()) - QSize(step, step) * (run - 1);
  for (int i = 0; i < windows.size(); ++i) {
    const int place = i % run;
    windows[i]->setGeometry(QRect(area.topLeft() + QPoint(place, place) * step, size.expandedTo(least)));
    windows[i]->raise();
  }
  if (active) m_mdi->setActiveSubWindow(active);
}
void STANDARDSHELLWINDOW::WINDOWTILE() { m_mdi->tileSubWindows(); }

void STANDARDSHELLWINDOW::WINDOWICON() {
  // Lines the minimised windows up along the bottom edge.
  int x = 0;
  for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
    if (!sub->isMinimized()) continue;
    sub->move(x, m_mdi->viewport()->height() - sub->height());
    x += sub->width();
  }
}

void STANDARDSHELLWINDOW::DOOPENFILE(const QString& name, bool readOnly) {
  if (name.size() > 3 && name.right(4).toUpper() == QLatin1String(".DBF")) {
    NEWDATAWINDOW(name, readOnly);
    return;
  }
  ui::messageBox({this, QStringLiteral("File Open Error"),
                  QStringLiteral("Cannot open ") + name + QStringLiteral(" - Not a DBF file"), ui::BoxIcon::None,
                  ui::BoxButtons::Ok, ui::IDOK});
}

void STANDARDSHELLWINDOW::DROP(const QStringList& files) {
  for (const QString& file : files)
    if (QFileInfo::exists(winpath::toNative(file))) DOOPENFILE(file);
}

void STANDARDSHELLWINDOW::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void STANDARDSHELLWINDOW::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  event->acceptProposedAction();
  DROP(files);
}

void STANDARDSHELLWINDOW::FILEOPEN() {
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Datei öffnen"), QString(),
                                                    QStringLiteral("Datenbanken (*.dbf *.DBF)"));
  if (!file.isEmpty()) DOOPENFILE(file, false);
}

STDDATAWINDOW* STANDARDSHELLWINDOW::NEWDATAWINDOW(const QString& name, bool readOnly) {
  auto* window = new STDDATAWINDOW(this, name, readOnly);
  if (!window->SERVER()) {
    delete window;
    ui::warningBox(this, QStringLiteral("Datenbank anzeigen"),
                   QStringLiteral("Ich kann die Datei ") + name + QStringLiteral(" nicht öffnen!"));
    return nullptr;
  }
  QMdiSubWindow* sub = addChildWindow(window);
  window->VIEWFORM();
  sub->resize(qMax(480, sub->sizeHint().width()), 420);
  sub->show();
  m_dataWindows.append(window);
  return window;
}

QMdiSubWindow* STANDARDSHELLWINDOW::addChildWindow(QWidget* window) {
  QMdiSubWindow* sub = m_mdi->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  if (QMenu* system = sub->systemMenu())
    for (QAction* a : system->actions())
      if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4)) a->setShortcut({});
  return sub;
}

void STANDARDSHELLWINDOW::REMOVECHILD(QObject* window) {
  m_dataWindows.removeOne(static_cast<STDDATAWINDOW*>(window));
}

void STANDARDSHELLWINDOW::CLOSEALL() {
  while (!m_dataWindows.isEmpty()) {
    STDDATAWINDOW* first = m_dataWindows.first();
    QWidget* frame = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    // A window whose member runs (its box waits, say, and this came as a
    // call meanwhile) goes once that member has returned.
    automation::deleteWhenNoHandlerRuns(frame ? frame : static_cast<QWidget*>(first));
    m_dataWindows.removeOne(first); // in case the window did not report back yet
  }
}

void STANDARDSHELLWINDOW::FILEPRINTERSETUP() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  dialog.exec();
}

void STANDARDSHELLWINDOW::EXPLORER() { shell::openPath(gcDBKPath.isEmpty() ? QDir::homePath() : gcDBKPath); }
void STANDARDSHELLWINDOW::DATEIMANAGER() { EXPLORER(); }

void STANDARDSHELLWINDOW::closeEvent(QCloseEvent* event) {
  if (!QUERYCLOSE()) {
    event->ignore();
    return;
  }
  // The application object quits first; then the window closes.
  if (m_application) ui::invokeMethod(m_application, QStringLiteral("QUIT"));
  event->accept();
}

// MYSHELLWINDOW

MYSHELLWINDOW::MYSHELLWINDOW(QObject* owner)
    : STANDARDSHELLWINDOW(owner), m_menu(new MNUENHANCED(this)),
      m_openProjects(new AutomationCollection(this)) {
  setObjectName(QStringLiteral("MYSHELLWINDOW"));
  buildStatusBar();
  connect(m_menu->windowListPopup(), &QMenu::aboutToShow, this, &MYSHELLWINDOW::fillWindowList);
}

namespace {

// An item of the status bar: a sunken panel with its text centred. It asks
// for its set width where the bar has room and never takes less than its
// text needs. A panel that yields (the CAD version) gives way down to a few
// letters when the bar's message needs the room; it then shortens its text
// with "…" and shows it whole as its tool tip.
class StatusPanel : public QLabel {
public:
  StatusPanel(const QString& name, bool yields, QWidget* parent) : QLabel(parent), m_yields(yields) {
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(4, 0, 4, 0);
  }
  void setWidth(int width) {
    m_width = width;
    updateGeometry();
  }
  QSize sizeHint() const override {
    QSize size = QLabel::sizeHint();
    size.setWidth(qMax(size.width(), m_width));
    return size;
  }
  QSize minimumSizeHint() const override {
    QSize size = QLabel::minimumSizeHint();
    const int frame = width() - contentsRect().width();
    if (m_yields) size.setWidth(qMin(size.width(), frame + fontMetrics().horizontalAdvance(QStringLiteral("CAD…"))));
    return size;
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    drawFrame(&p);
    p.drawText(contentsRect(), int(alignment()), shownText());
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      if (shownText() != text()) QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
      else QToolTip::hideText();
      return true;
    }
    return QLabel::event(event);
  }

private:
  QString shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()); }

  bool m_yields;
  int m_width = 0;
};

} // namespace

void MYSHELLWINDOW::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("OSTATUSBAR"));
  addStatusIconPlace(bar, QStringLiteral("MESSAGEAREA"), false);
  // The permanent text stands where messages go and gives way to them.
  auto* permanent = new QLabel(bar);
  permanent->setObjectName(QStringLiteral("PERMANENTTEXT"));
  bar->addWidget(permanent, 1);
  m_statusItems.insert(permanent->objectName(), permanent);
  for (const char* name : {"MAPVERSION", "CVVERSION", "CLOCK"}) {
    addStatusIconPlace(bar, QString::fromLatin1(name), true);
    auto* item = new StatusPanel(QString::fromLatin1(name), QByteArray(name) == "MAPVERSION", bar);
    bar->addPermanentWidget(item);
    m_statusItems.insert(item->objectName(), item);
  }
  auto* clock = new QTimer(this);
  const auto tick = [this] {
    m_statusItems.value(QStringLiteral("CLOCK"))->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
  };
  connect(clock, &QTimer::timeout, this, tick);
  clock->start(1000);
  tick();
  // A message (a hovered command's description, a progress text) gets the
  // room it needs, at every size of the window.
  connect(bar, &QStatusBar::messageChanged, this, &MYSHELLWINDOW::makeRoomForMessage);
  bar->installEventFilter(this);

  // The progress bar others borrow: control 111 at the left of the bar,
  // range 0 to 100, hidden until used.
  auto* progress = new QProgressBar(bar);
  progress->setObjectName(QStringLiteral("SHELLPROGBAR"));
  progress->setProperty("controlId", 111);
  progress->setRange(0, 100);
  progress->setTextVisible(false);
  progress->setGeometry(2, 1, 150, 18);
  progress->hide();
  m_progress = progress;
  SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(bar));
}

void MYSHELLWINDOW::makeRoomForMessage() {
  QStatusBar* bar = statusBar();
  QLabel* cad = statusItem(QStringLiteral("MAPVERSION"));
  const QString message = bar->currentMessage();
  if (message.isEmpty()) {
    cad->setMaximumWidth(QWIDGETSIZE_MAX);
    return;
  }
  // The bar writes its message from 6 pixels in up to 2 pixels before its
  // first permanent item: the CAD version, or its icon when that shows. The
  // CAD version ends where the items behind it begin; they move when the
  // permanent text gives way to the message, so measure on the bar as it is
  // laid out now, and again after the change.
  const QWidget* icon = bar->findChild<QWidget*>(QStringLiteral("MAPVERSION_ICON"));
  for (int pass = 0; pass < 3; ++pass) {
    bar->layout()->activate();
    int start = 6 + bar->fontMetrics().horizontalAdvance(message) + 2;
    if (icon && icon->isVisible()) start += cad->x() - icon->x();
    const int room = qMax(cad->minimumSizeHint().width(), cad->geometry().right() + 1 - start);
    if (cad->maximumWidth() == room) return;
    cad->setMaximumWidth(room);
  }
}

bool MYSHELLWINDOW::eventFilter(QObject* watched, QEvent* event) {
  // the bar lays its items out anew after the resize: measure then
  if (watched == statusBar() && event->type() == QEvent::Resize)
    QMetaObject::invokeMethod(this, &MYSHELLWINDOW::makeRoomForMessage, Qt::QueuedConnection);
  return STANDARDSHELLWINDOW::eventFilter(watched, event);
}

void MYSHELLWINDOW::setSHELLPROGBAR(QProgressBar* bar) {
  if (bar) m_progress = bar;
}

QLabel* MYSHELLWINDOW::statusItem(const QString& name) const { return m_statusItems.value(name.toUpper()); }

void MYSHELLWINDOW::setStatusItem(const QString& name, const QString& text, int width) {
  QLabel* item = statusItem(name);
  if (!item) return;
  item->setText(text);
  if (auto* panel = dynamic_cast<StatusPanel*>(item); panel && width > 0) panel->setWidth(width);
}

void MYSHELLWINDOW::fillWindowList() {
  QMenu* popup = m_menu->windowListPopup();
  for (QAction* a : popup->actions())
    if (a->property("windowList").toBool()) {
      popup->removeAction(a);
      a->deleteLater();
    }
  const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
  if (windows.isEmpty()) return;
  QAction* separator = popup->addSeparator();
  separator->setProperty("windowList", true);
  for (int i = 0; i < windows.size(); ++i) {
    QMdiSubWindow* sub = windows[i];
    QAction* a = popup->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sub->windowTitle()));
    a->setProperty("windowList", true);
    a->setCheckable(true);
    a->setChecked(sub == m_mdi->activeSubWindow());
    connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
      if (sub) m_mdi->setActiveSubWindow(sub);
    });
  }
}

void MYSHELLWINDOW::MENUCOMMAND(const QString& event) {
  debug(event);
  ui::dispatchEvent(this, event);
}

void MYSHELLWINDOW::AUSIS() {
  // The open load dialog or project explorer closes first, whatever the
  // close query answers afterwards.
  if (m_projektLaden) m_projektLaden->close();
  ENDWINDOW();
}

void MYSHELLWINDOW::EXTRASVOREINSTELLUNGEN() { ui::dispatchEvent(this, QStringLiteral("wdlgExtras")); }

void MYSHELLWINDOW::OBJEKTPROFILE() { ui::dispatchEvent(this, QStringLiteral("WDTAOBJEKTPROFIL")); }

QObject* MYSHELLWINDOW::EXTRASFESTSETZUNGEN() {
  RESTOREWORKPATH();
  ui::dispatchEvent(this, QStringLiteral("WDTAFESTSETZ"));
  return this;
}

void MYSHELLWINDOW::EXTRASVERZEICHNISSE() {
  if (!gcDBKPath.isEmpty()) QDir::setCurrent(winpath::toNative(gcDBKPath));
  ui::dispatchEvent(this, QStringLiteral("wdlgExtras"));
}

void MYSHELLWINDOW::CHKSYSTEMPATHS(const QVariant&) {
  IniFileSpec ini(gcDBKPath + QStringLiteral("CIVITECT.INI"));
  if (ini.GETSTRING(QStringLiteral("Verzeichnisse"), QStringLiteral("AutoCAD")).isEmpty()) EXTRASVOREINSTELLUNGEN();
}

void MYSHELLWINDOW::ANWENDUNGEN_SICAD() {
  if (!goIni) return;
  // A failed start goes unnoticed, as with every external program here.
  shell::startCommand(goIni->GETSTRING(QStringLiteral("Verzeichnisse"), QStringLiteral("SICAD")));
}

void MYSHELLWINDOW::ANWENDUNGEN_EDBS() {
  ui::infoBox(this, QStringLiteral("EDBS-Daten einlesen"),
              QStringLiteral("Dieses Programm ist nicht auf Ihrer Festplatte installiert!"));
}

void MYSHELLWINDOW::AUTOCADANZEIGEN() {
  if (m_acadShow) m_acadShow();
}

void MYSHELLWINDOW::REGISTERPROJECT(QWidget* projectWindow) {
  if (projectWindow) m_openProjects->Add(PROJECTKEY(projectWindow->windowTitle()), projectWindow);
}

void MYSHELLWINDOW::UNREGISTERPROJECT(QWidget* projectWindow) {
  // Two projects can share a key ("A B", "A_B"): only the window's own
  // entry goes.
  if (!projectWindow) return;
  const QString key = PROJECTKEY(projectWindow->windowTitle());
  if (m_openProjects->Item(key) == projectWindow) m_openProjects->Remove(key);
}

void MYSHELLWINDOW::setACTIVEDOCUMENTNAME(const QString& name) {
  // Stored in the key form the collection uses, so that names with blanks
  // or umlauts are found by ACTIVEDOCUMENT.
  m_activeDocumentName = PROJECTKEY(name.trimmed());
}

QObject* MYSHELLWINDOW::ACTIVEDOCUMENT() const {
  if (m_activeDocumentName.isEmpty()) return nullptr;
  return m_openProjects->Item(m_activeDocumentName);
}

// STDDATAWINDOW

namespace {
// By default a table window opens its file through the table server,
// shared, with the compound-index driver.
DataSource* openWithServer(const QString& file, bool readOnly, QObject* parent) {
  auto* server = new MyServer(file, QVariant(), readOnly, QStringLiteral("DBFCDX"), parent);
  if (server->USED()) return server;
  delete server;
  return nullptr;
}

STDDATAWINDOW::TableOpener& tableOpener() {
  static STDDATAWINDOW::TableOpener opener = openWithServer;
  return opener;
}
} // namespace

void STDDATAWINDOW::setTableOpener(TableOpener opener) {
  tableOpener() = opener ? std::move(opener) : TableOpener(openWithServer);
}

STDDATAWINDOW::STDDATAWINDOW(STANDARDSHELLWINDOW* owner, const QString& name, bool readOnly, DataSource* server)
    : MyDataWindow(owner), m_ownerShell(owner), m_menu(new STANDARDSHELLMENU(this)), m_fileName(name) {
  setObjectName(QStringLiteral("STDDATAWINDOW"));
  if (!server && tableOpener()) server = tableOpener()(name, readOnly, this);
  if (server) {
    Use(server);
    buildDefaultForm();
  }
  setWindowTitle(QStringLiteral("Datenbank anzeigen: ") + name);
  setWindowIcon(ResourceIcon(QStringLiteral("AAAAAAPICO")));
}

STDDATAWINDOW::~STDDATAWINDOW() {
  if (m_ownerShell) m_ownerShell->REMOVECHILD(this);
}

void STDDATAWINDOW::closeEvent(QCloseEvent* event) {
  // An edit the table did not take (the box has said why) keeps the window
  // open on it, unless the user gives it up.
  if (!writePendingEdit() &&
      ui::messageBox({this, windowTitle(),
                      QStringLiteral("Die Änderungen am Datensatz sind nicht gespeichert. Wollen Sie das Fenster "
                                     "trotzdem schließen? Die Änderungen gehen dann verloren."),
                      ui::BoxIcon::Question, ui::BoxButtons::YesNo, ui::IDNO}) != ui::IDYES) {
    event->ignore();
    return;
  }
  MyDataWindow::closeEvent(event);
}

void CVDATAWINDOW::closeEvent(QCloseEvent* event) {
  STDDATAWINDOW::closeEvent(event);
  if (!event->isAccepted() || !OOWNERSHELL()) return;
  QVariant server;
  if (!ui::invokeMethod(OOWNERSHELL(), QStringLiteral("ODDESERVER"), {}, &server)) return;
  auto* dde = server.value<QObject*>();
  if (dde && ui::hasMethod(dde, QStringLiteral("UPDATESERVER"))) ui::invokeMethod(dde, QStringLiteral("UPDATESERVER"));
}

// MYWARNING

MYWARNING::MYWARNING(QWidget* owner, const QString& caption, const QString& text)
    : m_owner(owner), m_caption(caption), m_text(text) {}

int MYWARNING::Show() const { return ui::yesNoBox(m_owner, m_caption, m_text, ui::BoxIcon::Warning); }

/*
 * Builds the object management window and governs its life from opening to closing. The
 * constructor takes or opens the object table, builds the form, fills the tree, creates the pages
 * and last starts a timer that watches for unsaved edits. Buttons and menu items without a method
 * of their own run by name through RUNCOMMAND, which lets other parts register commands. A table
 * that cannot be used does not stop construction, so the creator must ask openRefusal before
 * showing the window. Closing goes through QUERYCLOSE, which settles unsaved changes and closes
 * the table.
 */
#include "objects/tree/wdtaobjverw.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include "acad/acadcalls.h"
#include "frame/globals/globals.h"
#include "frame/help/helpdisplay.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/mytabcontrol.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/dbobjverw.h"
#include "platform/automation/dispatcher.h"
#include "platform/automation/object.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/dispatch.h"
#include "resources/resourceimages.h"
#include "ui_WDTAOBJVERW_VO.h"

namespace {

// Keys are upper case: registerCommand and RUNCOMMAND convert the name, so its spelling does not
// matter, but a direct lookup must use capitals.
QHash<QString, WDTAOBJVERW::Command>& commands() {
  static QHash<QString, WDTAOBJVERW::Command> registered;
  return registered;
}

// The wait pointer for the time of an operation.
class WaitCursor {
public:
  // Qt stacks override cursors, so these may nest as long as each is restored once; the destructor
  // sees to that on early returns and exceptions too.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void WDTAOBJVERW::registerCommand(const QString& name, Command command) {
  commands().insert(name.toUpper(), std::move(command));
}

// A registered command wins over a method of the same name; the window's own methods are tried
// only when none is registered. False means that neither was found.
bool WDTAOBJVERW::RUNCOMMAND(const QString& name) {
  const auto it = commands().constFind(name.toUpper());
  if (it != commands().constEnd()) {
    // a run of the window's, as a command by name is (its boxes and dialogs
    // let calls through that may close the window)
    const automation::MemberRun command(this);
    (*it)(this);
    return true;
  }
  return ui::dispatchEvent(this, name) != ui::DispatchResult::NotFound;
}

WDTAOBJVERW::WDTAOBJVERW(QWidget* owner, const QString& code, const QString& page, dbObjVerw* server)
    : MyDataWindow(owner), m_ui(new Ui::WDTAOBJVERW_VO) {
  WaitCursor wait;
  m_closing = false;
  m_busy = true;
  Q_UNUSED(code); // the creator selects the object (SELECTOBJECT)
  m_firstPage = page.isEmpty() ? QStringLiteral("ART") : page;
  setObjectName(QStringLiteral("WDTAOBJVERW"));

  // A table passed in stays the caller's and is not deleted here; one opened below belongs to the
  // window, as m_ownsTable records.
  m_table = server;
  if (!m_table) {
    // A current profile renamed or deleted at another workstation is not
    // swapped for the standard profile without a word.
    const CurrentProfileChoice current = chooseCurrentProfile();
    if (!current.notice.isEmpty()) ui::warningBox(owner, QStringLiteral("Objektprofil"), current.notice);
    m_table = new dbObjVerw(current.base);
    m_ownsTable = true;
  }
  dbObjProf profiles;
  buildForm();
  Use(m_table);
  m_ui->PBHELP->hide();
  // F1 help from korva5.chm; the tree names its own topic
  m_help = new HelpDisplay(this, gcSYSPath + QStringLiteral("korva5.chm"));
  m_ui->CREATEIPDBF->hide();
  m_recordChanged = false;
  setWindowIcon(ResourceIcon(QStringLiteral("ICOOBJVERW")));
  readSupportFolders();
  m_rebuildTree = false;

  // The caption names the profile whose table this is.
  const QString file = m_table->FILESPEC().FILENAME;
  QString profile;
  if (profiles.USED()) {
    // Stops at the first profile whose DATEI begins with the table's name, as "OBJ.DBF" does for
    // "OBJ". The test for an empty name is needed because every string starts with an empty one.
    // PNAME is then read from wherever the loop stopped.
    for (profiles.GOTOP(); !profiles.Eof(); profiles.SKIP(1))
      if (!file.isEmpty() && profiles.FIELDGET(QStringLiteral("DATEI")).toString().startsWith(file)) break;
    profile = profiles.FieldGetTrim(QStringLiteral("PNAME"));
  }
  profiles.CLOSE();
  m_caption = QStringLiteral("Objektverwaltung [") + profile + QLatin1Char(']');
  setWindowTitle(m_caption);
  LOGGING(QStringLiteral("Objektverwaltung öffnen (") + m_caption + QLatin1Char(')'));

  // Remembered for openRefusal, which turns the window down when the table is open but its CODE_NR
  // order is not available.
  m_ordered = m_table->USED() && m_table->SETORDER(QStringLiteral("CODE_NR"));
  INITTREEVIEW();
  INITDATA();
  m_ui->PBCOPY->setEnabled(false);
  LOGGING(QStringLiteral("Objektverwaltung öffnen (") + m_caption + QStringLiteral(") Daten gelesen"));
  if (m_root) m_root->setExpanded(true);
  if (m_table->USED()) m_table->GOTOP();
  m_ui->CODE_NR->setEnabled(false);

  // Comes after the table is placed on its first record, because the starting page is linked and
  // notified in here.
  createPages(m_firstPage);
  statusText(QStringLiteral("Ich habe ") + QString::number(m_table->USED() ? m_table->RECCOUNT() : 0) +
             QStringLiteral(" Objekte geladen!"));
  CHKPBSAVE();
  m_busy = false;
  // Checks once a second for changes and enables the save button to match. It starts last because
  // createPages processes events: a timer already running could call CHKPBSAVE on a half-built
  // window.
  m_timer = new QTimer(this);
  m_timer->setInterval(1000);
  connect(m_timer, &QTimer::timeout, this, &WDTAOBJVERW::CHKPBSAVE);
  m_timer->start();
  m_openedOnObject = false;
}

// An empty result means the window may be used. The unopened table is tested first, since
// m_ordered is false in that case too and would give the wrong reason.
QString WDTAOBJVERW::openRefusal() const {
  const QString table = m_table ? m_table->FILESPEC().FILENAME : QString();
  if (!m_table || !m_table->USED())
    return QStringLiteral("Ich kann die Objekttabelle ") + table + QStringLiteral(" nicht öffnen!") +
           (m_table && !m_table->lastError().isEmpty() ? QStringLiteral("\r\n") + m_table->lastError() : QString());
  if (!m_ordered)
    return QStringLiteral("Ich kann die Objekttabelle ") + table +
           QStringLiteral(" nicht bearbeiten: ihr Index fehlt und kann nicht aufgebaut werden, solange sie an einem "
                          "anderen Arbeitsplatz geöffnet ist.\r\nBitte öffnen Sie die Objektverwaltung gleich noch "
                          "einmal.");
  return {};
}

WDTAOBJVERW::~WDTAOBJVERW() {
  if (m_timer) m_timer->stop();
  m_copy.clear();
  m_supportPath.clear();
  m_lineTypes.clear();
  LOGGING(QStringLiteral("Objektverwaltung schliessen (") + m_caption + QLatin1Char(')'));
  // The pages go before the table they are attached to.
  for (const QPointer<QWidget>& p : std::as_const(m_pages)) delete p.data();
  m_pages.clear();
  Use(nullptr);
  // The window itself was detached by Use(nullptr) just before, so nothing here still points to
  // the table when it goes.
  if (m_ownsTable) delete m_table;
  delete m_ui;
}

// The entry function sizes the sub-window by this hint, so the window opens no smaller than its
// design.
QSize WDTAOBJVERW::sizeHint() const { return designSize().expandedTo(MyDataWindow::sizeHint()); }

void WDTAOBJVERW::buildForm() {
  m_ui->setupUi(form());
  ui::applyDialogUnits(form());
  // Taken after applyDialogUnits, so that the minimum and the design size are the converted ones.
  // The design size is the base from which eventFilter measures each resize.
  form()->setMinimumSize(form()->size());
  setDesignSize(form()->size());
  resize(form()->size());
  form()->installEventFilter(this);
  // how the controls follow a change of the window's size
  for (QWidget* w : {static_cast<QWidget*>(m_ui->TVFESTSETZ)}) {
    REGISTERDYNCONTROL(w, WIDTH);
    REGISTERDYNCONTROL(w, HEIGHT);
  }
  for (QWidget* w : {m_ui->PBNEU, m_ui->PBLOESCHEN, m_ui->PBDRAW, m_ui->PBZURUECK, m_ui->PBVOR, m_ui->PBSAVE,
                     m_ui->PBABBRUCH, m_ui->PBCOPY, m_ui->PBTOPOBASE, m_ui->PBHELP, m_ui->CREATEIPDBF}) {
    REGISTERDYNCONTROL(w, X);
    REGISTERDYNCONTROL(w, Y);
  }
  REGISTERDYNCONTROL(m_ui->TABOBJVERW, X);
  REGISTERDYNCONTROL(m_ui->TABOBJVERW, Y);
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->TXTCODENR, m_ui->CODE_NR, m_ui->PBSUCHEN, m_ui->TXTTYPUS,
                                                    m_ui->TYPUS, m_ui->PBSUCHENAME, m_ui->PBCHANGECODE})
    REGISTERDYNCONTROL(w, X);

  // Buttons whose command another part of object management provides run it
  // by name; the others are connected to their methods by the data window.
  for (QPushButton* b : form()->findChildren<QPushButton*>())
    if (!ui::hasMethod(this, b->objectName()))
      connect(b, &QPushButton::clicked, this, [this, name = b->objectName()] { RUNCOMMAND(name); });

  // the tree's context menu
  m_contextMenu = new QMenu(QStringLiteral("x"), this);
  // A null text stands for a separator. The second string is the command run by RUNCOMMAND and
  // also becomes the action's object name.
  const std::pair<const char*, const char*> items[] = {
      {"&Kopieren...", "PBCOPY"}, {"&Löschen...", "PBLOESCHEN"}, {"&Zeichnen...", "PBDRAW"}, {nullptr, nullptr},
      {"&Exportieren", "PBEXPORT"}, {"&Importieren", "PBIMPORT"}, {nullptr, nullptr}, {"&Neu...", "PBNEU"}};
  for (const auto& [text, command] : items) {
    if (!text) {
      m_contextMenu->addSeparator();
      continue;
    }
    QAction* a = m_contextMenu->addAction(QString::fromUtf8(text));
    a->setObjectName(QLatin1String(command));
    connect(a, &QAction::triggered, this, [this, name = QString::fromLatin1(command)] { RUNCOMMAND(name); });
  }
  m_ui->TVFESTSETZ->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_ui->TVFESTSETZ, &QWidget::customContextMenuRequested, this, &WDTAOBJVERW::showContextMenu);
  connect(m_ui->TVFESTSETZ, &QTreeWidget::currentItemChanged, this, &WDTAOBJVERW::selectionChanged);
  connect(m_ui->TVFESTSETZ, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { itemDoubleClicked(item); });
  // Connected before any tab exists; TABSELECT ignores the signal until m_pagesReady is set.
  connect(m_ui->TABOBJVERW, &QTabWidget::currentChanged, this, &WDTAOBJVERW::TABSELECT);
}

void WDTAOBJVERW::showContextMenu(const QPoint& at) {
  m_contextMenu->popup(m_ui->TVFESTSETZ->viewport()->mapToGlobal(at));
}

bool WDTAOBJVERW::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form() && event->type() == QEvent::Resize) {
    const QSize now = form()->size(), design = designSize();
    // Passes the difference from the design size, not from the last size: a form designed at 800 x
    // 600 and now 900 x 650 gives 100 and 50. Errors therefore do not add up over many resizes.
    APPLYDYNLAYOUT(now.width() - design.width(), now.height() - design.height());
  }
  // The resize is only observed, so the event still goes on to the base class.
  return MyDataWindow::eventFilter(watched, event);
}

void WDTAOBJVERW::readSupportFolders() {
  // AutoCAD's support folders; without an answer the list is what an empty
  // path gives.
  const QVariant path = ACADGETPROP(QStringLiteral("SUPPORTPATH"));
  // "C:\a;C:\b" gives two folders. An empty path gives a list with one empty entry, not an empty
  // list.
  m_supportPath = path.toString().split(QLatin1Char(';'));
  m_lineTypes.clear();
  // READLINETYPES may be a method or a registered command. With neither, the line types just stay
  // empty.
  if (ui::hasMethod(this, QStringLiteral("READLINETYPES")) || commands().contains(QStringLiteral("READLINETYPES")))
    RUNCOMMAND(QStringLiteral("READLINETYPES"));
}

// Climbs from the owner through its parents. The result is null when the window was opened outside
// a shell, so callers must test it.
MYSHELLWINDOW* WDTAOBJVERW::shell() const {
  for (QWidget* w = OWNER(); w; w = w->parentWidget())
    if (auto* s = qobject_cast<MYSHELLWINDOW*>(w)) return s;
  return nullptr;
}

void WDTAOBJVERW::statusText(const QString& text) {
  if (MYSHELLWINDOW* s = shell()) s->statusBar()->showMessage(text);
}

void WDTAOBJVERW::showProgress(int step, int steps) {
  // Multiplied before the division, because integer division would otherwise give 0 for every step
  // but the last: 11 of 33 is 1100 / 33 = 33.
  if (MYSHELLWINDOW* s = shell(); s && s->SHELLPROGBAR()) s->SHELLPROGBAR()->setValue(step * 100 / steps);
}

QTreeWidget* WDTAOBJVERW::tree() const { return m_ui->TVFESTSETZ; }
MYTABCONTROL* WDTAOBJVERW::tabControl() const { return m_ui->TABOBJVERW; }
QObject* WDTAOBJVERW::tabControlObject() const { return m_ui->TABOBJVERW; }

// Read from the table's current record, not from m_codeNr, so it follows every move of the record.
QString WDTAOBJVERW::CODE_NR() const { return m_table ? m_table->FIELDGET(QStringLiteral("CODE_NR")).toString() : QString(); }
void WDTAOBJVERW::setCODE_NR(const QString& code) {
  FIELDPUT(QStringLiteral("CODE_NR"), code);
  m_codeNr = code;
}
QString WDTAOBJVERW::TYPUS() const { return m_table ? m_table->FIELDGET(QStringLiteral("TYPUS")).toString() : QString(); }
void WDTAOBJVERW::setTYPUS(const QString& name) {
  FIELDPUT(QStringLiteral("TYPUS"), name);
  m_typus = name;
}

// Returns whether the window may close, and on success leaves the table closed and m_closing set;
// closeEvent relies on both.
bool WDTAOBJVERW::QUERYCLOSE() {
  // Set before the question about unsaved changes, since SAVERECORD looks at it when the table has
  // been closed while that question waited.
  m_closing = true;
  WaitCursor wait;
  bool result = true;
  if (m_table && m_table->USED()) {
    // False when the user cancels or the store fails; the table then stays open with the edits in
    // it.
    result = SAVERECORD();
    if (result) m_table->CLOSE();
  }
  if (!result) {
    // The window stays as it was: open on its record, not closing.
    m_closing = false;
    return false;
  }
  if (m_openedOnObject) {
    // Only a running server is told; none is started for it.
    const automation::Result bound = automation::getActiveObject(QStringLiteral("CVFSServ.Application"));
    if (bound.ok()) {
      automation::Object::from(bound.value).invoke(QStringLiteral("SHOWPOPUP"));
      if (MYSHELLWINDOW* s = shell()) s->showMinimized();
    }
  }
  return result;
}

void WDTAOBJVERW::closeEvent(QCloseEvent* event) {
  // QUERYCLOSE has already succeeded, so the user is not asked again and the server is not told
  // twice. A table that never opened leaves m_closing false and takes the normal way below.
  if (m_table && !m_table->USED() && m_closing) {
    event->accept();
    return;
  }
  if (QUERYCLOSE()) event->accept();
  else event->ignore();
}

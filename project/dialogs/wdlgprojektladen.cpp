/*
 * Runs the dialogs that let the user pick one project from a list and then open it or delete its
 * record. The constructor opens the table, fills the list and takes over the shell's
 * NPROJEKTLADEN; if there is nothing to choose from, it ends the dialog before it is shown. A
 * choice sets m_chosen and shows the project's INFO, and PB_OK acts on that name. Each way out
 * passes through release(), which may run several times.
 */
#include "project/dialogs/wdlgprojektladen.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QListWidget>

#include "frame/shell/myshellwindow.h"
#include "frame/shell/windowhelpers.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "project/database/pm_db.h"
#include "project/dialogs/projectdeletion.h"
#include "project/icons/projecticons.h"
#include "ui_WDLGPROJEKTLADEN_VO.h"

WDLGPROJEKTLADEN::WDLGPROJEKTLADEN(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgProjektLaden_VO"), true), m_ui(new Ui::WDLGPROJEKTLADEN_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgProjektLaden_VO"));
  setWindowIcon(ICOPROJEKTLADEN_VO());
  prepareForm();
  CENTER();
  // the project table of the work folder, whatever the process's current folder
  m_table = new PM_DB;
  m_table->setParent(this);
  m_table->SETORDER(QStringLiteral("PROJEKTE"));
  m_ui->PB_OK->setEnabled(false);
  QListWidget* list = m_ui->LV_PROJEKTE;
  connect(list, &QListWidget::itemDoubleClicked, this, &WDLGPROJEKTLADEN::LISTVIEWMOUSEBUTTONDOUBLECLICK);
  // a key that moves the choice counts as a click
  connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) LISTVIEWMOUSEBUTTONDOWN(item);
  });
  // Mouse presses reach the list's viewport and not the list itself, so the filter sits there.
  list->viewport()->installEventFilter(this);
  if (!m_table->USED()) {
    reportProjectTableNotOpened(this, m_table->lastError());
    PB_ABBRUCH();
    return;
  }
  if (!fillList()) {
    ui::warningBox(this, QStringLiteral("Projekt laden"),
                   QStringLiteral("Es wurde noch kein Projekt angelegt!\r\nBitte wählen Sie im Menü 'Projekt neu'"));
    PB_ABBRUCH();
    return;
  }
  if (auto* s = qobject_cast<MYSHELLWINDOW*>(shell())) {
    // Remembered before the dialog enters itself, as release() hands this window back.
    m_previous = s->NPROJEKTLADEN();
    s->setNPROJEKTLADEN(this);
  }
}

WDLGPROJEKTLADEN::~WDLGPROJEKTLADEN() {
  release();
  delete m_ui;
}

QWidget* WDLGPROJEKTLADEN::shell() const { return parentWidget(); }

bool WDLGPROJEKTLADEN::fillList() {
  QListWidget* list = m_ui->LV_PROJEKTE;
  // With signals on, a current item set while filling would count as a click and enable OK before
  // the user has chosen.
  const QSignalBlocker quiet(list);
  list->clear();
  if (!m_table->USED()) return false;
  const QIcon icon = ICOPROJEKTCLOSED();
  for (m_table->GOTOP(); !m_table->Eof(); m_table->SKIP())
    new QListWidgetItem(icon, m_table->FieldGetTrim(QStringLiteral("P_NAME")), list);
  list->setCurrentItem(nullptr);
  return list->count() > 0;
}

bool WDLGPROJEKTLADEN::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_ui->LV_PROJEKTE->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    QListWidgetItem* item = m_ui->LV_PROJEKTE->itemAt(press->position().toPoint());
    if (!item) {
      WARNINGBEEP(); // beside the items
      // Swallowing the press keeps the list from dropping its selection while m_chosen still names
      // the project.
      return true;
    }
    LISTVIEWMOUSEBUTTONDOWN(item);
  }
  return MyDialogWindow::eventFilter(watched, event);
}

void WDLGPROJEKTLADEN::LISTVIEWMOUSEBUTTONDOWN(QListWidgetItem* item) {
  if (!item) return;
  m_chosen = item->text();
  m_ui->PB_OK->setEnabled(true);
  const bool found = m_table->USED() && m_table->SEEKEXACT(dbUpper(m_chosen));
  // A project that is no longer found clears the text, so the INFO of the one chosen before does
  // not stay.
  m_ui->MLE_INFO->setPlainText(found ? m_table->FieldGetTrim(QStringLiteral("INFO")) : QString());
}

void WDLGPROJEKTLADEN::LISTVIEWMOUSEBUTTONDOUBLECLICK(QListWidgetItem* item) {
  // Opening a project can take a while; m_okRunning keeps a further double click from starting it
  // twice.
  if (!item || m_okRunning || isEnded()) return;
  LISTVIEWMOUSEBUTTONDOWN(item);
  PB_OK();
}

void WDLGPROJEKTLADEN::PB_OK() {
  if (m_chosen.isEmpty() || m_okRunning) return WARNINGBEEP();
  m_okRunning = true;
  const QString name = m_chosen;
  // The table is closed and NPROJEKTLADEN given back before the shell opens the project, so the
  // project window starts without this dialog in that place.
  release();
  if (auto* s = qobject_cast<MYSHELLWINDOW*>(shell())) s->DATEIPROJEKTBEARBEITEN(name);
  ENDDIALOG(0);
}

void WDLGPROJEKTLADEN::PB_ABBRUCH() {
  release();
  ENDDIALOG(0);
}

void WDLGPROJEKTLADEN::done(int result) {
  release(); // also by Escape or the close box
  MyDialogWindow::done(result);
}

void WDLGPROJEKTLADEN::closeEvent(QCloseEvent* event) {
  release(); // also when it was never shown
  MyDialogWindow::closeEvent(event);
}

// A second call does nothing: the table is closed by then and NPROJEKTLADEN no longer holds this
// dialog.
void WDLGPROJEKTLADEN::release() {
  if (m_table && m_table->USED()) m_table->CLOSE();
  // The window the dialog took the place of (the explorer) has it back.
  if (auto* s = qobject_cast<MYSHELLWINDOW*>(shell()); s && s->NPROJEKTLADEN() == this) s->setNPROJEKTLADEN(m_previous);
}

WDLGPROJEKTLOESCHEN::WDLGPROJEKTLOESCHEN(QWidget* owner) : WDLGPROJEKTLADEN(owner) {
  setObjectName(QStringLiteral("wdlgProjektLoeschen"));
  setWindowTitle(QStringLiteral("Projekt löschen"));
}

void WDLGPROJEKTLOESCHEN::PB_OK() {
  if (m_chosen.isEmpty() || m_okRunning) return WARNINGBEEP();
  m_okRunning = true;
  // The deletion needs the open table, so release() comes after it here, unlike in the load
  // dialog. PROJEKTCHANGED makes the explorer's timer rebuild its tree.
  if (deleteProject(this, *m_table, m_chosen))
    if (auto* s = qobject_cast<MYSHELLWINDOW*>(shell())) s->setPROJEKTCHANGED(true);
  release();
  ENDDIALOG(0);
}

void WDLGPROJEKTLOESCHEN::BUILDLISTVIEWITEMS() {
  if (!m_table->USED()) return;
  const int recno = m_table->RECNO();
  fillList();
  // fillList() runs the table to its end, so the record is set again.
  m_table->GOTO(recno);
  m_chosen.clear();
  m_ui->PB_OK->setEnabled(false);
}

namespace {
// The dialog lives on the stack and is gone when SHOW() returns, hence no window is handed back.
// One that ended in its constructor is not shown.
template <class Dialog> QWidget* runDialog(QWidget* owner) {
  Dialog dialog(owner);
  if (!dialog.isEnded()) dialog.SHOW();
  return nullptr;
}
} // namespace

void registerProjectDialogs() {
  ui::registerWindowClass(QStringLiteral("WDLGPROJEKTLADEN"), runDialog<WDLGPROJEKTLADEN>);
  ui::registerWindowClass(QStringLiteral("WDLGPROJEKTLOESCHEN"), runDialog<WDLGPROJEKTLOESCHEN>);
}

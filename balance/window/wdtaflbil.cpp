/*
 * Builds the balance window, keeps its form laid out, runs the export and takes everything down
 * again. The constructor opens the three tables and makes tabs for those with records; m_pages
 * then serves both the export and the destructor. PBEXCEL calls the pages one after the other, and
 * they share one application through m_excel. m_closed keeps a closed window from being shown
 * again, and glFlBilOpen tells the rest of the application that a balance is open.
 */
#include "balance/window/wdtaflbil.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>

#include "balance/flserver.h"
#include "balance/window/balanceexcel.h"
#include "balance/window/wdtaflbilschema.h"
#include "balance/window/wdtaflbiltable.h"
#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/mytabcontrol.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "ui_WDTAFLBILDATA_VO.h"

namespace {

const QString kProjectKey = kProductKey + QStringLiteral("\\Projekt");
const QString kQuickZoom = QStringLiteral("QuickZoom");

} // namespace

// ---------------------------------------------------------------- the form

WDTAFLBILDATA_VO::WDTAFLBILDATA_VO(QWidget* owner) : MyDataWindow(owner), m_ui(new Ui::WDTAFLBILDATA_VO) {
  m_ui->setupUi(form());
  ui::applyDialogUnits(form());
  // Taken after the dialog units are applied, because eventFilter measures each resize of the form
  // against this size.
  setDesignSize(form()->size());
  REGISTERDYNCONTROL(m_ui->TABFLBIL, WIDTH);
  REGISTERDYNCONTROL(m_ui->TABFLBIL, HEIGHT);
  for (QWidget* button : {static_cast<QWidget*>(m_ui->PBABBRUCH), static_cast<QWidget*>(m_ui->PBEXCEL)}) {
    REGISTERDYNCONTROL(button, X);
    REGISTERDYNCONTROL(button, Y);
  }
  REGISTERDYNCONTROL(m_ui->CHKZOOM, Y);
  // The form holds the controls, so its resize events are watched, not those of the window.
  form()->installEventFilter(this);
  setMinimumSize(form()->size() / 2);
  resize(form()->size());
}

WDTAFLBILDATA_VO::~WDTAFLBILDATA_VO() { delete m_ui; }

MYTABCONTROL* WDTAFLBILDATA_VO::TABFLBIL() const { return m_ui->TABFLBIL; }
QPushButton* WDTAFLBILDATA_VO::PBEXCELBUTTON() const { return m_ui->PBEXCEL; }
QPushButton* WDTAFLBILDATA_VO::PBABBRUCHBUTTON() const { return m_ui->PBABBRUCH; }
QCheckBox* WDTAFLBILDATA_VO::CHKZOOM() const { return m_ui->CHKZOOM; }

QSize WDTAFLBILDATA_VO::sizeHint() const { return designSize().expandedTo(MyDataWindow::sizeHint()); }

bool WDTAFLBILDATA_VO::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form() && event->type() == QEvent::Resize) {
    // The difference is to the design size, not to the previous size: a form designed at 600 x 400
    // and now 700 x 450 passes 100 and 50.
    const QSize change = form()->size() - designSize();
    APPLYDYNLAYOUT(change.width(), change.height());
  }
  return MyDataWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the window

WDTAFLBIL::WDTAFLBIL(QWidget* owner, const QString& file, bool onTop)
    : WDTAFLBILDATA_VO(owner), m_onTop(onTop), m_file(file) {
  LOGGING(QStringLiteral("Flächenbilanz zeigen"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Bilanz"));
  // A window owned by the shell keeps its flags, since registerBalanceWindow hands it to the shell
  // as a child window.
  if (!qobject_cast<STANDARDSHELLWINDOW*>(owner))
    setWindowFlags(Qt::Window | (m_onTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));

  // Any value other than "0" ticks the box. setChecked does not emit clicked, so setting the box
  // here writes nothing back to the registry.
  CHKZOOM()->setChecked(RegistryReadString(HKEY_CURRENT_USER, kProjectKey, kQuickZoom) != QLatin1String("0"));
  connect(CHKZOOM(), &QCheckBox::clicked, this, [this](bool ticked) {
    if (!RegistryWrite(HKEY_CURRENT_USER, kProjectKey, kQuickZoom, ticked ? QStringLiteral("1") : QStringLiteral("0")))
      ui::warningBox(this, QStringLiteral("Bilanz"),
                     QStringLiteral("Ich konnte die Einstellung AutoZoom nicht speichern; sie gilt nur in diesem "
                                    "Fenster.\r\n") +
                         RegistryLastError());
  });
  if (m_onTop) resize(qRound(width() * 1.01), qRound(height() * 1.01));
  else CHKZOOM()->hide();

  // The area table is the window's own, attached to it while it lives,
  // records or not; with records the schema view is the first tab.
  if ((m_areaTable = openTable(m_file))) {
    Use(m_areaTable);
    if (m_areaTable->RECCOUNT() > 0) {
      // Both pages show the records read once.
      const BalanceRecords records = readBalance(*m_areaTable, true);
      // readBalance leaves the table at its end; the table page gets it on the first record.
      m_areaTable->GOTOP();
      appendPage(QStringLiteral("TREE"), QStringLiteral("Schematische Darstellung Flächen"),
                 new WDTAFLBILSCHEMA(this, 0, &records));
      appendPage(QStringLiteral("FORM"), QStringLiteral("Tabelle Flächen"),
                 new WDTAFLBILTABLE(this, 0, m_areaTable, BalanceKind::FLAECHEN, &records));
    }
  }
  // The length and quantity tables only while their pages show them.
  const auto withRecords = [this](const QString& kind) -> FLSERVER* {
    FLSERVER* table = openTable(kindPath(m_file, kind));
    if (table && table->RECCOUNT() > 0) {
      table->GOTOP();
      return table;
    }
    if (table) table->CLOSE();
    delete table;
    return nullptr;
  };
  if ((m_lineTable = withRecords(QStringLiteral("LI_"))))
    appendPage(QStringLiteral("LINIE"), QStringLiteral("Tabelle Linien"), new WDTALINEBILTABLE(this, 0, m_lineTable));
  if ((m_quantityTable = withRecords(QStringLiteral("ME_"))))
    appendPage(QStringLiteral("MENGE"), QStringLiteral("Tabelle Mengen"),
               new WDTAMENGBILTABLE(this, 0, m_quantityTable));

  if (ISEXCELINSTALLED()) PBEXCELBUTTON()->setText(excelButtonCaption());
  else PBEXCELBUTTON()->hide();
  m_excel.reset();
  TABFLBIL()->setCurrentIndex(0);
  // Set before the check for an empty balance, because PBABBRUCH clears it again there; set
  // afterwards, it would stay on for a window that never shows.
  glFlBilOpen = true;

  if (m_pages.isEmpty()) {
    ui::messageBox({this, QStringLiteral("Civitect - Bilanzierung"),
                    QStringLiteral("Keine Bilanzdaten vorhanden!\r\nIch kann keine Bilanz anzeigen."),
                    ui::BoxIcon::Warning});
    PBABBRUCH();
  }
}

WDTAFLBIL::~WDTAFLBIL() {
  LOGGING(QStringLiteral("Flächenbilanz schliessen"));
  m_excel.reset();
  // The pages go first: the length and quantity pages close their tables.
  for (const QPointer<QWidget>& page : m_pages) delete page.data();
  // Closes a table that is still there after its page has gone; a deleted one reads as null and is
  // skipped.
  for (FLSERVER* table : {m_lineTable.data(), m_quantityTable.data()})
    if (table) table->CLOSE();
  // The window lets go of the area table before it is closed.
  Use(nullptr);
  if (m_areaTable) m_areaTable->CLOSE();
  glFlBilOpen = false;
}

QString WDTAFLBIL::kindPath(const QString& file, const QString& kind) {
  // Only the file name: a folder whose name holds "FL_" stays as it is.
  const int start = int(std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/')))) + 1;
  return file.left(start) + QString(file.mid(start)).replace(QStringLiteral("FL_"), kind);
}

FLSERVER* WDTAFLBIL::openTable(const QString& path) {
  // A missing file is no error and brings no message, as a balance need not have all three tables.
  if (!QFileInfo(winpath::toNative(path)).isFile()) return nullptr;
  QString base = path;
  // FLSERVER is given the path without its extension, whichever case that is written in.
  if (base.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive)) base.chop(4);
  auto* table = new FLSERVER(base, this);
  if (table->USED()) return table;
  // A table that is there but cannot be read (damaged, another program's
  // lock) is told and left out.
  ui::warningBox(this, QStringLiteral("Bilanz"),
                 QStringLiteral("Ich kann die Datei ") + path + QStringLiteral(" nicht öffnen!\r\n") + table->lastError());
  delete table;
  return nullptr;
}

void WDTAFLBIL::appendPage(const QString& name, const QString& caption, QWidget* page) {
  TABFLBIL()->APPENDTAB(name, caption, page, 0);
  // The order of the calls is the order of the export. The list holds guarded pointers, so pages()
  // can leave out a page deleted meanwhile.
  m_pages.append(page);
}

QList<QWidget*> WDTAFLBIL::pages() const {
  QList<QWidget*> out;
  for (const QPointer<QWidget>& page : m_pages)
    if (page) out << page;
  return out;
}

QObject* WDTAFLBIL::tabControl() const { return TABFLBIL(); }

bool WDTAFLBIL::QUICKZOOM() const { return CHKZOOM()->isChecked(); }

void WDTAFLBIL::SHOW() {
  // Also keeps PBEXCEL from bringing back a window that was closed while its pages were being
  // written.
  if (m_closed) return;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->show();
  show();
  if (m_onTop) {
    raise();
    activateWindow();
  }
}

void WDTAFLBIL::PBEXCEL() {
  // As a child window it sits in a frame of the shell; the frame is hidden, since hiding only the
  // content would leave it standing empty. SHOW brings back both.
  QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  (frame ? frame : static_cast<QWidget*>(this))->hide();
  // However a page ends, the window comes back and the export's
  // application is let go of (which writes and opens the workbook).
  const auto done = qScopeGuard([this] {
    SHOW();
    // The next export then finds no application and exportApplication creates a new one.
    m_excel.reset();
  });
  // The pages have no common base class with this method, so it is looked up by name; a page
  // without it is skipped.
  for (QWidget* page : pages())
    if (ui::hasMethod(page, QStringLiteral("PBEXCEL"))) ui::invokeMethod(page, QStringLiteral("PBEXCEL"));
}

void WDTAFLBIL::PBABBRUCH() {
  glFlBilOpen = false;
  m_closed = true;
  ENDWINDOW();
}

// Covers closing by the title bar or the system, which does not pass through PBABBRUCH, with the
// same two settings.
void WDTAFLBIL::closeEvent(QCloseEvent* event) {
  glFlBilOpen = false;
  m_closed = true;
  WDTAFLBILDATA_VO::closeEvent(event);
}

void registerBalanceWindow() {
  ui::registerWindowClassWithArgs(QStringLiteral("WDTAFLBIL"), [](QWidget* owner, const QVariantList& args) -> QWidget* {
    // A missing argument reads as an empty path or as false, so the window is then not on top.
    auto* window = new WDTAFLBIL(owner, args.value(0).toString(), args.value(1).toBool());
    // A balance without records has closed itself in the constructor and must not be added to the
    // shell.
    if (auto* shell = qobject_cast<STANDARDSHELLWINDOW*>(owner); shell && !window->isClosed())
      shell->addChildWindow(window);
    return window;
  });
}

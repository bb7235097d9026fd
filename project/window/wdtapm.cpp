#include "project/window/wdtapm.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "frame/globals/globals.h"
#include "frame/globals/language.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/mytabcontrol.h"
#include "frame/shell/projectkey.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "project/database/pm_db.h"
#include "project/window/pm_tab.h"
#include "project/window/tab_info.h"
#include "project/window/tab_zeichn.h"
#include "resources/resourceimages.h"

namespace {

// The file pages in tab order: name (also the tab symbol, upper-cased),
// caption, folder field, mask, picture of the list items, picture of the
// tab, tip.
struct FilePage {
  const char* name;
  const char* caption;
  const char* folder;
  const char* mask;
  int itemImage;
  int tabImage;
  const char* tip;
};
const FilePage kFilePages[] = {
    {"Rasterdaten", "&Rasterdaten", "R_PFAD", "*.TIF", 2, 6, "Liste der zum Projekt existierenden Rasterdateien"},
    {"Sachdaten", "Sachdaten", "S_PFAD", "*.DBF", 4, 4, "Liste der zum Projekt existierenden Sachdaten"},
    {"Texte", "&Texte", "T_PFAD", "*.DOC", 2, 2, "Liste der zum Projekt existierenden Dokumente"},
    {"Tabellen", "Tabellen", "K_PFAD", "*.XLS", 3, 3, "Liste der zum Projekt existierenden Tabellen"},
    {"Multimedia", "Multimedia", "M_PFAD", "*.AVI", 5, 5, "Liste der zum Projekt existierenden Multimediadateien"},
};

// The raster page is kept under the tab symbol RASTER, not its name.
QString tabSymbol(const FilePage& page) {
  const QString name = QString::fromUtf8(page.name);
  return name == QLatin1String("Rasterdaten") ? QStringLiteral("RASTER") : name.toUpper();
}

} // namespace

WDTAPM::WDTAPM(MYSHELLWINDOW* shell, const QString& name, const QString& tab, const QString& file)
    : WDTAPM_VO(nullptr, nullptr), m_shell(shell), m_key(dbUpper(name.trimmed())), m_tab(tab.toUpper()), m_file(file) {
  LOGGING(QStringLiteral("Öffnen von ") + name);
  m_dwgStart = false;
  setWindowIcon(ResourceIcon(QStringLiteral("ICOPROJEKTOPEN")));

  // The project by its whole name in the table's first order (the name).
  if (MyServer* projects = table(); projects && projects->USED() && !m_key.isEmpty()) {
    projects->SETORDER(1);
    m_found = projects->SEEKEXACT(m_key);
    projects->NOTIFY(DataSource::NOTIFYRECORDCHANGE);
  }

  buildPages();

  if (!m_tab.isEmpty() && tabControl()->SELECTTAB(m_tab) && !m_file.isEmpty() && m_found) {
    QWidget* page = tabControl()->CURRENTPAGE();
    page->setProperty("STARTDATEI", m_file);
    ui::invokeMethod(page, QStringLiteral("PB_BEARBEITEN"));
  }

  if (!m_found) return;
  m_name = field(QStringLiteral("P_NAME"));
  setWindowTitle(m_name);
  showStatus(name + QStringLiteral(": DDE-Informationen erstellt!"));
  if (m_shell) {
    m_shell->setAKTIVESPROJEKT(m_name);
    m_shell->setACTIVEDOCUMENTNAME(m_name);
    showStatus(QStringLiteral("Ich setze die Werte für: ") + m_shell->ACTIVEDOCUMENTNAME());
    m_shell->REGISTERPROJECT(this);
    m_registered = true;
  }
  LOGGING(name + QStringLiteral(" erfolgreich geöffnet"));
}

void WDTAPM::buildPages() {
  for (const char* icon : {"ICOACADMAP", "ICOPM_TEXTE", "ICOPM_TABELLEN", "ICOPM_SACHDATEN", "ICOPM_MULTIMEDIA",
                           "ICOPM_RASTER"})
    m_images << ResourceIcon(QString::fromLatin1(icon));
  MYTABCONTROL* tabs = tabControl();
  tabs->setImageList(m_images);
  tabs->ADDTIPTEXT(QStringLiteral("TAB_INFO"), QStringLiteral("Projektinformationen"));

  auto* drawings = new TAB_ZEICHN(this, gcLangDll);
  drawings->setWindowTitle(QStringLiteral("Zeichnungen"));
  drawings->setPFAD(Z_PFAD());
  drawings->setTYP(QStringLiteral("*.DWG"));
  drawings->setIMAGELIST(m_images);
  drawings->setICONINDEX(1);
  drawings->CREATELISTVIEWCOLUMNS();
  drawings->CREATELISTVIEWITEMS();
  tabs->APPENDTAB(QStringLiteral("ZEICHNUNGEN"), QStringLiteral("&Zeichnungen"), drawings, 1);
  tabs->ADDTIPTEXT(QStringLiteral("ZEICHNUNGEN"), QStringLiteral("Liste der zum Projekt existierenden AutoCAD Map-Zeichnungen"));

  for (const FilePage& spec : kFilePages) {
    auto* page = new PM_TAB(this, gcLangDll);
    page->setTYP(QString::fromUtf8(spec.mask));
    page->setPFAD(field(QString::fromLatin1(spec.folder)));
    page->setIMAGELIST(m_images);
    page->setICONINDEX(spec.itemImage);
    page->CREATELISTVIEWCOLUMNS();
    page->CREATELISTVIEWITEMS();
    page->setNAME(QString::fromUtf8(spec.name));
    tabs->APPENDTAB(tabSymbol(spec), QString::fromUtf8(spec.caption), page, spec.tabImage);
    tabs->ADDTIPTEXT(tabSymbol(spec), QString::fromUtf8(spec.tip));
  }
}

WDTAPM::~WDTAPM() {
  closeBalanceTable();
  endObjectList();
  if (m_shell && m_registered) {
    m_shell->removeProjectWindow(this); // ended without closing
    const bool wasActive = m_shell->ACTIVEDOCUMENT() == this;
    m_shell->UNREGISTERPROJECT(this);
    if (wasActive) {
      m_shell->setACTIVEDOCUMENTNAME(QString());
      m_shell->setAKTIVESPROJEKT(QString());
      // The frame activated the next window when this one closed, before it
      // went: that window is the active project now.
      if (QMdiSubWindow* sub = m_shell->mdiArea()->activeSubWindow(); sub && sub != parentWidget())
        if (auto* next = qobject_cast<WDTAPM*>(sub->widget()); next && next != this) next->activated();
    }
  }
}

QString WDTAPM::field(const QString& name) const {
  MyServer* projects = table();
  if (!projects || !projects->USED() || projects->FIELDPOS(name) <= 0) return {};
  return projects->FieldGetTrim(name);
}

QString WDTAPM::FINDPROJECT(const QString& key) {
  if (m_answered) return {};
  m_answered = true;
  return m_found && dbUpper(key.trimmed()) == m_key ? m_name : QString();
}

void WDTAPM::showStatus(const QString& text) const {
  if (m_shell) m_shell->statusBar()->showMessage(text);
}

bool WDTAPM::QUERYCLOSE() {
  m_dwgStart = false;
  MyServer* projects = table();
  if (!projects || !projects->USED() || !projects->CHANGED()) return true;
  // Unsaved edits of the information page are not lost without a word.
  const int answer = ui::messageBox({this, QStringLiteral("Projektänderungen"),
                                     QStringLiteral("Soll ich die geänderten Daten speichern?"), ui::BoxIcon::Question,
                                     ui::BoxButtons::YesNoCancel});
  if (answer == ui::IDYES) {
    if (infoPage() && infoPage()->STORE()) return true;
    // A project deleted at another workstation takes the edits no more (the
    // box has said so): its window does not stay. Refused otherwise, the
    // window stays with its edits.
    if (!projects->deletedElsewhere()) return false;
    projects->REFRESH();
    return true;
  }
  if (answer != ui::IDNO) return false;
  projects->REFRESH();
  return true;
}

void WDTAPM::closeEvent(QCloseEvent* event) {
  if (!QUERYCLOSE()) {
    event->ignore();
    return;
  }
  if (m_shell && m_registered) {
    // by the window: its record may have moved or been renamed meanwhile
    const int left = m_shell->removeProjectWindow(this);
    if (left == 0) {
      // AutoCAD goes out of sight with the last project; a failure to hide
      // it does not keep the project open.
      if (CHKOLEOPEN()) ACADSETPROP(QStringLiteral("VISIBLE"), false);
      if (QAction* show = m_shell->menu()->action(m_shell->menu()->MENUGETID(QStringLiteral("AUTOCADANZEIGEN"))))
        show->setEnabled(false);
    }
  }
  LOGGING(windowTitle() + QStringLiteral(" geschlossen!"));
  WDTAPM_VO::closeEvent(event);
}

bool WDTAPM::event(QEvent* event) {
  // A child window learns of its activation from its frame, not from the
  // window system.
  if (event->type() == QEvent::ParentChange)
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates was, Qt::WindowStates now) {
        if (now.testFlag(Qt::WindowActive) && !was.testFlag(Qt::WindowActive)) activated();
      });
  return WDTAPM_VO::event(event);
}

void WDTAPM::activated() {
  // the name it was opened under: the record may have moved since
  if (!m_shell || !m_registered) return;
  m_shell->setAKTIVESPROJEKT(m_name);
  m_shell->setACTIVEDOCUMENTNAME(m_name);
  showStatus(QStringLiteral("Das aktive Projekt ist jetzt: ") + m_shell->AKTIVESPROJEKT());
  // "1": the plot styles of the current project's drawings folder.
  if (RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ACAD-Plotstiltabelle")) == QLatin1String("1"))
    ACADSETPROP(QStringLiteral("PRINTERSTYLESHEETPATH"), Z_PFAD());
}

void registerProjectWindow() {
  MYSHELLWINDOW::setProjectWindowFactory(
      [](MYSHELLWINDOW* shell, const QString& key, const QString& tab, const QString& file) -> QWidget* {
        CHKZEICHNUNGSDB(); // the drawing table the window shows
        return new WDTAPM(shell, key, tab, file);
      });
}

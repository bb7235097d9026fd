// Open and recent projects of the shell window.
//
// Every opener (recent-project menu items, load dialog, wizard, explorer)
// goes through DATEIPROJEKTBEARBEITEN: it records the name in the recent
// list (HKCU …\Projekte "1" to "5", most recent first, no duplicates),
// brings an open project's window forward or builds the project window, and
// keeps the list of open project windows (APROJEKTE).
//
// A project is found by its whole name, trimmed, without regard to case: a
// name that only begins like a project opens nothing. An empty name opens
// nothing and is not recorded; names are recorded trimmed.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>

#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/projectkey.h"
#include "frame/shell/shellmenu.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"

namespace {

const QString kRecentKey = kProductKey + QStringLiteral("\\Projekte");

MYSHELLWINDOW::ProjectWindowFactory& factory() {
  static MYSHELLWINDOW::ProjectWindowFactory f;
  return f;
}

// The recent list with `name` in front: an entry equal to it (case
// counts) moves to the front, else the last entry drops out.
QStringList updatedRecent(QStringList list, const QString& name) {
  const qsizetype at = list.indexOf(name);
  if (at == 0) return list;
  if (at > 0) list.removeAt(at);
  else list.removeLast();
  list.prepend(name);
  return list;
}

} // namespace

void MYSHELLWINDOW::setProjectWindowFactory(ProjectWindowFactory f) { factory() = std::move(f); }

void MYSHELLWINDOW::setAKTIVESPROJEKT(const QString& name) {
  m_aktivesProjekt = UMLAUTSTOASCII(name).replace(QLatin1Char(' '), QLatin1Char('_'));
}

void MYSHELLWINDOW::DATEIPROJEKTBEARBEITEN(const QString& name, const QString& tab, const QString& file) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return;

  Class_HKCU hkcu;
  QStringList recent;
  for (int i = 1; i <= 5; ++i) recent << hkcu.GETSTRING(kRecentKey, QString::number(i));
  recent = updatedRecent(recent, trimmed);
  {
    RegistryBatch list; // the five entries as one, never half moved
    for (int i = 1; i <= 5; ++i) hkcu.WRITESTRING(kRecentKey, QString::number(i), recent[i - 1]);
    list.commit();
  }

  const QString key = dbKey(trimmed);
  const auto open = std::find_if(m_projects.begin(), m_projects.end(),
                                 [&](const auto& p) { return dbKey(p.first) == key && p.second; });
  if (open != m_projects.end()) {
    // activated, so that it becomes the active project
    QWidget* window = open->second;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
      if (sub->isMinimized()) sub->showNormal();
      mdiArea()->setActiveSubWindow(sub);
    }
    window->setFocus();
  } else if (factory()) {
    QWidget* window = factory()(this, key, tab, file);
    QVariant found;
    if (window) ui::invokeMethod(window, QStringLiteral("FINDPROJECT"), {key}, &found);
    if (window && !found.toString().isEmpty()) {
      window->setWindowTitle(found.toString());
      ADDPROJEKT(found.toString(), window);
      QMdiSubWindow* sub = addChildWindow(window);
      sub->setAttribute(Qt::WA_DeleteOnClose); // a closed project window ends
      sub->show();
      // active in the frame at once, as it is the active project at once: a
      // later activation of the shell window must not bring back another
      mdiArea()->setActiveSubWindow(sub);
    } else {
      ui::warningBox(this, QStringLiteral("Projekt laden"), key + QStringLiteral(" nicht gefunden!"));
      if (window) window->close();
      delete window;
    }
  } else {
    ui::dispatchEvent(this, QStringLiteral("WDTAPM"));
  }

  if (!openProjectNames().isEmpty())
    if (QAction* acad = menu()->action(menu()->MENUGETID(QStringLiteral("AUTOCADANZEIGEN")))) acad->setEnabled(true);
  const int n = int(openProjectNames().size());
  statusBar()->showMessage(QStringLiteral("%1 Projekt%2 geöffnet").arg(n).arg(n > 1 ? QStringLiteral("e") : QString()));
}

void MYSHELLWINDOW::openRecent(int number) {
  DATEIPROJEKTBEARBEITEN(Class_HKCU().GETSTRING(kRecentKey, QString::number(number)), QStringLiteral("TAB_INFO"),
                         QString());
}

void MYSHELLWINDOW::ADDPROJEKT(const QString& name, QWidget* window) { m_projects.append({name, window}); }

int MYSHELLWINDOW::REMOVEPROJEKT(const QString& name) {
  const auto it = std::find_if(m_projects.begin(), m_projects.end(), [&](const auto& p) { return p.first == name; });
  if (it != m_projects.end()) m_projects.erase(it);
  return int(m_projects.size());
}

int MYSHELLWINDOW::removeProjectWindow(QWidget* window) {
  m_projects.removeIf([&](const auto& p) { return p.second == window; });
  return int(m_projects.size());
}

bool MYSHELLWINDOW::ISOPENPROJEKT(const QString& name) const {
  // As the project table tells names apart: "Straße" and "Strasse" are two.
  const QString wanted = dbKey(name);
  return std::any_of(m_projects.begin(), m_projects.end(), [&](const auto& p) { return dbKey(p.first) == wanted; });
}

QStringList MYSHELLWINDOW::openProjectNames() const {
  QStringList names;
  for (const auto& p : m_projects) names << p.first;
  return names;
}

void MYSHELLWINDOW::CLOSEPROJEKT() {
  const QString wanted = m_aktivesProjekt.toUpper();
  if (wanted.isEmpty()) return;
  for (const auto& [name, window] : m_projects)
    if (PROJECTKEY(name) == wanted && window) {
      if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) sub->close();
      else window->close();
      return;
    }
}

void MYSHELLWINDOW::focusOrOpen(const QString& windowClass) {
  if (QWidget* open = NPROJEKTLADEN()) {
    // a window in the frame (the explorer) is brought forward there
    if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) mdiArea()->setActiveSubWindow(sub);
    open->activateWindow();
    open->setFocus();
    return;
  }
  ui::dispatchEvent(this, windowClass);
}

void MYSHELLWINDOW::DATEIPROJEKTOEFFNEN() { focusOrOpen(QStringLiteral("WDLGPROJEKTLADEN")); }

void MYSHELLWINDOW::DATEIPROJEKTEXPLORER() {
  if (NPROJEKTLADEN()) return focusOrOpen(QString());
  if (ui::hasWindowClass(QStringLiteral("PROJEKTEXPLORER")))
    setNPROJEKTLADEN(ui::openWindowClass(QStringLiteral("PROJEKTEXPLORER"), this));
  else
    ui::dispatchEvent(this, QStringLiteral("PROJEKTEXPLORER"));
}

void MYSHELLWINDOW::DATEIPROJEKTNEU() { ui::dispatchEvent(this, QStringLiteral("WDTAPROJEKTNEU")); }

MYSHELLWINDOW::~MYSHELLWINDOW() {
  // every child window, also one closed but not yet deleted
  QList<QPointer<QMdiSubWindow>> subs;
  for (QMdiSubWindow* sub : findChildren<QMdiSubWindow*>()) subs << sub;
  for (const QPointer<QMdiSubWindow>& sub : subs) delete sub.data();
}

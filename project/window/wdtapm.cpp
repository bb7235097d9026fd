#include "project/window/wdtapm.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_server/valueconvert.h"
#include "project/database/pm_db.h"

WDTAPM::WDTAPM(MYSHELLWINDOW* shell, const QString& name, const QString& tab, const QString& file)
    : MyDataWindow(nullptr, nullptr), m_shell(shell), m_table(new PM_DB()), m_tab(tab.toUpper()), m_file(file) {
  m_table->setParent(this);
  Use(m_table);
  LOGGING(QStringLiteral("Öffnen von ") + name);
}

WDTAPM::~WDTAPM() {
  if (m_shell && m_registered) {
    m_shell->removeProjectWindow(this); // ended without closing
    m_shell->UNREGISTERPROJECT(this);
    m_shell->setACTIVEDOCUMENTNAME(QString());
    m_shell->setAKTIVESPROJEKT(QString());
    // The frame activated the next window when this one closed, before it
    // went: that window is the active project again.
    if (QMdiSubWindow* sub = m_shell->mdiArea()->activeSubWindow(); sub && sub != parentWidget())
      if (auto* next = qobject_cast<WDTAPM*>(sub->widget()); next && next != this) next->activated();
  }
}

QString WDTAPM::projectName() const {
  return m_table->USED() && m_table->FIELDPOS(QStringLiteral("P_NAME")) > 0 ? m_table->FieldGetTrim(QStringLiteral("P_NAME"))
                                                                           : QString();
}

QString WDTAPM::FINDPROJECT(const QString& key) {
  if (m_registered || !m_table->USED() || key.trimmed().isEmpty()) return {};
  const QVariant order = m_table->INDEXORD();
  m_table->SETORDER(1);
  const bool found = m_table->SEEKEXACT(dbUpper(key.trimmed()));
  m_table->SETORDER(order);
  if (!found) return {};
  const QString name = projectName();
  m_name = name;
  setWindowTitle(name);
  if (m_shell) {
    m_shell->setAKTIVESPROJEKT(name);
    m_shell->setACTIVEDOCUMENTNAME(name);
    m_shell->REGISTERPROJECT(this);
    m_registered = true;
  }
  LOGGING(key + QStringLiteral(" erfolgreich geöffnet"));
  return name;
}

void WDTAPM::closeEvent(QCloseEvent* event) {
  // by the window: its record may have moved or been renamed meanwhile
  if (m_shell && m_registered) m_shell->removeProjectWindow(this);
  MyDataWindow::closeEvent(event);
}

bool WDTAPM::event(QEvent* event) {
  // A child window learns of its activation from its frame, not from the
  // window system.
  if (event->type() == QEvent::ParentChange)
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates was, Qt::WindowStates now) {
        if (now.testFlag(Qt::WindowActive) && !was.testFlag(Qt::WindowActive)) activated();
      });
  return MyDataWindow::event(event);
}

void WDTAPM::activated() {
  // the name it was opened under: the record may have moved since
  if (!m_shell || !m_registered) return;
  m_shell->setAKTIVESPROJEKT(m_name);
  m_shell->setACTIVEDOCUMENTNAME(m_name);
}

void registerProjectWindow() {
  MYSHELLWINDOW::setProjectWindowFactory(
      [](MYSHELLWINDOW* shell, const QString& key, const QString& tab, const QString& file) -> QWidget* {
        return new WDTAPM(shell, key, tab, file);
      });
}

#include "frame/shell/mytabcontrol.h"

#include <QResizeEvent>
#include <QStatusBar>
#include <QTabBar>

MYDATATABWINDOW::MYDATATABWINDOW(QWidget* owner, DataSource* server) : MyDataWindow(owner, server) {
  if (!server)
    if (auto* ownerWindow = qobject_cast<MyDataWindow*>(owner); ownerWindow && ownerWindow->SERVER())
      Use(ownerWindow->SERVER());
}

void MYDATATABWINDOW::SHOW() {
  // A page has no frame to size it by: no size grip, no window of its own.
  setWindowFlags((windowFlags() & ~Qt::Window) | Qt::Widget);
  if (QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->setSizeGripEnabled(false);
  show();
}

bool MYDATATABWINDOW::hasSizingFrame() const {
  const QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
  return isWindow() || (bar && bar->isSizeGripEnabled());
}

void MYDATATABWINDOW::TABRESIZE(int dx, int dy) {
  QWidget* ownerWindow = OWNER() ? OWNER()->window() : window();
  if (ownerWindow && ownerWindow->isMinimized()) return;
  setUpdatesEnabled(false);
  for (const auto& [control, how] : dynControls()) {
    if (!control) continue;
    switch (how) {
    case X: SETDYNXPOS(control, dx); break;
    case Y: SETDYNYPOS(control, dy); break;
    case WIDTH: SETDYNWIDTH(control, dx); break;
    case HEIGHT: SETDYNHEIGHT(control, dy); break;
    }
  }
  setUpdatesEnabled(true);
}

MYTABCONTROL::MYTABCONTROL(QWidget* owner) : QTabWidget(owner) {
  connect(this, &QTabWidget::currentChanged, this, [this] { resizePages(); });
}

bool MYTABCONTROL::APPENDTAB(const QString& name, const QString& caption, QWidget* page, int image) {
  int index = -1;
  if (page && indexOf(page) < 0) {
    index = image >= 1 && image <= m_images.size() ? addTab(page, m_images[image - 1], caption)
                                                    : addTab(page, caption);
    tabBar()->setTabData(index, name);
  }
  m_pages.append(page);
  m_names.append(name);
  if (index >= 0) resizePages();
  return index >= 0;
}

int MYTABCONTROL::tabIndex(const QString& name) const {
  for (int i = 0; i < count(); ++i)
    if (tabBar()->tabData(i).toString().compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void MYTABCONTROL::setTabImage(const QString& name, int image) {
  const int i = tabIndex(name);
  if (i >= 0 && image >= 1 && image <= m_images.size()) setTabIcon(i, m_images[image - 1]);
}

void MYTABCONTROL::ADDTIPTEXT(const QString& name, const QString& tip) {
  const int i = tabIndex(name);
  if (i >= 0) setTabToolTip(i, tip);
}

bool MYTABCONTROL::SELECTTAB(const QString& name) {
  const int i = tabIndex(name);
  if (i < 0) return false;
  setCurrentIndex(i);
  return true;
}

void MYTABCONTROL::resizeEvent(QResizeEvent* event) {
  QTabWidget::resizeEvent(event);
  resizePages();
}

void MYTABCONTROL::resizePages() {
  // Every page gets the change of the page area against its design size.
  const QWidget* current = currentWidget();
  if (!current) return;
  const QSize area = current->size();
  for (QWidget* page : std::as_const(m_pages)) {
    auto* tab = qobject_cast<MYDATATABWINDOW*>(page);
    if (!tab || indexOf(tab) < 0) continue;
    const QSize design = tab->designSize();
    tab->TABRESIZE(area.width() - design.width(), area.height() - design.height());
  }
}

#include "frame/shell/mytabcontrol.h"

#include <QResizeEvent>
#include <QStatusBar>
#include <QTabBar>

MYDATATABWINDOW::MYDATATABWINDOW(QWidget* owner, DataSource* server) : MyDataWindow(owner, server) {
  if (!server) Use(serverOfOwner(owner));
}

void MYDATATABWINDOW::SHOW() {
  // A page has no frame to size it by: no size grip, no frame of its own.
  if (parentWidget()) setWindowFlags(Qt::Widget);
  else setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  if (QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->setSizeGripEnabled(false);
  show();
}

bool MYDATATABWINDOW::hasSizingFrame() const {
  const QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
  return (isWindow() && !(windowFlags() & Qt::FramelessWindowHint)) || (bar && bar->isSizeGripEnabled());
}

void MYDATATABWINDOW::TABRESIZE(int dx, int dy) {
  QWidget* ownerWindow = OWNER() ? OWNER()->window() : window();
  if (ownerWindow && ownerWindow->isMinimized()) return;
  setUpdatesEnabled(false);
  APPLYDYNLAYOUT(dx, dy);
  setUpdatesEnabled(true);
}

MYTABCONTROL::MYTABCONTROL(QWidget* owner) : QTabWidget(owner) {}

bool MYTABCONTROL::APPENDTAB(const QString& name, const QString& caption, QWidget* page, int image) {
  int index = -1;
  if (page && indexOf(page) < 0) {
    index = image >= 1 && image <= m_images.size() ? addTab(page, m_images[image - 1], caption)
                                                    : addTab(page, caption);
    tabBar()->setTabData(index, name);
  }
  m_pages.append(page);
  m_names.append(name);
  if (index >= 0) page->installEventFilter(this);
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

bool MYTABCONTROL::eventFilter(QObject* watched, QEvent* event) {
  // A page the tab control sized: it gets the change of its area against
  // the size it was designed for. A page not on display gets it when shown.
  if (event->type() == QEvent::Resize)
    if (auto* page = qobject_cast<MYDATATABWINDOW*>(watched); page && indexOf(page) >= 0) {
      const QSize area = page->size(), design = page->designSize();
      page->TABRESIZE(area.width() - design.width(), area.height() - design.height());
    }
  return QTabWidget::eventFilter(watched, event);
}

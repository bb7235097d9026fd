#include "frame/help/helpdisplay.h"

#include <QApplication>
#include <algorithm>
#include <QShortcut>
#include <QWidget>

#include "frame/help/helpviewer.h"
#include "platform/help/helpviewer.h"

HelpDisplay::HelpDisplay(QWidget* owner, const QString& helpFile) : QObject(owner), m_owner(owner), m_file(helpFile) {
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), owner);
  f1->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f1, &QShortcut::activated, this, &HelpDisplay::showForFocus);
}

QString HelpDisplay::contextOf(const QWidget* widget, const QWidget* top) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QString context = w->property("helpContext").toString();
    if (!context.isEmpty()) return context;
    if (w == top || w->isWindow()) break;
  }
  return QString();
}

help::HelpWindow* HelpDisplay::show(const QString& context) {
  // the viewer takes the folder and the file apart
  const qsizetype cut = std::max(m_file.lastIndexOf(QLatin1Char('\\')), m_file.lastIndexOf(QLatin1Char('/'))) + 1;
  HelpViewer viewer(m_owner, m_file.mid(cut), m_file.left(cut));
  if (context.isEmpty())
    viewer.DISPLAYTOPIC();
  else
    viewer.CONTEXTFROMKEYWORD(context);
  if (!viewer.lastWindow()) help::reportUnopened(m_owner, m_file, viewer.lastError());
  return viewer.lastWindow();
}

help::HelpWindow* HelpDisplay::showForFocus() {
  if (!m_owner) return nullptr;
  // the application's focus when it lies in the window, else the control
  // that has the focus whenever the window is active
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !m_owner->isAncestorOf(focus)) focus = m_owner->focusWidget();
  if (!focus) focus = m_owner;
  return show(contextOf(focus, m_owner));
}

/*
 * Builds a page's context menu and hands its commands back to the page by method name. The
 * constructor gives each command its number as action data and the handler's name as object name;
 * triggering it calls that method through ui::invokeMethod, so a renamed page method must be
 * renamed here too.
 */
#include "project/window/pm_menu.h"

#include "platform/ui/dispatch.h"

PM_MENU::PM_MENU(QWidget* page, bool importEnabled) : QMenu(page) {
  setObjectName(QStringLiteral("PM_Menu"));
  const auto add = [this, page](QMenu* menu, int id, const QString& text, const QString& handler) {
    QAction* action = menu->addAction(text);
    action->setData(id);
    action->setObjectName(handler);
    connect(action, &QAction::triggered, page, [page, handler] { ui::invokeMethod(page, handler); });
    return action;
  };
  add(this, 1431, QStringLiteral("Ö&ffnen"), QStringLiteral("PB_BEARBEITEN"));
  addSeparator();
  add(this, 1433, QStringLiteral("&Neu..."), QStringLiteral("PB_NEU"));
  addSeparator();
  add(this, 1435, QStringLiteral("&Löschen..."), QStringLiteral("PB_LOESCHEN"));
  addSeparator();
  QMenu* view = addMenu(QStringLiteral("&Ansicht"));
  // The submenu's own entry has a number but no handler, as it only opens the views.
  view->menuAction()->setData(1437);
  add(view, 1438, QStringLiteral("&Große Symbole"), QStringLiteral("VIEWICONS"));
  add(view, 1439, QStringLiteral("&Kleine Symbole"), QStringLiteral("VIEWSMALLICONS"));
  add(view, 1440, QStringLiteral("&Liste"), QStringLiteral("VIEWLIST"));
  add(view, 1441, QStringLiteral("&Details"), QStringLiteral("VIEWDETAIL"));
  addSeparator();
  add(this, 1443, QStringLiteral("Zeichnung &importieren..."), QStringLiteral("LOADDWG"))->setEnabled(importEnabled);
}

// The search is recursive, so 1438 is found inside the submenu. Separators hold no data, which
// reads as 0.
QAction* PM_MENU::item(int id) const {
  for (QAction* a : findChildren<QAction*>())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

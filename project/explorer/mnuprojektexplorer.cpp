/*
 * Builds the explorer's context menu, in which each command carries a number as its data and an
 * event name as a property. Choosing a command emits eventChosen with that name, and the receiver
 * decides what runs. The lookups by number and by event work on the same two values, so
 * enableEvent can switch an item by its event alone.
 */
#include "project/explorer/mnuprojektexplorer.h"

#include "lib/kv_std/resstrings.h"

MNUPROJEKTEXPLORER::MNUPROJEKTEXPLORER(QWidget* owner) : QMenu(owner) {
  setObjectName(QStringLiteral("mnuProjektExplorer"));
  addEventItem(this, 6235, QStringLiteral("Projekt &öffnen"), 5011, QStringLiteral("PROJEKTOEFFNEN"),
               QStringLiteral("Markiertes Projekt öffnen"));
  addEventItem(this, 6236, QStringLiteral("Projekt &neu"), 5013, QStringLiteral("DATEIPROJEKTNEU"),
               QStringLiteral("Neues Projekt erstellen"));
  addSeparator();
  QMenu* exports = addMenu(GetResString(QStringLiteral("Projekte e&xportieren"), 5015));
  // The submenu's own entry gets number and event for the lookups, but it is not connected to
  // eventChosen.
  exports->menuAction()->setData(6238);
  exports->menuAction()->setProperty("event", QStringLiteral("X_PROJEKTE_EXPORTIEREN"));
  addEventItem(exports, 6239, QStringLiteral("&Alle Projekte..."), 5017, QStringLiteral("EXPORTALLPROJECTS"));
  addEventItem(exports, 6240, QStringLiteral("&Markiertes Projekt..."), 5019, QStringLiteral("EXPORTCURRENTPROJECT"));
  addEventItem(this, 6241, QStringLiteral("Projekte &importieren..."), 5021, QStringLiteral("IMPORTPROJECTS"));
  addSeparator();
  addEventItem(this, 6243, QStringLiteral("Projekt &löschen"), 5023, QStringLiteral("PROJEKTLOESCHEN"),
               QStringLiteral("Markiertes Projekt löschen"));
}

QAction* MNUPROJEKTEXPLORER::addEventItem(QMenu* menu, int id, const QString& caption, int stringId,
                                          const QString& event, const QString& description) {
  QAction* item = menu->addAction(GetResString(caption, stringId));
  item->setData(id);
  item->setProperty("event", event);
  item->setStatusTip(description);
  connect(item, &QAction::triggered, this, [this, event] { emit eventChosen(event); });
  return item;
}

QAction* MNUPROJEKTEXPLORER::action(int id) const {
  // findChildren also goes down into the export submenu, so its two items are found as well.
  for (QAction* a : findChildren<QAction*>())
    if (a->data().toInt() == id && id != 0) return a;
  return nullptr;
}

int MNUPROJEKTEXPLORER::MENUGETID(const QString& event) const {
  for (QAction* a : findChildren<QAction*>())
    if (a->property("event").toString().compare(event, Qt::CaseInsensitive) == 0) return a->data().toInt();
  return 0;
}

void MNUPROJEKTEXPLORER::enableEvent(const QString& event, bool on) {
  // An unknown event gives the number 0, for which action() returns null, and nothing is switched.
  if (QAction* a = action(MENUGETID(event))) a->setEnabled(on);
}

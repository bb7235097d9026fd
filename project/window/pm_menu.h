#pragma once
// The context menu of the file lists of the project window's pages
// ("PM_Menu"): open, new, delete, the four views and the drawing import.
// A chosen item runs the page's method of the item's handler name.
#include <QMenu>

class PM_MENU : public QMenu {
  Q_OBJECT
public:
  // `page` receives the items' methods; "Zeichnung &importieren..." is
  // enabled only when `importEnabled` (the drawings page has the command).
  PM_MENU(QWidget* page, bool importEnabled);

  // The item with the menu id (1431 ... 1443), null when none.
  QAction* item(int id) const;
};

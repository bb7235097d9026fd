#pragma once
// The context menu of the project explorer's tree. Every caption comes from
// the language library by its number, the German text as default; choosing
// an item runs the explorer's method of the item's event name, or the shell
// window's command of that name ("Projekt &neu").
#include <QMenu>

class MNUPROJEKTEXPLORER : public QMenu {
  Q_OBJECT
public:
  explicit MNUPROJEKTEXPLORER(QWidget* owner = nullptr);
  // The id of the item with that event (without case), 0 when none has it.
  int MENUGETID(const QString& event) const;
  QAction* action(int id) const;
  // Enables or disables the item of that event.
  void enableEvent(const QString& event, bool on);

signals:
  void eventChosen(const QString& event);

private:
  QAction* addEventItem(QMenu* menu, int id, const QString& caption, int stringId, const QString& event,
                        const QString& description = {});
};

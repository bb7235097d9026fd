#pragma once
// Menus of the shell layer. A menu registers a label for each popup and each
// command item (id, event name, caption, description, help context), in the
// order built. Choosing an item, its accelerator or its tool-bar button hands
// the item's event name to the window that carries the menu, which runs its
// method of that name or opens the window class of that name
// (platform/ui/dispatch.h). An item's description is its status-bar text and
// the tool tip of its tool-bar button; a button whose item has no description
// shows no tool tip.
#include <QKeySequence>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSize>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

class ShellMenu : public QObject {
  Q_OBJECT
public:
  struct Label {
    int id = 0;
    QString event;
    QString caption;
    QString description;
    QString helpContext;
    QAction* action = nullptr; // the item, or the popup's menu action
    QMenu* popup = nullptr;    // set for popups
  };

  // Builds into `owner`'s menu bar; the owner receives the events.
  explicit ShellMenu(QMainWindow* owner);
  ~ShellMenu() override;

  QMainWindow* owner() const { return m_owner; }
  QMenuBar* menuBar() const { return m_bar; }
  QToolBar* toolBar() const { return m_toolBar; }
  const QList<Label>& labels() const { return m_labels; }
  const Label* label(int id) const;
  QAction* action(int id) const;
  QMenu* popup(int id) const;
  // The id of the first registered item whose event is `event` (without
  // case), 0 when none has it.
  Q_INVOKABLE int MENUGETID(const QString& event) const;
  // The tool tip registered for the tool-bar button of item `id`.
  QString tipText(int id) const { return m_tips.value(id); }

  // Building.
  QMenu* addPopup(QMenu* parent, int id, const QString& caption, const QString& event,
                  const QString& description = {}, const QString& helpContext = {});
  QAction* addItem(QMenu* popup, int id, const QString& caption, const QString& event,
                   const QString& description = {}, const QString& helpContext = {},
                   const QKeySequence& shortcut = {});
  void addSeparator(QMenu* popup);
  // Inserts an item before the item `beforeId` (appends when it is absent).
  QAction* insertItem(int beforeId, int id, const QString& caption, const QString& event,
                      const QString& description = {});
  // A tool bar whose buttons send menu items.
  QToolBar* createToolBar(const QString& objectName, QSize iconSize);
  // Appends a button that sends item `id` with `icon`; registers the item's
  // description as its tip text.
  QAction* addToolButton(int id, const QIcon& icon);
  void addToolSeparator();

protected:
  void runEvent(const QString& event);
  void registerTip(int id, const QString& tip) { m_tips.insert(id, tip); }
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QAction* makeItem(int id, const QString& caption, const QString& event, const QString& description,
                    const QString& helpContext, const QKeySequence& shortcut);
  QMainWindow* m_owner;
  QMenuBar* m_bar;
  QToolBar* m_toolBar = nullptr;
  QList<Label> m_labels;
  QHash<int, QString> m_tips;
};

int MENUGETID(const ShellMenu* menu, const QString& event);

// The main menu of the shell window.
class EMPTYSHELLMENU : public ShellMenu {
  Q_OBJECT
public:
  explicit EMPTYSHELLMENU(QMainWindow* owner);
  // The popup "&Fenster" that lists the open child windows.
  QMenu* windowListPopup() const { return popup(10240); }
};

// The main menu with the tool bar of the shell window.
class MNUENHANCED : public EMPTYSHELLMENU {
  Q_OBJECT
public:
  struct Button {
    QString event; // empty: a separator
    int image = 0; // picture number in the strip "bmpCV6Toolbar"
  };
  explicit MNUENHANCED(QMainWindow* owner);
  const QList<Button>& ABUTTONS() const { return m_buttons; }
  // Builds the tool bar from ABUTTONS; entries whose event no item carries
  // make no button.
  void CREATETOOLBAR();

protected:
  MNUENHANCED(QMainWindow* owner, QList<Button> buttons);

private:
  QList<Button> m_buttons;
};

// The record menu and tool bar of the table windows.
class STANDARDSHELLMENU : public ShellMenu {
  Q_OBJECT
public:
  explicit STANDARDSHELLMENU(QMainWindow* owner);
};

#include "frame/shell/shellmenu.h"

#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "lib/kv_std/stdfunctions.h"
#include "platform/ui/dispatch.h"
#include "resources/resourceimages.h"

ShellMenu::ShellMenu(QMainWindow* owner) : QObject(owner), m_owner(owner), m_bar(new QMenuBar(owner)) {
  m_bar->setObjectName(QStringLiteral("menuBar"));
  owner->setMenuBar(m_bar);
}

ShellMenu::~ShellMenu() = default;

const ShellMenu::Label* ShellMenu::label(int id) const {
  for (const Label& l : m_labels)
    if (l.id == id) return &l;
  return nullptr;
}

QAction* ShellMenu::action(int id) const {
  const Label* l = label(id);
  return l ? l->action : nullptr;
}

QMenu* ShellMenu::popup(int id) const {
  const Label* l = label(id);
  return l ? l->popup : nullptr;
}

int ShellMenu::MENUGETID(const QString& event) const {
  const QString wanted = event.trimmed();
  if (wanted.isEmpty()) return 0;
  for (const Label& l : m_labels)
    if (!l.popup && l.event.compare(wanted, Qt::CaseInsensitive) == 0) return l.id;
  return 0;
}

int MENUGETID(const ShellMenu* menu, const QString& event) { return menu ? menu->MENUGETID(event) : 0; }

QMenu* ShellMenu::addPopup(QMenu* parent, int id, const QString& caption, const QString& event,
                           const QString& description, const QString& helpContext) {
  QMenu* menu = parent ? parent->addMenu(caption) : m_bar->addMenu(caption);
  menu->setObjectName(event);
  menu->menuAction()->setObjectName(event);
  menu->menuAction()->setData(id);
  menu->menuAction()->setStatusTip(description);
  menu->setToolTipsVisible(false);
  m_labels.append({id, event, caption, description, helpContext, menu->menuAction(), menu});
  return menu;
}

QAction* ShellMenu::makeItem(int id, const QString& caption, const QString& event, const QString& description,
                             const QString& helpContext, const QKeySequence& shortcut) {
  auto* action = new QAction(caption, m_owner);
  action->setObjectName(event);
  action->setData(id);
  action->setStatusTip(description);
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  connect(action, &QAction::triggered, this, [this, event] { runEvent(event); });
  m_labels.append({id, event, caption, description, helpContext, action, nullptr});
  return action;
}

QAction* ShellMenu::addItem(QMenu* popup, int id, const QString& caption, const QString& event,
                            const QString& description, const QString& helpContext, const QKeySequence& shortcut) {
  QAction* action = makeItem(id, caption, event, description, helpContext, shortcut);
  popup->addAction(action);
  return action;
}

void ShellMenu::addSeparator(QMenu* popup) { popup->addSeparator(); }

QAction* ShellMenu::insertItem(int beforeId, int id, const QString& caption, const QString& event,
                               const QString& description) {
  QAction* before = action(beforeId);
  QAction* item = makeItem(id, caption, event, description, {}, {});
  QMenu* host = nullptr;
  for (const Label& l : m_labels)
    if (l.popup && before && l.popup->actions().contains(before)) host = l.popup;
  if (host) host->insertAction(before, item);
  else if (!m_labels.isEmpty() && m_labels.first().popup) m_labels.first().popup->addAction(item);
  return item;
}

void ShellMenu::runEvent(const QString& event) {
  // The window's own command handling when it has one (the shell window
  // traces the event first), otherwise the dispatch by name.
  if (!ui::invokeMethod(m_owner, QStringLiteral("MENUCOMMAND"), {event})) ui::dispatchEvent(m_owner, event);
}

QToolBar* ShellMenu::createToolBar(const QString& objectName, QSize iconSize) {
  m_toolBar = new QToolBar(m_owner);
  m_toolBar->setObjectName(objectName);
  m_toolBar->setIconSize(iconSize);
  m_toolBar->setMovable(false);
  m_toolBar->setFloatable(false);
  m_owner->addToolBar(Qt::TopToolBarArea, m_toolBar);
  return m_toolBar;
}

QAction* ShellMenu::addToolButton(int id, const QIcon& icon) {
  QAction* item = action(id);
  const Label* l = label(id);
  if (!item || !l || !m_toolBar) return nullptr;
  // The button sends the item: it has its own action that triggers the item
  // and follows its enabled state.
  auto* button = new QAction(icon, QString(item->text()).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0),
                             m_toolBar);
  button->setObjectName(QStringLiteral("TB_") + l->event);
  button->setData(id);
  button->setStatusTip(l->description);
  button->setEnabled(item->isEnabled());
  connect(button, &QAction::triggered, item, &QAction::trigger);
  connect(item, &QAction::changed, button, [button, item] { button->setEnabled(item->isEnabled()); });
  m_toolBar->addAction(button);
  m_tips.insert(id, l->description);
  if (QWidget* w = m_toolBar->widgetForAction(button)) w->installEventFilter(this);
  return button;
}

void ShellMenu::addToolSeparator() {
  if (m_toolBar) m_toolBar->addSeparator();
}

bool ShellMenu::eventFilter(QObject* watched, QEvent* event) {
  // Tool tips of the tool-bar buttons: the description of the item the
  // button sends; none when the item has none.
  if (event->type() == QEvent::ToolTip) {
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button && button->defaultAction()) {
      const QString tip = tipText(button->defaultAction()->data().toInt());
      auto* help = static_cast<QHelpEvent*>(event);
      if (tip.isEmpty()) QToolTip::hideText();
      else QToolTip::showText(help->globalPos(), tip, button);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

// EMPTYSHELLMENU

EMPTYSHELLMENU::EMPTYSHELLMENU(QMainWindow* owner) : ShellMenu(owner) {
  const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };

  QMenu* datei = addPopup(nullptr, 10200, QStringLiteral("&Datei"), QStringLiteral("FILE"), {}, QStringLiteral("File"));
  addItem(datei, 10201, QStringLiteral("&Projektexplorer\tSTRG+P"), QStringLiteral("DATEIPROJEKTEXPLORER"),
          QStringLiteral("Projektmanager starten"), {}, ctrl(Qt::Key_P));
  addItem(datei, 10202, QStringLiteral("Projekt &neu\tSTRG+N"), QStringLiteral("DATEIPROJEKTNEU"),
          QStringLiteral("Neues Projekt anlegen"), {}, ctrl(Qt::Key_N));
  addItem(datei, 10203, QStringLiteral("Projekt &löschen\tSTRG+L"), QStringLiteral("WDLGPROJEKTLOESCHEN"),
          QStringLiteral("Löschen eines Projektes"), {}, ctrl(Qt::Key_L));
  addItem(datei, 10204, QStringLiteral("Projekt &schließen\tSTRG+F4"), QStringLiteral("CLOSEPROJEKT"), {}, {},
          ctrl(Qt::Key_F4));
  addSeparator(datei);
  addItem(datei, 10206, QStringLiteral("&Beenden\tALT+F4"), QStringLiteral("AUSIS"), QStringLiteral("Civitect beenden"),
          QStringLiteral("File_Exit"), QKeySequence(Qt::ALT | Qt::Key_F4));

  QMenu* objekte = addPopup(nullptr, 10207, QStringLiteral("&Objektverwaltung"), QStringLiteral("_OBJEKTVERWALTUNG"));
  addItem(objekte, 10208, QStringLiteral("&Aktuelles Profil bearbeiten\tSTRG+O"),
          QStringLiteral("EXTRASOBJEKTVERWALTUNG"), QStringLiteral("Aktuelles Objektprofil bearbeiten"), {},
          ctrl(Qt::Key_O));
  addSeparator(objekte);
  addItem(objekte, 10210, QStringLiteral("&Objektprofile verwalten"), QStringLiteral("OBJEKTPROFILE"),
          QStringLiteral("Objektprofile verwalten"));
  addSeparator(objekte);
  addItem(objekte, 10212, QStringLiteral("&Sicherheit"), QStringLiteral("OBJVERWSECURITY"),
          QStringLiteral("Passwort für Objektprofile festlegen"));

  QMenu* gesetze = addPopup(nullptr, 10213, QStringLiteral("&Gesetzestexte"), QStringLiteral("_GESETZESTEXTE"));
  addItem(gesetze, 10214, QStringLiteral("&BauGB"), QStringLiteral("GESETZEBAUGB"), QStringLiteral("Baugesetzbuch anzeigen"));
  addItem(gesetze, 10215, QStringLiteral("Bau&NVO"), QStringLiteral("GESETZEBAUNVO"),
          QStringLiteral("Baunutzungsverordnung anzeigen"));
  addItem(gesetze, 10216, QStringLiteral("BNat&SchG"), QStringLiteral("GESETZEBNATSCHG"),
          QStringLiteral("Bundesnaturschutzgesetz anzeigen"));
  addItem(gesetze, 10217, QStringLiteral("BB&odSchG"), QStringLiteral("GESETZEBBODSCHG"),
          QStringLiteral("Bundesbodenschutzgesetz anzeigen"));

  QMenu* extras = addPopup(nullptr, 10218, QStringLiteral("&Extras"), QStringLiteral("_EXTRAS"));
  addItem(extras, 10219, QStringLiteral("&Voreinstellungen\tSTRG+X"), QStringLiteral("EXTRASVOREINSTELLUNGEN"),
          QStringLiteral("Systemverzeichnisse festlegen"), {}, ctrl(Qt::Key_X));
  addSeparator(extras);
  addItem(extras, 10221, QStringLiteral("&Flächenbilanzen verwalten"), QStringLiteral("EXTRASFLBIL"),
          QStringLiteral("Flächenbilanzen verwalten"));
  addSeparator(extras);
  addItem(extras, 10223, QStringLiteral("&Datenreorganisation"), QStringLiteral("EXTRASREORGANISATION"),
          QStringLiteral("Datenreorganisation durchführen"));
  addSeparator(extras);
  addItem(extras, 10229, QStringLiteral("&Punktimport"), QStringLiteral("PUNKTIMPORT"));
  addSeparator(extras);
  QMenu* anwendungen = addPopup(extras, 10231, QStringLiteral("&Anwendungen"), QStringLiteral("DATEI_SICAD"));
  addItem(anwendungen, 10232, QStringLiteral("&SICAD-Konvertierung"), QStringLiteral("ANWENDUNGEN_SICAD"));
  addItem(anwendungen, 10233, QStringLiteral("&Windows-Explorer"), QStringLiteral("EXPLORER"));
  // The sub-popup is disabled from the start; its items are unreachable.
  anwendungen->menuAction()->setEnabled(false);

  QMenu* internet = addPopup(nullptr, 10234, QStringLiteral("&Internet"), QStringLiteral("_INTERNET"));
  addItem(internet, 10235, QStringLiteral("Online - Update"), QStringLiteral("ONLINEUPDATE"),
          QStringLiteral("Prüft die Verfügbarkeit eines Updates im Internet"));
  addSeparator(internet);
  addItem(internet, 10237, QStringLiteral("Civitect &Homepage"), QStringLiteral("GOWWW"),
          QStringLiteral("Direkter Link auf die Homepage von Civitect"));
  addSeparator(internet);
  addItem(internet, 10239, QStringLiteral("Email an den Civitect-Support"), QStringLiteral("MAILTOSUPPORT"),
          QStringLiteral("Schicken Sie eine Email an das Civitect-Supportteam"));

  QMenu* fenster = addPopup(nullptr, 10240, QStringLiteral("&Fenster"), QStringLiteral("WINDOW"),
                            QStringLiteral("Arrange child windows"));
  addItem(fenster, 10241, QStringLiteral("&Überlappend"), QStringLiteral("WINDOWCASCADE"),
          QStringLiteral("Arrange child windows in a cascade"), QStringLiteral("WindowCascade"));
  addItem(fenster, 10242, QStringLiteral("&Nebeneinander"), QStringLiteral("WINDOWTILE"),
          QStringLiteral("Arrange child windows tiled"), QStringLiteral("WindowTile"));
  addSeparator(fenster);
  addItem(fenster, 10244, QStringLiteral("&AutoCAD anzeigen"), QStringLiteral("AUTOCADANZEIGEN"));

  QMenu* hilfe = addPopup(nullptr, 10245, QStringLiteral("&Hilfe"), QStringLiteral("HELP"));
  addItem(hilfe, 10246, QStringLiteral("Über &Civitect"), QStringLiteral("VEXA_INFO"), QStringLiteral("Über Civitect"));
  QMenu* technik = addPopup(hilfe, 10247, QStringLiteral("&Technische Informationen"),
                            QStringLiteral("HILFE_TECHNISCHE_INFORMATIONEN"));
  addItem(technik, 10248, QStringLiteral("Objektdatenbankstruktur drucken"), QStringLiteral("PRINTCVNTSTRUCTURE"));
}

// MNUENHANCED

namespace {
QList<MNUENHANCED::Button> standardButtons() {
  return {{"DATEIPROJEKTEXPLORER", 2}, {"DATEIPROJEKTNEU", 10}, {"WDLGPROJEKTLOESCHEN", 4}, {"CLOSEPROJEKT", 11},
          {},
          {"EXTRASOBJEKTVERWALTUNG", 12}, {"OBJEKTPROFILE", 14}, {"OBJVERWSECURITY", 3},
          {},
          {"EXTRASVOREINSTELLUNGEN", 13}, {"EXTRASFLBIL", 15}, {"EXTRASREORGANISATION", 8},
          {},
          {"ONLINEUPDATE", 7}, {"GOWWW", 6}, {"MAILTOSUPPORT", 9},
          {},
          {"VEXA_INFO", 1}};
}
} // namespace

MNUENHANCED::MNUENHANCED(QMainWindow* owner) : MNUENHANCED(owner, standardButtons()) {}

MNUENHANCED::MNUENHANCED(QMainWindow* owner, QList<Button> buttons)
    : EMPTYSHELLMENU(owner), m_buttons(std::move(buttons)) {
  CREATETOOLBAR();
}

void MNUENHANCED::CREATETOOLBAR() {
  QToolBar* bar = createToolBar(QStringLiteral("bmpCV6Toolbar"), QSize(24, 24));
  bar->setWindowTitle(QStringLiteral("Symbolleiste"));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const Button& b : m_buttons) {
    if (b.event.isEmpty()) {
      addToolSeparator();
      continue;
    }
    const int id = MENUGETID(b.event);
    if (id == 0) continue; // no item carries the event: no button, no error
    addToolButton(id, QIcon(ResourceStripImage(QStringLiteral("bmpCV6Toolbar"), b.image, 24)));
  }
}

// STANDARDSHELLMENU

STANDARDSHELLMENU::STANDARDSHELLMENU(QMainWindow* owner) : ShellMenu(owner) {
  QMenu* datei = addPopup(nullptr, 15203, QStringLiteral("&Datei"), QStringLiteral("EVENT_NAME"));
  addItem(datei, 15204, QStringLiteral("&Schliessen"), QStringLiteral("ENDWINDOW"));
  QMenu* satz = addPopup(nullptr, 15205, QStringLiteral("Daten&satz"), QStringLiteral("_DATENSATZ"));
  addItem(satz, 15206, QStringLiteral("&Neu"), QStringLiteral("DS_NEU"));
  addItem(satz, 15207, QStringLiteral("Löschen"), QStringLiteral("DS_DELETE"));
  addItem(satz, 15208, QStringLiteral("&Kopieren"), QStringLiteral("DS_COPY"));
  addSeparator(satz);
  addItem(satz, 15210, QStringLiteral("&Erster"), QStringLiteral("GOTOP"));
  addItem(satz, 15211, QStringLiteral("&Vorheriger"), QStringLiteral("SKIPPREVIOUS"));
  addItem(satz, 15212, QStringLiteral("Nä&chster"), QStringLiteral("SKIPNEXT"));
  addItem(satz, 15213, QStringLiteral("&Letzter"), QStringLiteral("GOBOTTOM"));
  QMenu* grafik = addPopup(nullptr, 15214, QStringLiteral("&Grafik"), QStringLiteral("_GRAFIK"));
  addItem(grafik, 15215, QStringLiteral("&Elemente anzeigen"), QStringLiteral("DDEOBJZEIG"));
  QMenu* anzeige = addPopup(nullptr, 15216, QStringLiteral("&Anzeige"), QStringLiteral("_ANZEIGE"));
  addItem(anzeige, 15217, QStringLiteral("&Tabelle"), QStringLiteral("VIEWTABLE"));
  addItem(anzeige, 15218, QStringLiteral("&Formular"), QStringLiteral("VIEWFORM"));

  // The record tool bar: the items have no descriptions, the buttons their
  // own tips.
  struct Tool { int id; const char* image; const char* tip; };
  const Tool tools[] = {{15204, "TBRECCLOSE", "Datei beenden"}, {15206, "TBRECNEW", "Neuen Datensatz anlegen"},
                        {15207, "TBRECDELETE", "Markierten Datensatz löschen"}, {0, nullptr, nullptr},
                        {15208, "TBRECCOPY", "Copy"}, {0, nullptr, nullptr},
                        {15210, "TBRECFIRST", "Zum ersten Datensatz springen"},
                        {15211, "TBRECPREV", "Zum vorherigen Datensatz springen"},
                        {15212, "TBRECNEXT", "Zum nächsten Datensatz springen"},
                        {15213, "TBRECLAST", "Zum letzten Datensatz springen"}, {0, nullptr, nullptr},
                        {15217, "TBRECTABLE", "Datei als Tabelle anzeigen"}, {15218, "TBRECFORM", "Eingabemaske anzeigen"},
                        {15215, "TBRECSHOW", "Elemente in Zeichnung anzeigen"}};
  createToolBar(QStringLiteral("recordToolBar"), QSize(16, 16));
  for (const Tool& t : tools) {
    if (!t.image) {
      addToolSeparator();
      continue;
    }
    if (QAction* button = addToolButton(t.id, ResourceIcon(QString::fromLatin1(t.image)))) {
      button->setStatusTip(QString::fromUtf8(t.tip));
      registerTip(t.id, QString::fromUtf8(t.tip));
    }
  }
}

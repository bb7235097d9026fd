#pragma once
// The menu "Civitect" of the stand-in's window: the commands that the
// CAD-side add-on puts into AutoCAD's menu. Each sends the add-on's request
// to the suite through the automation calls the add-on makes, for the
// active drawing and the project active in Civitect:
//
//   "Objektverwaltung..."         "Korvalis2000.Application"  STARTOBJVW(key number)
//   "Civitect Objekte"            "CVFSServ.Application"      SHOWPOPUP
//   "Bilanz der Zeichnung"        the active project          SHOWFLBIL(balance name)
//   "Objektliste der Zeichnung"   the active project          SHOWOBJLIST(balance name)
//   "Topobase-Export..."          the active project          WRITE2TB
//
// The active project is the shell window's active document
// (APPLICATIONWINDOW, ACTIVEDOCUMENT of "Korvalis2000.Application"); the
// project requests need Civitect running with a project open, while the
// object management and the popup start their program when it does not run.
// A balance is named after its drawing: the drawing's name without ".dwg".
// The object management opens on the drawing object the user picks among
// those that carry a key number (the first value of their "Civitect_NT"
// data); a drawing without such objects asks for the key number instead.
//
// A request waits for its answer (the stand-in serves the suite's calls
// meanwhile, as AutoCAD does); the menu is off until then. What went wrong
// is said in a box, what was sent in the status bar.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class AcadApplication;
struct EntityData;
class QMenu;
class StandinWindow;
namespace automation {
class Object;
}

class CivitectMenu : public QObject {
  Q_OBJECT

public:
  CivitectMenu(AcadApplication* app, StandinWindow* window);

  QMenu* menu() const { return m_menu; }

  // The commands of the entries.
  void startObjectManagement();
  void showPopup();
  void showBalance();
  void showObjectList();
  void exportToTopobase();

  // The key number of a drawing object: the first value of its "Civitect_NT"
  // data, empty when it has none.
  static QString keyNumber(const EntityData& entity);
  // The balance name of a drawing: its name without ".dwg".
  static QString balanceName(const QString& drawingName);

private:
  // Runs `command` with the menu off.
  void run(const std::function<void()>& command);
  // The project request `member` with the active drawing's balance name.
  void balanceRequest(const QString& member, const QString& what);
  // The active project of the running Civitect (false: a box said why).
  bool activeProject(automation::Object* korvalis, automation::Object* project);
  // The key number the object management opens on (false: cancelled).
  bool chooseKeyNumber(QString* key);
  // Sends `member` to `target`; false after the box that names the error.
  bool request(const automation::Object& target, const QString& member, const QVariantList& args = {});
  void box(const QString& text);

  AcadApplication* m_app;
  QPointer<StandinWindow> m_window;
  QMenu* m_menu;
};

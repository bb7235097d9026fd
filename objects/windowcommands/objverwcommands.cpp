/*
 * Connects the object commands to the object-management window. ObjVerwHost translates the general
 * host interface into calls on one window and keeps no state besides the window pointer, so a
 * short-lived host serves a command as well as a lasting one serves the drag.
 * registerObjectCommands enters the commands by name and puts one event filter on the application,
 * which attaches a TreeDragDrop with its own host to a window at its first Show event.
 */
#include "objects/windowcommands/objverwcommands.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include "frame/globals/language.h"
#include "lib/cv_server/dbobjverw.h"
#include "objects/archive/objectarchive.h"
#include "objects/commands/drawcommand.h"
#include "objects/commands/hiddencommands.h"
#include "objects/commands/keynumber.h"
#include "objects/commands/linetypes.h"
#include "objects/commands/topobasemodel.h"
#include "objects/navigation/objectnavigation.h"
#include "objects/tree/wdtaobjverw.h"
#include "objects/treedrag/treedragdrop.h"
#include "platform/winpath/winpath.h"

QWidget* ObjVerwHost::hostWindow() { return m_window; }
MyServer* ObjVerwHost::objectTable() { return m_window->table(); }
bool ObjVerwHost::saveQuestion() { return m_window->SAVERECORD(); }
bool ObjVerwHost::storeRecord() { return m_window->PBSAVE(); }
void ObjVerwHost::markTreeRebuild() { m_window->setTreeRebuildPending(); }
void ObjVerwHost::holdRebuild() { m_window->deferTreeRebuild(); }
void ObjVerwHost::releaseRebuild() { m_window->endDeferredRebuild(); }

void ObjVerwHost::newObject(const QString& key, const QVariantList& values) {
  // PBNEU takes just the key, so the values are left in the window before it runs.
  m_window->setRecordCopy(values);
  m_window->PBNEU(key);
}

void ObjVerwHost::newObjects(const QList<NewObject>& objects) {
  // The hold spans the whole list, so that the tree's rebuild waits until the last object is made.
  holdRebuild();
  for (const NewObject& object : objects) newObject(object.key, object.values);
  releaseRebuild();
}

void ObjVerwHost::showKeyNumber(const QString& key) {
  // The field is looked up by its object name; in a window without it nothing happens.
  if (auto* edit = m_window->findChild<QLineEdit*>(QStringLiteral("CODE_NR"))) edit->setText(key);
}

void ObjVerwHost::focusName() {
  if (auto* edit = m_window->findChild<QLineEdit*>(QStringLiteral("TYPUS"))) edit->setFocus();
}

QTreeWidget* ObjVerwHost::objectTree() { return m_window->tree(); }
QString ObjVerwHost::itemName(const QTreeWidgetItem* item) const { return WDTAOBJVERW::itemName(item); }
QTreeWidgetItem* ObjVerwHost::itemByName(const QString& name) const { return m_window->itemNamed(name); }
void ObjVerwHost::rebuildTree() { m_window->INITDATA(); }
void ObjVerwHost::selectTreeItem(const QString& name) { m_window->selectItem(name); }
void ObjVerwHost::refreshDesignationServer() { m_window->CHKCVFSSERV(WDTAOBJVERW::ServerRequest::RefreshList); }

namespace {

// Gives each object-management window, when it is first shown, its tree
// drag and drop (it lives as long as the window).
class DragInstaller : public QObject {
public:
  using QObject::QObject;

protected:
  // Installed on the application, this sees the events of all kinds of objects, so the cheap type
  // test comes before the cast. It returns false on each path: the window still gets its Show
  // event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* window = qobject_cast<WDTAOBJVERW*>(watched);
    // a window shown again has its drag already
    if (!window || window->findChild<QObject*>(kHolderName, Qt::FindDirectChildrenOnly)) return false;
    auto* host = new HostHolder(window);
    // A child of the holder, which is a child of the window. The holder's host member is destroyed
    // before the holder's children, so the destructor of TreeDragDrop must not use the host.
    new TreeDragDrop(host->host, host);
    return false;
  }

private:
  static inline const QString kHolderName = QStringLiteral("TreeDragDropHost");
  // The host of one window, a child of it, owning its drag controller.
  struct HostHolder : QObject {
    // This name is what the Show check looks for; without it each new showing would add another
    // drag controller.
    explicit HostHolder(WDTAOBJVERW* window) : QObject(window), host(window) { setObjectName(kHolderName); }
    ObjVerwHost host;
  };
};

// Each run of the command builds a host on the stack for the window it is called with, so f must
// not keep the reference beyond its return.
template <class F>
void command(const char* name, F f) {
  WDTAOBJVERW::registerCommand(QString::fromLatin1(name), [f](WDTAOBJVERW* window) {
    ObjVerwHost host(window);
    f(window, host);
  });
}

} // namespace

void registerObjectCommands() {
  command("PBSUCHEN", [](WDTAOBJVERW*, ObjVerwHost& host) { searchObject(host); });
  command("PBSUCHENAME", [](WDTAOBJVERW*, ObjVerwHost& host) { searchObjectByName(host, gcLanguage); });
  command("PBVOR", [](WDTAOBJVERW*, ObjVerwHost& host) { stepObject(host, true); });
  command("PBZURUECK", [](WDTAOBJVERW*, ObjVerwHost& host) { stepObject(host, false); });
  command("PBDRAW", [](WDTAOBJVERW* w, ObjVerwHost&) {
    if (w->table() && w->table()->USED()) drawObject(w, *w->table());
  });
  command("PBCHANGECODE", [](WDTAOBJVERW*, ObjVerwHost& host) { changeKeyNumber(host); });
  command("PBTOPOBASE", [](WDTAOBJVERW* w, ObjVerwHost&) {
    if (w->table()) WRITETOTB(w, winpath::toWindows(w->table()->FILESPEC().FULLPATH));
  });
  command("PBHELP", [](WDTAOBJVERW* w, ObjVerwHost&) { showHiddenHelp(w); });
  command("CREATEIPDBF", [](WDTAOBJVERW* w, ObjVerwHost& host) {
    // The tabs stay unlinked while createPointTable works, and the current one is linked again
    // afterwards; the order of the three calls matters.
    w->UNLINKALLTABS();
    createPointTable(host);
    w->LINKCURRENTTAB();
  });
  // The window has just read AutoCAD's support folders: the line types come
  // from the same list, so AutoCAD is asked once.
  command("READLINETYPES", [](WDTAOBJVERW* w, ObjVerwHost&) { w->setLINETYPES(READLINETYPES(w->SUPPORTPATH())); });
  command("PBEXPORT", [](WDTAOBJVERW*, ObjVerwHost& host) { exportObject(host); });
  command("PBIMPORT", [](WDTAOBJVERW*, ObjVerwHost& host) { importObjects(host); });

  // A second call finds the installer and adds no further filter. Without an application object
  // none is installed, and a later call can still do it.
  static DragInstaller* installer = nullptr;
  if (!installer && qApp) {
    installer = new DragInstaller(qApp);
    qApp->installEventFilter(installer);
  }
}

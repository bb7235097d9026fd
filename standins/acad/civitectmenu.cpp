#include "standins/acad/civitectmenu.h"

#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>

#include "platform/automation/object.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "standins/acad/acadapplication.h"
#include "standins/acad/acaddocument.h"
#include "standins/acad/acadentities.h"
#include "standins/acad/standinwindow.h"

namespace {

const QString kKorvalis = QStringLiteral("Korvalis2000.Application");
const QString kDesignationServer = QStringLiteral("CVFSServ.Application");
const QString kCaption = QStringLiteral("Civitect");

QString quoted(const QString& text) { return QStringLiteral("„") + text + QStringLiteral("“"); }

} // namespace

CivitectMenu::CivitectMenu(AcadApplication* app, StandinWindow* window)
    : QObject(window), m_app(app), m_window(window), m_menu(window->menuBar()->addMenu(QStringLiteral("&Civitect"))) {
  m_menu->setObjectName(QStringLiteral("CivitectMenu"));
  const auto add = [this](const QString& text, const QString& tip, void (CivitectMenu::*command)()) {
    QAction* action = m_menu->addAction(text);
    action->setStatusTip(tip);
    connect(action, &QAction::triggered, this, [this, command] { run([this, command] { (this->*command)(); }); });
  };
  add(QStringLiteral("Objekt&verwaltung..."),
      QStringLiteral("Öffnet die Objektverwaltung auf dem gewählten Objekt der Zeichnung"),
      &CivitectMenu::startObjectManagement);
  add(QStringLiteral("Civitect &Objekte"),
      QStringLiteral("Zeigt die Civitect Objekte des aktuellen Objektprofils zum Zeichnen"), &CivitectMenu::showPopup);
  m_menu->addSeparator();
  add(QStringLiteral("&Bilanz der Zeichnung"),
      QStringLiteral("Zeigt die Bilanz der aktuellen Zeichnung aus dem aktiven Projekt"), &CivitectMenu::showBalance);
  add(QStringLiteral("Objekt&liste der Zeichnung"),
      QStringLiteral("Zeigt die Objektliste der Bilanz der aktuellen Zeichnung"), &CivitectMenu::showObjectList);
  m_menu->addSeparator();
  add(QStringLiteral("&Topobase-Export..."),
      QStringLiteral("Exportiert die aktuelle Zeichnung in die Topobase des aktiven Projekts"),
      &CivitectMenu::exportToTopobase);
}

void CivitectMenu::run(const std::function<void()>& command) {
  QPointer<QMenu> menu = m_menu;
  menu->setEnabled(false);
  command();
  if (menu) menu->setEnabled(true);
}

void CivitectMenu::box(const QString& text) {
  ui::messageBox({m_window, kCaption, text, ui::BoxIcon::Information, ui::BoxButtons::Ok, ui::IDOK});
}

void CivitectMenu::startObjectManagement() {
  QString key;
  if (!chooseKeyNumber(&key)) return;
  const automation::Result bound = automation::createObject(kKorvalis);
  if (!bound.ok()) return box(QStringLiteral("Ich kann Civitect nicht starten:\r\n") + bound.error->description);
  const automation::Object korvalis = automation::Object::from(bound.value);
  if (!request(korvalis, QStringLiteral("STARTOBJVW"), {key})) return;
  // Object management opens in Civitect's window: it comes to the front.
  const automation::Object shell = automation::Object::from(korvalis.get(QStringLiteral("APPLICATIONWINDOW")).value);
  if (!shell.isNull()) {
    shell.invoke(QStringLiteral("show"));
    shell.invoke(QStringLiteral("raise"));
  }
  if (m_window)
    m_window->showStatus(key.isEmpty() ? QStringLiteral("Objektverwaltung in Civitect geöffnet")
                                       : QStringLiteral("Objektverwaltung in Civitect auf ") + key + QStringLiteral(" geöffnet"));
}

bool CivitectMenu::chooseKeyNumber(QString* key) {
  AcadDocument* drawing = m_app->documents()->active();
  QList<AcadEntity*> objects;
  if (drawing)
    for (AcadEntity* e : drawing->modelSpace()->entities())
      if (!keyNumber(e->data()).isEmpty()) objects.append(e);
  if (!objects.isEmpty()) {
    AcadEntity* picked = m_app->pickOne(
        objects, QStringLiteral("Objekt wählen: wählen Sie das Objekt, das die Objektverwaltung zeigen soll."),
        [](const EntityData& e) { return QStringLiteral("Schlüsselnummer ") + keyNumber(e); });
    if (!picked) return false;
    *key = keyNumber(picked->data());
    return true;
  }
  // Without objects of the suite in the drawing the user names the object.
  QInputDialog input(m_window);
  input.setWindowTitle(QStringLiteral("Objektverwaltung"));
  input.setLabelText((drawing ? QStringLiteral("Die Zeichnung enthält keine Civitect-Objekte.")
                              : QStringLiteral("Es ist keine Zeichnung geöffnet.")) +
                     QStringLiteral("\nSchlüsselnummer des Objekts (leer: ohne Objekt):"));
  input.setOkButtonText(QStringLiteral("OK"));
  input.setCancelButtonText(QStringLiteral("Abbrechen"));
  if (input.exec() != QDialog::Accepted) return false;
  *key = input.textValue().trimmed();
  return true;
}

void CivitectMenu::showPopup() {
  const automation::Result bound = automation::createObject(kDesignationServer);
  if (!bound.ok())
    return box(QStringLiteral("Ich kann den Planzeichen-Server CVFSServ nicht starten:\r\n") + bound.error->description);
  if (request(automation::Object::from(bound.value), QStringLiteral("SHOWPOPUP")) && m_window)
    m_window->showStatus(QStringLiteral("Civitect Objekte gezeigt"));
}

void CivitectMenu::showBalance() { balanceRequest(QStringLiteral("SHOWFLBIL"), QStringLiteral("Bilanz")); }

void CivitectMenu::showObjectList() { balanceRequest(QStringLiteral("SHOWOBJLIST"), QStringLiteral("Objektliste")); }

void CivitectMenu::balanceRequest(const QString& member, const QString& what) {
  const AcadDocument* drawing = m_app->documents()->active();
  if (!drawing) return box(QStringLiteral("Es ist keine Zeichnung geöffnet: die ") + what + QStringLiteral(" gehört zu einer Zeichnung."));
  // The requests below wait for Civitect, serving AutoCAD's clients
  // meanwhile: one of them may close the drawing.
  const QString drawingName = drawing->name();
  const QString name = balanceName(drawingName);
  automation::Object korvalis, project;
  if (!activeProject(&korvalis, &project)) return;
  if (!request(project, member, {name})) return;
  const QString projectName =
      automation::Object::from(korvalis.get(QStringLiteral("APPLICATIONWINDOW")).value).get(QStringLiteral("AKTIVESPROJEKT")).value.toString();
  // Civitect shows nothing for a drawing whose balance the project lacks.
  const QString folder = project.get(QStringLiteral("S_PFAD")).value.toString();
  bool any = false;
  for (const char* kind : {"FL_", "LI_", "ME_"})
    any |= QFile::exists(winpath::toNative(folder + QLatin1String(kind) + name + QStringLiteral(".DBF")));
  if (!any)
    return box(QStringLiteral("Zur Zeichnung ") + quoted(drawingName) + QStringLiteral(" gibt es im Projekt ") +
               quoted(projectName) + QStringLiteral(" keine Bilanz: im Ordner ") + folder +
               QStringLiteral(" liegt keine der Tabellen FL_%1.DBF, LI_%1.DBF und ME_%1.DBF.").arg(name));
  if (m_window)
    m_window->showStatus(what + QStringLiteral(" der Zeichnung ") + quoted(name) + QStringLiteral(" aus dem Projekt ") +
                         quoted(projectName) + QStringLiteral(" gezeigt"));
}

void CivitectMenu::exportToTopobase() {
  automation::Object korvalis, project;
  if (!activeProject(&korvalis, &project)) return;
  if (m_window) m_window->showStatus(QStringLiteral("Topobase-Export in Civitect ..."));
  if (request(project, QStringLiteral("WRITE2TB")) && m_window)
    m_window->showStatus(QStringLiteral("Topobase-Export in Civitect beendet"));
}

bool CivitectMenu::activeProject(automation::Object* korvalis, automation::Object* project) {
  const automation::Result bound = automation::getActiveObject(kKorvalis);
  if (!bound.ok()) {
    box(QStringLiteral("Civitect läuft nicht: starten Sie Civitect und öffnen Sie das Projekt der Zeichnung."));
    return false;
  }
  *korvalis = automation::Object::from(bound.value);
  const automation::Result active = korvalis->getPath({QStringLiteral("APPLICATIONWINDOW"), QStringLiteral("ACTIVEDOCUMENT")});
  if (!active.ok()) {
    box(QStringLiteral("Civitect nennt kein aktives Projekt:\r\n") + active.error->description);
    return false;
  }
  *project = automation::Object::from(active.value);
  if (project->isNull()) {
    box(QStringLiteral("In Civitect ist kein Projekt geöffnet: öffnen Sie das Projekt der Zeichnung."));
    return false;
  }
  return true;
}

bool CivitectMenu::request(const automation::Object& target, const QString& member, const QVariantList& args) {
  const automation::Result answer = target.invoke(member, args);
  if (answer.ok()) return true;
  box(QStringLiteral("Civitect hat ") + member + QStringLiteral(" mit einem Fehler beantwortet:\r\n") +
      answer.error->description);
  return false;
}

QString CivitectMenu::keyNumber(const EntityData& entity) {
  for (const auto& [code, value] : entity.xdataOf(QStringLiteral("Civitect_NT")))
    if (code != 1001) return value.toString().trimmed();
  return QString();
}

QString CivitectMenu::balanceName(const QString& drawingName) {
  if (drawingName.endsWith(QStringLiteral(".dwg"), Qt::CaseInsensitive)) return drawingName.chopped(4);
  return drawingName;
}

// The end of the program: the shell window's close query.
//
// 1. Unless a reorganisation ends the program, the user is asked when the
//    settings want that ("Das Programm wird beendet!"); No keeps it running.
// 2. The open child windows close first, each with its own save question; a
//    window that stays open keeps the program running (the globals are still
//    needed by it).
// 3. The geometry is saved unless switched off.
// 4. AutoCAD, when one runs, is ended (asking first when configured: No
//    only makes it visible); an error there is reported and the end goes on.
//    The AutoCAD connection does it (ACADEND), installed by the start-up.
//    From here on errors are handed on silently (ENDERROR).
// 5. The planning-designation server is told to quit.
// 6. The globals are torn down.
//
// The data reorganisation ends the program the same way, without the
// confirmation. When a child window stays open, the program goes on: the
// user is told that the next start completes the reorganisation.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "frame/globals/errorblock.h"
#include "frame/globals/globals.h"
#include "frame/reorg/reorg.h"
#include <QStatusBar>
#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/automation/object.h"
#include "platform/ui/messagebox.h"

namespace {

// The handler in force from the AutoCAD step on: an error goes to the
// recovery of the step that is running, silently.
bool ENDERROR(const ApplicationError&) { return true; }

void endDesignationServer() {
  automation::Result bound = automation::getActiveObject(QStringLiteral("CVFSServ.Application"));
  if (!bound.ok()) bound = automation::createObject(QStringLiteral("CVFSServ.Application"));
  if (bound.ok()) automation::Object::from(bound.value).invoke(QStringLiteral("QUIT"));
}

// A reorganisation whose end was refused by a child window: the program
// goes on, and the next start carries out the rest (REORG.TXT is written).
// A later end asks as usual.
void reorganisationPostponed(MYSHELLWINDOW* shell) {
  shell->setLREORGEXIT(false);
  ui::infoBox(shell, QStringLiteral("Datenreorganisation"),
              QStringLiteral("Das Programm wird nicht beendet!\r\n"
                             "Die Reorganisation wird beim nächsten Programmstart abgeschlossen."));
}

} // namespace

bool MYSHELLWINDOW::QUERYCLOSE() {
  if (!LREORGEXIT() &&
      RegistryReadInt(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("Allgemein-Beenden_Bestätigen")) != 0 &&
      ui::yesNoBox(this, QStringLiteral("Civitect"), QStringLiteral("Das Programm wird beendet!")) != ui::IDYES)
    return false;

  if (QMdiArea* mdi = findChild<QMdiArea*>()) {
    mdi->closeAllSubWindows();
    if (!mdi->subWindowList().isEmpty()) {
      if (LREORGEXIT()) reorganisationPostponed(this);
      return false;
    }
  }

  // A stored 0 (the settings write it as a number) keeps the old geometry.
  if (RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("Allgemein-Größe_Merken")) != QLatin1String("0")) {
    const QString key = kProductKey + QStringLiteral("\\Fenster");
    const QRect frame = frameGeometry();
    RegistryBatch geometry; // all four or none
    RegistryWrite(HKEY_CURRENT_USER, key, QStringLiteral("X"), std::max(frame.x(), 0));
    RegistryWrite(HKEY_CURRENT_USER, key, QStringLiteral("Y"), std::max(frame.y(), 0));
    RegistryWrite(HKEY_CURRENT_USER, key, QStringLiteral("Breite"), std::max(width(), 640));
    RegistryWrite(HKEY_CURRENT_USER, key, QStringLiteral("Hoehe"), std::max(height(), 480));
    geometry.commit();
  }

  ERRORBLOCK(&ENDERROR);
  if (m_acadEnd) m_acadEnd(this);
  // An error from here on ends only the step it comes from; the end goes on.
  try {
    endDesignationServer();
  } catch (...) {
  }
  try {
    DESTROYGLOBALS();
  } catch (...) {
  }
  return true;
}

void MYSHELLWINDOW::EXTRASREORGANISATION() {
  if (ui::yesNoBox(this, QStringLiteral("Datenreorganisation"),
                   QStringLiteral("Das Programm muß nach der Reorganisation neu gestartet werden!\r\n"
                                  "Wollen Sie die Reorganisation jetzt durchführen?"),
                   ui::BoxIcon::Warning, ui::IDNO) != ui::IDYES)
    return;
  const QString unsaved =
      REORGANISEINDEXFILES(gcDBKPath, [this](const QString& text) { statusBar()->showMessage(text); });
  statusBar()->clearMessage();
  // Only a reorganisation whose rest is left for the next start is told as done.
  if (unsaved.isEmpty())
    ui::infoBox(this, QStringLiteral("Datenreorganisation"),
                QStringLiteral("Reorganisation abgeschlossen, das Programm wird beendet!"));
  else
    ui::warningBox(this, QStringLiteral("Datenreorganisation"),
                   QStringLiteral("Ich konnte die Reorganisation nicht abschließen: die Indexdateien, die noch in "
                                  "Gebrauch waren, bleiben.\r\n") +
                       unsaved + QStringLiteral("\r\nDas Programm wird beendet!"));
  setLREORGEXIT(true);
  FILEEXIT();
}

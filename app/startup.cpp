// KRV2000:START, the start-up sequence of korvalis: table and language
// settings, the shell window, the pending reorganisation, the splash window
// with its progress texts, globals and registry defaults, the table checks,
// AutoCAD, the shell's geometry, status bar and menu, the project table, and
// the event loop.
#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "acad/acadend.h"
#include "acad/acadglobals.h"
#include "acad/acadstart.h"
#include "app/errorhandler.h"
#include "app/krv2000.h"
#include "balance/flbilindex.h"
#include "balance/objectlist/wexplobjtop.h"
#include "balance/schema/wdtaflbildef.h"
#include "balance/window/wdtaflbil.h"
#include "objects/designations/wdtafestsetz.h"
#include "objects/profiles/profileupgrade.h"
#include "objects/profiles/wdtaobjektprofil.h"
#include "objects/tree/startupchecks.h"
#include "objects/tree/wdtaobjverw.h"
#include "objects/windowcommands/objverwcommands.h"
#include "frame/about/getversion.h"
#include "frame/globals/globals.h"
#include "frame/globals/language.h"
#include "frame/reorg/reorg.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/shellmenu.h"
#include "frame/splash/wdtawelcome.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/resstrings.h"
#include "lib/kv_std/stdfunctions.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "project/database/pm_db.h"
#include "project/dialogs/wdlgprojektladen.h"
#include "project/explorer/projektexplorer.h"
#include "project/wizard/wdtaprojektneu.h"
#include "project/window/wdtapm.h"
#include "settings/wdlgextras.h"

namespace {

// With CIVITECT_SPLASH_LOG set, every progress text of the splash is also
// appended to that file, one per line (the tests follow the start-up so).
void progress(WDTAWELCOME& splash, const QString& text) {
  splash.TXTACTION(text);
  static const QString log = qEnvironmentVariable("CIVITECT_SPLASH_LOG");
  if (!log.isEmpty()) {
    QFile file(log);
    if (file.open(QIODevice::Append)) file.write(text.toUtf8() + '\n');
  }
  QCoreApplication::processEvents();
}

int registryInt(const QString& key, const char* name) { return RegistryReadInt(HKEY_CURRENT_USER, key, QLatin1String(name)); }

} // namespace

void PREPARESHELLMENU(MYSHELLWINDOW* shell) {
  MNUENHANCED* menu = shell->menu();
  if (qEnvironmentVariable("Civitect") == QLatin1String("CVNT14"))
    menu->insertItem(10208, 22848, QStringLiteral("Objekte überarbeiten"), QStringLiteral("EXTRASFESTSETZUNGEN"));
  const QString recent = kProductKey + QStringLiteral("\\Projekte");
  const int exitId = menu->MENUGETID(QStringLiteral("AUSIS"));
  bool anyRecent = false;
  for (int i = 1; i <= 5; ++i) {
    const QString name = RegistryReadString(HKEY_CURRENT_USER, recent, QString::number(i));
    if (name.isEmpty()) continue;
    menu->insertItem(exitId, i + 1, QStringLiteral("&%1 %2").arg(i).arg(name), QStringLiteral("OpenProject%1").arg(i),
                     GetResString(QStringLiteral("Projekt"), 5005) + QLatin1Char(' ') + name + QLatin1Char(' ') +
                         GetResString(QStringLiteral("öffnen"), 5007));
    anyRecent = true;
  }
  if (QAction* exit = menu->action(exitId); anyRecent && exit)
    for (QObject* holder : exit->associatedObjects())
      if (auto* popup = qobject_cast<QMenu*>(holder)) popup->insertSeparator(exit);
}

KRV2000* KRV2000::START() {
  // 1. Tables: shared, deleted records hidden; dates are read and shown as
  //    day.month.year with the century throughout the program.
  xbase::Table::setDefaultShowDeleted(false);

  // 2.-4. Language, foreground lock time-out, language library.
  saveForegroundLockTimeout();
  LOADLANGUAGE();

  // 5. The shell window (shown only at the end); it builds project windows
  // and opens the settings dialog of the settings library by its class name,
  // and its close query ends AutoCAD through the AutoCAD connection.
  registerProjectWindow();
  registerProjectExplorer();
  registerProjectDialogs();
  registerProjectWizard();
  registerObjectManagement();
  registerObjectCommands();
  settings::registerSettingsDialog();
  registerProfileWindows();
  registerDesignationsWindow();
  registerBalanceWindow();
  registerObjectList();
  registerBalanceSchemaManager();
  auto* shell = new MYSHELLWINDOW(this);
  shell->setAcadEnd(&ACADEND);
  setApplicationWindow(shell);
  shell->setWindowTitle(QStringLiteral("Civitect Manager"));
  SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(shell->statusBar()));

  // 6. The handler in force now stays the standard one behind ours.
  SetGlobal(QStringLiteral("BSTDERROR"), QVariant::fromValue(errorBlock()));

  // 7. A pending data reorganisation.
  const QString work = WORKINGDIRECTORY();
  if (const ReorgOutcome reorg = CHKREORG(work); !reorg.refused.isEmpty())
    m_refusedReorgMasks = reorg.refused;

  // 8. The splash window.
  auto splash = std::make_unique<WDTAWELCOME>(nullptr, winpath::toNative(work));
  QCoreApplication::processEvents();
  progress(*splash, GetResString(QStringLiteral("Loading..."), 61001));
  splash->show();
  splash->repaint();

  // 9.-13. Globals, registry defaults and the table checks.
  progress(*splash, QStringLiteral("Ich prüfe die Systemvariablen..."));
  INITGLOBALS(work);
  for (const QString& mask : std::as_const(m_refusedReorgMasks))
    LOGGING(QStringLiteral("REORG.TXT: Maske außerhalb des Arbeitsverzeichnisses abgelehnt: ") + mask);
  progress(*splash, QStringLiteral("Ich prüfe die Registryeinträge..."));
  INITREGISTRY(DEFAULTFILEPATH().toString());
  progress(*splash, QStringLiteral("Ich prüfe die Struktur der Objektprofile..."));
  CHKDBFESTSETZ();
  if (const QStringList mended = MENDOBJEKTPROFILE(); !mended.isEmpty())
    ui::messageBox({nullptr, QStringLiteral("Objektprofile prüfen"),
                    QStringLiteral("Ich habe nachgeholt, was ein unterbrochener Vorgang an den Objektprofilen "
                                   "offengelassen hatte:\r\n") +
                        ui::listedForBox(mended, QStringLiteral("\r\n")),
                    ui::BoxIcon::Information, ui::BoxButtons::Ok, ui::IDOK});
  CHKOBJEKTDBSTRUCTURE();
  progress(*splash, QStringLiteral("Ich prüfe die Version der Objektprofile ..."));
  if (!CHKUPDATEOBJEKTDBS()) {
    ui::messageBox({nullptr, QStringLiteral("Programmstart"),
                    QStringLiteral("Ich habe die Objektprofile überarbeitet.\r\n"
                                   "Diese Änderungen stehen erst nach einen Neustart des Programms zur Verfügung!\r\n"
                                   "Bitte starten Sie Civitect 6neu!"),
                    ui::BoxIcon::Error, ui::BoxButtons::Ok, ui::IDOK});
    QUIT();
    return this;
  }
  progress(*splash, QStringLiteral("Ich prüfe die Struktur der Flächenbilanzdaten..."));
  CHKFLBILINDEX();

  // 14. AutoCAD.
  progress(*splash, ACADLOADINGTEXT());
  QCoreApplication::processEvents();
  setAcadStartProgress([&splash](const QString& text) { progress(*splash, text); });
  const bool acadStarted = ACADSTART();
  setAcadStartProgress({});
  if (!acadStarted) QUIT();
  QCoreApplication::processEvents();

  // 15.-17.
  LOGGING(QStringLiteral("Start..."));
  LOGGING(QStringLiteral("Arbeitsverzeichnis: ") + work + QStringLiteral(" Aktuelles Verzeichnis: ") +
          winpath::currentDir());
  ERRORBLOCK(&APPLICATIONERRORHANDLER);
  progress(*splash, GetResString(QStringLiteral("Ich prüfe die Umgebung..."), 5003));

  // 18.-21. Geometry, icon, status bar.
  const QString window = kProductKey + QStringLiteral("\\Fenster");
  const int width = std::max(registryInt(window, "Breite"), 640);
  const int height = std::max(registryInt(window, "Hoehe"), 480);
  const int left = std::max(registryInt(window, "X"), 0);
  const int top = std::max(registryInt(window, "Y"), 0);
  shell->statusBar()->show();
  shell->setStatusItem(QStringLiteral("PERMANENTTEXT"), GetResString(QStringLiteral("Civitect Manager"), 61002));
  shell->setStatusItem(QStringLiteral("MAPVERSION"), QStringLiteral("CAD: ") + GETACADVERSION(), 380);
  shell->setStatusItem(QStringLiteral("CVVERSION"), GETVERSION(), 125);
  shell->move(left, top);
  shell->resize(width, height);
  shell->setWindowTitle(QStringLiteral("Civitect Manager"));

  // 23.-25. The menu: the maintenance item, the recent projects, AutoCAD.
  PREPARESHELLMENU(shell);
  MNUENHANCED* menu = shell->menu();
  if (QAction* acad = menu->action(menu->MENUGETID(QStringLiteral("AUTOCADANZEIGEN")))) acad->setEnabled(false);
  shell->setAcadShow([] { ACADSHOW(); });

  // 26.-27. The project table.
  shell->setAKTIVESPROJEKT(QString());
  if (!CHKPROJEKTDB()) {
    MessageBeep(0x30);
    QUIT();
  }

  // 28.-30. Show the shell, open the project explorer, check for updates.
  splash.reset();
  shell->show();
  ui::dispatchEvent(shell, QStringLiteral("DATEIPROJEKTEXPLORER"));
  if (RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("OnlineUpdate")) == QLatin1String("1"))
    ui::dispatchEvent(shell, QStringLiteral("CHKFORUPDATE"));

  // 31.-32. The event loop, unless the start-up already asked to end.
  if (!m_quitRequested) QApplication::exec();
  AxitGlobal();
  return this;
}

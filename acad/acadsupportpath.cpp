#include "acad/acadsupportpath.h"

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "acad/acadguard.h"
#include "lib/cv_acad/acadwindow.h"
#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/inifilespec.h"
#include "platform/ui/messagebox.h"

namespace {

QStringList supportFolderEntries() {
  QStringList entries;
  if (!goIni) return entries;
  for (int n = 1;; ++n) {
    const QString entry = goIni->GETSTRING(QStringLiteral("SupportPfad"), QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
    if (entry.isEmpty()) break;
    entries << entry;
  }
  return entries;
}

// A folder of the support path in the form it is compared in: without
// surrounding blanks and closing backslashes, upper case.
QString comparable(QString folder) {
  folder = folder.trimmed();
  while (folder.endsWith(QLatin1Char('\\'))) folder.chop(1);
  return folder.toUpper();
}

// Whether the support path holds `folder` as one of its elements.
bool holdsFolder(const QString& supportPath, const QString& folder) {
  const QString wanted = comparable(folder);
  const QStringList elements = supportPath.split(QLatin1Char(';'));
  return std::any_of(elements.begin(), elements.end(), [&](const QString& e) { return comparable(e) == wanted; });
}

// Whether a folder can be one element of AutoCAD's support path. AutoCAD
// splits the path at every ";": a folder holding one would stand there as
// two other folders (a part "C:\Temp" searched before the add-on's own
// folders for "start.lsp"), and the check would never find it there again.
bool fitsSupportPath(const QString& folder) { return !folder.contains(QLatin1Char(';')); }

// The folder of a [SupportPfad] entry beside the "SYS" folder `baseFolder`.
QString entryFolder(const QString& baseFolder, const QString& entry) {
  return QString(baseFolder).replace(QStringLiteral("\\SYS\\"), QStringLiteral("\\") + entry);
}

} // namespace

QStringList suiteSupportFolders(const QString& baseFolder) {
  QStringList folders;
  for (const QString& entry : supportFolderEntries()) {
    const QString folder = entryFolder(baseFolder, entry);
    if (fitsSupportPath(folder) && DIREXISTS(folder)) folders << folder;
  }
  return folders;
}

bool CHKACADSUPPORTPATH(const QString& baseFolder) {
  const QStringList entries = supportFolderEntries();
  // A read that gave up (AutoCAD busy) is no path: writing the addition in
  // front of it would replace AutoCAD's whole support path.
  const QVariant read = ACADGETPROP(QStringLiteral("SUPPORTPATH"));
  const bool readable = read.typeId() == QMetaType::QString;
  const QString supportPath = read.toString();
  LOGGING(readable ? QStringLiteral("AcadSupportPath: ") + supportPath
                   : QStringLiteral("AcadSupportPath konnte nicht gelesen werden"));

  QString addition;
  QString userFolder;
  QStringList unfit; // existing folders AutoCAD's path cannot hold
  bool changed = false;
  for (const QString& entry : entries) {
    const QString folder = entryFolder(baseFolder, entry);
    if (entry == QLatin1String("USR")) userFolder = folder;
    if (!fitsSupportPath(folder)) {
      if (DIREXISTS(folder)) unfit << folder;
      continue;
    }
    if (readable && !holdsFolder(supportPath, folder) && DIREXISTS(folder)) {
      if (!addition.isEmpty()) addition += QLatin1Char(';');
      addition += folder;
      changed = true;
    }
  }
  if (changed) {
    addition += QLatin1Char(';');
    LOGGING(QStringLiteral("AcadSupportPath wird ergänzt um: ") + addition);
    ui::infoBox(nullptr, QStringLiteral("AutoCAD Support-Pfad"),
                QStringLiteral("Der eingestellte AutoCAD-Supportpfad muß um den Eintrag\r\n") +
                    QString(addition).replace(QStringLiteral(";"), QStringLiteral(";\r\n")) +
                    QStringLiteral("erweitert werden!\r\n\r\nIch nehme diese Änderung jetzt vor!"));
    ACADSETPROP(QStringLiteral("SUPPORTPATH"), addition + supportPath);
  }
  if (!unfit.isEmpty()) {
    for (const QString& folder : unfit)
      LOGGING(QStringLiteral("AcadSupportPath: Verzeichnis mit \";\" nicht aufgenommen: ") + folder);
    ui::warningBox(nullptr, QStringLiteral("AutoCAD Support-Pfad"),
                   QStringLiteral("Ich nehme diese Verzeichnisse nicht in den AutoCAD-Supportpfad auf, weil ihr Name ein "
                                  "\";\" enthält:\r\n") +
                       unfit.join(QStringLiteral("\r\n")) +
                       QStringLiteral("\r\nAutoCAD trennt die Verzeichnisse des Supportpfades mit \";\" und fände sie "
                                      "dort nicht.\r\nBitte ändern Sie den Abschnitt [SupportPfad] der Civitect.INI oder "
                                      "installieren Sie Civitect in ein Verzeichnis ohne \";\"."));
  }

  const QString choice = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ACAD-Plotstiltabelle"));
  QString wanted;
  if (choice == QLatin1String("0"))
    wanted = userFolder;
  else if (choice == QLatin1String("2"))
    wanted = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ACAD-Plotstiltabelleverzeichnis"));
  else
    wanted = ACADGETPROP(QStringLiteral("PRINTERSTYLESHEETPATH")).toString();
  const QString current = ACADGETPROP(QStringLiteral("PRINTERSTYLESHEETPATH")).toString();
  LOGGING(QStringLiteral("PrinterStyleSheetPath: ") + wanted);
  // An empty wanted folder (no "USR" entry) leaves AutoCAD's folder alone.
  if (!wanted.isEmpty() && !current.contains(wanted)) {
    LOGGING(QStringLiteral("PrinterStyleSheetPath wird geändert: ") + wanted);
    ACADSETPROP(QStringLiteral("PRINTERSTYLESHEETPATH"), wanted);
  }
  return !changed;
}

bool SETACADCAPTION(const QString&) {
  if (goAcad.isNull()) return false;
  unguarded([] { findAcadWindow(acadValue(goAcad.get(QStringLiteral("CAPTION"))).toString(), goAcad); });
  return false;
}

#include "acad/acadstart.h"

#include <QEventLoop>
#include <QTimer>

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "acad/acadguard.h"
#include "acad/acadprofile.h"
#include "acad/acadsendcommand.h"
#include "acad/acadsupportpath.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/inifilespec.h"
#include "lib/kv_std/resstrings.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

using automation::Object;

namespace {

const QString kAutodeskKey = QStringLiteral("Software\\Autodesk\\AutoCAD\\");
// Restarts after a support-path change; a change that did not hold after
// that many restarts will not hold after more.
constexpr int kMaxRestarts = 2;

AcadStartProgress& progressHook() {
  static AcadStartProgress hook;
  return hook;
}

void announce(const QString& text) {
  if (progressHook()) progressHook()(text);
}

// Waits `seconds` while the program goes on painting its windows (the
// splash) and serving its automation clients; what the user types or clicks
// meanwhile waits until the start goes on.
void waitWithEvents(int seconds) {
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString iniString(const QString& section, const QString& key) {
  return goIni ? goIni->GETSTRING(section, key) : QString();
}

// Makes `profile` the one AutoCAD starts with when AutoCAD already has it.
void presetStartProfile(const QString& profile) {
  const Class_HKCU hkcu;
  QString releaseKey = kAutodeskKey + QStringLiteral("R16.0");
  QString curVer = hkcu.GETSTRING(releaseKey, QStringLiteral("CurVer"));
  if (curVer.isEmpty()) {
    releaseKey = kAutodeskKey + QStringLiteral("R15.0");
    curVer = hkcu.GETSTRING(releaseKey, QStringLiteral("CurVer"));
  }
  if (curVer.isEmpty()) return;
  const QString profilesKey = releaseKey + QLatin1Char('\\') + curVer + QStringLiteral("\\Profiles");
  const QStringList names = hkcu.GET_SUBKEY_VALUENAMES(profilesKey);
  if (std::any_of(names.begin(), names.end(),
                  [&](const QString& name) { return name.compare(profile, Qt::CaseInsensitive) == 0; }))
    hkcu.WRITESTRING(profilesKey, QString(), profile);
}

// Reads the release text until it holds more than blanks, for at most the
// time-out counted by `clock`. A failed read keeps the previous text.
void readReleaseText(const AcadGuard& clock) {
  for (;;) {
    try {
      gcAcadVersion = acadValue(goAcad.get(QStringLiteral("VERSION"))).toString();
      if (!gcAcadVersion.trimmed().isEmpty()) return;
    } catch (const AcadError&) {
    }
    if (clock.expired()) return;
  }
}

enum class AfterAttempt { Done, Restart };

// Sub-steps after the binding: profile, visibility, support path. Says
// whether AutoCAD has to be restarted for a changed support path.
AfterAttempt completeAttempt(const QString& profile, int restarts) {
  if (!CHKACADPROFILE(profile)) return AfterAttempt::Done;
  ACADSETPROP(QStringLiteral("VISIBLE"),
              RegistryReadInt(HKEY_CURRENT_USER, kProductKey, QStringLiteral("ShowAcadOnStartup")) == 1);
  LOGGING(QStringLiteral("Prüfe Supportpfad mit Ausgangsverzeichnis: ") + gcSYSPath);
  if (CHKACADSUPPORTPATH(gcSYSPath)) return AfterAttempt::Done;

  const bool release15or16 = acadRelease("16") || acadRelease("15");
  const bool release13or14 = !release15or16 && (acadRelease("14") || acadRelease("13"));
  if (!release15or16 && !release13or14) return AfterAttempt::Done;
  const QString caption = GetResString(QStringLiteral("AutoCAD Supportpfad"), 5025);
  if (restarts >= kMaxRestarts) {
    LOGGING(QStringLiteral("AutoCAD hat den Supportpfad nach dem Neustart nicht übernommen."));
    ui::warningBox(nullptr, caption,
                   QStringLiteral("AutoCAD Map hat die Änderungen im Supportpfad auch nach einem Neustart nicht "
                                  "übernommen.\r\nBitte überprüfen Sie den Supportpfad in den Optionen von AutoCAD Map."));
    return AfterAttempt::Done;
  }
  ACADCOMMAND(QStringLiteral("QUIT"));
  if (!release15or16)
    ui::infoBox(nullptr, caption,
                QStringLiteral("Die Änderungen im Supportpfad werden erst nach einem Neustart von AutoCAD Map wirksam.\r\n"
                               "Ich entferne jetzt AutoCAD Map aus dem Speicher und lade es dann neu."));
  announce(QStringLiteral("Ich starte AutoCAD Map neu, damit der erweiterte Supportpfad wirksam wird..."));
  waitWithEvents(release15or16 ? 10 : 5);
  announce(ACADLOADINGTEXT());
  return AfterAttempt::Restart;
}

} // namespace

void setAcadStartProgress(AcadStartProgress progress) { progressHook() = std::move(progress); }

QString acadStartProfile() {
  QString profile = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ACAD-Profil"));
  if (profile.isEmpty()) profile = iniString(QStringLiteral("ACAD"), QStringLiteral("Profil"));
  if (profile.isEmpty()) profile = QStringLiteral("Civitect6");
  return profile;
}

QString ACADLOADINGTEXT() { return GetResString(QStringLiteral("Ich lade "), 5001) + GETACADVERSION(); }

bool ACADSTART() {
  LOGGING(QStringLiteral("Starte AutoCAD... -Arbeitsverzeichnis: ") + gcDBKPath +
          QStringLiteral(" Aktuelles Verzeichnis: ") + winpath::currentDir());
  const QString profile = acadStartProfile();
  const bool unloadTbBasis =
      RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB_BASIS_UNLOAD")) == QLatin1String("1");
  CHKACADCURVER();
  presetStartProfile(profile);
  LOGGING(QStringLiteral("Aktuelles AutoCAD-Profil (vor AutoCAD-Start): ") + profile);

  bool result = false;
  if (!iniString(QStringLiteral("System"), QStringLiteral("LoadMap")).startsWith(QLatin1Char('0'))) {
    const QString version = iniString(QStringLiteral("System"), QStringLiteral("ACADVERSION"));
    const QString progId = version.isEmpty() ? QStringLiteral("AutoCAD.Application")
                                             : QStringLiteral("AutoCAD.Application.") + version;
    LOGGING(version.isEmpty() ? QStringLiteral("Starte AutoCAD.Application (ohne Versionsinfo)")
                              : QStringLiteral("Starte ") + progId);
    for (int restarts = 0;; ++restarts) {
      goAcad = Object();
      result = false;
      const AcadGuard clock;
      automation::Result bound = automation::getActiveObject(progId);
      if (!bound.ok()) bound = automation::createObject(progId);
      const Object acad = bound.ok() ? Object::from(bound.value) : Object();
      if (acad.isNull()) {
        ui::warningBox(nullptr, QStringLiteral("Start von AutoCAD"),
                       QStringLiteral("Ich konnte Autodesk Map nicht starten\r\nBitte überprüfen Sie, ob Autodesk Map "
                                      "korrekt installiert ist und ohne Fehlermeldungen startet"));
        break;
      }
      goAcad = acad;
      result = true;
      readReleaseText(clock);
      AfterAttempt next = AfterAttempt::Done;
      try {
        next = completeAttempt(profile, restarts);
      } catch (const AcadError&) {
      }
      if (next == AfterAttempt::Done) break;
    }
  }

  // Without AutoCAD every command line would wait out a whole time-out.
  if (result) {
    if (unloadTbBasis) ACADSENDCOMMAND(QStringLiteral("(arxunload \"tbbasis\") "));
    ACADSENDCOMMAND(QStringLiteral("(vl-load-all \"start.lsp\") "));
    ACADSENDCOMMAND(QStringLiteral("(vl-load-all \"civitect.vlx\") "));
    ACADSENDCOMMAND(QStringLiteral("(F:NEU) "));
  }
  SetGlobal(QStringLiteral("OACAD"), QVariant::fromValue(goAcad));
  if (result) SETACADCAPTION();
  return result;
}

bool CHANGEWORKPATH(const QString& path) {
  const QString trimmed = path.trimmed();
  QString folder = trimmed;
  if (trimmed.mid(1, 1) == QLatin1String(":")) {
    // Each drive keeps its current folder: staying on the current drive
    // keeps it, another drive is entered at its root.
    const bool driveChanged = trimmed.left(1).compare(winpath::currentDrive(), Qt::CaseInsensitive) == 0 ||
                              winpath::setCurrentDir(trimmed.left(1) + QStringLiteral(":\\"));
    folder = trimmed.mid(2);
    if (folder.isEmpty()) return driveChanged;
  }
  return winpath::setCurrentDir(folder);
}

#include "acad/acadprofile.h"

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "acad/acadguard.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

using automation::Object;

namespace {

const QString kAutodeskKey = QStringLiteral("Software\\Autodesk\\AutoCAD");
const QString kCaption = QStringLiteral("AutoCAD - Start");

bool sameProfile(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool listsRelease(const QStringList& releases, const QString& key) {
  for (const QString& entry : releases)
    if (entry.startsWith(key)) return true;
  return false;
}

// Releases 15 and 16: the profile through PREFERENCES.PROFILES, created when
// the Profiles key below `releaseKey` lacks it. `alwaysSet`: release 15
// assigns the active profile even when it already is the one wanted.
bool checkProfile(const QString& profile, const QString& releaseKey, const QString& curVer, bool alwaysSet) {
  const QStringList profiles = Class_HKCU().GET_SUBKEY_VALUENAMES(kAutodeskKey + QLatin1Char('\\') + releaseKey +
                                                                  QLatin1Char('\\') + curVer + QStringLiteral("\\Profiles"));
  try {
    const Object preferences = acadObject(goAcad.get(QStringLiteral("PREFERENCES")));
    const Object profilesObject = acadObject(preferences.get(QStringLiteral("PROFILES")));
    if (std::none_of(profiles.begin(), profiles.end(), [&](const QString& p) { return sameProfile(p, profile); })) {
      const QVariant active = acadValue(profilesObject.get(QStringLiteral("ACTIVEPROFILE")));
      acadValue(profilesObject.invoke(QStringLiteral("COPYPROFILE"), {active, profile}));
    }
    if (alwaysSet || !sameProfile(acadValue(profilesObject.get(QStringLiteral("ACTIVEPROFILE"))).toString(), profile))
      acadValue(profilesObject.put(QStringLiteral("ACTIVEPROFILE"), profile));
    const QVariant now = AcadGuard().run(QVariant(), [&] { return acadValue(profilesObject.get(QStringLiteral("ACTIVEPROFILE"))); });
    return now.typeId() == QMetaType::QString && sameProfile(now.toString(), profile);
  } catch (const AcadError&) {
    return false;
  }
}

} // namespace

bool CHKACADCURVER() {
  const QStringList releases = Class_HKLM().GET_SUBKEY_VALUENAMES(kAutodeskKey);
  QString current = Class_HKCR().GETSTRING(QStringLiteral("AutoCAD.Application\\CurVer"), QString());
  if (current.contains(QLatin1String(".16")))
    current = QStringLiteral("R16.0");
  else if (current.contains(QLatin1String(".15")))
    current = QStringLiteral("R15.0");
  if (!current.isEmpty() && QStringLiteral("R15.0 R16.0").contains(current)) return true;

  // Only a release that was set is told as set.
  const auto setCurrent = [](const QString& release, const QString& previous, const QString& family) {
    const QString before = QStringLiteral("Sie haben zuletzt mit einer %1 AutoCAD-Version gearbeitet.\r\n").arg(previous);
    if (Class_HKLM().WRITESTRING(kAutodeskKey, QStringLiteral("CurVer"), release))
      ui::infoBox(nullptr, kCaption,
                  before + QStringLiteral("Ich habe die AutoCAD %1 - Produktfamilie als aktuelle Version gesetzt!").arg(family));
    else
      ui::warningBox(nullptr, kCaption,
                     before +
                         QStringLiteral("Ich konnte die AutoCAD %1 - Produktfamilie nicht als aktuelle Version setzen!\r\n")
                             .arg(family) +
                         RegistryLastError());
    return true;
  };
  if (listsRelease(releases, QStringLiteral("R16.0")))
    return setCurrent(QStringLiteral("R16.0"), QStringLiteral("älteren"), QStringLiteral("2004"));
  if (listsRelease(releases, QStringLiteral("R15.0")))
    return setCurrent(QStringLiteral("R15.0"), QStringLiteral("alten"), QStringLiteral("2000"));
  ui::warningBox(nullptr, kCaption,
                 QStringLiteral("Ich habe keine gültige Autodesk Map oder LDT-Version gefunden!\r\n"
                                "Bitte überprüfen Sie die Installation!"));
  return false;
}

bool CHKACADPROFILE(const QString& profile) {
  LOGGING(QStringLiteral("Prüfe AutoCAD-Profil, Arbeitsverzeichnis: ") + gcDBKPath +
          QStringLiteral(" Aktuelles Verzeichnis: ") + winpath::currentDir());
  if (acadRelease("16")) {
    const QString curVer = Class_HKCU().GETSTRING(kAutodeskKey + QStringLiteral("\\R16.0"), QStringLiteral("CurVer"));
    return checkProfile(profile, QStringLiteral("R16.0"), curVer, false);
  }
  if (acadRelease("15")) {
    const QString curVer = Class_HKLM().GETSTRING(kAutodeskKey + QStringLiteral("\\R15.0"), QStringLiteral("CurVer"));
    return checkProfile(profile, QStringLiteral("R15.0"), curVer, true);
  }
  if (acadRelease("14")) {
    ACADSETPROP(QStringLiteral("ACTIVEPROFILE"), profile);
    const QVariant now = ACADGETPROP(QStringLiteral("ACTIVEPROFILE"));
    return now.typeId() == QMetaType::QString && sameProfile(now.toString(), profile);
  }
  return false;
}

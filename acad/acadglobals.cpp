#include "acad/acadglobals.h"

#include "acad/acadcalls.h"
#include "lib/cv_acad/acadwindow.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/inifilespec.h"

automation::Object goAcad;
QString gcAcadVersion;
std::optional<QString> gcAcadCaption;

namespace {
const QString kAutodeskKey = QStringLiteral("Software\\Autodesk\\AutoCAD\\");
}

QString GETACADVERSION() {
  const QString curVer = Class_HKCR().GETSTRING(QStringLiteral("AutoCAD.Application\\CurVer"), QString());
  QString releaseKey;
  QString productKey;
  if (curVer.contains(QLatin1String(".16"))) {
    releaseKey = QStringLiteral("R16.0");
    productKey = Class_HKCU().GETSTRING(kAutodeskKey + releaseKey, QStringLiteral("CurVer"));
  } else if (curVer.contains(QLatin1String(".15"))) {
    releaseKey = QStringLiteral("R15.0");
    productKey = Class_HKLM().GETSTRING(kAutodeskKey + releaseKey, QStringLiteral("CurVer"));
  } else {
    releaseKey = curVer;
  }
  const QString key = kAutodeskKey + releaseKey + QLatin1Char('\\') + productKey;
  const Class_HKLM hklm;
  return hklm.GETSTRING(key, QStringLiteral("ProductName")) + QStringLiteral(", Release ") +
         hklm.GETSTRING(key, QStringLiteral("Release"));
}

bool CHKOLEOPEN() {
  const QString version = goIni ? goIni->GETSTRING(QStringLiteral("System"), QStringLiteral("ACADVERSION")) : QString();
  const QString progId = version.isEmpty() ? QStringLiteral("AutoCAD.Application")
                                           : QStringLiteral("AutoCAD.Application.") + version;
  return automation::getActiveObject(progId).ok();
}

quint64 ACADHANDLE() {
  const QVariant caption = ACADGETPROP(QStringLiteral("CAPTION"));
  QString title;
  if (caption.typeId() == QMetaType::QString)
    title = caption.toString();
  else if (gcAcadCaption)
    title = *gcAcadCaption;
  return findAcadWindow(title, goAcad);
}

void ACADSHOW() {
  const quint64 handle = ACADHANDLE();
  const bool maximised =
      RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("MaximizeACADonStartup")) == QLatin1String("1");
  if (handle == 0) return;
  showAcadWindow(handle, maximised, goAcad);
  setAcadForegroundWindow(handle, goAcad);
}

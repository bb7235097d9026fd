#include "standins/acad/registration.h"

#include <QFileInfo>

#include "platform/registry/registry.h"
#include "standins/acad/acadregistry.h"

namespace {

const QString kAppName = QStringLiteral("AutoCAD Application");
const QString kContainersName = QStringLiteral("AutoCAD Dockable Containers");

} // namespace

QString serverCommandLine(const QString& program, const StandinOptions& options) {
  QString line = program + QStringLiteral(" /Automation /RELEASE:%1").arg(options.release);
  if (!options.product.isEmpty()) line += QStringLiteral(" /PRODUCT:\"%1\"").arg(options.product);
  return line;
}

QList<automation::ClassKey> registrationKeys(const AcadRelease& release, const QString& commandLine) {
  const QString versioned = release.versionedProgId();
  const QString app = QStringLiteral("CLSID\\") + CLSID_ACADAPPLICATION;
  const QString containers = QStringLiteral("CLSID\\") + CLSID_ACADDOCKABLECONTAINERS;
  return {
      {versioned, kAppName},
      {versioned + QStringLiteral("\\CLSID"), CLSID_ACADAPPLICATION},
      {kAcadProgId, kAppName},
      {kAcadProgId + QStringLiteral("\\CLSID"), CLSID_ACADAPPLICATION},
      {kAcadProgId + QStringLiteral("\\CurVer"), versioned},
      {app, kAppName},
      {app + QStringLiteral("\\LocalServer32"), commandLine},
      {app + QStringLiteral("\\ProgID"), versioned},
      {app + QStringLiteral("\\VersionIndependentProgID"), kAcadProgId},
      {kContainersProgId, kContainersName},
      {kContainersProgId + QStringLiteral("\\CLSID"), CLSID_ACADDOCKABLECONTAINERS},
      {containers, kContainersName},
      {containers + QStringLiteral("\\LocalServer32"), commandLine},
      {containers + QStringLiteral("\\ProgID"), kContainersProgId},
  };
}

QStringList unregistrationKeys() {
  QStringList keys;
  for (int r : {14, 15, 16}) keys << AcadRelease::make(r).versionedProgId();
  keys << kAcadProgId << QStringLiteral("CLSID\\") + CLSID_ACADAPPLICATION << kContainersProgId
       << QStringLiteral("CLSID\\") + CLSID_ACADDOCKABLECONTAINERS;
  return keys;
}

int registeredRelease() {
  const auto curVer = registry::readValue(registry::Root::ClassesRoot, kAcadProgId + QStringLiteral("\\CurVer"), QString());
  if (!curVer) return 0;
  for (int r : {14, 15, 16})
    if (curVer->toString().compare(AcadRelease::make(r).versionedProgId(), Qt::CaseInsensitive) == 0) return r;
  return 0;
}

bool registerStandin(const StandinOptions& options, const QString& program, QString* error) {
  automation::removeClassKeys(unregistrationKeys());
  const AcadRelease release = options.acadRelease();
  const automation::RegistrationOutcome outcome =
      automation::writeClassKeys(registrationKeys(release, serverCommandLine(program, options)));
  if (!outcome.ok) {
    *error = QStringLiteral("HKEY_CLASSES_ROOT: %1").arg(outcome.error);
    return false;
  }
  return AcadRegistry(release, QFileInfo(program).absolutePath()).writeInstallation(error);
}

void unregisterStandin(const StandinOptions& options, const QString& program) {
  int release = options.releaseGiven ? options.release : registeredRelease();
  if (release == 0) release = 16;
  automation::removeClassKeys(unregistrationKeys());
  AcadRegistry(AcadRelease::make(release), QFileInfo(program).absolutePath()).removeInstallation();
}

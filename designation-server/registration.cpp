// The registration of the server in HKEY_CLASSES_ROOT (the switches of the
// command line carry it out, cvfsserv.cpp).
#include <QCoreApplication>
#include <QDebug>

#include "designation-server/cvfsserv.h"
#include "platform/automation/classregistry.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

namespace {

QString clsidKey() { return QStringLiteral("CLSID\\") + CLSID_CVFSSERV; }

// The upper-cased name of the program file behind the last backslash of its
// Windows form; empty without a backslash.
QString programFileName(const QString& modulePath) {
  const QString upper = winpath::toWindows(modulePath).toUpper();
  const int slash = upper.lastIndexOf(QLatin1Char('\\'));
  return slash < 0 ? QString() : upper.mid(slash + 1);
}

} // namespace

QList<std::pair<QString, std::optional<QString>>> CVFSSERV::registrationKeys(const QString& modulePath) {
  const QString clsid = clsidKey();
  const QString appIdKey = QStringLiteral("APPID\\") + programFileName(modulePath);
  const QString command = modulePath + QStringLiteral(" /Automation");
  return {
      {kVersionedProgId, kServerName},
      {kVersionedProgId + QStringLiteral("\\CLSID"), CLSID_CVFSSERV},
      {kProgId, kServerName},
      {kProgId + QStringLiteral("\\CLSID"), CLSID_CVFSSERV},
      {kProgId + QStringLiteral("\\CurVer"), kVersionedProgId},
      {clsid, kServerName},
      {clsid + QStringLiteral("\\LocalServer"), command},
      {clsid + QStringLiteral("\\LocalServer32"), command},
      {clsid + QStringLiteral("\\ProgID"), kVersionedProgId},
      {clsid + QStringLiteral("\\Programmable"), std::nullopt},
      {clsid + QStringLiteral("\\Implemented Categories"), std::nullopt},
      {clsid + QStringLiteral("\\Implemented Categories\\") + kAutomationCategory, std::nullopt},
      {clsid + QStringLiteral("\\VersionIndependentProgID"), kProgId},
      {QStringLiteral("APPID\\") + CLSID_CVFSSERV, kServerName},
      {appIdKey, std::nullopt},
      {appIdKey + QStringLiteral("\\APPID"), CLSID_CVFSSERV},
  };
}

QStringList CVFSSERV::unregistrationKeys(const QString& modulePath) {
  const QList<std::pair<QString, std::optional<QString>>> keys = registrationKeys(modulePath);
  // The keys by their number in the registration (1-based).
  QStringList order;
  for (int n : {2, 4, 5, 1, 3, 7, 8, 9, 10, 12, 11, 13, 6, 14, 16, 15}) {
    // Without a program file name 15 and 16 would name the whole APPID key.
    if ((n == 15 || n == 16) && programFileName(modulePath).isEmpty()) continue;
    order << keys[n - 1].first;
  }
  return order;
}

bool CVFSSERV::REGISTERCOMPONENT() {
  // The command that starts the program is its native path.
  const QString module = QCoreApplication::applicationFilePath();
  // A debugging build registers nothing.
  if (winpath::toWindows(module).toUpper().endsWith(QLatin1String(".DBG"))) return true;
  QList<automation::ClassKey> keys;
  for (const auto& [key, value] : registrationKeys(module)) keys.append({key, value});
  const automation::RegistrationOutcome outcome = automation::writeClassKeys(keys);
  if (outcome.ok) return true;
  qWarning().noquote() << "HKEY_CLASSES_ROOT\\" + keys[outcome.failedIndex].key << "konnte nicht geschrieben werden:"
                       << outcome.error;
  m_registrationFailed = true;
  ui::messageBox({nullptr, QString(), QStringLiteral("ActiveX Server Registration Error Encountered")});
  return false;
}

void CVFSSERV::UNREGISTERCOMPONENT() {
  automation::removeClassKeys(unregistrationKeys(QCoreApplication::applicationFilePath()));
}

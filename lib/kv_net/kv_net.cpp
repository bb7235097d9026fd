#include "lib/kv_net/kv_net.h"

#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

QString ComputerName() {
  // another workstation on this machine (the tests' second workstation)
  if (const QString given = qEnvironmentVariable("CIVITECT_COMPUTERNAME").trimmed(); !given.isEmpty())
    return given.toUpper();
  const QString host = QSysInfo::machineHostName();
  return host.section(QLatin1Char('.'), 0, 0).toUpper();
}

QString GetWinUser() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

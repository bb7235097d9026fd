#include "platform/home/civitecthome.h"

#include <QDir>
#include <QStandardPaths>

namespace home {
namespace {

QString ensure(const QString& path) {
  QDir().mkpath(path);
  return QDir::cleanPath(QDir(path).absolutePath());
}

QString fromEnv(const char* sub) {
  const QString base = qEnvironmentVariable("CIVITECT_HOME");
  if (base.isEmpty()) return {};
  return ensure(base + QLatin1Char('/') + QLatin1String(sub));
}

} // namespace

QString configDir() {
  const QString env = fromEnv("config");
  if (!env.isEmpty()) return env;
  return ensure(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/civitect"));
}

QString dataDir() {
  const QString env = fromEnv("data");
  if (!env.isEmpty()) return env;
  return ensure(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                QStringLiteral("/civitect"));
}

QString runtimeDir() {
  const QString env = fromEnv("run");
  if (!env.isEmpty()) return env;
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) base = QDir::tempPath();
  return ensure(base + QStringLiteral("/civitect"));
}

} // namespace home

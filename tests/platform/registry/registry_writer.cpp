// Writes `count` values named "<prefix><n>" into HKCU\Software\Concurrent,
// for the test of writers in several processes.
#include <QCoreApplication>
#include <cstdio>

#include "platform/registry/registry.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const QString prefix = QString::fromLocal8Bit(argv[1]);
  const int count = atoi(argv[2]);
  for (int i = 0; i < count; ++i) {
    const auto status = registry::writeDword(registry::Root::CurrentUser, QStringLiteral("Software\\Concurrent"),
                                             prefix + QString::number(i), static_cast<quint32>(i));
    if (!status) {
      std::fprintf(stderr, "%s\n", qUtf8Printable(status.error));
      return 1;
    }
  }
  return 0;
}

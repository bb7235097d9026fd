// libFuzzer target for INI files. The input is an INI file. Every input must
// end in a bounded time without a crash or a leak. A file that reads takes a
// value, is written in its own encoding, reads again and gives the value
// back, and keeps the key it had.
#include <cstdint>
#include <cstdlib>

#include "lib/kv_std/initext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
  auto decoded = IniText::decode(file);
  auto* ini = std::get_if<IniText>(&decoded);
  if (!ini) return 0;
  const QString logging = ini->value(QStringLiteral("System"), QStringLiteral("Logging"));
  ini->setValue(QStringLiteral("Neu"), QStringLiteral("Wert"), QStringLiteral("1"));
  auto encoded = ini->encode();
  auto* bytes = std::get_if<QByteArray>(&encoded);
  if (!bytes) std::abort();
  auto again = IniText::decode(*bytes);
  auto* reread = std::get_if<IniText>(&again);
  if (!reread) std::abort();
  if (reread->value(QStringLiteral("Neu"), QStringLiteral("Wert")) != QStringLiteral("1")) std::abort();
  if (reread->value(QStringLiteral("System"), QStringLiteral("Logging")) != logging) std::abort();
  return 0;
}

// libFuzzer target for the hive files. The input is a hive file; it is read
// for HKEY_CURRENT_USER. Every input must end in a bounded time without a
// crash or a leak. A file that reads is written back: that must succeed,
// stay in proportion to the file, read again, and be written again to the
// same bytes.
#include <cstdint>
#include <cstdlib>

#include "platform/registry/hivetext.h"

using namespace registry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString root = QStringLiteral("HKEY_CURRENT_USER");
  auto parsed = parseHive(file, root);
  auto* hive = std::get_if<ParsedHive>(&parsed);
  if (!hive) return 0;
  auto written = formatHive(hive->root, root, hive->format);
  auto* bytes = std::get_if<QByteArray>(&written);
  if (!bytes || bytes->size() > 8 * file.size() + 64) std::abort();
  auto again = parseHive(*bytes, root);
  auto* reread = std::get_if<ParsedHive>(&again);
  if (!reread || reread->format != hive->format) std::abort();
  auto rewritten = formatHive(reread->root, root, reread->format);
  if (std::get_if<QByteArray>(&rewritten) == nullptr || std::get<QByteArray>(rewritten) != *bytes) std::abort();
  return 0;
}

// libFuzzer target for the hive files. The input's first byte chooses what
// comes before the rest: nothing, the header of a version 5 export, or that
// of a REGEDIT4 export; the whole is a hive file, read for
// HKEY_CURRENT_USER. Every input must end in a bounded time without a
// crash or a leak. A file that reads is written back: that must succeed,
// stay in proportion to the file, read again, and be written again to the
// same bytes.
#include <cstdint>
#include <cstdlib>

#include "platform/registry/hivetext.h"

using namespace registry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const QByteArray kHeads[] = {QByteArray(), "Windows Registry Editor Version 5.00\r\n", "REGEDIT4\r\n"};
  const QByteArray file = kHeads[data[0] % 3] + QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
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

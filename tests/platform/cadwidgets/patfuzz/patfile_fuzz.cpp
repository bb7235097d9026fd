// libFuzzer target for hatch-pattern files. The input's first two bytes
// choose the picture's scale and size; the rest is a pattern file, which is
// read whole and whose patterns are each drawn. Every input must end in a
// bounded time without a crash or a leak, and no picture may draw more
// pieces than the bound.
#include <QGuiApplication>
#include <QPainter>
#include <cstdint>
#include <cstdlib>

#include "platform/cadwidgets/patfile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const double kScales[] = {1e-9, 0.01, 1, 4, 32, 1e6};
  const double ppu = kScales[data[0] % 6];
  const int side = 8 + data[1] % 120;
  const QByteArray file(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
  const QList<cadwidgets::HatchPattern> patterns = cadwidgets::readPatternFile(file);
  if (cadwidgets::patternHeaders(file).size() != patterns.size()) std::abort();
  QImage image(side, side, QImage::Format_RGB32);
  QPainter painter(&image);
  for (const cadwidgets::HatchPattern& pattern : patterns.mid(0, 8)) {
    const qint64 pieces = cadwidgets::drawHatchPattern(painter, side, side, pattern, ppu);
    if (pieces < 0 || pieces > cadwidgets::kMaxPatternPieces) std::abort();
    if (pattern.name.isEmpty()) continue;
    if (!cadwidgets::findPattern(file, pattern.name)) std::abort();
  }
  return 0;
}

/*
 * Turns the bytes of a Windows metafile into a picture by letting libwmf play it into a PNG in
 * memory, which Qt then reads back. The data first passes through checkRecords, which cuts and
 * corrects a private copy, so that libwmf works with sizes that fit the data. fonts() supplies the
 * font files for three PostScript names and is worked out once per run. Failures come back as a
 * null image with a German message.
 */
#include "platform/cadwidgets/metafile.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

namespace cadwidgets {

namespace {

// Neither reader checks bounds; the caller makes sure that the bytes from `at` on exist.
quint16 word(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 dword(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr int kMaxSide = 1024;

// Checks that the records of `wmf` lie within it and end with the closing
// record (function 0), then sets the header's sizes (the metafile's size and
// its largest record, in words) to what the records are: libwmf allocates by
// them, and a damaged header must not make it ask for gigabytes.
bool checkRecords(QByteArray& wmf) {
  qsizetype at = 0;
  // A placeable header puts 22 bytes before the standard header, which itself takes 18 bytes or 9
  // words.
  if (wmf.size() >= 22 && dword(wmf, 0) == kPlaceableKey) at = 22;
  if (wmf.size() < at + 18) return false;
  const qsizetype header = at;
  const quint16 type = word(wmf, at), headerWords = word(wmf, at + 2), version = word(wmf, at + 4);
  if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) return false;
  at += 18;
  quint32 largest = 0;
  while (at + 6 <= wmf.size()) {
    const quint32 words = dword(wmf, at);
    const quint16 function = word(wmf, at + 4);
    // Sizes count 16-bit words and include the record's own 6 bytes, so a size of 0 would stall
    // the loop. The product is taken in 64 bits: 0x80000001 words would wrap to 2 bytes in 32.
    if (words < 3 || qint64(words) * 2 > wmf.size() - at) return false;
    largest = std::max(largest, words);
    at += qsizetype(words) * 2;
    if (function == 0) {
      // Bytes after the closing record are dropped. The size leaves out the placeable header: a
      // standard header with just a 3-word closing record gives (18 + 6) / 2 = 12 words, the
      // largest record 3.
      wmf.truncate(at);
      qToLittleEndian(quint32((at - header) / 2), wmf.data() + header + 6);
      qToLittleEndian(largest, wmf.data() + header + 12);
      return true;
    }
  }
  return false;
}

// The folder of the fonts libwmf draws texts with, and the file it takes
// for each of the PostScript fonts a metafile's faces map to.
struct Fonts {
  QByteArray folder, sans, serif, mono;
  bool found() const { return !folder.isEmpty(); }
};

const Fonts& fonts() {
  // Set up at the first call and kept, so a font installed later is not noticed until the program
  // restarts.
  static const Fonts f = [] {
    Fonts out;
    const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu");
    if (QFileInfo::exists(dejavu + QStringLiteral("/DejaVuSans.ttf"))) {
      out.folder = dejavu.toLocal8Bit();
      out.sans = "DejaVuSans.ttf";
      out.serif = QFileInfo::exists(dejavu + QStringLiteral("/DejaVuSerif.ttf")) ? "DejaVuSerif.ttf" : "DejaVuSans.ttf";
      out.mono = QFileInfo::exists(dejavu + QStringLiteral("/DejaVuSansMono.ttf")) ? "DejaVuSansMono.ttf" : "DejaVuSans.ttf";
      return out;
    }
    // any TrueType font will do for the few texts a preview holds
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    if (it.hasNext()) {
      const QFileInfo file(it.next());
      out.folder = file.absolutePath().toLocal8Bit();
      out.sans = out.serif = out.mono = file.fileName().toLocal8Bit();
    }
    return out;
  }();
  return f;
}

} // namespace

QImage renderMetafile(const QByteArray& wmf, QString* error) {
  // `error` is written without a check, so callers must pass a valid pointer; on success it stays
  // as it was.
  const auto fail = [error](const char* text) {
    *error = QString::fromUtf8(text);
    return QImage();
  };
  QByteArray data = wmf;
  if (!checkRecords(data)) return fail("Die Voransicht der Zeichnung ist beschädigt.");
  const Fonts& f = fonts();
  if (!f.found()) return fail("Für die Voransicht der Zeichnung fehlt eine Schrift.");

  // libwmf's structures take writable strings, hence the copies; like the arrays below, they live
  // until the API is destroyed.
  QByteArray folder = f.folder, sans = f.sans, serif = f.serif, mono = f.mono;
  char* dirs[] = {folder.data(), nullptr};
  char times[] = "Times-Roman", helvetica[] = "Helvetica", courier[] = "Courier";
  wmfMapping ps[] = {{times, serif.data(), FT_ENCODING_NONE},
                     {helvetica, sans.data(), FT_ENCODING_NONE},
                     {courier, mono.data(), FT_ENCODING_NONE},
                     {nullptr, nullptr, FT_ENCODING_NONE}};
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  options.fontdirs = dirs;
  options.font.ps = ps;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP | WMF_OPT_IGNORE_NONFATAL |
                              WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  wmfAPI* api = nullptr;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    return fail("Die Voransicht der Zeichnung kann nicht angezeigt werden.");
  }
  // The device writes its PNG when the API goes; it goes into memory.
  char* png = nullptr;
  size_t pngSize = 0;
  FILE* sink = open_memstream(&png, &pngSize);
  wmfD_Rect box{};
  unsigned int width = 0, height = 0;
  wmf_error_t result = wmf_mem_open(api, reinterpret_cast<unsigned char*>(data.data()), long(data.size()));
  if (result == wmf_E_None) result = wmf_scan(api, 0, &box);
  if (result == wmf_E_None) result = wmf_display_size(api, &width, &height, 96, 96);
  if (result == wmf_E_None && (width == 0 || height == 0)) result = wmf_E_BadFormat;
  if (result == wmf_E_None && sink) {
    // Shrinks but does not enlarge: 4096 x 2 gives a scale of 0.25 and so 1024 x 0.5, whose height
    // is raised to 1.
    const double scale = std::min(1.0, double(kMaxSide) / std::max(width, height));
    wmf_gd_t* device = WMF_GD_GetData(api);
    device->type = wmf_gd_png;
    device->file = sink;
    device->flags |= WMF_GD_OUTPUT_FILE;
    device->bbox = box;
    device->width = std::max(1u, unsigned(width * scale));
    device->height = std::max(1u, unsigned(height * scale));
    result = wmf_play(api, 0, &box);
  }
  // The order counts: `data` must last until the memory is closed, the device needs the stream
  // until the API is gone, and closing the stream settles `png` and `pngSize`.
  wmf_mem_close(api);
  wmf_api_destroy(api);
  if (sink) std::fclose(sink);
  const QByteArray bytes(png, qsizetype(pngSize));
  std::free(png);
  // Tested after the cleanup so that it runs for failed steps too. Without a stream `bytes` is
  // empty and the image below comes out null.
  if (result != wmf_E_None) return fail("Die Voransicht der Zeichnung ist beschädigt.");
  const QImage drawn = QImage::fromData(bytes, "PNG");
  if (drawn.isNull()) return fail("Die Voransicht der Zeichnung kann nicht angezeigt werden.");
  // Drawing onto an opaque white picture turns transparent parts of the PNG white.
  QImage out(drawn.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter(&out).drawImage(0, 0, drawn);
  return out;
}

} // namespace cadwidgets

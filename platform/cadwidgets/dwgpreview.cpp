/*
 * Reads the preview pictures out of a drawing file, turns them into a QImage, and builds such a
 * file in memory. Reading goes from the header's address field to the section's table and on to
 * the entries, each step checked against the file size; previewImage() then picks which entry to
 * show. Writing runs the other way, from bitmapEntry() through previewSection() to drawingFile().
 * Both sides share one byte layout, so a change to it must be made in both.
 */
#include "platform/cadwidgets/dwgpreview.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QSet>
#include <QtEndian>

#include "platform/cadwidgets/metafile.h"

namespace cadwidgets {

namespace {

const QByteArray kStart("\x1F\x25\x6D\x07\xD4\x36\x28\x28\x9D\x57\xCA\x3F\x9D\x44\x10\x2B", 16);
// Written behind the data; the reader does not look for it.
const QByteArray kEnd("\xE0\xDA\x92\xF8\x2B\xC9\xD7\xD7\x62\xA8\x35\xC0\x62\xBB\xEF\xD4", 16);

enum : quint8 { kHeaderData = 1, kBmp = 2, kWmf = 3, kPng = 6 };

// Does no bounds check: the caller must have made sure that four bytes are there from `at`. The
// address need not be aligned.
quint32 readLong(const QByteArray& bytes, qsizetype at) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

void appendLong(QByteArray& bytes, quint32 value) {
  char le[4];
  qToLittleEndian(value, le);
  bytes.append(le, 4);
}

// Releases 13 to 2018 ("AC1012" ... "AC1032"); earlier files have no preview section.
bool isPreviewRelease(const QByteArray& version) {
  if (version.size() != 6 || !version.startsWith("AC10")) return false;
  bool ok = false;
  // The last two digits decide: "AC1015" gives 15 and passes, "AC1009" gives 9 and does not.
  const int n = version.mid(4).toInt(&ok);
  return ok && n >= 12;
}

} // namespace

// The device must be open and seekable. `info` is emptied first and filled along the way, so after
// a false answer it may hold the version and some entries; use the entries only after true.
bool readDwgPreviewEntries(QIODevice& device, DwgPreviewInfo* info, QString* error) {
  *info = {};
  const auto damaged = [error] {
    *error = QStringLiteral("Die Voransicht der Zeichnung ist beschädigt.");
    return false;
  };
  const qint64 size = device.size();
  const auto readAt = [&device, size](qint64 at, qint64 length) {
    // A bad address gives an empty array and a cut-off file a short one, so each caller has to
    // compare the size it got.
    return at >= 0 && at <= size && device.seek(at) ? device.read(length) : QByteArray();
  };
  const QByteArray head = readAt(0, kPreviewAddressOffset + 4);
  const QByteArray version = head.left(6);
  if (head.size() < kPreviewAddressOffset + 4 || !isPreviewRelease(version)) {
    *error = QStringLiteral("Die Datei ist keine AutoCAD-Zeichnung ab Release 13.");
    return false;
  }
  info->version = version;
  const quint32 at = readLong(head, kPreviewAddressOffset);
  if (at == 0) {
    *error = QStringLiteral("Die Zeichnung enthält keine Voransicht.");
    return false;
  }
  const QByteArray top = readAt(at, 16 + 4 + 1);
  if (top.size() < 21 || top.left(16) != kStart) return damaged();
  // The section's size in bytes 16 to 19 is skipped; the table's length follows from the count
  // alone, at most 255 entries of 9 bytes.
  const int count = quint8(top[20]);
  const QByteArray table = readAt(qint64(at) + 21, qint64(count) * 9);
  if (table.size() < count * 9) return damaged();
  for (int i = 0; i < count; ++i) {
    const quint8 code = quint8(table[i * 9]);
    const quint32 start = readLong(table, i * 9 + 1);
    const quint32 length = readLong(table, i * 9 + 5);
    // The sum is formed in 64 bits because in 32 it could wrap: start 0xFFFFFFF0 and length 0x20
    // would come out as 0x10 and pass. Checking before the read also keeps a false length from
    // asking for more memory than the file is long.
    if (qint64(start) + qint64(length) > size) return damaged();
    // Header data must lie within the file too, but its content is not used.
    if (code == kHeaderData) continue;
    if (code != kBmp && code != kPng && code != kWmf) return damaged();
    // When a code occurs twice, the later entry replaces the earlier one.
    const QByteArray data = readAt(start, length);
    if (data.size() != qsizetype(length)) return damaged();
    (code == kBmp ? info->bmp : code == kPng ? info->png : info->wmf) = data;
  }
  // Entries of length 0 count as absent.
  if (info->bmp.isEmpty() && info->png.isEmpty() && info->wmf.isEmpty()) {
    *error = QStringLiteral("Die Zeichnung enthält keine Voransicht.");
    return false;
  }
  return true;
}

bool parseDwgPreview(const QByteArray& bytes, DwgPreviewInfo* info, QString* error) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return readDwgPreviewEntries(buffer, info, error);
}

namespace {

// A bitmap entry made a BMP file again: the file header the entry lacks,
// with the offset of the pixels behind the info header and the palette.
QImage decodeBitmapEntry(const QByteArray& entry) {
  // The fixed offsets below reach up to byte 35, so 40 bytes are asked for even when the entry
  // announces a shorter header.
  if (entry.size() < 40) return {};
  const quint32 headerSize = readLong(entry, 0);
  if (headerSize < 12 || headerSize > quint32(entry.size())) return {};
  quint32 paletteBytes = 0;
  if (headerSize >= 40) {
    const quint16 bitCount = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(entry.constData() + 14));
    const quint32 compression = readLong(entry, 16);
    const quint32 colorsUsed = readLong(entry, 32);
    // A count of 0 stands for the full palette of the depth: 8 bits give 256 colours of 4 bytes,
    // so the pixels begin at 14 + 40 + 1024 = 1078. With 24 bits and no palette they begin at 54.
    const quint32 colors = colorsUsed ? colorsUsed : (bitCount <= 8 ? (1u << bitCount) : 0);
    if (colors > 256 && bitCount <= 8) return {};
    paletteBytes = colors * 4;
    if (compression == 3 && headerSize == 40) paletteBytes += 12; // the three bit masks
  } else {
    // The older short header keeps its bit count at byte 10 and has palette entries of 3 bytes.
    const quint16 bitCount = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(entry.constData() + 10));
    paletteBytes = bitCount <= 8 ? (1u << bitCount) * 3 : 0;
  }
  QByteArray file("BM");
  // Both numbers count from the start of the rebuilt file, hence the 14 bytes added for the header
  // being written here.
  appendLong(file, quint32(entry.size()) + 14);
  appendLong(file, 0);
  appendLong(file, 14 + headerSize + paletteBytes);
  file.append(entry);
  return QImage::fromData(file, "BMP");
}

} // namespace

QImage previewImage(const DwgPreviewInfo& info, QString* error) {
  QImage image;
  if (!info.bmp.isEmpty()) image = decodeBitmapEntry(info.bmp);
  // The PNG also steps in when a bitmap entry is there but cannot be decoded.
  if (image.isNull() && !info.png.isEmpty()) image = QImage::fromData(info.png, "PNG");
  // A metafile is drawn only when there is no picture of its own.
  if (image.isNull() && info.bmp.isEmpty() && info.png.isEmpty()) return renderMetafile(info.wmf, error);
  if (image.isNull()) *error = QStringLiteral("Die Voransicht der Zeichnung kann nicht angezeigt werden.");
  return image;
}

QImage readDwgPreview(const QString& nativePath, QString* error) {
  QFile file(nativePath);
  if (nativePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(nativePath);
    return {};
  }
  DwgPreviewInfo info;
  if (!readDwgPreviewEntries(file, &info, error)) return {};
  return previewImage(info, error);
}

QByteArray bitmapEntry(const QImage& image) {
  // RGB32 gives one QRgb per pixel, which the cast of the scan lines below needs.
  const QImage source = image.convertToFormat(QImage::Format_RGB32);
  // A palette only when it holds every colour: previews are line drawings
  // of few colours, and a palette must not change them.
  QSet<QRgb> colours;
  // Counting stops at the 257th colour, since by then the 24-bit form is settled.
  for (int y = 0; y < source.height() && colours.size() <= 256; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    for (int x = 0; x < source.width() && colours.size() <= 256; ++x) colours.insert(line[x]);
  }
  QImage out = colours.size() <= 256
                   ? source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
                   : source.convertToFormat(QImage::Format_RGB888);
  // A full palette, as AutoCAD writes it: with fewer colours the writer
  // would choose 1 or 4 bits, which some readers take amiss.
  if (out.format() == QImage::Format_Indexed8) {
    QList<QRgb> table = out.colorTable();
    while (table.size() < 256) table.append(qRgb(0, 0, 0));
    out.setColorTable(table);
  }
  QByteArray file;
  QBuffer buffer(&file);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "BMP");
  if (!writer.write(out)) return {};
  // The first 14 bytes are the file header that decodeBitmapEntry() puts back.
  return file.mid(14);
}

// The addresses in the table count from the start of the file, so the section is valid only at
// exactly `at`. With `at` = 32 the data begins at 32 + 16 + 4 + 1 + 18 = 71 and the bitmap, behind
// 80 bytes of header data, at 151.
QByteArray previewSection(const QByteArray& bmpEntry, quint32 at) {
  const QByteArray headerData(80, '\0');
  const quint32 dataStart = at + 16 + 4 + 1 + 2 * 9;
  QByteArray section = kStart;
  // The size covers the count, the table and the data, but neither the sentinels nor itself: a
  // bitmap of 1000 bytes gives 1 + 18 + 80 + 1000 = 1099.
  appendLong(section, quint32(1 + 2 * 9 + headerData.size() + bmpEntry.size()));
  section.append(char(2));
  section.append(char(kHeaderData));
  appendLong(section, dataStart);
  appendLong(section, quint32(headerData.size()));
  section.append(char(kBmp));
  appendLong(section, dataStart + quint32(headerData.size()));
  appendLong(section, quint32(bmpEntry.size()));
  section.append(headerData);
  section.append(bmpEntry);
  section.append(kEnd);
  return section;
}

QByteArray drawingFile(const QByteArray& signature, const QByteArray& content, const QImage& preview) {
  // A longer signature is cut so that it cannot run into the address field; padding to 0x20 makes
  // sure that field exists before it is written.
  QByteArray bytes = signature.left(0x0C);
  bytes.append(QByteArray(0x20 - bytes.size(), '\0'));
  bytes[0x0C] = 1;
  bytes.append(content);
  // The address is known only once the content is in place: 100 bytes of content put the section
  // at 132. Nothing may be inserted before it afterwards.
  const quint32 at = quint32(bytes.size());
  qToLittleEndian(at, bytes.data() + kPreviewAddressOffset);
  bytes.append(previewSection(bitmapEntry(preview), at));
  return bytes;
}

} // namespace cadwidgets

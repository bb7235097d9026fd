#pragma once
// The preview image a DWG file carries (releases 13 and later).
//
// Byte 0x0D of the file header holds, as a 32-bit little-endian number, the
// address of the image section: the start sentinel (16 bytes), the section's
// size (32 bits), the number of entries (one byte), then per entry its code
// (1 header data, 2 BMP, 3 WMF, 6 PNG), the address of its data and its size
// (32 bits each); then the data and the end sentinel. A BMP entry is a
// Windows bitmap without its 14-byte file header.
#include <QByteArray>
#include <QImage>
#include <QIODevice>
#include <QString>

namespace cadwidgets {

// What a drawing file's preview holds.
struct DwgPreviewInfo {
  QByteArray version;  // "AC1015", ...
  QByteArray bmp;      // the bitmap entry (without file header), if any
  QByteArray png;      // the PNG entry, if any
  QByteArray wmf;      // the metafile entry, if any
};

// Reads the preview entries of the drawing `bytes`; false with the reason
// (German, for the user) when the file is no drawing of release 13 or
// later, or carries no preview, or its preview section is damaged.
// Only the header, the section's table and the entries are read.
bool readDwgPreviewEntries(QIODevice& device, DwgPreviewInfo* info, QString* error);
bool parseDwgPreview(const QByteArray& bytes, DwgPreviewInfo* info, QString* error);

// The preview image of the drawing file at `nativePath`: the bitmap, else
// the PNG entry, else the metafile drawn. A null image with the reason in
// *error when there is none that can be shown.
QImage readDwgPreview(const QString& nativePath, QString* error);
// The same for entries already read.
QImage previewImage(const DwgPreviewInfo& info, QString* error);

// A bitmap entry of `image` as AutoCAD stores it: a BMP without its file
// header, 8 bits per pixel with a palette when the image has no more than
// 256 colours, else 24 bits.
QByteArray bitmapEntry(const QImage& image);

// The image section for `bmpEntry` placed at the file address `at`: start
// sentinel, size, two entries (80 bytes of header data, the bitmap), the
// data and the end sentinel. Write its address at byte 0x0D of the file.
QByteArray previewSection(const QByteArray& bmpEntry, quint32 at);

// The file offset of the preview address in the file header.
constexpr int kPreviewAddressOffset = 0x0D;

// A drawing file laid out as AutoCAD lays one out, for the stand-in AutoCAD
// and the demo's drawings: the signature ("AC1018"), the header fields up to
// 0x20 (the preview's address at 0x0D), `content`, then the image section
// with `preview` as its bitmap.
QByteArray drawingFile(const QByteArray& signature, const QByteArray& content, const QImage& preview);

} // namespace cadwidgets

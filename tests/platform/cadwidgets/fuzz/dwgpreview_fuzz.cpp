// libFuzzer target for the reader of drawing previews. The input damages
// one of three valid drawings, whose preview is a bitmap, a PNG or a
// metafile: its first byte chooses the drawing, the next two an offset, and
// the rest is written over the drawing from there (a first byte with its
// top bit set makes the rest the metafile itself). The entries are then
// read and the picture decoded; every failure must be a reason in German,
// never a crash, a leak or a hang.
#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <cstdint>
#include <cstdlib>

#include "platform/cadwidgets/dwgpreview.h"
#include "platform/cadwidgets/metafile.h"
#include "tests/platform/cadwidgets/metafilewriter.h"

namespace {

const QByteArray kStart("\x1F\x25\x6D\x07\xD4\x36\x28\x28\x9D\x57\xCA\x3F\x9D\x44\x10\x2B", 16);

QImage picture() {
  QImage image(48, 32, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter(&image).fillRect(6, 6, 20, 12, Qt::green);
  return image;
}

// A drawing whose image section holds one entry of `code`.
QByteArray drawingWith(quint8 code, const QByteArray& data) {
  QByteArray bytes("AC1015");
  bytes.append(QByteArray(0x20 - bytes.size(), '\0'));
  const quint32 at = quint32(bytes.size());
  qToLittleEndian(at, bytes.data() + cadwidgets::kPreviewAddressOffset);
  bytes.append(kStart);
  testwmf::put32(bytes, quint32(1 + 9 + data.size()));
  bytes.append(char(1));
  bytes.append(char(code));
  testwmf::put32(bytes, at + 16 + 4 + 1 + 9);
  testwmf::put32(bytes, quint32(data.size()));
  return bytes + data;
}

const QList<QByteArray>& drawings() {
  static const QList<QByteArray> all = [] {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture().save(&buffer, "PNG");
    return QList<QByteArray>{cadwidgets::drawingFile("AC1015", {}, picture()), drawingWith(6, png),
                             drawingWith(3, testwmf::sampleMetafile(false)), drawingWith(3, testwmf::sampleMetafile(true))};
  }();
  return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
  QString error;
  if (data[0] & 0x80) {
    const QImage direct = cadwidgets::renderMetafile(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)), &error);
    if (direct.isNull() && error.isEmpty()) std::abort();
    return 0;
  }
  QByteArray file = drawings()[data[0] % drawings().size()];
  const qsizetype at = (qsizetype(data[1]) << 8 | data[2]) % (file.size() + 1);
  file = file.left(at) + rest + file.mid(at + rest.size());
  cadwidgets::DwgPreviewInfo info;
  if (!cadwidgets::parseDwgPreview(file, &info, &error)) {
    if (error.isEmpty()) std::abort();
    return 0;
  }
  const QImage image = cadwidgets::previewImage(info, &error);
  if (image.isNull() && error.isEmpty()) std::abort();
  return 0;
}

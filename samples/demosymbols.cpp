// demosymbols <folder>: writes the block drawings of the demo's symbol
// library into <folder> (the demo's SYS\SUPPORT): drawings of release 2000
// that carry a preview bitmap of their symbol, drawn here in AutoCAD's
// colours on its black background. The drawings hold no geometry of their
// own: the stand-in AutoCAD inserts a block by its name, and the symbol
// library and the symbol pages show only the preview.
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/cadwidgets/dwgpreview.h"

namespace {

constexpr int kWidth = 180;
constexpr int kHeight = 108;
const QColor kGreen(0, 255, 0), kYellow(255, 255, 0), kCyan(0, 255, 255), kBrown(165, 82, 0), kWhite(255, 255, 255),
    kRed(255, 0, 0), kBlue(0, 127, 255);

using Drawing = std::function<void(QPainter&)>;

QPen pen(const QColor& colour, double width = 3) { return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A deciduous tree: a crown of arcs around its trunk.
void laubbaum(QPainter& p) {
  p.setPen(pen(kGreen));
  QPainterPath crown;
  const QPointF c(90, 54);
  for (int i = 0; i < 10; ++i) {
    const double a = i * 2 * M_PI / 10;
    const QPointF at = c + QPointF(std::cos(a) * 34, std::sin(a) * 34);
    crown.addEllipse(at, 12, 12);
  }
  p.drawPath(crown.simplified());
  p.drawEllipse(c, 4, 4);
}

// A conifer: rays from the trunk.
void nadelbaum(QPainter& p) {
  p.setPen(pen(kGreen));
  const QPointF c(90, 54);
  for (int i = 0; i < 16; ++i) {
    const double a = i * 2 * M_PI / 16;
    p.drawLine(c, c + QPointF(std::cos(a) * 42, std::sin(a) * 42));
  }
  p.drawEllipse(c, 42, 42);
}

// A fruit tree: a crown with fruits.
void obstbaum(QPainter& p) {
  p.setPen(pen(kGreen));
  const QPointF c(90, 54);
  p.drawEllipse(c, 40, 40);
  p.setBrush(kRed);
  p.setPen(pen(kRed, 1));
  for (const QPointF d : {QPointF(-18, -14), QPointF(16, -18), QPointF(-8, 16), QPointF(20, 10), QPointF(0, -2)})
    p.drawEllipse(c + d, 5, 5);
}

// A street lamp: a circle with its cross.
void leuchte(QPainter& p) {
  p.setPen(pen(kYellow));
  const QPointF c(90, 54);
  p.drawEllipse(c, 26, 26);
  p.drawLine(c + QPointF(-38, -38), c + QPointF(38, 38));
  p.drawLine(c + QPointF(-38, 38), c + QPointF(38, -38));
}

// A mast lamp: the lamp on its square foot.
void mastleuchte(QPainter& p) {
  p.setPen(pen(kYellow));
  p.drawRect(QRectF(70, 34, 40, 40));
  p.drawEllipse(QPointF(90, 54), 12, 12);
  p.drawLine(QPointF(90, 34), QPointF(90, 12));
  p.drawLine(QPointF(78, 12), QPointF(102, 12));
}

// A bench: seat and back rest seen from above.
void bank(QPainter& p) {
  p.setPen(pen(kBrown, 4));
  p.drawRect(QRectF(30, 46, 120, 22));
  p.drawLine(QPointF(30, 36), QPointF(150, 36));
  p.setPen(pen(kWhite, 2));
  for (int x = 50; x < 150; x += 20) p.drawLine(QPointF(x, 46), QPointF(x, 68));
}

// A play area: the plan sign's frame with a swing.
void spielplatz(QPainter& p) {
  p.setPen(pen(kGreen));
  p.drawRect(QRectF(40, 8, 100, 92));
  p.setPen(pen(kWhite));
  p.drawLine(QPointF(58, 86), QPointF(72, 30));
  p.drawLine(QPointF(122, 86), QPointF(108, 30));
  p.drawLine(QPointF(64, 30), QPointF(116, 30));
  p.drawLine(QPointF(90, 30), QPointF(84, 66));
  p.drawLine(QPointF(90, 30), QPointF(100, 64));
  p.drawLine(QPointF(80, 66), QPointF(104, 64));
}

// A waste bin: a small circle with its lid line.
void papierkorb(QPainter& p) {
  p.setPen(pen(kCyan));
  p.drawEllipse(QPointF(90, 58), 24, 24);
  p.drawLine(QPointF(60, 30), QPointF(120, 30));
  p.drawLine(QPointF(80, 30), QPointF(80, 22));
  p.drawLine(QPointF(100, 30), QPointF(100, 22));
}

// A fountain: rings of water.
void brunnen(QPainter& p) {
  p.setPen(pen(kBlue));
  for (int r : {42, 28, 14}) p.drawEllipse(QPointF(90, 54), r, r);
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(90, 54), 4, 4);
}

// A bicycle stand: two wheels and the frame.
void fahrrad(QPainter& p) {
  p.setPen(pen(kWhite));
  p.drawEllipse(QPointF(56, 66), 24, 24);
  p.drawEllipse(QPointF(124, 66), 24, 24);
  p.drawPolyline(QPolygonF({QPointF(56, 66), QPointF(80, 34), QPointF(112, 34), QPointF(124, 66)}));
  p.drawLine(QPointF(80, 34), QPointF(90, 66));
  p.drawLine(QPointF(90, 66), QPointF(112, 34));
  p.drawLine(QPointF(56, 66), QPointF(90, 66));
}

// A drawing of release 2000 whose preview is `picture`.
QByteArray drawingFile(const QImage& picture) {
  QByteArray file("AC1015");
  file.append(QByteArray(0x80 - file.size(), '\0'));
  const quint32 at = quint32(file.size());
  qToLittleEndian<quint32>(at, reinterpret_cast<uchar*>(file.data()) + cadwidgets::kPreviewAddressOffset);
  file.append(cadwidgets::previewSection(cadwidgets::bitmapEntry(picture), at));
  return file;
}

} // namespace

int main(int argc, char** argv) {
  // Painting needs no window system.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: demosymbols <folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "demosymbols: cannot make %s\n", argv[1]);
    return 1;
  }
  const std::pair<const char*, Drawing> symbols[] = {
      {"sy-laubbaum", laubbaum},     {"sy-nadelbaum", nadelbaum}, {"sy-obstbaum", obstbaum},
      {"sy-leuchte", leuchte},       {"sy-mastleuchte", mastleuchte}, {"sy-bank", bank},
      {"sy-spielplatz", spielplatz}, {"sy-papierkorb", papierkorb}, {"sy-brunnen", brunnen},
      {"sy-fahrrad", fahrrad},
  };
  for (const auto& [name, draw] : symbols) {
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    painter.end();
    QFile out(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".dwg"));
    if (!out.open(QIODevice::WriteOnly) || out.write(drawingFile(picture)) < 0) {
      std::fprintf(stderr, "demosymbols: cannot write %s\n", qPrintable(out.fileName()));
      return 1;
    }
  }
  return 0;
}

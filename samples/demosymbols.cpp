// demosymbols <support folder> <work folder> <GFK folder>: writes the demo's
// drawings and pictures. Into the support folder (the demo's SYS\SUPPORT) the block
// drawings of the symbol library (layer 16 of the master table) and the
// blocks the demo profile's block fields name (plan signs: trees, tree pit,
// parking space, playground, church, school, listed building, arrows, the
// marks of edge signatures, the railway of the wide display): drawings of release 2000 that carry a preview
// bitmap of their sign, drawn here in AutoCAD's colours on its black
// background, written as the stand-in AutoCAD writes its drawings. Into the
// work folder the pictures of the area display kinds the page "flächenhaft"
// shows and those of the line display kinds the page "linear" shows. The drawings hold no geometry of their own: the stand-in AutoCAD
// inserts a block by its name, and the pages show only the preview. Into
// the GFK folder the two drawings of the Topobase prototype (the line
// classes and the symbols), written by the stand-in AutoCAD's own writer,
// so they carry the preview it draws as every drawing it saves.
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/cadwidgets/dwgpreview.h"
#include "standins/acad/drawingfile.h"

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

// ---- the blocks of the demo profile

const QPointF kCentre(90, 54);

// A tree to plant: a crown with an open trunk.
void baumNeu(QPainter& p) {
  p.setPen(pen(kGreen));
  p.drawEllipse(kCentre, 38, 38);
  p.drawEllipse(kCentre, 6, 6);
}

// A tree to keep: the crown with a filled trunk and its rays.
void baumErh(QPainter& p) {
  p.setPen(pen(kGreen));
  p.drawEllipse(kCentre, 38, 38);
  p.setBrush(kGreen);
  p.drawEllipse(kCentre, 7, 7);
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    p.drawLine(kCentre + QPointF(std::cos(a) * 14, std::sin(a) * 14), kCentre + QPointF(std::cos(a) * 30, std::sin(a) * 30));
  }
}

// A tree pit beside the parking spaces: the square pit, the tree in it.
void baumscheibe(QPainter& p) {
  p.setPen(pen(kBrown));
  p.drawRect(QRectF(50, 14, 80, 80));
  p.setPen(pen(kGreen));
  p.drawEllipse(kCentre, 30, 30);
  p.drawEllipse(kCentre, 4, 4);
}

// A parking space: the stall with its open side and the P.
void stellplatz(QPainter& p) {
  p.setPen(pen(kWhite));
  p.drawPolyline(QPolygonF({QPointF(40, 10), QPointF(140, 10), QPointF(140, 98), QPointF(40, 98)}));
  p.setPen(pen(kBlue, 5));
  p.drawLine(QPointF(80, 80), QPointF(80, 28));
  p.drawArc(QRectF(68, 28, 30, 26), 90 * 16, -180 * 16);
}

// A playground: the frame of the sign with a slide.
void spielplatzZeichen(QPainter& p) {
  p.setPen(pen(kGreen));
  p.drawEllipse(kCentre, 46, 46);
  p.setPen(pen(kWhite));
  p.drawLine(QPointF(62, 84), QPointF(62, 34));
  p.drawLine(QPointF(62, 34), QPointF(74, 34));
  p.drawLine(QPointF(74, 34), QPointF(118, 82));
}

// A church: the building with its cross.
void kirche(QPainter& p) {
  p.setPen(pen(kYellow));
  p.drawRect(QRectF(60, 50, 60, 46));
  p.drawPolyline(QPolygonF({QPointF(56, 50), QPointF(90, 26), QPointF(124, 50)}));
  p.setPen(pen(kWhite));
  p.drawLine(QPointF(90, 4), QPointF(90, 26));
  p.drawLine(QPointF(80, 12), QPointF(100, 12));
}

// A school: the building with a flat roof and an open book.
void schule(QPainter& p) {
  p.setPen(pen(kYellow));
  p.drawRect(QRectF(40, 30, 100, 66));
  p.setPen(pen(kWhite));
  p.drawPolyline(QPolygonF({QPointF(60, 76), QPointF(90, 84), QPointF(120, 76), QPointF(120, 48), QPointF(90, 56),
                            QPointF(60, 48), QPointF(60, 76)}));
  p.drawLine(QPointF(90, 56), QPointF(90, 84));
}

// A listed building: the letter D in its frame.
void denkmal(QPainter& p) {
  p.setPen(pen(kRed));
  p.drawRect(QRectF(50, 14, 80, 80));
  QPainterPath d;
  d.moveTo(72, 30);
  d.lineTo(72, 78);
  d.lineTo(86, 78);
  d.arcTo(QRectF(62, 30, 48, 48), -90, 180);
  d.closeSubpath();
  p.drawPath(d);
}

// An arrow: the entrance or exit.
void pfeil(QPainter& p) {
  p.setPen(pen(kWhite));
  p.drawLine(QPointF(30, 54), QPointF(150, 54));
  p.drawPolyline(QPolygonF({QPointF(124, 34), QPointF(150, 54), QPointF(124, 74)}));
}

// A north arrow: the needle, half filled, and its N.
void nordpfeil(QPainter& p) {
  p.setPen(pen(kWhite, 2));
  const QPolygonF left({QPointF(90, 12), QPointF(74, 96), QPointF(90, 82)});
  const QPolygonF right({QPointF(90, 12), QPointF(106, 96), QPointF(90, 82)});
  p.setBrush(kWhite);
  p.drawPolygon(left);
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(right);
  p.drawPolyline(QPolygonF({QPointF(120, 40), QPointF(120, 14), QPointF(136, 40), QPointF(136, 14)}));
}

// The marks of edge signatures: the knot of a knot line, an open and a full
// circle, and the sign of a protected area along its boundary.
void knoetchen(QPainter& p) {
  p.setPen(pen(kWhite));
  p.drawLine(QPointF(20, 54), QPointF(160, 54));
  p.setBrush(kWhite);
  p.drawEllipse(kCentre, 12, 12);
}
// A railway: a track of two rails on its sleepers.
void bahn(QPainter& p) {
  p.setPen(pen(kWhite, 2));
  for (int x = 20; x <= 160; x += 14) p.drawLine(QPointF(x, 34), QPointF(x, 74));
  p.setPen(pen(kWhite, 4));
  p.drawLine(QPointF(10, 42), QPointF(170, 42));
  p.drawLine(QPointF(10, 66), QPointF(170, 66));
}

void kreis(QPainter& p) {
  p.setPen(pen(kGreen));
  p.drawEllipse(kCentre, 30, 30);
}
void kreisVoll(QPainter& p) {
  p.setPen(pen(kGreen));
  p.setBrush(kGreen);
  p.drawEllipse(kCentre, 30, 30);
}
// A boundary signature: the edge with teeth on one side.
Drawing zaehne(QColor colour, bool open) {
  return [colour, open](QPainter& p) {
    p.setPen(pen(colour));
    p.drawLine(QPointF(10, 40), QPointF(170, 40));
    for (int x = 20; x < 170; x += 30) {
      if (open) p.drawPolyline(QPolygonF({QPointF(x, 40), QPointF(x + 10, 70), QPointF(x + 20, 40)}));
      else p.drawLine(QPointF(x + 10, 40), QPointF(x + 10, 76));
    }
  };
}

// A sports ground: the pitch with its centre circle.
void sportplatz(QPainter& p) {
  p.setPen(pen(kGreen));
  p.drawRect(QRectF(24, 14, 132, 80));
  p.drawLine(QPointF(90, 14), QPointF(90, 94));
  p.drawEllipse(kCentre, 16, 16);
}

// A cemetery: crosses in a field.
void friedhof(QPainter& p) {
  p.setPen(pen(kGreen));
  p.drawRect(QRectF(30, 10, 120, 88));
  p.setPen(pen(kWhite));
  for (const QPointF c : {QPointF(64, 40), QPointF(116, 40), QPointF(90, 72)}) {
    p.drawLine(c + QPointF(0, -14), c + QPointF(0, 16));
    p.drawLine(c + QPointF(-9, -4), c + QPointF(9, -4));
  }
}

// ---- the pictures of the area display kinds: one area, drawn as each kind

const QPolygonF& area() {
  static const QPolygonF outline({QPointF(14, 18), QPointF(96, 10), QPointF(114, 52), QPointF(84, 86), QPointF(20, 78)});
  return outline;
}

void hatch(QPainter& p, const QColor& colour) {
  QPainterPath clip;
  clip.addPolygon(area());
  p.save();
  p.setClipPath(clip);
  p.setPen(QPen(colour, 1));
  for (int x = -100; x < 128; x += 8) p.drawLine(QPointF(x, 96), QPointF(x + 96, 0));
  p.restore();
}

void outline(QPainter& p, double width = 1.5) {
  p.setPen(QPen(Qt::black, width));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(area());
}

// Marks along the edge, every `step` of its length: `mark` at each point
// with the direction of the edge.
void alongEdge(QPainter& p, double step, const std::function<void(QPainter&, QPointF, QPointF)>& mark) {
  const QPolygonF& a = area();
  for (int i = 0; i < a.size(); ++i) {
    const QPointF from = a[i], to = a[(i + 1) % a.size()];
    const QLineF edge(from, to);
    const QPointF dir = (to - from) / edge.length();
    for (double t = step / 2; t < edge.length(); t += step) mark(p, from + dir * t, dir);
  }
}

const std::pair<const char*, Drawing> kPictures[] = {
    {"OVDARSTFLFUELL.BMP",
     [](QPainter& p) {
       p.setBrush(QColor(255, 191, 127));
       p.setPen(Qt::NoPen);
       p.drawPolygon(area());
       outline(p);
     }},
    {"OVDARSTFLSCHRAFF.BMP",
     [](QPainter& p) {
       hatch(p, Qt::black);
       outline(p);
     }},
    {"OVDARSTFL_HF.BMP",
     [](QPainter& p) {
       p.setBrush(QColor(255, 191, 127));
       p.setPen(Qt::NoPen);
       p.drawPolygon(area());
       hatch(p, QColor(165, 82, 0));
       outline(p);
     }},
    {"OVDARSTFLRSBLOCK.BMP",
     [](QPainter& p) {
       outline(p);
       p.setBrush(Qt::black);
       alongEdge(p, 16, [](QPainter& q, QPointF at, QPointF) { q.drawEllipse(at, 3, 3); });
     }},
    {"OVDARSTFLVPOLY.BMP",
     [](QPainter& p) {
       outline(p);
       QPolygonF inner;
       const QPointF c(66, 48);
       for (const QPointF& pt : area()) inner << c + (pt - c) * 0.8;
       p.setPen(QPen(QColor(0, 0, 255), 3));
       p.drawPolygon(inner);
     }},
    {"OVDARSTFLBRSCHM.BMP",
     [](QPainter& p) {
       const QPolygonF& a = area();
       for (int i = 0; i < a.size(); ++i) {
         p.setPen(QPen(Qt::black, i % 2 ? 1 : 5));
         p.drawLine(a[i], a[(i + 1) % a.size()]);
       }
     }},
    {"OVDARSTFLUMSIG.BMP",
     [](QPainter& p) {
       outline(p);
       p.setPen(QPen(Qt::black, 1));
       const QPointF c(66, 48);
       alongEdge(p, 8, [c](QPainter& q, QPointF at, QPointF) {
         const QPointF in = at + (c - at) / QLineF(at, c).length() * 6;
         q.drawLine(at, in);
       });
     }},
    {"OVDARSTFLUMGRENZ.BMP", [](QPainter& p) { outline(p, 2); }},
    {"OVDARSTFLRSPOLY.BMP",
     [](QPainter& p) {
       outline(p, 1);
       p.setPen(QPen(Qt::black, 3));
       alongEdge(p, 18, [](QPainter& q, QPointF at, QPointF dir) { q.drawLine(at - dir * 5, at + dir * 5); });
     }},
    {"RASEN256.BMP",
     [](QPainter& p) {
       outline(p);
       p.setPen(QPen(QColor(0, 127, 0), 1));
       const QPointF c(66, 48);
       alongEdge(p, 5, [c](QPainter& q, QPointF at, QPointF) {
         const QPointF toward = (c - at) / QLineF(at, c).length();
         q.drawLine(at, at + toward * (int(at.x() + at.y()) % 2 ? 10 : 5)); // blades of two lengths
       });
     }},
};

// ---- the pictures of the line display kinds: one line, drawn as each kind

const QPolygonF& line() {
  static const QPolygonF path({QPointF(10, 74), QPointF(46, 34), QPointF(80, 58), QPointF(118, 20)});
  return path;
}

// The line moved sideways by `d` (positive: to the right of its direction).
QPolygonF offsetLine(double d) {
  const QPolygonF& l = line();
  QPolygonF out;
  for (int i = 0; i < l.size(); ++i) {
    QPointF normal;
    for (int j : {i - 1, i}) {
      if (j < 0 || j + 1 >= l.size()) continue;
      const QLineF seg(l[j], l[j + 1]);
      normal += QPointF(-seg.dy(), seg.dx()) / seg.length();
    }
    const double len = std::hypot(normal.x(), normal.y());
    out << l[i] + normal / len * d;
  }
  return out;
}

void drawLine(QPainter& p, const QPolygonF& l, const QColor& colour, double width) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(l);
}

// Marks along the line every `step` of its length: `mark` at each point
// with the direction of the line.
void alongLine(double step, const std::function<void(QPointF, QPointF)>& mark) {
  const QPolygonF& l = line();
  double carry = step / 2;
  for (int i = 0; i + 1 < l.size(); ++i) {
    const QLineF seg(l[i], l[i + 1]);
    const QPointF dir = (l[i + 1] - l[i]) / seg.length();
    double t = carry;
    for (; t < seg.length(); t += step) mark(l[i] + dir * t, dir);
    carry = t - seg.length();
  }
}

const QColor kLineColour(200, 0, 0);

const std::pair<const char*, Drawing> kLinePictures[] = {
    {"OVDARSTLINIE.BMP", [](QPainter& p) { drawLine(p, line(), Qt::black, 2.5); }},
    {"OVDARSTDOPPPOLY.BMP",
     [](QPainter& p) {
       drawLine(p, offsetLine(10), kLineColour, 5);
       drawLine(p, line(), Qt::black, 2.5);
     }},
    {"OVDARSTDOPPPOLYLI.BMP",
     [](QPainter& p) {
       drawLine(p, offsetLine(-10), kLineColour, 5);
       drawLine(p, line(), Qt::black, 2.5);
     }},
    {"OVDARSTDreiPOLYLI.BMP",
     [](QPainter& p) {
       drawLine(p, offsetLine(-10), kLineColour, 5);
       drawLine(p, offsetLine(10), QColor(128, 128, 128), 5);
       drawLine(p, line(), Qt::black, 2.5);
     }},
    {"OVDARSTPOLYBLOCK.BMP",
     [](QPainter& p) {
       const QPolygonF& l = line();
       drawLine(p, l, Qt::black, 2);
       p.setPen(QPen(Qt::black, 1.5));
       p.setBrush(QColor(0, 0, 200));
       p.drawEllipse(l.first(), 6, 6);
       // an arrow head at the end, along the last section
       const QPointF dir = (l[l.size() - 1] - l[l.size() - 2]) / QLineF(l[l.size() - 2], l.last()).length();
       const QPointF side(-dir.y(), dir.x());
       p.setBrush(kLineColour);
       p.drawPolygon(QPolygonF({l.last() + dir * 4, l.last() - dir * 10 + side * 7, l.last() - dir * 10 - side * 7}));
     }},
    {"OVDARSTLINIEBLOCK.BMP",
     [](QPainter& p) {
       drawLine(p, line(), Qt::black, 1.5);
       p.setPen(Qt::NoPen);
       p.setBrush(Qt::black);
       alongLine(12, [&p](QPointF at, QPointF dir) {
         const QPointF side(-dir.y(), dir.x());
         p.drawPolygon(QPolygonF({at - dir * 3, at + dir * 3, at + side * 6}));
       });
     }},
    {"OVDARSTLINIEStp.BMP",
     [](QPainter& p) {
       drawLine(p, line(), Qt::black, 1.5);
       p.setPen(QPen(QColor(0, 0, 160), 1.2));
       p.setBrush(QColor(200, 220, 255));
       int n = 0;
       alongLine(16, [&p, &n](QPointF at, QPointF dir) {
         const QPointF side(-dir.y(), dir.x());
         if (n++ % 3 == 2) { // a tree pit between the spaces
           p.save();
           p.setBrush(QColor(60, 160, 60));
           p.setPen(QPen(QColor(0, 100, 0), 1));
           p.drawEllipse(at + side * 7, 4.5, 4.5);
           p.restore();
           return;
         }
         p.drawPolygon(QPolygonF({at - dir * 6, at + dir * 6, at + dir * 6 + side * 13, at - dir * 6 + side * 13}));
       });
     }},
};

bool write(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) return true;
  std::fprintf(stderr, "demosymbols: cannot write %s\n", qPrintable(path));
  return false;
}

// The prototype drawings of the Topobase exchange, which the project
// window inserts into one drawing: the line classes (the building line and
// the road boundary, with the text of the land use) and the symbols (tree
// and play area, each a block of its own).
bool writePrototypes(const QString& folder) {
  const auto polyline = [](DrawingContent& d, const char* layer, QList<double> coordinates) {
    EntityData e;
    e.type = EntityData::kPolyline;
    e.handle = d.nextHandle();
    e.layer = QString::fromLatin1(layer);
    e.coordinates = std::move(coordinates);
    d.entities.append(e);
  };
  DrawingContent lines;
  lines.variables.insert(QStringLiteral("MEASUREMENT"), 1);
  polyline(lines, "CV_L_BAUGRENZE", {0, 0, 40, 0, 40, 25, 0, 25, 0, 0});
  polyline(lines, "CV_L_STRASSENBEGRENZUNG", {-10, -8, 60, -8});
  EntityData use;
  use.type = EntityData::kText;
  use.handle = lines.nextHandle();
  use.layer = QStringLiteral("CV_T_NUTZUNG");
  use.text = QStringLiteral("WA");
  use.x = 18;
  use.y = 12;
  use.height = 2.5;
  lines.entities.append(use);

  DrawingContent symbols;
  symbols.variables.insert(QStringLiteral("MEASUREMENT"), 1);
  double x = 0;
  for (const char* block : {"CV_B_BAUM", "CV_B_SPIELPLATZ"}) {
    symbols.blocks.append(QString::fromLatin1(block));
    EntityData reference;
    reference.type = EntityData::kBlockReference;
    reference.handle = symbols.nextHandle();
    reference.layer = QString::fromLatin1(block);
    reference.name = QString::fromLatin1(block);
    reference.x = x;
    symbols.entities.append(reference);
    x += 20;
  }

  for (const auto& [name, content] : {std::pair{"TB_PROTO_LINIEN.DWG", &lines}, std::pair{"TB_PROTO_SYMBOLE.DWG", &symbols}}) {
    QString error;
    if (!writeDrawingFile(folder + QLatin1Char('/') + QString::fromLatin1(name), "AC1018", *content, &error)) {
      std::fprintf(stderr, "demosymbols: %s\n", qPrintable(error));
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  // Painting needs no window system.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: demosymbols <support folder> <work folder> <GFK folder>\n");
    return 2;
  }
  const QString support = QString::fromLocal8Bit(argv[1]), work = QString::fromLocal8Bit(argv[2]),
                gfk = QString::fromLocal8Bit(argv[3]);
  for (const QString& folder : {support, work, gfk})
    if (!QDir().mkpath(folder)) {
      std::fprintf(stderr, "demosymbols: cannot make %s\n", qPrintable(folder));
      return 1;
    }
  const std::pair<const char*, Drawing> drawings[] = {
      // the symbol library
      {"sy-laubbaum", laubbaum},     {"sy-nadelbaum", nadelbaum}, {"sy-obstbaum", obstbaum},
      {"sy-leuchte", leuchte},       {"sy-mastleuchte", mastleuchte}, {"sy-bank", bank},
      {"sy-spielplatz", spielplatz}, {"sy-papierkorb", papierkorb}, {"sy-brunnen", brunnen},
      {"sy-fahrrad", fahrrad},
      // the blocks of the demo profile
      {"pz-baum-neu", baumNeu},      {"pz-baum-erh", baumErh},    {"pz-baum", baumscheibe},
      {"pz-stellplatz", stellplatz}, {"pz-spielplatz", spielplatzZeichen}, {"pz-kirche", kirche},
      {"pz-schule", schule},         {"pz-d-einzel", denkmal},    {"pz-pfeil", pfeil},
      {"pz-nordpfeil", nordpfeil},   {"pz-knoetchen", knoetchen}, {"pz-kreis", kreis},
      {"pz-kreis-voll", kreisVoll},  {"pz-erhalt", zaehne(kRed, false)}, {"pz-ensemble", zaehne(kRed, true)},
      {"pz-nsg", zaehne(kGreen, false)}, {"pz-lsg", zaehne(kGreen, true)}, {"pz-wsg", zaehne(kBlue, false)},
      {"pz-sportplatz", sportplatz}, {"pz-friedhof", friedhof},  {"pz-bahn", bahn},
  };
  for (const auto& [name, draw] : drawings) {
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    painter.end();
    if (!write(support + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".dwg"),
               cadwidgets::drawingFile("AC1015", {}, picture)))
      return 1;
  }
  std::vector<std::pair<const char*, Drawing>> pictures(std::begin(kPictures), std::end(kPictures));
  pictures.insert(pictures.end(), std::begin(kLinePictures), std::end(kLinePictures));
  for (const auto& [name, draw] : pictures) {
    QImage picture(128, 96, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    const QString path = work + QLatin1Char('/') + QString::fromLatin1(name);
    if (!picture.save(path, "BMP")) {
      std::fprintf(stderr, "demosymbols: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return writePrototypes(gfk) ? 0 : 1;
}

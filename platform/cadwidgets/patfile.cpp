/*
 * Reads hatch patterns from Windows-1252 text and draws them with a QPainter. A header line opens
 * a pattern, and the valid definition lines up to the next header become its families.
 * drawHatchPattern fills a solid pattern at once and otherwise hands the families in turn to
 * drawFamily, which works out the parallel lines that cross the picture and cuts them into dashes.
 * One budget of pieces runs through all families, so a costly early one leaves less for those
 * after it.
 */
#include "platform/cadwidgets/patfile.h"

#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/codepage/cp1252.h"

namespace cadwidgets {

namespace {

// Numbers beyond this are no sensible pattern value; a line holding one is
// malformed (it keeps every product below of a finite size).
constexpr double kMaxValue = 1e9;
// Dashes a definition line may hold; AutoCAD allows six, files in the wild a
// few more.
constexpr int kMaxDashes = 32;
// Lines of one family closer than this (in pixels) make it too dense to draw.
constexpr double kMinSpacingPixels = 0.5;

// A blank text fails too, so a trailing comma makes a whole definition line malformed.
bool readNumber(QStringView text, double& value) {
  bool ok = false;
  value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) && std::fabs(value) <= kMaxValue;
}

} // namespace

bool HatchPattern::solid() const { return name.trimmed().compare(QLatin1String("SOLID"), Qt::CaseInsensitive) == 0; }

std::optional<PatternHeader> patternHeader(QStringView line) {
  if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  if (!line.startsWith(QLatin1Char('*'))) return std::nullopt;
  const QStringView rest = line.mid(1);
  // Only the first comma splits: "*BRICK, red, old" gives the name "BRICK" and the description
  // "red, old".
  const qsizetype comma = rest.indexOf(QLatin1Char(','));
  if (comma < 0) return PatternHeader{rest.toString(), QString()};
  return PatternHeader{rest.left(comma).toString(), rest.mid(comma + 1).trimmed().toString()};
}

QStringList patternFileLines(const QByteArray& bytes) {
  const QString text = QString::fromStdString(codepage::cp1252ToUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines;
}

QList<PatternHeader> patternHeaders(const QByteArray& bytes) {
  QList<PatternHeader> headers;
  for (const QString& line : patternFileLines(bytes))
    if (const auto header = patternHeader(line)) headers.append(*header);
  return headers;
}

std::optional<PatternFamily> patternFamily(QStringView line) {
  if (const qsizetype comment = line.indexOf(QLatin1Char(';')); comment >= 0) line = line.left(comment);
  line = line.trimmed();
  if (line.isEmpty()) return std::nullopt;
  QList<double> numbers;
  for (QStringView part : line.split(QLatin1Char(','))) {
    double value = 0;
    if (!readNumber(part, value)) return std::nullopt;
    numbers.append(value);
  }
  if (numbers.size() < 5 || numbers.size() > 5 + kMaxDashes) return std::nullopt;
  PatternFamily family;
  family.angle = numbers[0];
  family.x = numbers[1];
  family.y = numbers[2];
  family.dx = numbers[3];
  family.dy = numbers[4];
  family.dashes = numbers.mid(5);
  return family;
}

// Definition lines before the first header belong to no pattern and are dropped. A malformed line
// costs only its own family, and patterns of equal name stay separate entries.
QList<HatchPattern> readPatternFile(const QByteArray& bytes) {
  QList<HatchPattern> patterns;
  for (const QString& line : patternFileLines(bytes)) {
    if (const auto header = patternHeader(line)) {
      patterns.append(HatchPattern{header->name, header->description, {}});
    } else if (!patterns.isEmpty()) {
      if (const auto family = patternFamily(line)) patterns.last().families.append(*family);
    }
  }
  return patterns;
}

std::optional<HatchPattern> findPattern(const QByteArray& bytes, const QString& name) {
  const QString wanted = name.trimmed();
  std::optional<HatchPattern> found;
  for (const QString& line : patternFileLines(bytes)) {
    if (const auto header = patternHeader(line)) {
      // The next header ends the wanted pattern, so a second one of the same name adds nothing.
      if (found) break;
      if (header->name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
        found = HatchPattern{header->name, header->description, {}};
    } else if (found) {
      if (const auto family = patternFamily(line)) found->families.append(*family);
    }
  }
  return found;
}

namespace {

// Draws one family; `budget` counts the pieces still allowed.
void drawFamily(QPainter& painter, double w, double h, const PatternFamily& f, double ppu, qint64& budget) {
  const double radians = std::fmod(f.angle, 360.0) * M_PI / 180.0;
  const double ux = std::cos(radians), uy = std::sin(radians); // along the lines
  const double vx = -uy, vy = ux;                              // across them
  // the picture's corners in pattern units, relative to the family's origin
  const double corners[4][2] = {{0, 0}, {w / ppu, 0}, {0, h / ppu}, {w / ppu, h / ppu}};
  double acrossMin = HUGE_VAL, acrossMax = -HUGE_VAL, alongMin = HUGE_VAL, alongMax = -HUGE_VAL;
  for (const auto& c : corners) {
    const double px = c[0] - f.x, py = c[1] - f.y;
    acrossMin = std::min(acrossMin, px * vx + py * vy);
    acrossMax = std::max(acrossMax, px * vx + py * vy);
    alongMin = std::min(alongMin, px * ux + py * uy);
    alongMax = std::max(alongMax, px * ux + py * uy);
  }
  // the lines k = first … last cross the picture
  double first = 0, last = 0;
  if (f.dy != 0) {
    if (std::fabs(f.dy) * ppu < kMinSpacingPixels) return;
    // Line k lies k * dy across from the origin. With a span of 0 to 1 and dy 0.25, k runs from 0
    // to 4; dy -0.25 swaps the ends and gives -4 to 0, hence min and max.
    const double a = acrossMin / f.dy, b = acrossMax / f.dy;
    first = std::ceil(std::min(a, b));
    last = std::floor(std::max(a, b));
  } else if (acrossMin > 0 || acrossMax < 0) {
    return; // all lines coincide, and outside the picture
  }
  // Tested on the doubles, before the cast to an integer below. A family with more lines than the
  // budget has left is skipped whole, and the budget stays for the others.
  if (!(last >= first) || last - first + 1 > double(budget)) return;

  double period = 0;
  bool drawsSomething = false;
  for (double d : f.dashes) {
    period += std::fabs(d);
    drawsSomething = drawsSomething || d >= 0;
  }
  if (!f.dashes.isEmpty() && !drawsSomething) return;
  // A period of 0, as with a single dot, also counts as continuous, which keeps the divisions by
  // `period` below from meeting a zero.
  const bool continuous = f.dashes.isEmpty() || period * ppu < 1.0;

  // a point of the pattern plane in pixels
  const auto pixel = [&](double along, double across, double k) {
    const double px = f.x + k * (f.dx * ux + f.dy * vx) + along * ux + across * vx;
    const double py = f.y + k * (f.dx * uy + f.dy * vy) + along * uy + across * vy;
    // The pattern's y axis points up and the painter's down, hence the height minus y.
    return QPointF(px * ppu, h - py * ppu);
  };
  const qint64 count = qint64(last - first) + 1;
  for (qint64 i = 0; i < count && budget > 0; ++i) {
    const double k = first + double(i);
    // along the line k, measured from its own start point
    const double shift = k * f.dx;
    const double from = alongMin - shift, to = alongMax - shift;
    if (continuous) {
      painter.drawLine(pixel(from, 0, k), pixel(to, 0, k));
      --budget;
      continue;
    }
    const double repeats = std::ceil((to - from) / period) + 1;
    // The estimate counts gaps as pieces too. A budget of zero ends this family and also the loop
    // over the families in drawHatchPattern.
    if (!(repeats * double(f.dashes.size()) <= double(budget))) {
      budget = 0;
      return;
    }
    // Starts a whole number of periods from the line's own start point, so the dashes do not slide
    // with the picture's edge: `from` -0.5 with period 0.3 starts at -0.6.
    const double base = std::floor(from / period) * period;
    for (qint64 r = 0; r <= qint64(repeats) && budget > 0; ++r) {
      double at = base + double(r) * period;
      if (at > to) break;
      for (double d : f.dashes) {
        const double end = at + std::fabs(d);
        // Dashes are cut to the visible span: one from 0 to 0.125 with `from` 0.1 is drawn from
        // 0.1 on. Gaps only move `at` and cost no budget.
        if (end >= from && at <= to) {
          if (d > 0) painter.drawLine(pixel(std::max(at, from), 0, k), pixel(std::min(end, to), 0, k));
          else if (d == 0) painter.drawPoint(pixel(at, 0, k));
          if (d >= 0) --budget;
        }
        at = end;
      }
    }
  }
}

} // namespace

qint64 drawHatchPattern(QPainter& painter, int width, int height, const HatchPattern& pattern, double pixelsPerUnit,
                        const QColor& color) {
  if (width <= 0 || height <= 0) return 0;
  // Comes before the scale test, so a solid pattern fills even at a scale of zero.
  if (pattern.solid()) {
    painter.fillRect(0, 0, width, height, color);
    return 1;
  }
  if (!std::isfinite(pixelsPerUnit) || pixelsPerUnit <= 0) return 0;
  painter.save();
  // Replaces the painter's own clip until restore().
  painter.setClipRect(0, 0, width, height);
  // Width 0 makes a cosmetic pen, one pixel wide whatever the painter's transformation.
  painter.setPen(QPen(color, 0));
  qint64 budget = kMaxPatternPieces;
  for (const PatternFamily& family : pattern.families) {
    if (budget <= 0) break;
    drawFamily(painter, width, height, family, pixelsPerUnit, budget);
  }
  painter.restore();
  return kMaxPatternPieces - budget;
}

QImage renderHatchPattern(const HatchPattern& pattern, const QSize& size, double pixelsPerUnit) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  drawHatchPattern(painter, size.width(), size.height(), pattern, pixelsPerUnit);
  return image;
}

} // namespace cadwidgets

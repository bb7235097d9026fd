#pragma once
// AutoCAD hatch pattern files (.PAT) and their drawing.
//
// The public format, Windows-1252 text, one definition per pattern:
//
//   *NAME, description                  the header; the name runs from "*"
//                                       to the first comma, unchanged (blanks
//                                       kept); the rest, trimmed, describes
//                                       it (further commas belong to it); a
//                                       header without comma is all name
//   angle, x, y, dx, dy [, dash ...]    one line family per line: lines at
//                                       `angle` degrees through (x, y), each
//                                       next one shifted by dx along and dy
//                                       across the line; a dash > 0 is drawn,
//                                       < 0 is a gap, 0 is a dot; without
//                                       dashes the lines are continuous
//
// ";" starts a comment on a definition line; blank lines, lines with a blank
// before the "*" and malformed definition lines (fewer than five numbers, a
// text that is no number, a number out of range) are skipped. A pattern
// named "SOLID" is a fill whatever its lines say.
//
// Drawing is bounded whatever the numbers: a family whose lines would lie
// closer than a fraction of a pixel draws nothing (AutoCAD refuses such a
// hatch as too dense), a dash sequence shorter than a pixel draws its lines
// through, and a picture never draws more than a fixed number of pieces.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

class QPainter;

namespace cadwidgets {

// One line family of a pattern.
struct PatternFamily {
  double angle = 0; // degrees
  double x = 0, y = 0;
  double dx = 0, dy = 0;
  QList<double> dashes;
};

struct HatchPattern {
  QString name;
  QString description;
  QList<PatternFamily> families;
  bool solid() const;
};

// The name and description of a header line; nothing for a line that is no
// header (its first character is not "*"). A line end (CR) is not part of it.
struct PatternHeader {
  QString name;
  QString description;
};
std::optional<PatternHeader> patternHeader(QStringView line);

// The lines of a pattern file as text (Windows-1252 decoded, CR LF or LF).
QStringList patternFileLines(const QByteArray& bytes);
// The headers of a pattern file, in file order.
QList<PatternHeader> patternHeaders(const QByteArray& bytes);
// Every pattern of a pattern file with its families, in file order.
QList<HatchPattern> readPatternFile(const QByteArray& bytes);
// The pattern `name` of a pattern file (compared trimmed, without case);
// nothing when the file holds none of that name.
std::optional<HatchPattern> findPattern(const QByteArray& bytes, const QString& name);
// One definition line read as a family; nothing for a malformed line.
std::optional<PatternFamily> patternFamily(QStringView line);

// The most pieces (dashes, dots, lines) one picture draws.
inline constexpr qint64 kMaxPatternPieces = 200000;

// Draws `pattern` over the rectangle (0, 0, width, height) of `painter` in
// `color`, at `pixelsPerUnit` pixels for one pattern unit; the pattern's
// origin is the rectangle's bottom-left corner and its y axis points up.
// Returns the number of pieces drawn.
qint64 drawHatchPattern(QPainter& painter, int width, int height, const HatchPattern& pattern,
                        double pixelsPerUnit, const QColor& color = Qt::black);
// The pattern on a white picture of `size`.
QImage renderHatchPattern(const HatchPattern& pattern, const QSize& size, double pixelsPerUnit);

} // namespace cadwidgets

// The hatch-pattern control: pattern files read by their public format
// (headers, definition lines, comments, Windows-1252), the line families
// drawn where they belong, dashes, dots and the solid fill, hostile numbers
// drawn within bounds, the control finding its file without case, and the
// store that reads each pattern file once.
#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/hatchpatternctrl.h"
#include "platform/cadwidgets/patfile.h"
#include "platform/winpath/winpath.h"
#include "tests/support/testhome.h"

using namespace cadwidgets;

namespace {

struct HeaderCase {
  const char* line;
  bool header;
  const char* name;
  const char* description;
};

class PatternHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// The rows of `image` (top to bottom) that hold a black pixel.
QList<int> blackRows(const QImage& image) {
  QList<int> rows;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(0, 0, 0)) {
        rows << y;
        break;
      }
  return rows;
}

int blackInRow(const QImage& image, int y) {
  int n = 0;
  for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(0, 0, 0);
  return n;
}

// A pattern of the one family that definition line `line` gives.
HatchPattern family(const char* line) {
  const auto f = patternFamily(QString::fromLatin1(line));
  EXPECT_TRUE(f) << line;
  return HatchPattern{QStringLiteral("T"), {}, {f.value_or(PatternFamily())}};
}

} // namespace

TEST_P(PatternHeaderTest, NameAndDescriptionFollowTheHeaderRule) {
  const HeaderCase& c = GetParam();
  const auto header = patternHeader(QString::fromUtf8(c.line));
  ASSERT_EQ(header.has_value(), c.header) << c.line;
  if (!header) return;
  EXPECT_EQ(header->name, QString::fromUtf8(c.name));
  EXPECT_EQ(header->description, QString::fromUtf8(c.description));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, PatternHeaderTest,
    ::testing::Values(HeaderCase{"*ANSI31, ANSI Iron, Brick, Stone masonry", true, "ANSI31", "ANSI Iron, Brick, Stone masonry"},
                      HeaderCase{"*NET,", true, "NET", ""}, HeaderCase{"*NET,   ", true, "NET", ""},
                      HeaderCase{"*GRID ,Raster", true, "GRID ", "Raster"},
                      HeaderCase{"*WALD,  Wald, Gehölz  \r", true, "WALD", "Wald, Gehölz"},
                      HeaderCase{"*OHNEKOMMA", true, "OHNEKOMMA", ""}, HeaderCase{" *X,y", false, "", ""},
                      HeaderCase{";*KOMMENTAR, nein", false, "", ""}, HeaderCase{"0, 0,0, 0,1", false, "", ""},
                      HeaderCase{"", false, "", ""}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return "Line" + std::to_string(info.index); });

TEST(PatternFile, DefinitionLinesCommentsAndWindows1252Text) {
  const QByteArray file = "; Muster der Planzeichen\r\n"
                          "*GR\xdcN, Gr\xfcnfl\xe4" "che\r\n"
                          "45, 0,0, 0,2.5 ; Schraffur\r\n"
                          "0,0,0,abc,1\r\n"          // no number
                          "90, 0,0\r\n"              // too few numbers
                          "0, 0,0, 0,1e400\r\n"      // beyond range
                          "0, 1,2, 3,4, 0.5,-0.25,0\r\n"
                          "\r\n"
                          "*LEER\n"
                          "*WALD,Wald\n"
                          "  0,0,0,0,1\n";
  const QList<HatchPattern> patterns = readPatternFile(file);
  ASSERT_EQ(patterns.size(), 3);
  EXPECT_EQ(patterns[0].name, "GRÜN");
  EXPECT_EQ(patterns[0].description, "Grünfläche");
  ASSERT_EQ(patterns[0].families.size(), 2) << "malformed lines are skipped";
  EXPECT_EQ(patterns[0].families[0].angle, 45);
  EXPECT_EQ(patterns[0].families[0].dy, 2.5);
  const PatternFamily& second = patterns[0].families[1];
  EXPECT_EQ((QList<double>{second.x, second.y, second.dx, second.dy}), (QList<double>{1, 2, 3, 4}));
  EXPECT_EQ(second.dashes, (QList<double>{0.5, -0.25, 0}));
  EXPECT_TRUE(patterns[1].families.isEmpty());
  EXPECT_EQ(patterns[2].families.size(), 1);

  QStringList names;
  for (const PatternHeader& h : patternHeaders(file)) names << h.name;
  EXPECT_EQ(names, (QStringList{"GRÜN", "LEER", "WALD"}));
  const auto wald = findPattern(file, QStringLiteral(" wald "));
  ASSERT_TRUE(wald);
  EXPECT_EQ(wald->name, "WALD");
  EXPECT_FALSE(findPattern(file, QStringLiteral("FEHLT")));
}

TEST(PatternDrawing, AHorizontalFamilyDrawsItsRowsAndDashesAndDotsTheirPixels) {
  // 0°, offset 1 at 10 pixels a unit: a line every tenth row from the bottom
  const QImage lines = renderHatchPattern(family("0, 0, 0, 0, 1"), QSize(50, 40), 10);
  EXPECT_EQ(blackRows(lines), (QList<int>{0, 10, 20, 30}));
  EXPECT_EQ(blackInRow(lines, 30), 50);

  // dashes of half a unit with gaps of half a unit
  const QImage dashes = renderHatchPattern(family("0, 0, 0, 0, 1, 0.5, -0.5"), QSize(40, 40), 10);
  EXPECT_EQ(blackRows(dashes), (QList<int>{0, 10, 20, 30}));
  for (int x : {1, 3, 11, 13, 21, 33}) EXPECT_EQ(dashes.pixel(x, 30), qRgb(0, 0, 0)) << x;
  for (int x : {7, 8, 17, 28, 37}) EXPECT_EQ(dashes.pixel(x, 30), qRgb(255, 255, 255)) << x;

  // a dot every unit
  const QImage dots = renderHatchPattern(family("0, 0, 0, 0, 1, 0, -1"), QSize(40, 40), 10);
  EXPECT_EQ(blackInRow(dots, 30), 4);
  for (int x : {0, 10, 20, 30}) EXPECT_EQ(dots.pixel(x, 30), qRgb(0, 0, 0)) << x;

  // 90°: columns instead of rows; the origin shifts them
  const QImage columns = renderHatchPattern(family("90, 0.5, 0, 0, 2"), QSize(60, 10), 10);
  for (int x = 0; x < 60; ++x)
    EXPECT_EQ(columns.pixel(x, 5) == qRgb(0, 0, 0), x == 5 || x == 25 || x == 45) << x;
}

TEST(PatternDrawing, SolidFillsAndAnEmptyPatternDrawsNothing) {
  HatchPattern solid = family("45, 0, 0, 0, 10");
  solid.name = QStringLiteral("solid");
  const QImage filled = renderHatchPattern(solid, QSize(20, 10), 4);
  EXPECT_EQ(blackRows(filled).size(), 10);
  EXPECT_EQ(blackInRow(filled, 9), 20);
  EXPECT_TRUE(blackRows(renderHatchPattern(HatchPattern{"LEER", {}, {}}, QSize(20, 10), 4)).isEmpty());
}

// Whatever the numbers, a picture is drawn with a bounded number of pieces.
TEST(PatternDrawing, HostileNumbersStayBounded) {
  const char* const hostile[] = {
      "0, 0,0, 0,0",                 // all lines on one another: one line
      "30, 0,0, 5,1e-9",             // far too dense: nothing
      "45, 0,0, 0,1, 1e-9,-1e-9",    // dashes shorter than a pixel: drawn through
      "0, 0,0, 0,1, -1,-2",          // only gaps: nothing
      "17, 1e9,-1e9, 1e9,1e-3, 0,-1e-3",
      "1e9, 0,0, -1e9,1e9, 1e9,-1e-9",
      "0, 0,0, 0,1, 0,0,0",          // dots without gaps
  };
  for (const char* line : hostile) {
    for (double ppu : {1e-9, 1.0, 40.0, 1e9}) {
      QImage image(400, 300, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      const qint64 pieces = drawHatchPattern(painter, 400, 300, family(line), ppu);
      EXPECT_LE(pieces, kMaxPatternPieces);
      EXPECT_GE(pieces, 0);
    }
  }
  QImage image(40, 40, QImage::Format_RGB32);
  QPainter painter(&image);
  EXPECT_EQ(drawHatchPattern(painter, 40, 40, family("0, 0, 0, 0, 0"), 10), 1);
  EXPECT_EQ(drawHatchPattern(painter, 40, 40, family("30, 0, 0, 5, 1e-9"), 10), 0);
  EXPECT_EQ(drawHatchPattern(painter, 40, 40, family("0, 0, 0, 0, 1, -1, -2"), 10), 0);
  EXPECT_EQ(drawHatchPattern(painter, 40, 40, family("0, 0, 0, 0, 1, 1e-9, -1e-9"), 10), 5) << "y = 0 to 4, edges included";
}

TEST(HatchPatternControl, ShowsTheNamedPatternOfTheFileFoundWithoutCase) {
  const QString folder = testsupport::makeTempDir(QStringLiteral("Support"));
  testsupport::writeFile(folder + "/demo.pat", "*QUER, Querlinien\r\n0, 0,0, 0,1\r\n*SOLID, Vollfl\xe4" "che\r\n");
  QWidget* control = createControl(QStringLiteral("autocad.hatchpatternctrl.1"), new QWidget);
  auto* hatch = qobject_cast<HatchPatternCtrl*>(control);
  ASSERT_TRUE(hatch);
  hatch->resize(40, 40);
  hatch->setProperty("Metric", true);
  hatch->setProperty("ZoomFactor", 0.5);
  EXPECT_EQ(hatch->pixelsPerUnit(), 4.0);
  const QString windows = winpath::toWindows(folder).toUpper() + "\\DEMO.PAT";
  hatch->setProperty("Pattern", windows + "(quer)");
  ASSERT_TRUE(hatch->shownPattern());
  EXPECT_EQ(hatch->shownPattern()->name, "QUER");
  EXPECT_EQ(blackRows(hatch->rendered()), (QList<int>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36}));
  hatch->setProperty("Metric", false);
  EXPECT_EQ(hatch->pixelsPerUnit(), 4.0 * 25.4);

  hatch->setPattern(windows + "(SOLID)");
  EXPECT_EQ(blackRows(hatch->rendered()).size(), 40);
  for (const QString& nothing : {windows + "(FEHLT)", folder + "/fehlt.pat(QUER)", windows, QString()}) {
    hatch->setPattern(nothing);
    EXPECT_FALSE(hatch->shownPattern()) << nothing.toStdString();
    EXPECT_TRUE(blackRows(hatch->rendered()).isEmpty());
  }
  delete control->parentWidget();
}

// Pattern files are read once for the program: an unchanged file gives the
// same reading, a file written anew or replaced is read again; the first of
// a list of files that defines a pattern is found without case.
TEST(PatternFileStore, ReadsAFileOnceAndAgainOnlyWhenItChanged) {
  const QString folder = testsupport::makeTempDir(QStringLiteral("Store"));
  const QString first = folder + "/erst.pat", second = folder + "/zweit.pat";
  testsupport::writeFile(first, "*QUER, Querlinien\r\n0, 0,0, 0,1\r\n");
  testsupport::writeFile(second, "*LAENGS\r\n90, 0,0, 0,1\r\n*QUER, andere\r\n45, 0,0, 0,1\r\n");
  const auto read = patternFilePatterns(first);
  ASSERT_TRUE(read);
  EXPECT_EQ(patternFilePatterns(first), read) << "unchanged: the same reading";

  const QStringList files{folder + "/fehlt.pat", first, second};
  struct Case {
    const char* name;
    QString file;
  } cases[] = {{"QUER", first}, {" quer ", first}, {"laengs", second}, {"FEHLT", ""}, {"  ", ""}};
  for (const Case& c : cases) EXPECT_EQ(firstFileDefining(files, c.name), c.file) << c.name;

  // written anew (longer): read again
  testsupport::writeFile(first, "*QUER, Querlinien\r\n0, 0,0, 0,1\r\n90, 0,0, 0,1\r\n");
  const auto again = patternFilePatterns(first);
  ASSERT_TRUE(again);
  EXPECT_NE(again, read);
  EXPECT_EQ(patternOfFile(first, "quer")->families.size(), 2);
  // replaced by another file of the same size: read again
  testsupport::writeFile(folder + "/neu.pat", "*WEG,  Querlinien\r\n0, 0,0, 0,1\r\n90, 0,0, 0,1\r\n");
  ASSERT_TRUE(QFile::remove(first));
  ASSERT_TRUE(QFile::rename(folder + "/neu.pat", first));
  EXPECT_FALSE(patternOfFile(first, "QUER"));
  EXPECT_EQ(firstFileDefining(files, "QUER"), second);
  EXPECT_EQ(firstFileDefining(files, "WEG"), first);
  // gone: nothing
  ASSERT_TRUE(QFile::remove(first));
  EXPECT_FALSE(patternFilePatterns(first));
  EXPECT_EQ(firstFileDefining(files, "WEG"), "");
}

// The CAD controls: the preview section of a drawing file read back from
// what our writer and what other writers put there (bitmaps, PNGs and
// metafiles), the thumbnail's colours, sizes and errors, the AutoCAD colour
// palette, and their creation by ProgID.
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include "platform/cadwidgets/acicolorctrl.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "tests/platform/cadwidgets/metafilewriter.h"
#include "tests/support/testhome.h"

using namespace cadwidgets;

namespace {

// Puts small drawings together byte by byte, writes them to a temporary directory and checks the
// pixels, the error text or the widget state that comes of them. drawingWith lays out the file and
// hands its section callback the absolute offset where the section will begin, because section
// entries store file offsets, not relative ones. Most damaged inputs are valid bytes overwritten
// at fixed positions, so they depend on the exact layout these helpers produce. The later tests
// drive the two controls without showing them, and the ControlFactory test switches controls off
// for the whole process and on again.
const QByteArray kStart("\x1F\x25\x6D\x07\xD4\x36\x28\x28\x9D\x57\xCA\x3F\x9D\x44\x10\x2B", 16);

// A small picture with a black background, a white frame and a red block.
QImage samplePicture(int w = 60, int h = 40) {
  QImage image(w, h, QImage::Format_RGB32);
  // Black, white and red are the only colours, so the picture fits a palette. At 60 x 40 the red
  // block covers x 10 to 21 and y 10 to 17, which the thumbnail test relies on when it probes
  // single pixels.
  image.fill(Qt::black);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.drawRect(2, 2, w - 5, h - 5);
  p.fillRect(10, 10, 12, 8, Qt::red);
  return image;
}

// An 8-bit bitmap entry as AutoCAD writes it: 256 palette entries, the
// colour count left 0, rows bottom-up padded to four bytes.
QByteArray fullPaletteEntry(const QImage& picture) {
  // The palette grows in the order colours are met from the bottom row up, and a pixel is stored
  // as its position there. For samplePicture that gives black 0, white 1 and red 2. The picture
  // may have 256 colours at most, as an index takes one byte.
  QList<QRgb> palette;
  QByteArray pixels;
  for (int y = picture.height() - 1; y >= 0; --y) {
    QByteArray row;
    for (int x = 0; x < picture.width(); ++x) {
      // The alpha is forced to opaque, so that the lookup compares colour alone.
      const QRgb c = picture.pixel(x, y) | 0xFF000000u;
      if (!palette.contains(c)) palette << c;
      row.append(char(palette.indexOf(c)));
    }
    while (row.size() % 4) row.append('\0');
    pixels += row;
  }
  QByteArray entry(40, '\0');
  // The offset counts from the start of the 40-byte header, which must already have its full
  // length, since this overwrites bytes and does not extend the array.
  const auto put32 = [&entry](int at, quint32 v) { qToLittleEndian(v, entry.data() + at); };
  put32(0, 40);
  put32(4, quint32(picture.width()));
  put32(8, quint32(picture.height()));
  qToLittleEndian(quint16(1), entry.data() + 12);
  qToLittleEndian(quint16(8), entry.data() + 14);
  put32(20, quint32(pixels.size()));
  // All 256 slots are written, the unused ones black, four bytes each in the order blue, green,
  // red, zero. The pixels therefore begin at 40 + 1024 = 1064, while the colour count at offset 32
  // keeps the 0 from the fill above.
  for (int i = 0; i < 256; ++i) {
    const QRgb c = palette.value(i, qRgb(0, 0, 0));
    entry.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
  }
  return entry + pixels;
}

// A drawing file: signature, header to 0x20, some content, the section.
QByteArray drawingWith(const QByteArray& signature, const std::function<QByteArray(quint32 at)>& section) {
  QByteArray bytes = signature;
  // The signature must not be longer than 0x20 bytes, or the fill count turns negative. "AC1015"
  // gets 26 zero bytes.
  bytes.append(QByteArray(0x20 - bytes.size(), '\0'));
  bytes.append("some drawing content\n");
  // The content above is 21 bytes long, so the section begins at 32 + 21 = 53. The test that
  // damages the sentinel counts on this number.
  const quint32 at = quint32(bytes.size());
  qToLittleEndian(at, bytes.data() + kPreviewAddressOffset);
  bytes.append(section(at));
  return bytes;
}

// An image section with the entries (code, data) given.
QByteArray sectionWithEntries(const QList<std::pair<quint8, QByteArray>>& entries, quint32 at) {
  QByteArray s = kStart;
  // The length field of the section stays 0. The cases that expect a picture from a section built
  // here therefore need a reader that does not depend on it.
  s.append(4, '\0');
  s.append(char(entries.size()));
  // The first data block follows the sentinel (16), the length (4), the count (1) and nine bytes
  // per entry: a code, an offset and a size. With the section at 53 and one entry, the data begins
  // at 53 + 21 + 9 = 83.
  quint32 data = at + 16 + 4 + 1 + 9 * quint32(entries.size());
  char le[4];
  for (const auto& [code, bytes] : entries) {
    s.append(char(code));
    qToLittleEndian(data, le);
    s.append(le, 4);
    qToLittleEndian(quint32(bytes.size()), le);
    s.append(le, 4);
    // The offsets assume the blocks lie back to back in the order of the entries, so the loop that
    // appends them must keep that order.
    data += quint32(bytes.size());
  }
  for (const auto& entry : entries) s.append(entry.second);
  return s;
}

// An image section with one entry of `code` holding `data`.
QByteArray sectionWith(quint8 code, const QByteArray& data, quint32 at) { return sectionWithEntries({{code, data}}, at); }

QString writeFile(const QString& name, const QByteArray& bytes) {
  const QString path = testsupport::makeTempDir(QStringLiteral("dwg")) + QLatin1Char('/') + name;
  QFile f(path);
  // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
  // The file is closed, and so fully written, when f goes out of scope before the caller reads it.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// Both sides are brought to one format first, since a decoded picture may be indexed or carry
// alpha. A failed read gives a null image of size 0 x 0, which never equals a real picture.
bool samePixels(const QImage& a, const QImage& b) {
  return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(DwgPreview, ReadsBackBitmapsAndPngsOfEveryPreviewRelease) {
  const QImage picture = samplePicture();
  QImage colourful(300, 2, QImage::Format_RGB32); // more colours than a palette holds
  // The first row depends on x % 256 only and so has 256 different colours. The second row adds
  // one that is not among them, which makes 257, just too many for 8 bits.
  for (int x = 0; x < 300; ++x) colourful.setPixel(x, 0, qRgb(x % 256, (x * 7) % 256, 255 - x % 256)), colourful.setPixel(x, 1, qRgb(1, 2, 3));
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
  }
  // AutoCAD writes 8-bit previews with a full palette and biClrUsed 0:
  // the pixels start behind 256 palette entries.
  const QByteArray bmpWithoutColourCount = fullPaletteEntry(picture);
  // A picture of few colours is written as AutoCAD writes it: 8 bits and
  // a palette of 256 entries, also with two colours only (which a writer
  // left alone puts in 1 or 4 bits, read amiss by some readers).
  QImage twoColours(60, 40, QImage::Format_RGB32);
  twoColours.fill(Qt::black);
  // The painter is a temporary that ends with this statement, so painting is finished before the
  // picture is copied into the list below.
  QPainter(&twoColours).fillRect(5, 5, 20, 10, Qt::white);
  for (const QImage& few : {picture, twoColours}) {
    const QByteArray entry = bitmapEntry(few);
    EXPECT_EQ(qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(entry.constData() + 14)), 8);
    // Offset 32 is the colour count of the bitmap header. At 8 bits, 0 and 256 both mean a full
    // palette, so either is accepted.
    const quint32 used = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(entry.constData() + 32));
    EXPECT_TRUE(used == 0 || used == 256) << used;
  }

  struct Case {
    const char* what;
    QByteArray signature;
    std::function<QByteArray(quint32)> section;
    QImage expected;
  };
  const QList<Case> cases = {
      {"R13 bitmap, our writer", "AC1012", [&](quint32 at) { return previewSection(bitmapEntry(picture), at); }, picture},
      {"two colours, our writer", "AC1015", [&](quint32 at) { return previewSection(bitmapEntry(twoColours), at); }, twoColours},
      {"R2000 bitmap", "AC1015", [&](quint32 at) { return previewSection(bitmapEntry(picture), at); }, picture},
      {"R2004 24-bit bitmap", "AC1018", [&](quint32 at) { return previewSection(bitmapEntry(colourful), at); }, colourful},
      {"bitmap without colour count", "AC1015", [&](quint32 at) { return sectionWith(2, bmpWithoutColourCount, at); }, picture},
      {"R2013 PNG", "AC1027", [&](quint32 at) { return sectionWith(6, png, at); }, picture},
  };
  // The section callbacks hold references to the pictures and byte arrays above and run only here,
  // with the offset that drawingWith works out.
  for (const Case& c : cases) {
    const QString file = writeFile(QStringLiteral("A.DWG"), drawingWith(c.signature, c.section));
    QString error;
    const QImage image = readDwgPreview(file, &error);
    EXPECT_TRUE(samePixels(image, c.expected)) << c.what << ": " << error.toStdString();
  }
}

TEST(DwgPreview, FilesWithoutAPreviewThatCanBeShownSayWhy) {
  const QByteArray bmp = bitmapEntry(samplePicture());
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* reason;
  };
  QByteArray beyond = drawingWith("AC1015", [&](quint32 at) { return previewSection(bmp, at); });
  // The address now points 100 bytes behind the last byte of the file.
  qToLittleEndian(quint32(beyond.size() + 100), beyond.data() + kPreviewAddressOffset);
  QByteArray badSentinel = drawingWith("AC1015", [&](quint32 at) { return previewSection(bmp, at); });
  // Byte 3 of the sentinel: 32 header bytes, 21 bytes of content, then three more, which is offset
  // 56. A change to the content text in drawingWith moves it.
  badSentinel[0x20 + 21 + 3] = 'X';
  QByteArray noAddress = drawingWith("AC1015", [&](quint32 at) { return previewSection(bmp, at); });
  // An address of 0 means that the drawing has no preview, which is reported differently from a
  // damaged one.
  qToLittleEndian(quint32(0), noAddress.data() + kPreviewAddressOffset);
  QByteArray cut = drawingWith("AC1015", [&](quint32 at) { return previewSection(bmp, at); });
  cut.chop(bmp.size()); // the entry reaches past the end of the file
  // The expected fragments tell four outcomes apart: not a drawing of a known release, no preview,
  // a damaged section, and a well-formed entry whose picture cannot be decoded. An entry of code 1
  // is valid but no picture, so it counts as no preview, while the unknown code 9 counts as
  // damage.
  const QList<Case> cases = {
      {"a text file", "Dies ist keine Zeichnung\r\n", "keine AutoCAD-Zeichnung"},
      {"release 12", drawingWith("AC1009", [&](quint32 at) { return previewSection(bmp, at); }), "keine AutoCAD-Zeichnung"},
      {"no preview address", noAddress, "keine Voransicht"},
      {"address beyond the end", beyond, "beschädigt"},
      {"damaged sentinel", badSentinel, "beschädigt"},
      {"entry beyond the end", cut, "beschädigt"},
      {"header data only", drawingWith("AC1015", [&](quint32 at) { return sectionWith(1, QByteArray(80, '\0'), at); }), "keine Voransicht"},
      {"unknown entry code", drawingWith("AC1015", [&](quint32 at) { return sectionWith(9, bmp, at); }), "beschädigt"},
      {"garbage bitmap", drawingWith("AC1015", [&](quint32 at) { return sectionWith(2, QByteArray(64, '\x11'), at); }), "kann nicht angezeigt"},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_TRUE(readDwgPreview(writeFile(QStringLiteral("B.DWG"), c.bytes), &error).isNull()) << c.what;
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
  }
  QString error;
  EXPECT_TRUE(readDwgPreview(testsupport::homeDir() + QStringLiteral("/fehlt.dwg"), &error).isNull());
  EXPECT_TRUE(error.contains(QStringLiteral("kann nicht gelesen werden")));
}

TEST(DwgThumbnail, ShowsThePreviewFittedWithItsColoursAndKeepsItOnAnError) {
  const QString file = writeFile(QStringLiteral("PLAN.DWG"), drawingWith("AC1018", [](quint32 at) {
                                   return previewSection(bitmapEntry(samplePicture(60, 40)), at);
                                 }));
  DwgThumbnail control;
  control.resize(120, 120);
  control.setBackColor(0x00FF0000);       // blue, as OLE colours go
  control.setBitmapBackColor(0x0000FF00); // green in place of the preview's black
  control.setDwgFileName(file);
  EXPECT_EQ(control.DwgFileName(), file);
  QImage shown = control.rendered();
  // 60 x 40 fitted into 120 x 120 is 120 x 80, centred: bands of the
  // control's colour above and below, the preview's background recoloured.
  EXPECT_EQ(shown.pixel(60, 5), qRgb(0, 0, 255));
  // The bands are (120 - 80) / 2 = 20 pixels high, so rows 5 and 115 lie well inside them.
  EXPECT_EQ(shown.pixel(60, 115), qRgb(0, 0, 255));
  // This is pixel (60 / 2, (60 - 20) / 2) = (30, 20) of the preview, black inside the white frame
  // and so shown in the bitmap's background colour.
  EXPECT_EQ(shown.pixel(60, 60), qRgb(0, 255, 0));
  // Pixel (32, 50) comes from (16, 15) of the preview, inside the red block.
  EXPECT_EQ(qRed(shown.pixel(32, 50)), 255) << "the red block, scaled by two";

  control.setNoMagnify(true);
  shown = control.rendered();
  // Unscaled, the preview covers x 30 to 89 and y 40 to 79, so (20, 60) is the control's own
  // colour, while (60, 60) still falls on the preview's background.
  EXPECT_EQ(shown.pixel(20, 60), qRgb(0, 0, 255)) << "at its own size the preview leaves the sides free";
  EXPECT_EQ(shown.pixel(60, 60), qRgb(0, 255, 0));

  // A file the control cannot show raises the control's error and leaves
  // the preview as it was.
  const QString text = writeFile(QStringLiteral("TEXT.DWG"), "nur Text");
  // One file exists but is no drawing, the other does not exist. Both must fail before the control
  // changes its name or its picture.
  for (const QString& bad : {text, testsupport::homeDir() + QStringLiteral("/fehlt.dwg")}) {
    try {
      control.setDwgFileName(bad);
      ADD_FAILURE() << "no error for " << bad.toStdString();
    } catch (const ControlError& e) {
      EXPECT_EQ(e.subSystem(), QStringLiteral("DWGTHUMBNAIL"));
    }
    EXPECT_EQ(control.DwgFileName(), file);
    EXPECT_FALSE(control.preview().isNull());
  }

  // An empty name is no error: it clears the preview, and the control's back colour fills the
  // middle too.
  control.setDwgFileName(QString());
  EXPECT_TRUE(control.preview().isNull());
  EXPECT_EQ(control.rendered().pixel(60, 60), qRgb(0, 0, 255));
}

TEST(DwgThumbnail, TakesWindowsPathsThroughTheDriveTable) {
  const QString file = writeFile(QStringLiteral("NORD.DWG"), drawingWith("AC1015", [](quint32 at) {
                                   return previewSection(bitmapEntry(samplePicture()), at);
                                 }));
  DwgThumbnail control;
  // "C:" stands for the root; the name is found without regard to case.
  control.setDwgFileName(QStringLiteral("C:") + QString(file).replace(QLatin1Char('/'), QLatin1Char('\\')).replace(QStringLiteral("NORD.DWG"), QStringLiteral("nord.dwg")));
  // Compares the preview itself, not rendered(), so the control's size and scaling play no part.
  EXPECT_TRUE(samePixels(control.preview(), samplePicture()));
}

TEST(ControlFactory, CreatesTheThumbnailByProgIdUnlessItIsMissing) {
  QWidget container;
  container.resize(80, 54);
  QWidget* control = createControl(QStringLiteral("autocad.dwgthumbnailctrl.1"), &container);
  ASSERT_NE(qobject_cast<DwgThumbnail*>(control), nullptr);
  // The container owns the controls created in it and deletes them when it goes out of scope.
  EXPECT_EQ(control->parentWidget(), &container);
  EXPECT_NE(qobject_cast<DwgThumbnail*>(createControl(QStringLiteral("AutoCAD.DWGThumbnailCTRL"), &container)), nullptr);
  EXPECT_EQ(createControl(QStringLiteral("AutoCAD.HatchpatternCtrl.7"), &container), nullptr);
  EXPECT_EQ(createControl(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), nullptr), nullptr);

  // Switched off under the name with a version and on again under the name without one: both stand
  // for the same control.
  setControlMissing(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), true);
  EXPECT_EQ(createControl(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), &container), nullptr);
  setControlMissing(QStringLiteral("AutoCAD.DWGThumbnailCTRL"), false);
  EXPECT_NE(createControl(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), &container), nullptr);

  EXPECT_NE(qobject_cast<AcadColorCtrl*>(createControl(QStringLiteral("AutoCAD.AcadColorCtrl"), &container)), nullptr);
  setControlMissing(QStringLiteral("AutoCAD.AcadColorCtrl"), true);
  EXPECT_EQ(createControl(QStringLiteral("AutoCAD.AcadColorCtrl"), &container), nullptr);
  // The setting outlives this test, so it is put back for tests that run later in the same
  // process.
  setControlMissing(QStringLiteral("AutoCAD.AcadColorCtrl"), false);
}

TEST(DwgPreview, DrawsAPreviewThatIsAMetafileOnly) {
  for (bool placeable : {false, true}) {
    const QString file = writeFile(QStringLiteral("W.DWG"), drawingWith("AC1015", [&](quint32 at) {
                                     return sectionWith(3, testwmf::sampleMetafile(placeable), at);
                                   }));
    QString error;
    const QImage image = readDwgPreview(file, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    // the window of 200 x 100 units: the red rectangle in its middle, its
    // blue frame, white around it
    EXPECT_NEAR(double(image.width()) / image.height(), 2.0, 0.1) << placeable;
    // Positions are fractions of the picture, as the reader chooses its size in pixels. Times 200
    // and 100 they give logical units: (0.55, 0.35) is (110, 35), inside the rectangle from (50,
    // 20) to (150, 80) and about 20 units away from the diagonal.
    const auto at = [&](double x, double y) { return image.pixel(int(x * image.width()), int(y * image.height())); };
    EXPECT_EQ(at(0.55, 0.35), qRgb(255, 0, 0)) << placeable;
    EXPECT_EQ(at(0.5, 0.5), qRgb(0, 0, 255)) << "the diagonal, " << placeable;
    EXPECT_EQ(at(0.9, 0.1), qRgb(255, 255, 255)) << placeable;
    EXPECT_EQ(at(0.5, 0.2), qRgb(0, 0, 255)) << "the frame, " << placeable;
  }
  // A header that claims sizes the records do not have (libwmf allocates
  // by them) is set right before the metafile is drawn.
  QByteArray lying = testwmf::sampleMetafile();
  qToLittleEndian(quint32(0x40400101), lying.data() + 12); // the largest record
  qToLittleEndian(quint32(0x7FFFFFFF), lying.data() + 6);  // the size
  const QString lyingFile = writeFile(QStringLiteral("L.DWG"), drawingWith("AC1015", [&](quint32 at) { return sectionWith(3, lying, at); }));
  QString lyingError;
  EXPECT_FALSE(readDwgPreview(lyingFile, &lyingError).isNull()) << lyingError.toStdString();

  // A bitmap beside the metafile is what is shown.
  const QString both = writeFile(QStringLiteral("B.DWG"), drawingWith("AC1015", [](quint32 at) {
    // The metafile is listed first, so the bitmap must win by its kind and not by its place.
    return sectionWithEntries({{3, testwmf::sampleMetafile()}, {2, bitmapEntry(samplePicture())}}, at);
  }));
  QString error;
  EXPECT_TRUE(samePixels(readDwgPreview(both, &error), samplePicture()));
}

TEST(DwgPreview, ADamagedMetafileRaisesTheThumbnailsError) {
  const QByteArray good = testwmf::sampleMetafile();
  QByteArray longRecord = good;
  // The plain metafile header takes 18 bytes, so offset 18 holds the size of the first record,
  // counted in 16-bit words.
  qToLittleEndian(quint32(5000), longRecord.data() + 18); // the first record reaches past the end
  QByteArray noEnd = good;
  // The closing record is three words long, a size and a function number, so six bytes remove
  // exactly that record.
  noEnd.chop(6);
  QByteArray badHeader = good;
  badHeader[2] = 7;
  QByteArray emptyRecord = good;
  // A record of size 0 would never move a reader on to the next one, so it has to be refused and
  // not stepped over.
  qToLittleEndian(quint32(0), emptyRecord.data() + 18);
  const std::pair<const char*, QByteArray> cases[] = {
      {"a record past the end", longRecord}, {"no closing record", noEnd}, {"a header of the wrong size", badHeader},
      {"a record of no size", emptyRecord},  {"nothing", QByteArray(2, '\0')}};
  for (const auto& [what, wmf] : cases) {
    const QString file = writeFile(QStringLiteral("D.DWG"), drawingWith("AC1015", [&](quint32 at) { return sectionWith(3, wmf, at); }));
    QString error;
    EXPECT_TRUE(readDwgPreview(file, &error).isNull()) << what;
    EXPECT_TRUE(error.contains(QStringLiteral("beschädigt"))) << what << ": " << error.toStdString();
    DwgThumbnail control;
    EXPECT_THROW(control.setDwgFileName(file), ControlError) << what;
  }
}

TEST(AciPalette, ColoursAreAutoCADsIndexColours) {
  // The samples from 10 to 249 follow a rule: each ten turns the hue by 15 degrees, the last digit
  // darkens in pairs, and odd digits are half as saturated. Index 20 has hue 15, so green is 255 *
  // 15 / 60 = 63.75, cut to 63; index 15 has brightness 153 and its weaker parts are half of that,
  // 76.
  const struct {
    int index;
    QRgb rgb;
  } cases[] = {{1, qRgb(255, 0, 0)},      {2, qRgb(255, 255, 0)},   {5, qRgb(0, 0, 255)},     {7, qRgb(255, 255, 255)},
               {8, qRgb(128, 128, 128)},  {9, qRgb(192, 192, 192)}, {10, qRgb(255, 0, 0)},    {11, qRgb(255, 127, 127)},
               {12, qRgb(204, 0, 0)},     {15, qRgb(153, 76, 76)},  {19, qRgb(76, 38, 38)},   {20, qRgb(255, 63, 0)},
               {21, qRgb(255, 159, 127)}, {30, qRgb(255, 127, 0)},  {40, qRgb(255, 191, 0)},  {60, qRgb(191, 255, 0)},
               {61, qRgb(223, 255, 127)}, {130, qRgb(0, 255, 255)}, {140, qRgb(0, 191, 255)}, {170, qRgb(0, 0, 255)},
               {210, qRgb(255, 0, 255)},  {250, qRgb(51, 51, 51)},  {253, qRgb(130, 130, 130)}, {255, qRgb(255, 255, 255)}};
  for (const auto& c : cases) EXPECT_EQ(aciColor(c.index).rgb(), c.rgb) << c.index;
  // 0 and 256 are the meta colours of the control and have no RGB value of their own; -1 and 257
  // lie outside the range.
  for (int none : {0, 256, -1, 257}) EXPECT_FALSE(aciColor(none).isValid()) << none;
}

TEST(AciPalette, OffersTheMetaColoursOnlyWhenAllowedOrAddedAndReportsOnlyTheUsersChoice) {
  AcadColorCtrl control;
  control.resize(control.sizeHint());
  QSignalSpy changes(&control, &AcadColorCtrl::SelChange);
  EXPECT_EQ(control.GetSelColorIndex(), -1);
  control.SetSelColorIndex(5);
  EXPECT_EQ(control.GetSelColorIndex(), 5);
  EXPECT_EQ(changes.count(), 0) << "setting the selection raises no event";

  for (int meta : {AcadColorCtrl::ByBlock, AcadColorCtrl::ByLayer}) {
    EXPECT_FALSE(control.offers(meta)) << meta;
    EXPECT_TRUE(control.swatchRect(meta).isEmpty()) << meta;
  }
  // Choosing a colour that is not offered does not keep the old one: the selection goes from 5 to
  // none.
  control.SetSelColorIndex(0);
  EXPECT_EQ(control.GetSelColorIndex(), -1) << "a colour not offered";
  control.AddColorIndex(0);
  EXPECT_TRUE(control.offers(0));
  EXPECT_FALSE(control.offers(256));
  control.setAllowMetaColor(true);
  EXPECT_TRUE(control.offers(256));

  // every index of 1 to 256 and 0 has a swatch of its own
  QSet<qint64> centres;
  for (int i = 0; i <= 256; ++i) {
    const QRect r = control.swatchRect(i);
    ASSERT_FALSE(r.isEmpty()) << i;
    EXPECT_EQ(control.indexAt(r.center()), i);
    // Packs x into the upper and y into the lower 32 bits, so that the set counts different
    // points.
    centres.insert(qint64(r.center().x()) << 32 | r.center().y());
  }
  EXPECT_EQ(centres.size(), 257);

  QTest::mouseClick(&control, Qt::LeftButton, {}, control.swatchRect(142).center());
  EXPECT_EQ(control.GetSelColorIndex(), 142);
  // The first event of all: the calls to SetSelColorIndex above, and the one that cleared the
  // selection, raised none.
  EXPECT_EQ(changes.count(), 1);
  QTest::mouseClick(&control, Qt::LeftButton, {}, control.swatchRect(142).center());
  EXPECT_EQ(changes.count(), 1) << "the same colour again is no change";
  QTest::mouseClick(&control, Qt::LeftButton, {}, control.swatchRect(256).center());
  EXPECT_EQ(control.GetSelColorIndex(), 256);
  QTest::keyClick(&control, Qt::Key_Left);
  EXPECT_EQ(control.GetSelColorIndex(), 255);
  // Three changes by the user: the clicks on 142 and 256 and the key that moved to 255. The
  // repeated click on 142 is not counted.
  EXPECT_EQ(changes.count(), 3);
}

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/winpath/winpath.h"
#include "tests/support/buildspeed.h"
#include "tests/support/testhome.h"

using namespace winpath;

namespace {
void mapDrive(const QString& prefix, const QString& folder) {
  ASSERT_TRUE(registry::writeString(registry::Root::LocalMachine, QString::fromLatin1(kDriveTableKey), prefix, folder));
}
} // namespace

TEST(Winpath, ResolvesEveryComponentWithoutCase) {
  const QString root = testsupport::makeTempDir();
  testsupport::writeFile(root + "/Civitect/DBK/Civitect.INI", "x");
  testsupport::writeFile(root + "/Civitect/SYS/acad.pat", "x");

  EXPECT_EQ(toNative("C:" + QString(root).replace('/', '\\') + "\\CIVITECT\\dbk\\CIVITECT.INI"),
            root + "/Civitect/DBK/Civitect.INI");
  EXPECT_EQ(toNative(root + "/civitect/Sys/ACAD.PAT"), root + "/Civitect/SYS/acad.pat");
  // What does not exist yet keeps its spelling behind the part that does.
  EXPECT_EQ(toNative(root + "\\CIVITECT\\DBK\\NEU\\Datei.DBF"), root + "/Civitect/DBK/NEU/Datei.DBF");
}

TEST(Winpath, DriveLettersAndSharesMapThroughTheTable) {
  const QString share = testsupport::makeTempDir("share");
  testsupport::writeFile(share + "/Projekte/A/plan.dwg", "x");
  mapDrive("P:", share);
  mapDrive("\\\\server\\daten", share + "/Projekte");

  EXPECT_EQ(toNative("p:\\PROJEKTE\\a\\PLAN.DWG"), share + "/Projekte/A/plan.dwg");
  EXPECT_EQ(toNative("\\\\SERVER\\Daten\\a\\plan.dwg"), share + "/Projekte/A/plan.dwg");
  EXPECT_EQ(toNative("\\\\andere\\freigabe\\x"), QString()) << "an unmapped share does not exist";
  EXPECT_EQ(toNative("D:\\tmp"), QStringLiteral("/tmp")) << "an unmapped letter is the root";

  // Back to Windows form: the longest mapping wins.
  EXPECT_EQ(toWindows(share + "/Projekte/A"), QStringLiteral("\\\\server\\daten\\A"));
  EXPECT_EQ(toWindows(share + "/x"), QStringLiteral("P:\\x"));
  EXPECT_EQ(toWindows("/usr/bin"), QStringLiteral("C:\\usr\\bin"));
}

TEST(Winpath, CurrentFolderInWindowsForm) {
  const QString dir = testsupport::makeTempDir();
  ASSERT_TRUE(setCurrentDir(QString(dir).toUpper().replace('/', '\\')));
  EXPECT_EQ(QDir::currentPath(), dir);
  EXPECT_EQ(currentDrive(), "C");
  EXPECT_EQ(currentDir(), "C:" + QString(dir).replace('/', '\\'));
  EXPECT_FALSE(setCurrentDir(dir + "\\fehlt"));
}

TEST(Winpath, MasksMatchWithoutCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  const Case cases[] = {
      {"acad.pat", "*.PAT", true},   {"PLAN.DWG", "*.dwg", true},   {"plan.dwg.bak", "*.DWG", false},
      {"A1C.txt", "A?C.*", true},     {"README", "*.*", true},      {"Größe.txt", "GRÖSSE.TXT", false},
      {"größe.TXT", "GRÖßE.*", true}, {"x.dwg", "*", true},         {"ab", "a*b*", true},
      {"plan_01.dwg", "PLAN_??.DWG", true}, {"plan_1.dwg", "PLAN_??.DWG", false},
  };
  for (const Case& c : cases) EXPECT_EQ(matchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

// A name of any length is resolved in time that grows with its length:
// one long component in a folder of many entries, many components that
// stay, many that do not exist. Each keeps its spelling (nothing matches).
TEST(Winpath, LongNamesResolveInTimeLinearInTheirLength) {
  const QString root = testsupport::makeTempDir();
  for (int i = 0; i < 4000; ++i) testsupport::writeFile(root + QStringLiteral("/Eintrag%1.DBF").arg(i), "");
  const qsizetype length = 2 << 20;
  struct Case {
    const char* what;
    QString tail;
  };
  const Case cases[] = {
      {"one component", QString(2 * length, QLatin1Char('A'))},
      {"many \".\" components", QStringLiteral("./").repeated(length / 2) + QStringLiteral("Neu.DBF")},
      {"many missing folders", QStringLiteral("x/").repeated(length / 2) + QStringLiteral("Neu.DBF")},
  };
  for (const Case& c : cases) {
    QElapsedTimer clock;
    clock.start();
    const QString native = toNative(root + QLatin1Char('/') + c.tail);
    // generous: the quadratic resolution took minutes for these
    EXPECT_LT(clock.elapsed(), 10000 * testsupport::kBuildSlowdown) << c.what;
    EXPECT_TRUE(native == root + QLatin1Char('/') + c.tail) << c.what;
  }
}

TEST(Winpath, ANameLongerThanAPathIsRefusedWithoutRepeatingIt) {
  struct Case {
    const char* what;
    QString text;
    bool fits;
  };
  const QString umlaut = QStringLiteral("ä"); // two bytes
  const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // four bytes, two UTF-16 units
  const Case cases[] = {
      {"4096 ASCII bytes", QString(kLongestPath, QLatin1Char('a')), true},
      {"4097 ASCII bytes", QString(kLongestPath + 1, QLatin1Char('a')), false},
      {"2048 two-byte letters", umlaut.repeated(2048), true},
      {"2049 two-byte letters", umlaut.repeated(2049), false},
      {"1024 four-byte letters", clef.repeated(1024), true},
      {"1024 four-byte letters and one byte", clef.repeated(1024) + QLatin1Char('a'), false},
      {"16 MB", QString(16 << 20, QLatin1Char('a')), false},
      {"empty", QString(), true},
  };
  for (const Case& c : cases) {
    const QString why = lengthRefusal(c.text);
    EXPECT_EQ(why.isEmpty(), c.fits) << c.what;
    if (!c.fits) {
      EXPECT_TRUE(why.contains(QString::number(kLongestPath))) << why.toStdString();
      EXPECT_LT(why.size(), 200) << c.what;
    }
  }
}

// One plain name of a folder: what leads out of the folder, names it or
// names a drive is refused, and so is a control character; dots within a
// name, blanks and any other letter are part of it.
TEST(Winpath, APlainNameIsOneNameOfItsFolder) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"", false},          {".", false},          {"..", false},           {"a/b", false},
      {"/", false},         {"\\", false},         {"A\\B", false},         {"../OPFER", false},
      {"..\\OPFER", false}, {"/abs/OPFER", false}, {"C:OPFER", false},      {"Ortsmitte: 1. Änderung", false},
      {"Plan\nB", false},   {"Tab\tB", false},     {"Plan\rB", false},      {"Glocke\x07", false},
      {"Esc\x1b", false},   {"Del\x7f", false},    {"Abschnitt 1..3", true}, {"A..B", true},
      {"Stand..", true},    {"..Vorentwurf", true}, {"...", true},          {"Lageplan..dwg", true},
      {"B-Plan 2019", true}, {"Größe 10%", true},  {"Nord, Süd", true},     {"CVNT0002", true},
      {" ", true},          {".x", true},          {"Łódź", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isPlainName(QString::fromUtf8(c.name)), c.plain) << QString::fromUtf8(c.name).toStdString();
  // a control character beyond the first 32: NEL (U+0085)
  EXPECT_FALSE(isPlainName(QStringLiteral("A") + QChar(0x85) + QStringLiteral("B")));
}

#include <QDir>
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/winpath/winpath.h"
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

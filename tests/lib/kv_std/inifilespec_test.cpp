#include <gtest/gtest.h>

#include "lib/kv_std/inifilespec.h"
#include "tests/support/testhome.h"

namespace {

const char kIni[] =
    "; Civitect settings\r\n"
    "[System]\r\n"
    "Logging = 1\r\n"
    "LoadMap=\"1\"\r\n"
    "\r\n"
    "[ACAD]\r\n"
    "; seconds\r\n"
    "Timeout=45 Sekunden\r\n"
    "Profil=Märkisch\r\n"
    "\r\n"
    "[system]\r\n"
    "Logging=0\r\n";

} // namespace

TEST(IniFileSpec, ReadsSectionsAndKeysWithoutCase) {
  const QString dir = testsupport::makeTempDir();
  testsupport::writeFile(dir + "/Civitect.INI", kIni);
  IniFileSpec ini(dir + "/CIVITECT.ini");
  EXPECT_EQ(ini.fileName(), dir + "/Civitect.INI");
  EXPECT_EQ(ini.GETINT("SYSTEM", "logging"), 1) << "the first of two sections wins";
  EXPECT_EQ(ini.GETSTRING("System", "LoadMap"), "1") << "quotes are removed";
  EXPECT_EQ(ini.GETINT("acad", "TIMEOUT"), 45);
  EXPECT_EQ(ini.GETSTRING("ACAD", "Timeout"), "45 Sekunden");
  EXPECT_EQ(ini.GETSTRING("ACAD", "Profil"), "Märkisch");
  EXPECT_EQ(ini.GETSTRING("ACAD", "Fehlt"), "");
  EXPECT_EQ(ini.GETINT("Fehlt", "Timeout"), 0);
  EXPECT_EQ(ini.GETSTRING("ACAD", "; seconds"), "") << "comments are no keys";

  IniFileSpec missing(dir + "/nicht.ini");
  EXPECT_FALSE(missing.exists());
  EXPECT_EQ(missing.GETINT("System", "Logging"), 0);
}

// Writes keep comments, order, line ends and the encoding the file was read in.
class IniRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(IniRoundTrip, WritesChangeOnlyTheirLines) {
  const bool utf8 = GetParam();
  QByteArray original(kIni);
  if (!utf8) original.replace("Märkisch", "M\xE4rkisch"); // Windows-1252
  const QString dir = testsupport::makeTempDir();
  testsupport::writeFile(dir + "/Civitect.INI", original);

  IniFileSpec ini(dir + "/Civitect.INI");
  EXPECT_EQ(ini.GETSTRING("ACAD", "Profil"), "Märkisch");
  ASSERT_TRUE(ini.WriteString("acad", "PROFIL", "Übersicht"));
  ASSERT_TRUE(ini.WriteInt("ACAD", "Prototyp", 7));
  ASSERT_TRUE(ini.WriteString("Verzeichnisse", "AutoCAD", "C:\\Programme\\AutoCAD"));

  QByteArray expected(kIni);
  expected.replace("Profil=Märkisch\r\n", "Profil=Übersicht\r\nPrototyp=7\r\n");
  expected += "\r\n[Verzeichnisse]\r\nAutoCAD=C:\\Programme\\AutoCAD\r\n";
  if (!utf8) expected.replace("Übersicht", "\xDC" "bersicht");
  EXPECT_EQ(testsupport::readFile(dir + "/Civitect.INI"), expected);

  IniFileSpec again(dir + "/civitect.ini");
  EXPECT_EQ(again.GETSTRING("ACAD", "Profil"), "Übersicht");
  EXPECT_EQ(again.GETINT("ACAD", "Prototyp"), 7);
}

INSTANTIATE_TEST_SUITE_P(Encodings, IniRoundTrip, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Utf8" : "Windows1252"; });

TEST(IniFileSpec, SeesChangesMadeByOthersAndCreatesNewFiles) {
  const QString dir = testsupport::makeTempDir();
  IniFileSpec ini(dir + "/Neu.ini");
  ASSERT_TRUE(ini.WriteString("System", "Logging", "1"));
  EXPECT_EQ(testsupport::readFile(dir + "/Neu.ini"), QByteArray("[System]\r\nLogging=1\r\n"));
  testsupport::writeFile(dir + "/Neu.ini", "[System]\nLogging=12\nExtra=ja\n");
  EXPECT_EQ(ini.GETINT("System", "Logging"), 12);
  ASSERT_TRUE(ini.WriteString("System", "Extra", "nein"));
  EXPECT_EQ(testsupport::readFile(dir + "/Neu.ini"), QByteArray("[System]\nLogging=12\nExtra=nein\n"));
}

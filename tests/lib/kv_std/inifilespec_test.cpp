/*
 * Checks IniFileSpec against real files in temporary folders: a test writes bytes, reads or
 * changes them through the class, then compares the values and often the exact bytes left on disk.
 * The sample text kIni feeds many of the tests, and small encoders turn it into encodings that
 * must survive a write or must be refused. The parameterised suites run one body over a table of
 * encodings, of undecodable files or of damaged ones. The last test sets two writers against one
 * another through the lock of wholefile, so there the order of locking, reading, starting the
 * thread and saving matters.
 */
#include <functional>
#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

#include "lib/kv_std/inifilespec.h"
#include "platform/codepage/cp1252.h"
#include "platform/wholefile/wholefile.h"
#include "tests/support/testhome.h"

namespace {

// The irregularities are wanted: spaces around one equals sign, a quoted value, a number followed
// by a word, a comment inside a section, a letter outside ASCII, and a second section that differs
// from the first in case alone. Tests compare whole files with this text and one cuts it at a
// fixed length, so a change here reaches them too.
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
  // The path differs from the name on disk in case; fileName() must give the name the file really
  // has.
  IniFileSpec ini(dir + "/CIVITECT.ini");
  EXPECT_EQ(ini.fileName(), dir + "/Civitect.INI");
  EXPECT_EQ(ini.GETINT("SYSTEM", "logging"), 1) << "the first of two sections wins";
  EXPECT_EQ(ini.GETSTRING("System", "LoadMap"), "1") << "quotes are removed";
  // GETINT takes the leading digits, so "45 Sekunden" gives 45, while GETSTRING below returns the
  // whole value.
  EXPECT_EQ(ini.GETINT("acad", "TIMEOUT"), 45);
  EXPECT_EQ(ini.GETSTRING("ACAD", "Timeout"), "45 Sekunden");
  EXPECT_EQ(ini.GETSTRING("ACAD", "Profil"), "Märkisch");
  EXPECT_EQ(ini.GETSTRING("ACAD", "Fehlt"), "");
  // Timeout exists, but in [ACAD]: a key is not looked for outside the section asked for, and a
  // missing number reads as 0.
  EXPECT_EQ(ini.GETINT("Fehlt", "Timeout"), 0);
  EXPECT_EQ(ini.GETSTRING("ACAD", "; seconds"), "") << "comments are no keys";

  // A missing file is no error for a reader: the object can be built and its values read as
  // missing keys do.
  IniFileSpec missing(dir + "/nicht.ini");
  EXPECT_FALSE(missing.exists());
  EXPECT_EQ(missing.GETINT("System", "Logging"), 0);
}

// Writes keep comments, order, line ends and the encoding the file was read in.
struct IniEncoding {
  const char* name;
  // Returns the whole file content, mark included, so one function makes both the input file and
  // the expected result.
  std::function<QByteArray(const QByteArray& utf8)> encode;
};

// Builds the bytes by hand so that byte order and mark can be chosen apart. The loop runs over
// UTF-16 code units: "Ü" is 00DC, which gives DC 00 in little endian and 00 DC in big endian. An
// ASCII letter always brings a zero byte.
QByteArray utf16(const QByteArray& utf8, bool bigEndian, bool mark) {
  QByteArray bytes;
  if (mark) bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
  for (QChar c : QString::fromUtf8(utf8)) {
    const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
    bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
  }
  return bytes;
}

// "ä" shrinks from the two bytes C3 A4 to the single byte E4. Followed by "r", as in "Märkisch",
// that is not valid UTF-8, so the sample cannot pass for a UTF-8 file.
QByteArray windows1252(const QByteArray& utf8) {
  return QByteArray::fromStdString(codepage::utf8ToCp1252(utf8.toStdString()));
}

// Big endian is absent because it belongs to the refused files in kUnreadable. The names become
// parts of test names, where googletest accepts letters, digits and underscores, without
// duplicates.
const IniEncoding kEncodings[] = {
    {"Utf8", [](const QByteArray& t) { return t; }},
    {"Utf8WithMark", [](const QByteArray& t) { return "\xEF\xBB\xBF" + t; }},
    {"Windows1252", windows1252},
    {"Utf16WithMark", [](const QByteArray& t) { return utf16(t, false, true); }},
};

// googletest finds this by argument lookup and prints the name for a parameter instead of the raw
// bytes of the struct.
void PrintTo(const IniEncoding& e, std::ostream* os) { *os << e.name; }

class IniRoundTrip : public ::testing::TestWithParam<IniEncoding> {};

TEST_P(IniRoundTrip, WritesChangeOnlyTheirLines) {
  const IniEncoding& encoding = GetParam();
  const QString dir = testsupport::makeTempDir();
  testsupport::writeFile(dir + "/Civitect.INI", encoding.encode(kIni));

  IniFileSpec ini(dir + "/Civitect.INI");
  EXPECT_EQ(ini.GETSTRING("ACAD", "Profil"), "Märkisch");
  // Section and key are given in another case than in the file. The existing line must be found
  // and keep its spelling "Profil"; a second line would break the comparison below.
  ASSERT_TRUE(ini.WriteString("acad", "PROFIL", "Übersicht"));
  // A new key goes behind the last key of its section, before the blank line that ends it, and a
  // new section goes to the end of the file after a blank line.
  ASSERT_TRUE(ini.WriteInt("ACAD", "Prototyp", 7));
  ASSERT_TRUE(ini.WriteString("Verzeichnisse", "AutoCAD", "C:\\Programme\\AutoCAD"));

  // The expected text is put together in UTF-8, where the replacement can match, and encoded as a
  // whole afterwards.
  QByteArray expected(kIni);
  expected.replace("Profil=Märkisch\r\n", "Profil=Übersicht\r\nPrototyp=7\r\n");
  expected += "\r\n[Verzeichnisse]\r\nAutoCAD=C:\\Programme\\AutoCAD\r\n";
  EXPECT_EQ(testsupport::readFile(dir + "/Civitect.INI"), encoding.encode(expected));

  // A second object has nothing in memory from the writes, so these values come from the disk.
  IniFileSpec again(dir + "/civitect.ini");
  EXPECT_EQ(again.GETSTRING("ACAD", "Profil"), "Übersicht");
  EXPECT_EQ(again.GETINT("ACAD", "Prototyp"), 7);
}

INSTANTIATE_TEST_SUITE_P(Encodings, IniRoundTrip, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileSpec, AValueTheFilesEncodingCannotHoldIsRefused) {
  const QString dir = testsupport::makeTempDir();
  const QByteArray original = windows1252(kIni);
  testsupport::writeFile(dir + "/Civitect.INI", original);
  IniFileSpec ini(dir + "/Civitect.INI");
  // Windows-1252 has "ó" but neither "Ł" nor "ź". One letter without a place refuses the whole
  // value.
  EXPECT_FALSE(ini.WriteString("ACAD", "Profil", "Łódź"));
  EXPECT_TRUE(ini.lastError().contains(dir + "/Civitect.INI")) << ini.lastError().toStdString();
  EXPECT_EQ(testsupport::readFile(dir + "/Civitect.INI"), original) << "written with \"?\" in its place";
  // The refused value must not stay in the object either, and the next successful write clears the
  // error.
  EXPECT_EQ(ini.GETSTRING("ACAD", "Profil"), "Märkisch");
  EXPECT_TRUE(ini.WriteString("ACAD", "Profil", "Köln"));
  EXPECT_EQ(ini.lastError(), "");
}

// A file the reader cannot decode reads as empty, is said once, and is never
// written.
struct UnreadableIni {
  const char* name;
  QByteArray bytes;
  // A part of the German message the handler must receive; it tells the kinds of damage apart.
  const char* reason;
};

// Without a mark, UTF-16 shows itself by the zero bytes beside its ASCII letters, hence the same
// reason as for zero bytes in plain text. An odd number of bytes cannot be split into units of
// two.
const UnreadableIni kUnreadable[] = {
    {"Utf16BigEndian", utf16(kIni, true, true), "UTF-16 Big Endian"},
    {"Utf16BigEndianWithoutItsMark", utf16(kIni, true, false), "Nullbytes"},
    {"Utf16LittleEndianWithoutItsMark", utf16(kIni, false, false), "Nullbytes"},
    {"ZeroBytesInText", QByteArray("[System]\r\nLogging=1\r\n") + QByteArray(3, '\0') + "\x01\x02", "Nullbytes"},
    {"Utf16MarkOverAnOddCount", QByteArray("\xFF\xFE[\x00S"), "UTF-16"},
};

void PrintTo(const UnreadableIni& c, std::ostream* os) { *os << c.name; }

class IniUnreadable : public ::testing::TestWithParam<UnreadableIni> {};

TEST_P(IniUnreadable, IsSaidAndNeverWritten) {
  const UnreadableIni& c = GetParam();
  const QString file = testsupport::makeTempDir() + "/Civitect.INI";
  testsupport::writeFile(file, c.bytes);
  QStringList said;
  // Set before the first object opens the file, and put back before the ASSERT below, which may
  // leave the test: the lambda refers to the local list.
  const auto previous = wholefile::setUnreadableHandler([&](const QString& t) { said << t; });

  IniFileSpec ini(file);
  EXPECT_EQ(ini.GETSTRING("System", "Logging"), "");
  // A second object on the same path fails as well, yet the list must still hold one message at
  // the end.
  EXPECT_EQ(IniFileSpec(file).GETINT("System", "Logging"), 0);
  EXPECT_FALSE(ini.WriteString("System", "Logging", "1"));
  EXPECT_TRUE(ini.lastError().contains(file)) << ini.lastError().toStdString();
  EXPECT_EQ(testsupport::readFile(file), c.bytes);
  wholefile::setUnreadableHandler(previous);
  ASSERT_EQ(said.size(), 1) << "said once";
  EXPECT_TRUE(said.first().contains(file)) << said.first().toStdString();
  EXPECT_TRUE(said.first().contains(QString::fromUtf8(c.reason))) << said.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(SettingsFiles, IniUnreadable, ::testing::ValuesIn(kUnreadable),
                         [](const auto& info) { return std::string(info.param.name); });

// What a crash or an editor leaves that can still be read loses nothing in
// a write: every line of it stays.
class IniDamagedButReadable : public ::testing::TestWithParam<std::pair<const char*, QByteArray>> {};

TEST_P(IniDamagedButReadable, KeepsEveryLineInAWrite) {
  const QByteArray original = GetParam().second;
  const QString file = testsupport::makeTempDir() + "/Civitect.INI";
  testsupport::writeFile(file, original);
  IniFileSpec ini(file);
  ASSERT_TRUE(ini.WriteString("Neu", "Wert", "1")) << ini.lastError().toStdString();
  const QByteArray written = testsupport::readFile(file);
  // The new section may only be appended. That also holds for a file whose last line has no line
  // end.
  EXPECT_TRUE(written.startsWith(original)) << written.toStdString();
  EXPECT_EQ(IniFileSpec(file).GETSTRING("Neu", "Wert"), "1");
}

// The first 60 bytes of kIni end right after the "[" of "[ACAD]": 59 bytes up to and including the
// blank line, plus one.
INSTANTIATE_TEST_SUITE_P(SettingsFiles, IniDamagedButReadable,
                         ::testing::Values(std::make_pair("Empty", QByteArray()),
                                           std::make_pair("CutMidLine", QByteArray(kIni).left(60)),
                                           std::make_pair("BytesOfNoText", QByteArray("[A]\r\nx=\x81\x8D\xFF\xC3\r\n"))),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(IniFileSpec, SeesChangesMadeByOthersAndCreatesNewFiles) {
  const QString dir = testsupport::makeTempDir();
  IniFileSpec ini(dir + "/Neu.ini");
  ASSERT_TRUE(ini.WriteString("System", "Logging", "1"));
  // A new file gets CRLF line ends and no blank line before its first section.
  EXPECT_EQ(testsupport::readFile(dir + "/Neu.ini"), QByteArray("[System]\r\nLogging=1\r\n"));
  // The same object must notice this change from outside and then follow the file's new LF line
  // ends in its own write.
  testsupport::writeFile(dir + "/Neu.ini", "[System]\nLogging=12\nExtra=ja\n");
  EXPECT_EQ(ini.GETINT("System", "Logging"), 12);
  ASSERT_TRUE(ini.WriteString("System", "Extra", "nein"));
  EXPECT_EQ(testsupport::readFile(dir + "/Neu.ini"), QByteArray("[System]\nLogging=12\nExtra=nein\n"));
}

// What would be read back as other lines is refused, and the file stays.
TEST(IniFileSpec, ALineBreakOrAnEqualsSignInANameIsRefused) {
  const QString dir = testsupport::makeTempDir();
  testsupport::writeFile(dir + "/Civitect.INI", kIni);
  IniFileSpec ini(dir + "/Civitect.INI");
  const struct {
    const char* section;
    const char* key;
    const char* value;
    const char* reason;
  } cases[] = {{"ACAD", "Profil", "Köln\r\n[System]\r\nLogging=9", "er enthält einen Zeilenumbruch"},
               {"ACAD", "Profil", "Köln\nBonn", "er enthält einen Zeilenumbruch"},
               {"ACAD", "Pro=fil", "Köln", "der Name enthält einen Zeilenumbruch oder ein \"=\""},
               {"AC\nAD", "Profil", "Köln", "der Name enthält einen Zeilenumbruch oder ein \"=\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
    EXPECT_TRUE(ini.lastError().contains(c.reason)) << ini.lastError().toStdString();
    EXPECT_TRUE(ini.lastError().contains(dir + "/Civitect.INI")) << ini.lastError().toStdString();
    // One object runs through all the cases, so a refused write must leave neither the file nor
    // the next attempt affected.
    EXPECT_EQ(testsupport::readFile(dir + "/Civitect.INI"), QByteArray(kIni));
  }
  EXPECT_EQ(ini.GETINT("System", "Logging"), 1);
}

// Another program (another workstation) that holds the file's lock reads it,
// changes it and replaces it; a write meanwhile waits for it and so keeps
// its change, instead of being replaced by a copy that lacks it.
TEST(IniFileSpec, AWriteWaitsForAnotherWriterAndKeepsItsChange) {
  const QString dir = testsupport::makeTempDir();
  const QString path = dir + "/Civitect.INI";
  testsupport::writeFile(path, kIni);
  std::atomic<bool> written = false;
  // Declared outside the block because it must be joined after the lock is released; joining
  // inside would wait for a write that itself waits for the lock.
  std::thread writer;
  {
    const wholefile::Lock other(path);
    ASSERT_TRUE(other.held());
    // Read before the writer starts, so this copy lacks "Köln". Saved over a write that had not
    // waited, it would wipe that write out.
    const QByteArray read = testsupport::readFile(path);
    writer = std::thread([&] {
      IniFileSpec ini(path);
      EXPECT_TRUE(ini.WriteString("ACAD", "Profil", "Köln")) << ini.lastError().toStdString();
      written = true;
    });
    // Gives the thread time to reach the lock; a writer that ignored it would normally be done by
    // then.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(written) << "the write did not wait for the lock";
    ASSERT_TRUE(wholefile::save(path, read + "[Andere]\r\nWert=1\r\n"));
  }
  writer.join();
  // Both changes survive only if the waiting writer reads the file after it has the lock, not
  // before.
  IniFileSpec ini(path);
  EXPECT_EQ(ini.GETSTRING("ACAD", "Profil"), "Köln");
  EXPECT_EQ(ini.GETSTRING("Andere", "Wert"), "1") << "the other program's change was lost";
}

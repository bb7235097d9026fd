// The hive files: what a crash, another program or a hostile hand leaves in
// them loses no setting and stops no program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include "platform/registry/hivetext.h"
#include "platform/registry/registry.h"
#include "platform/wholefile/wholefile.h"
#include "tests/support/printto.h"
#include "tests/support/testhome.h"

using namespace registry;

namespace {

// The root is left out, because the registry calls take it as a separate argument; in a hive's
// text it stands in front of this path.
const QString kKey = QStringLiteral("Software\\Terravid\\Civitect\\Korvalis6");

QString hive() { return hiveFile(Root::CurrentUser); }

// Collects what the registry says of files it cannot read.
class Notices {
public:
  // setUnreadableHandler returns the handler it replaces, so installing this one and keeping the
  // old one is a single step. The lambda holds this, so the object must stay where it is while
  // installed.
  Notices() : m_previous(wholefile::setUnreadableHandler([this](const QString& t) { m_texts << t; })) {}
  // Puts the old handler back before m_texts is destroyed, since a destructor's body runs before
  // its members go; a later notice cannot reach a dead list.
  ~Notices() { wholefile::setUnreadableHandler(m_previous); }
  const QStringList& texts() const { return m_texts; }

private:
  // Declared before m_previous, whose initialiser installs the handler: members are built in this
  // order, so the list exists before the first notice can come in.
  QStringList m_texts;
  wholefile::UnreadableHandler m_previous;
};

// Makes the registry read the hive file again, as after another program's
// change: what a write left on the disk is what is read.
void readAgainFromDisk() { testsupport::writeFile(hive(), testsupport::readFile(hive())); }

QByteArray utf16(const QByteArray& utf8, bool bigEndian, bool mark) {
  const QString text = QString::fromUtf8(utf8);
  QByteArray bytes;
  if (mark) bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
  for (QChar c : text) {
    // ü is U+00FC, so lo is FC and hi is 00: little-endian writes FC 00, big-endian 00 FC.
    const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
    bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
  }
  return bytes;
}

const QByteArray kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
const QByteArray kSettings = kHeader +
                             "[HKEY_CURRENT_USER\\Software\\Terravid\\Civitect\\Korvalis6]\r\n"
                             "\"WorkDir\"=\"C:\\\\Civitect\\\\DBK\\\\\"\r\n"
                             "\"Name\"=\"Dr. Müller\"\r\n\r\n";

// The root is not counted as a level: deepKey(2, 3) gives HKEY_CURRENT_USER\kkk\kkk.
QByteArray deepKey(int levels, int nameLength) {
  QByteArray path = "HKEY_CURRENT_USER";
  const QByteArray name(nameLength, 'k');
  for (int i = 0; i < levels; ++i) path += '\\' + name;
  return path;
}

struct UnreadableCase {
  // Becomes part of the test's name, where GoogleTest takes only letters, digits and underscores,
  // and no name twice.
  const char* name;
  QByteArray bytes;
  const char* reason; // a piece of the German reason
};

const UnreadableCase kUnreadable[] = {
    {"Utf16BigEndian", utf16(kSettings, true, true), "UTF-16 Big Endian"},
    {"Utf16LittleEndianWithoutItsMark", utf16(kSettings, false, false), "Nullbytes"},
    {"JunkBytes", QByteArray("\x89PNG\r\n\x1a\n\xde\xad\xbe\xef\r\n"), "Kopfzeile"},
    {"Windows1252InAVersion5File", kHeader + "[HKEY_CURRENT_USER\\Software]\r\n\"Name\"=\"Dr. M\xfcller\"\r\n",
     "kein UTF-8"},
    {"Empty", QByteArray(), "leer"},
    {"CutMidLine", kSettings.left(kSettings.indexOf("ller\"")), "mitten in einer Zeile"},
    {"CutInAHexValue", kHeader + "[HKEY_CURRENT_USER\\Software]\r\n\"Bin\"=hex:01,02,\\\r\n", "Zeile 4 endet mitten"},
    {"ALineNoExportHas", kSettings + "Name=Müller\r\n", "Zeile 7"},
    {"KeyDeeperThanWindowsAllows", kHeader + "[" + deepKey(20000, 1) + "]\r\n\"x\"=\"1\"\r\n", "20000 Ebenen"},
    {"KeyNameLongerThanWindowsAllows", kHeader + "[" + deepKey(1, 256) + "]\r\n", "256 Zeichen"},
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableHive : public ::testing::TestWithParam<UnreadableCase> {};

// The hive is set aside unchanged under a name the message gives, and the
// registry starts it empty: the next write cannot take a setting with it.
TEST_P(UnreadableHive, IsSetAsideUnchangedAndSaid) {
  const UnreadableCase& c = GetParam();
  testsupport::writeFile(hive(), c.bytes);
  Notices notices;

  EXPECT_EQ(readValue(Root::CurrentUser, kKey, QStringLiteral("WorkDir")), std::nullopt);
  const QString aside = hive() + QStringLiteral(".unlesbar");
  EXPECT_EQ(testsupport::readFile(aside), c.bytes);
  EXPECT_TRUE(QFileInfo::exists(aside));
  ASSERT_EQ(notices.texts().size(), 1);
  const QString said = notices.texts().first();
  EXPECT_TRUE(said.contains(hive() + QStringLiteral(" kann nicht gelesen werden"))) << said.toStdString();
  EXPECT_TRUE(said.contains(aside)) << said.toStdString();
  EXPECT_TRUE(said.contains(QString::fromUtf8(c.reason))) << said.toStdString();

  // The write starts a new hive; the bytes set aside and the count of notices must stay as they
  // were.
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, QStringLiteral("Language"), QStringLiteral("DEUTSCH")));
  EXPECT_EQ(testsupport::readFile(aside), c.bytes);
  EXPECT_EQ(notices.texts().size(), 1) << "said once";

  // A second damaged file goes beside the first.
  testsupport::writeFile(hive(), c.bytes);
  // The new damage replaced the hive that held Language, so a value found here would come from
  // memory instead of the disk.
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, QStringLiteral("Language")), std::nullopt);
  EXPECT_EQ(testsupport::readFile(aside + QStringLiteral("-2")), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(SettingsFiles, UnreadableHive, ::testing::ValuesIn(kUnreadable),
                         [](const auto& info) { return std::string(info.param.name); });

// Can share the name UnreadableHive with the parameterised fixture because that suite runs under
// the prefix SettingsFiles/, so the two do not mix fixtures in one suite. A hive that can be
// neither read nor moved reads as empty and refuses writes, for a write would replace the only
// copy.
TEST(UnreadableHive, ThatCannotBeSetAsideIsNeverWritten) {
  const QByteArray junk = utf16(kSettings, true, true);
  testsupport::writeFile(hive(), junk);
  // Where the hive's lock file goes stands a folder: nothing can be set aside.
  ASSERT_TRUE(QDir().mkpath(hive() + QStringLiteral(".lock")));
  Notices notices;

  EXPECT_EQ(readValue(Root::CurrentUser, kKey, QStringLiteral("WorkDir")), std::nullopt);
  const Status status = writeString(Root::CurrentUser, kKey, QStringLiteral("Language"), QStringLiteral("DEUTSCH"));
  EXPECT_FALSE(status.ok);
  EXPECT_TRUE(status.error.contains(hive())) << status.error.toStdString();
  EXPECT_EQ(testsupport::readFile(hive()), junk);
  ASSERT_FALSE(notices.texts().isEmpty());
  EXPECT_TRUE(notices.texts().first().contains(hive())) << notices.texts().first().toStdString();
}

// ------------------------------------------------------------------- REGEDIT4

TEST(Regedit4Hive, IsReadAndWrittenBackAsWindows1252) {
  // One byte stands for one character here, in hex(1) too: 53 74 72 61 df 65 is Straße, 0d 0a the
  // line break, 32 the 2, and the last 00 ends the text without belonging to it.
  const QByteArray ansi = "REGEDIT4\r\n\r\n"
                          "[HKEY_CURRENT_USER\\Software\\Terravid\\Civitect\\Korvalis6]\r\n"
                          "\"Name\"=\"Dr. M\xfcller\"\r\n"
                          "\"Zeilen\"=hex(1):53,74,72,61,df,65,0d,0a,32,00\r\n\r\n";
  testsupport::writeFile(hive(), ansi);

  EXPECT_EQ(readValue(Root::CurrentUser, kKey, QStringLiteral("Name")), QVariant(QStringLiteral("Dr. Müller")));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, QStringLiteral("Zeilen")), QVariant(QStringLiteral("Straße\r\n2")));
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, QStringLiteral("Ort"), QStringLiteral("Köln")));
  const QByteArray written = testsupport::readFile(hive());
  EXPECT_TRUE(written.startsWith("REGEDIT4\r\n")) << written.toStdString();
  EXPECT_TRUE(written.contains("\"Name\"=\"Dr. M\xfcller\"\r\n")) << written.toStdString();
  EXPECT_TRUE(written.contains("\"Ort\"=\"K\xf6ln\"\r\n")) << written.toStdString();
  EXPECT_TRUE(written.contains("\"Zeilen\"=hex(1):53,74,72,61,df,65,0d,0a,32,00\r\n")) << written.toStdString();
  readAgainFromDisk();
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, QStringLiteral("Name")), QVariant(QStringLiteral("Dr. Müller")));

  // What Windows-1252 cannot hold is refused, never written as "?".
  const QByteArray before = testsupport::readFile(hive());
  // Windows-1252 has ó but neither Ł nor ź.
  const Status refused = writeString(Root::CurrentUser, kKey, QStringLiteral("Ort"), QStringLiteral("Łódź"));
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.error.contains(hive())) << refused.error.toStdString();
  EXPECT_EQ(testsupport::readFile(hive()), before);
  // The refused value must not linger in memory either: a read still gives the old one.
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, QStringLiteral("Ort")), QVariant(QStringLiteral("Köln")));
}

// ---------------------------------------------------------------- hostile sizes

struct HostileCase {
  const char* name;
  std::function<QByteArray()> file;
  std::function<void(qint64 fileSize)> check; // after a write
};

const HostileCase kHostile[] = {
    {"DeepestKeyWindowsAllows",
     [] { return kHeader + "[" + deepKey(kMaxKeyDepth, kMaxKeyNameLength) + "]\r\n\"x\"=\"1\"\r\n\r\n"; },
     [](qint64 fileSize) {
       // Each level written with its whole path would make 33 MB of it.
       EXPECT_LT(testsupport::readFile(hive()).size(), 2 * fileSize);
       readAgainFromDisk();
       // Taking the fields from 1 on drops HKEY_CURRENT_USER, since the calls take the root apart
       // from the path.
       const QString deepest = QString::fromLatin1(deepKey(kMaxKeyDepth, kMaxKeyNameLength)).section(u'\\', 1);
       EXPECT_EQ(readValue(Root::CurrentUser, deepest, QStringLiteral("x")), QVariant(QStringLiteral("1")));
       // Fields 0 to 99 are the first 100 levels, a key the input names only as part of the longer
       // path: parents must come into being with their child.
       EXPECT_TRUE(keyExists(Root::CurrentUser, deepest.section(u'\\', 0, 99)));
     }},
    {"ManySiblingKeys",
     [] {
       QByteArray text = kHeader;
       for (int i = 0; i < 40000; ++i) text += "[HKEY_CURRENT_USER\\Software\\Geschwister\\Schluessel" + QByteArray::number(i) + "]\r\n\r\n";
       return text;
     },
     [](qint64) {
       readAgainFromDisk();
       const QStringList names = subKeyNames(Root::CurrentUser, QStringLiteral("Software\\Geschwister"));
       ASSERT_EQ(names.size(), 40000);
       // Order of the file, not of the alphabet: sorted as text, Schluessel9999 would come last.
       EXPECT_EQ(names.last(), QStringLiteral("Schluessel39999"));
     }},
    {"LongHexValue",
     [] {
       QByteArray text = kHeader + "[HKEY_CURRENT_USER\\Software]\r\n\"Bin\"=hex:00,\\\r\n";
       for (int i = 0; i < 200000; ++i) text += "  ab,\\\r\n";
       return text + "  ff\r\n\r\n";
     },
     [](qint64) {
       readAgainFromDisk();
       const QString bin = readValue(Root::CurrentUser, QStringLiteral("Software"), QStringLiteral("Bin"))->toString();
       // The value comes back as one line, with backslashes, line ends and indents gone: 7
       // characters for the start up to the first comma, then 200000 times 3 for ab and its comma,
       // then 2 for ff, 600009 in all.
       EXPECT_EQ(bin.size(), qsizetype(QStringLiteral("hex:00,").size() + 200000 * 3 + 2));
       EXPECT_TRUE(bin.startsWith(QStringLiteral("hex:00,ab,ab,")));
       EXPECT_TRUE(bin.endsWith(QStringLiteral("ab,ff")));
     }},
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileHive : public ::testing::TestWithParam<HostileCase> {};

// Read and written back in time and space in proportion to the file.
TEST_P(HostileHive, IsReadAndWrittenInProportionToItsSize) {
  const HostileCase& c = GetParam();
  const QByteArray file = c.file();
  testsupport::writeFile(hive(), file);
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, QStringLiteral("Language"), QStringLiteral("DEUTSCH")));
  EXPECT_FALSE(QFileInfo::exists(hive() + QStringLiteral(".unlesbar"))) << "a readable file was set aside";
  c.check(file.size());
}

INSTANTIATE_TEST_SUITE_P(SettingsFiles, HostileHive, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryBounds, KeysBeyondWindowsBoundsAreRefusedNamingTheRoot) {
  const QString tooDeep = QStringList(kMaxKeyDepth + 1, QStringLiteral("k")).join(u'\\');
  const Status deep = createKey(Root::CurrentUser, tooDeep);
  EXPECT_FALSE(deep.ok);
  EXPECT_TRUE(deep.error.contains(QStringLiteral("HKEY_CURRENT_USER"))) << deep.error.toStdString();
  EXPECT_FALSE(writeString(Root::CurrentUser, QString(kMaxKeyNameLength + 1, u'n'), QStringLiteral("x"), QStringLiteral("1")).ok);
  // A hive is text made of lines, so a line break inside a key or value name would split the
  // name's line; both are refused.
  EXPECT_FALSE(writeString(Root::CurrentUser, QStringLiteral("Software\\Zeilen\nUmbruch"), QStringLiteral("x"), QStringLiteral("1")).ok);
  EXPECT_FALSE(writeString(Root::CurrentUser, kKey, QStringLiteral("Wert\r\nName"), QStringLiteral("1")).ok);
  EXPECT_TRUE(createKey(Root::CurrentUser, QStringList(kMaxKeyDepth, QStringLiteral("k")).join(u'\\')).ok);
}

// ----------------------------------------------------------- texts with a zero

class TextWithAZero : public ::testing::TestWithParam<QString> {};

TEST_P(TextWithAZero, SurvivesAWrite) {
  const QString text = GetParam();
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, QStringLiteral("Text"), text));
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, QStringLiteral("Danach"), QStringLiteral("1")));
  readAgainFromDisk();
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, QStringLiteral("Text")), QVariant(text));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, QStringLiteral("Danach")), QVariant(QStringLiteral("1")));
}

// The lengths are given because fromUtf16 would otherwise stop at the first zero. In Ende with 5
// units the zero is part of the text and must not be taken for the terminator.
INSTANTIATE_TEST_SUITE_P(SettingsFiles, TextWithAZero,
                         ::testing::Values(QString::fromUtf16(u"a\0b\rc", 5), QString::fromUtf16(u"a\0b", 3),
                                           QString::fromUtf16(u"\0", 1), QString::fromUtf16(u"Ende\0", 5)));

TEST(TextWithAZero, WrittenByAnotherProgramSurvivesOurWrite) {
  // "a", NUL, "b", CR, "c" as regedit exports it
  testsupport::writeFile(hive(), kHeader + "[HKEY_CURRENT_USER\\Software]\r\n"
                                           "\"T\"=hex(1):61,00,00,00,62,00,0d,00,63,00,00,00\r\n\r\n");
  ASSERT_TRUE(writeString(Root::CurrentUser, QStringLiteral("Software"), QStringLiteral("Danach"), QStringLiteral("1")));
  readAgainFromDisk();
  // Read as little-endian pairs, 61 00, 00 00, 62 00, 0d 00 and 63 00 are the five units of the
  // text; the sixth pair, 00 00, is the terminator and is dropped.
  EXPECT_EQ(readValue(Root::CurrentUser, QStringLiteral("Software"), QStringLiteral("T")),
            QVariant(QString::fromUtf16(u"a\0b\rc", 5)));
}

} // namespace

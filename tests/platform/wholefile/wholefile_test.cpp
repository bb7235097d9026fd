// Settings files on a full disk: a save that cannot be completed leaves the
// old file exactly as it was and no temporary file beside it, and says so in
// German, naming the file. The disk is made full with a file-size limit in a
// child process (tests/support/filesizelimit.h). Copies, reading a file
// whole for a caller, what writers killed half-way leave, and marks of work
// under way.
#include <QDir>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/kv_std/inifilespec.h"
#include "platform/disk/disk.h"
#include "platform/registry/registry.h"
#include "platform/wholefile/wholefile.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/forked.h"
#include "tests/support/testhome.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using testsupport::SaveOutcome;

namespace {

constexpr qint64 kLimit = 8192;
const QString kKey = QStringLiteral("Software\\Terravid\\Civitect\\Korvalis6");
// A value that makes each file outgrow the limit.
const QString kBigValue = QString(3000, u'x');

// A user hive of about 10 KB.
QString filledHive() {
  for (int i = 0; i < 200; ++i)
    EXPECT_TRUE(registry::writeString(registry::Root::CurrentUser, kKey + QStringLiteral("\\Projekte"),
                                      QStringLiteral("Projekt%1").arg(i),
                                      QStringLiteral("C:\\PROJEKTE\\Bebauungsplan Nr. %1\\").arg(i)));
  return registry::hiveFile(registry::Root::CurrentUser);
}

// A Civitect.INI of 45 sections, about 10 KB.
QString filledIni() {
  QByteArray text;
  for (int s = 0; s < 45; ++s) {
    text += "[Abschnitt" + QByteArray::number(s) + "]\r\n";
    for (int k = 0; k < 10; ++k) text += "Schluessel" + QByteArray::number(k) + "=Wert " + QByteArray::number(k) + "\r\n";
    text += "\r\n";
  }
  const QString path = testsupport::makeTempDir() + QStringLiteral("/Civitect.INI");
  testsupport::writeFile(path, text);
  return path;
}

SaveOutcome writeHiveValue(const QString& data) {
  const registry::Status status = registry::writeString(registry::Root::CurrentUser, kKey, QStringLiteral("Neu"), data);
  return {status.ok, status.error};
}

SaveOutcome writeIniValue(const QString& file, const QString& data) {
  IniFileSpec ini(file);
  const bool ok = ini.WriteString(QStringLiteral("Neu"), QStringLiteral("Wert"), data);
  return {ok, ini.lastError()};
}

struct FullDiskCase {
  const char* name;
  std::function<QString()> prepare; // writes the old file, larger than the limit; its path
  std::function<SaveOutcome(const QString& file, qint64 limit)> save;
};

const FullDiskCase kFullDiskCases[] = {
    {"HiveThroughTheRegistry", filledHive,
     [](const QString&, qint64 limit) {
       return testsupport::saveUnderFileSizeLimit(limit, [] { return writeHiveValue(kBigValue); });
     }},
    {"HiveThroughCivitectReg", filledHive,
     [](const QString&, qint64 limit) {
       return testsupport::runUnderFileSizeLimit(limit, QStringLiteral(CIVITECT_REG),
                                                 {QStringLiteral("add"), QStringLiteral("HKCU\\") + kKey,
                                                  QStringLiteral("Neu"), kBigValue});
     }},
    {"IniFile", filledIni,
     [](const QString& file, qint64 limit) {
       return testsupport::saveUnderFileSizeLimit(limit, [file] { return writeIniValue(file, kBigValue); });
     }},
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, LeavesTheOldFileAsItWasAndSaysSo) {
  const FullDiskCase& c = GetParam();
  const QString file = c.prepare();
  const QByteArray before = testsupport::readFile(file);
  ASSERT_GT(before.size(), kLimit);

  const SaveOutcome outcome = c.save(file, kLimit);
  EXPECT_FALSE(outcome.ok) << "a save cut at the limit was reported as done";
  EXPECT_TRUE(outcome.message.contains(file)) << outcome.message.toStdString();
  EXPECT_TRUE(outcome.message.contains(QStringLiteral("Die Datei ist zu groß"))) << outcome.message.toStdString();
  EXPECT_EQ(testsupport::readFile(file), before) << "the old file was replaced";
  const QFileInfo info(file);
  EXPECT_EQ(QDir(info.absolutePath()).entryList({QLatin1Char('.') + info.fileName() + QStringLiteral(".*")},
                                                QDir::Files | QDir::Hidden),
            QStringList()) << "a temporary file was left behind";

  // With room on the disk the same save goes through.
  EXPECT_TRUE(c.save(file, 1 << 30).ok);
  EXPECT_NE(testsupport::readFile(file), before);
}

INSTANTIATE_TEST_SUITE_P(SettingsFiles, FullDisk, ::testing::ValuesIn(kFullDiskCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WholeFile, ACopyKeepsTheSourcesPermissionsAndALinkStays) {
  const QString dir = testsupport::makeTempDir();
  testsupport::writeFile(dir + QStringLiteral("/quelle.dwg"), "neu");
  QFile::setPermissions(dir + QStringLiteral("/quelle.dwg"), QFile::ReadOwner | QFile::WriteOwner);
  testsupport::writeFile(dir + QStringLiteral("/ziel.dwg"), "alt");
  ASSERT_TRUE(QFile::link(dir + QStringLiteral("/ziel.dwg"), dir + QStringLiteral("/verweis.dwg")));

  ASSERT_TRUE(wholefile::copy(dir + QStringLiteral("/quelle.dwg"), dir + QStringLiteral("/verweis.dwg")));
  EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/verweis.dwg")).isSymLink()) << "the link was replaced by a file";
  EXPECT_EQ(testsupport::readFile(dir + QStringLiteral("/ziel.dwg")), QByteArray("neu"));
  EXPECT_EQ(QFile::permissions(dir + QStringLiteral("/ziel.dwg")) & 0x0FFF,
            QFile::permissions(dir + QStringLiteral("/quelle.dwg")) & 0x0FFF);

  const wholefile::Result missing = wholefile::copy(dir + QStringLiteral("/fehlt.dwg"), dir + QStringLiteral("/ziel.dwg"));
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.error.contains(dir + QStringLiteral("/fehlt.dwg"))) << missing.error.toStdString();
  EXPECT_EQ(testsupport::readFile(dir + QStringLiteral("/ziel.dwg")), QByteArray("neu"));
}

// A file is read for a caller only when it is a regular file no larger than
// the caller's limit; anything else is refused, naming it, before a byte is
// read and without waiting for it (a FIFO's open or read would wait for a
// writer that never comes). A copy reads its source so too.
TEST(WholeFile, OnlyARegularFileWithinTheLimitIsRead) {
  const QString dir = testsupport::makeTempDir();
  testsupport::writeFile(dir + QStringLiteral("/text.txt"), "Erste Zeile\r\nZweite");
  {
    QFile large(dir + QStringLiteral("/gross.txt"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(qint64(300) << 20)); // sparse
  }
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0666), 0);
  QDir(dir).mkdir(QStringLiteral("ordner"));
  struct Case {
    const char* name;
    const char* refusal; // empty: read
  };
  const Case cases[] = {
      {"text.txt", ""},
      {"gross.txt", "Sie ist mit 314572800 Bytes größer als die 1048576 Bytes, die ich auf einmal lese."},
      {"fifo", "Das ist keine Datei, sondern eine Named Pipe (FIFO)."},
      {"ordner", "Das ist keine Datei, sondern ein Ordner."},
      {"fehlt.txt", "kann nicht gelesen werden: Die Datei oder das Verzeichnis wurde nicht gefunden."},
  };
  for (const Case& c : cases) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
    QByteArray bytes("vorher");
    const wholefile::Result read = wholefile::read(path, 1 << 20, &bytes);
    if (!*c.refusal) {
      EXPECT_TRUE(read.ok) << read.error.toStdString();
      EXPECT_EQ(bytes, QByteArray("Erste Zeile\r\nZweite"));
      continue;
    }
    EXPECT_FALSE(read.ok) << c.name;
    EXPECT_TRUE(read.error.contains(path) && read.error.contains(QString::fromUtf8(c.refusal))) << read.error.toStdString();
    EXPECT_TRUE(bytes.isEmpty()) << c.name;
  }
  const wholefile::Result copied = wholefile::copy(dir + QStringLiteral("/fifo"), dir + QStringLiteral("/kopie"));
  EXPECT_FALSE(copied.ok);
  EXPECT_TRUE(copied.error.contains(QStringLiteral("Named Pipe (FIFO)"))) << copied.error.toStdString();
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/kopie")));
}

TEST(WholeFile, UnreadableFilesAreSaidOnceAndReachALateHandler) {
  wholefile::reportUnreadable(QStringLiteral("Ich kann die Datei /a/b.ini nicht lesen."));
  wholefile::reportUnreadable(QStringLiteral("Ich kann die Datei /a/b.ini nicht lesen."));
  QStringList said;
  const auto previous = wholefile::setUnreadableHandler([&](const QString& text) { said << text; });
  EXPECT_EQ(said, QStringList{QStringLiteral("Ich kann die Datei /a/b.ini nicht lesen.")});
  wholefile::reportUnreadable(QStringLiteral("Ich kann die Datei /a/c.ini nicht lesen."));
  EXPECT_EQ(said.size(), 2);
  wholefile::setUnreadableHandler(previous);
}

// Runs `work` in a child process that is then killed (SIGKILL), as a
// program killed in the middle of its work.
void killedAfter(const std::function<void()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    work();
    ::kill(::getpid(), SIGKILL);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_GT(testsupport::waitChild(pid, testsupport::kWaitMs, status), 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed";
}

QStringList hiddenIn(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A temporary file whose writer was killed goes; one whose writer is at work
// stays, and its save still succeeds.
TEST(WholeFile, LeftoversOfKilledWritersGoAWritersAtWorkStay) {
  const QString dir = testsupport::makeTempDir();
  const QString file = dir + QStringLiteral("/Civitect.INI");
  testsupport::writeFile(file, "alt");
  killedAfter([&] {
    auto* writer = new wholefile::Writer(file); // killed with it, never ended
    writer->write("halb");
  });
  ASSERT_EQ(hiddenIn(dir).size(), 2) << hiddenIn(dir).join(' ').toStdString();
  // another file's temporary file and a name that only looks alike stay
  testsupport::writeFile(dir + QStringLiteral("/.Civitect.INI.lock"), "");
  testsupport::writeFile(dir + QStringLiteral("/.Andere.INI.0000000000abc"), "");

  wholefile::Writer atWork(file);
  ASSERT_TRUE(atWork.write("neu"));
  EXPECT_EQ(wholefile::removeLeftovers(file), 1);
  EXPECT_EQ(hiddenIn(dir).size(), 4) << hiddenIn(dir).join(' ').toStdString();
  ASSERT_TRUE(atWork.commit());
  EXPECT_EQ(testsupport::readFile(file), QByteArray("neu"));
  EXPECT_EQ(hiddenIn(dir), (QStringList{".Andere.INI.0000000000abc", ".Civitect.INI.lock", "Civitect.INI"}));
  EXPECT_EQ(wholefile::removeLeftovers(file), 0);
}

// A mark is put in place whole and taken only once its maker has stopped;
// it is never replaced, and its removal inside an operation waits for the
// operation's end.
TEST(WholeFile, AMarkIsTakenOnlyOnceItsMakerStopped) {
  const QString dir = testsupport::makeTempDir();
  const QString held = dir + QStringLiteral("/arbeit.mark");
  auto [mark, made] = wholefile::Mark::make(held, "eins");
  ASSERT_TRUE(made) << made.error.toStdString();
  EXPECT_EQ(testsupport::readFile(held), QByteArray("eins"));
  EXPECT_FALSE(wholefile::Mark::take(held)) << "its maker is at work";
  const auto [again, refused] = wholefile::Mark::make(held, "zwei");
  EXPECT_FALSE(refused);
  EXPECT_FALSE(again.held());
  EXPECT_EQ(testsupport::readFile(held), QByteArray("eins"));

  const QString left = dir + QStringLiteral("/abgebrochen.mark");
  killedAfter([&] { new std::pair<wholefile::Mark, wholefile::Result>(wholefile::Mark::make(left, "drei")); });
  std::optional<wholefile::Mark> taken = wholefile::Mark::take(left);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->bytes(), QByteArray("drei"));
  EXPECT_FALSE(wholefile::Mark::take(left)) << "taken once";
  taken->remove();
  EXPECT_FALSE(QFile::exists(left));
  EXPECT_FALSE(wholefile::Mark::take(left));

  {
    disk::Operation operation;
    mark.remove();
    EXPECT_TRUE(QFile::exists(held)) << "gone before the work is on the disk";
    operation.finish();
  }
  EXPECT_FALSE(QFile::exists(held));
  EXPECT_EQ(hiddenIn(dir), QStringList()) << "a temporary file stayed";
}

} // namespace

// The archive class: packing under bare names, replacing an archive only
// when the new one is whole, unpacking atomically, refusing entries that
// would leave the extraction folder, and checking the sizes an archive
// states instead of trusting them. Hostile archives are made with Python's
// zipfile, as another program would make them, or by craftzip.py, which
// writes whatever sizes it is told.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/zip/fabzipfile.h"
#include "tests/support/craftzip.h"
#include "tests/support/forked.h"
#include "tests/support/killharness.h"

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file; a test that must
// tell the two apart has to check that the file exists.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper only: the failure is recorded, but the calling test runs
// on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// Every name in `dir`, hidden ones too, sorted.
QStringList listing(const QString& dir) {
  // Hidden is needed so that a leftover temporary file with a leading dot shows up in the checks
  // that a folder is unchanged; sorting by name makes the result independent of the order on disk.
  QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  return names;
}

// Writes an archive with Python's zipfile: `entries` are (name, content).
void pythonZip(const QString& archive, const QList<std::pair<QString, QByteArray>>& entries) {
  // The content travels as hex, so zero bytes, quotes and line breaks survive being part of Python
  // source. The name becomes a single-quoted literal with its backslashes doubled, which Python
  // turns back into single ones; it must therefore hold no quote and no line break. zipfile stores
  // such names as given, "../evil.txt" included, and does not compress unless told to.
  QString script = QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n");
  for (const auto& [name, content] : entries)
    script += QStringLiteral("z.writestr(%1, bytes.fromhex('%2'))\n")
                  .arg(QStringLiteral("'") + QString(name).replace(QLatin1String("\\"), QLatin1String("\\\\")) +
                           QStringLiteral("'"),
                       QString::fromLatin1(content.toHex()));
  script += QStringLiteral("z.close()\n");
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, archive});
  // waitForFinished is also false when the process never started, so the exit code is looked at
  // only after it.
  ASSERT_TRUE(p.waitForFinished(30000)) << "python3 writing " << archive.toStdString();
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Gives each test a temporary folder of its own: work holds two source files, out/inner is the
// folder to unpack into. The extra level matters, because an entry that climbs one step with "../"
// would land in out, still inside the temporary folder, where a listing can find it.
class Zip : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("work"));
    QDir(dir.path()).mkpath(QStringLiteral("out/inner"));
    work = dir.filePath(QStringLiteral("work"));
    out = dir.filePath(QStringLiteral("out/inner"));
    // 5000 bytes and the 12 of "end of table" make the 5012 that the packing test expects. The
    // memo's length of 7 is given explicitly because it contains a zero byte, at which a plain C
    // string would end.
    writeFile(work + QStringLiteral("/PROJEKTE.DBF"), QByteArray(5000, 'd') + "end of table");
    writeFile(work + QStringLiteral("/PROJEKTE.FPT"), QByteArray("memo\0\1\2", 7));
  }
  QTemporaryDir dir;
  QString work, out;
};

// The archive is read back by FabZipFile and also by unzip, so a mistake shared by the class's own
// writer and reader would still show.
TEST_F(Zip, PacksUnderBareNamesAndUnpacksTheSameBytes) {
  const QString archive = dir.filePath(QStringLiteral("Export.PED"));
  FabZipFile zip(archive);
  zip.FILESARG().ADD(work + QStringLiteral("/PROJEKTE.DBF"));
  zip.FILESARG().ADD(work + QStringLiteral("/PROJEKTE.FPT"));
  ASSERT_TRUE(zip.ADD()) << zip.errorString().toStdString();

  // A second object has to take its answers from the file on disk, not from anything the writing
  // object still holds.
  FabZipFile read(archive);
  EXPECT_EQ(read.FILESCOUNT(), 2);
  const QList<FABZIPDIRENTRY> entries = read.CONTENTS();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].FILENAME, "PROJEKTE.DBF");
  EXPECT_EQ(entries[0].size, 5012);
  EXPECT_EQ(entries[1].FILENAME, "PROJEKTE.FPT");

  // unzip, written by others, sees the same two entries
  QProcess unzip;
  // -Z1 prints the bare entry names, one to a line, in the archive's order, so the comparison also
  // fixes the order in which the files were added.
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
  ASSERT_TRUE(unzip.waitForFinished(30000)) << "unzip -Z1";
  EXPECT_EQ(unzip.readAllStandardOutput(), "PROJEKTE.DBF\nPROJEKTE.FPT\n");

  read.setEXTRACTDIR(out);
  ASSERT_TRUE(read.EXTRACT()) << read.errorString().toStdString();
  EXPECT_EQ(listing(out), (QStringList{"PROJEKTE.DBF", "PROJEKTE.FPT"})) << "no temporary file is left";
  EXPECT_EQ(readFile(out + QStringLiteral("/PROJEKTE.DBF")), readFile(work + QStringLiteral("/PROJEKTE.DBF")));
  EXPECT_EQ(readFile(out + QStringLiteral("/PROJEKTE.FPT")), readFile(work + QStringLiteral("/PROJEKTE.FPT")));
}

// OLD.TXT must be gone afterwards: ADD builds the archive from its file list alone and does not
// merge into the one it finds. The stale entry of the same name must not remain as a second one
// either.
TEST_F(Zip, AReplacedArchiveIsWrittenAnew) {
  const QString archive = dir.filePath(QStringLiteral("Export.PED"));
  pythonZip(archive, {{QStringLiteral("OLD.TXT"), "old"}, {QStringLiteral("PROJEKTE.DBF"), "stale"}});
  FabZipFile zip(archive);
  zip.FILESARG().ADD(work + QStringLiteral("/PROJEKTE.DBF"));
  ASSERT_TRUE(zip.ADD()) << zip.errorString().toStdString();
  const QList<FABZIPDIRENTRY> entries = FabZipFile(archive).CONTENTS();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].FILENAME, "PROJEKTE.DBF");

  // a plain table under the archive's name (the other export form) is replaced too
  writeFile(archive, "a plain table, no archive");
  // The same object is used again, so its file list has to survive a successful ADD; the count of
  // one shows that the file was not listed twice.
  ASSERT_TRUE(zip.ADD()) << zip.errorString().toStdString();
  EXPECT_EQ(FabZipFile(archive).FILESCOUNT(), 1);
}

// Each refusal must give a reason and leave the old bytes in place. The listing at the end would
// reveal a temporary file left beside the archive by one of the cases.
TEST_F(Zip, RefusedListsWriteNothing) {
  const QString archive = dir.filePath(QStringLiteral("Export.PED"));
  writeFile(archive, "previous");
  struct Case {
    const char* what;
    QStringList files;
  };
  // The missing file stands second, after one that could be packed, so a writer that starts before
  // checking the whole list would be caught. In the last case the two paths differ as text, but
  // both reduce to the bare name PROJEKTE.DBF, and two entries of one name could not be unpacked
  // side by side.
  const QList<Case> cases = {
      {"an empty list", {}},
      {"a missing file", {work + QStringLiteral("/PROJEKTE.DBF"), work + QStringLiteral("/FEHLT.FPT")}},
      {"a folder", {work}},
      {"one bare name twice", {work + QStringLiteral("/PROJEKTE.DBF"), dir.filePath(QStringLiteral("work/../work/PROJEKTE.DBF"))}},
  };
  for (const Case& c : cases) {
    FabZipFile zip(archive);
    for (const QString& f : c.files) zip.FILESARG().ADD(f);
    EXPECT_FALSE(zip.ADD()) << c.what;
    EXPECT_FALSE(zip.errorString().isEmpty()) << c.what;
    EXPECT_EQ(readFile(archive), "previous") << c.what;
  }
  EXPECT_EQ(listing(dir.path()), (QStringList{"Export.PED", "out", "work"}));
}

TEST_F(Zip, AFailedWriteKeepsTheOldArchiveAndLeavesNoHalfFile) {
  const QString archive = dir.filePath(QStringLiteral("Export.PED"));
  writeFile(archive, "previous");
  // a table far larger than the file size this process may write
  QByteArray big(4 << 20, 0);
  for (int i = 0; i < big.size(); ++i) big[i] = char((i * 7919) ^ (i >> 9));
  writeFile(work + QStringLiteral("/PROJEKTE.DBF"), big);
  // The file size limit is set in a child process, because there it cannot hinder the test program
  // itself.
  const pid_t child = fork();
  if (child == 0) {
    // By default SIGXFSZ ends the process at the first write beyond the limit. Ignored, it lets
    // the write fail with an error that ADD can report.
    signal(SIGXFSZ, SIG_IGN);
    // 256 * 1024 is 262144 bytes against a table of 4194304. The limit bites only while the packed
    // table stays above it, which is why the table is not one repeated byte: deflate would shrink
    // that to a few KiB.
    rlimit limit{256 * 1024, 256 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    FabZipFile zip(archive);
    zip.FILESARG().ADD(work + QStringLiteral("/PROJEKTE.DBF"));
    const bool added = zip.ADD();
    // An assertion failing in the child would not reach the parent, so the result travels as the
    // exit status. _exit also skips the destructors; otherwise the child's copy of dir would
    // delete the folder the parent checks next.
    _exit(!added && !zip.errorString().isEmpty() ? 0 : 1);
  }
  ASSERT_TRUE(testsupport::childSucceeds(child, "the write beyond the file-size limit"))
      << "ADD must fail and say why";
  EXPECT_EQ(readFile(archive), "previous");
  EXPECT_EQ(listing(dir.path()), (QStringList{"Export.PED", "out", "work"}));
}

TEST_F(Zip, EntriesInFoldersAreUnpackedUnderTheirBareNames) {
  const QString archive = dir.filePath(QStringLiteral("alt.PED"));
  pythonZip(archive, {{QStringLiteral("CIVITECT/DBK/"), ""},
                      {QStringLiteral("CIVITECT/DBK/PROJEKTE.DBF"), "table"},
                      {QStringLiteral("CIVITECT\\DBK\\PROJEKTE.FPT"), "memo"}});
  FabZipFile zip(archive);
  // The folder entry counts as an entry but gives no file, since nothing is left of
  // "CIVITECT/DBK/" after its last separator. The third name is separated by backslashes, which
  // must be cut just like slashes.
  EXPECT_EQ(zip.FILESCOUNT(), 3);
  zip.setEXTRACTDIR(out);
  ASSERT_TRUE(zip.EXTRACT()) << zip.errorString().toStdString();
  EXPECT_EQ(listing(out), (QStringList{"PROJEKTE.DBF", "PROJEKTE.FPT"}));
  EXPECT_EQ(readFile(out + QStringLiteral("/PROJEKTE.FPT")), "memo");
}

TEST_F(Zip, EntriesThatLeaveTheFolderAreRefusedBeforeAnythingIsWritten) {
  // The names climb at once, climb after a step down, climb with backslashes, start at the root,
  // or start with a drive, with and without a backslash. "a/../../evil.txt" goes one level in and
  // two out, so it ends one above the folder although it does not begin with "..".
  const QStringList hostile = {QStringLiteral("../evil.txt"), QStringLiteral("a/../../evil.txt"),
                               QStringLiteral("..\\evil.txt"), QStringLiteral("/tmp/evil.txt"),
                               QStringLiteral("C:\\evil.txt"), QStringLiteral("C:evil.txt")};
  for (const QString& name : hostile) {
    SCOPED_TRACE(name.toStdString());
    const QString archive = dir.filePath(QStringLiteral("hostile.zip"));
    QFile::remove(archive);
    // the good entry comes first: it must not be written either
    pythonZip(archive, {{QStringLiteral("PROJEKTE.DBF"), "table"}, {name, "evil"}});
    FabZipFile zip(archive);
    zip.setEXTRACTDIR(out);
    // With overwriting allowed, a file already in the way cannot be the cause of the refusal; it
    // has to come from the name.
    zip.EXTRACTOPTIONS().OVERWRITE = true;
    EXPECT_FALSE(zip.EXTRACT());
    // The message has to quote the entry's name as it stands in the archive, backslashes included,
    // not a shortened or converted form.
    EXPECT_TRUE(zip.errorString().contains(name)) << zip.errorString().toStdString();
    EXPECT_TRUE(listing(out).isEmpty()) << listing(out).join(' ').toStdString();
    // "../evil.txt" seen from out/inner would land in out, so out must still hold nothing but
    // inner.
    EXPECT_EQ(listing(dir.filePath(QStringLiteral("out"))), QStringList{"inner"});
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil.txt")));
  }
}

TEST_F(Zip, ExistingFilesAreReplacedOnlyWithOverwrite) {
  const QString archive = dir.filePath(QStringLiteral("a.zip"));
  pythonZip(archive, {{QStringLiteral("PROJEKTE.DBF"), "new table"}, {QStringLiteral("PROJEKTE.FPT"), "new memo"}});
  writeFile(out + QStringLiteral("/PROJEKTE.FPT"), "old memo");
  FabZipFile zip(archive);
  zip.setEXTRACTDIR(out);
  // The file in the way belongs to the second entry, yet the first must not be written: the target
  // names have to be checked for all entries before the first one is unpacked.
  EXPECT_FALSE(zip.EXTRACT());
  EXPECT_EQ(listing(out), QStringList{"PROJEKTE.FPT"}) << "nothing written, not even the first entry";
  EXPECT_EQ(readFile(out + QStringLiteral("/PROJEKTE.FPT")), "old memo");
  // The same object tries again after its failure, so a refused EXTRACT must leave it usable.
  zip.EXTRACTOPTIONS().OVERWRITE = true;
  ASSERT_TRUE(zip.EXTRACT()) << zip.errorString().toStdString();
  EXPECT_EQ(readFile(out + QStringLiteral("/PROJEKTE.FPT")), "new memo");
  EXPECT_EQ(readFile(out + QStringLiteral("/PROJEKTE.DBF")), "new table");
}

TEST_F(Zip, DamagedAndForeignFilesAreReportedAndWriteNothing) {
  // no archive at all: a plain table, and a missing file
  const QString plain = dir.filePath(QStringLiteral("plain.PED"));
  writeFile(plain, QByteArray(600, '\x03'));
  // libzip's reasons in German words
  const std::pair<QString, const char*> files[] = {{plain, "Die Datei ist kein ZIP-Archiv"},
                                                   {dir.filePath(QStringLiteral("missing.PED")), "Die Datei wurde nicht gefunden"}};
  for (const auto& [file, reason] : files) {
    FabZipFile zip(file);
    // A count of 0 alone could mean an empty archive; the reason is read before EXTRACT is called,
    // so counting must set it by itself.
    EXPECT_EQ(zip.FILESCOUNT(), 0);
    EXPECT_EQ(zip.errorString(), QStringLiteral("Das Archiv %1 kann nicht gelesen werden: %2").arg(file, QString::fromUtf8(reason)));
    zip.setEXTRACTDIR(out);
    EXPECT_FALSE(zip.EXTRACT());
  }
  // a stored entry whose bytes were changed after writing: the CRC fails
  const QString archive = dir.filePath(QStringLiteral("crc.zip"));
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_STORED)\n"
                          "z.writestr('A.TXT', b'first')\nz.writestr('B.TXT', b'0123456789'*10)\nz.close()\n"),
           archive});
  ASSERT_TRUE(p.waitForFinished(30000));
  QByteArray bytes = readFile(archive);
  // Stored entries lie uncompressed in the file, so the digits can be found as plain text. Byte 5
  // of them, the digit 5, becomes X: all sizes stay true and only the checksum can tell. indexOf
  // gives -1 when nothing is found, and 0 is impossible because an entry header comes before the
  // data.
  const qsizetype at = bytes.indexOf("0123456789");
  ASSERT_GT(at, 0);
  bytes[at + 5] = 'X';
  writeFile(archive, bytes);
  FabZipFile zip(archive);
  EXPECT_EQ(zip.FILESCOUNT(), 2);
  zip.setEXTRACTDIR(out);
  EXPECT_FALSE(zip.EXTRACT());
  EXPECT_EQ(zip.errorString(), QStringLiteral("Das Archiv %1 ist beschädigt: die Datei B.TXT ist nicht lesbar (Die "
                                              "Prüfsumme stimmt nicht).")
                                   .arg(archive));
  // A.TXT is sound and comes first, so it must not stay behind when B.TXT turns out to be
  // unreadable.
  EXPECT_TRUE(listing(out).isEmpty()) << listing(out).join(' ').toStdString();
}

// Archives whose entries are not what they state, or are not there: each is
// refused, the message names the archive and the reason, and the folder is
// left as it was (nothing of the good entry before the bad one either).
struct LyingCase {
  const char* name; // of the test
  const char* what;
  // One specification per entry in craftZip's notation: parts separated by commas, where stated=
  // gives a size that need not fit the data, and missing names an entry whose content is not in
  // the archive.
  QStringList entries;
  // the message; %1 the archive, %2 the folder, %3 the free bytes there
  std::function<QString()> message;
};

// Takes the folders from Zip and the case from WithParamInterface, so each case runs as a test of
// its own with an empty folder to unpack into.
class LyingArchive : public Zip, public ::testing::WithParamInterface<LyingCase> {};

TEST_P(LyingArchive, IsRefusedNamingTheArchiveAndTheReason) {
  const LyingCase& c = GetParam();
  const QString archive = dir.filePath(QStringLiteral("Fremd.PED"));
  testsupport::craftZip(archive, c.entries);
  ASSERT_TRUE(QFileInfo::exists(archive));
  FabZipFile zip(archive);
  zip.setEXTRACTDIR(out);
  zip.EXTRACTOPTIONS().OVERWRITE = true;
  EXPECT_FALSE(zip.EXTRACT()) << c.what;
  // the free bytes (%3) change while the test runs: any number stands for them
  const QStringList parts = c.message().replace(QStringLiteral("%1"), archive).replace(QStringLiteral("%2"), out).split(QStringLiteral("%3"));
  // The message is cut at %3 before it is escaped: dots and brackets of the text match themselves,
  // while the gap accepts a number such as 1.048.576. A message without %3 stays one part, and the
  // anchors then demand exactly that text.
  QStringList escaped;
  for (const QString& part : parts) escaped << QRegularExpression::escape(part);
  const QRegularExpression expected(QLatin1Char('^') + escaped.join(QStringLiteral("[0-9.]+")) + QLatin1Char('$'));
  EXPECT_TRUE(expected.match(zip.errorString()).hasMatch()) << c.what << ": " << zip.errorString().toStdString();
  EXPECT_TRUE(listing(out).isEmpty()) << c.what << ": " << listing(out).join(' ').toStdString();
}

// "Tabelle" is 7 bytes and "Memo" 4. 67108864 zeros are 64 MiB against 1000 stated bytes.
// 1125899906842624 is 2 to the power of 50, and with the memo's 4 bytes the message says
// 1.125.899.906.842.628: the stated sizes are added up before anything is unpacked.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LyingArchive,
    ::testing::Values(
        LyingCase{"PastItsSize", "an entry that unpacks past its stated size",
                  {"name=PROJEKTE.DBF,data=text:Tabelle", "name=PROJEKTE.FPT,data=zeros:67108864,stated=1000"},
                  [] { return QStringLiteral("Das Archiv %1 ist beschädigt: die Datei PROJEKTE.FPT ist größer als "
                                             "angegeben (1.000 Bytes)."); }},
        LyingCase{"ShortOfItsSize", "an entry that ends short of its stated size",
                  {"name=PROJEKTE.DBF,data=text:Tabelle,stated=5000", "name=PROJEKTE.FPT,data=text:Memo"},
                  [] { return QStringLiteral("Das Archiv %1 ist beschädigt: die Datei PROJEKTE.DBF ist kürzer als "
                                             "angegeben (7 von 5.000 Bytes)."); }},
        LyingCase{"APetabyte", "an entry stated as a petabyte",
                  {"name=PROJEKTE.DBF,data=text:Tabelle,stated=1125899906842624", "name=PROJEKTE.FPT,data=text:Memo"},
                  [] { return QStringLiteral("Das Archiv %1 ist größer als der freie Speicherplatz: es entpackt "
                                             "1.125.899.906.842.628 Bytes, im Ordner %2 sind nur %3 Bytes frei."); }},
        LyingCase{"BeyondTheBound", "entries beyond what any table holds",
                  {"name=PROJEKTE.DBF,data=text:Tabelle,stated=5368709120", "name=PROJEKTE.FPT,data=text:Memo"},
                  [] {
                    // on a file system with less free space the free space refuses it first
                    if (QStorageInfo(QDir::tempPath()).bytesAvailable() < qint64(5368709124))
                      return QStringLiteral("Das Archiv %1 ist größer als der freie Speicherplatz: es entpackt "
                                            "5.368.709.124 Bytes, im Ordner %2 sind nur %3 Bytes frei.");
                    // 5368709120 is 5 GiB, with the memo 5368709124; the bound of 4294967296 is 4
                    // GiB. Free space is checked before the bound, so this text is due only where
                    // at least that much is free. The lambda decides while the test runs, not when
                    // the cases are registered, so it sees the free space of that moment.
                    return QStringLiteral("Das Archiv %1 wird nicht entpackt: seine Dateien wären zusammen mehr als "
                                          "4.294.967.296 Bytes groß.");
                  }},
        LyingCase{"NamedButNotHeld", "a table the archive names but does not hold",
                  {"name=PROJEKTE.FPT,data=text:Memo", "name=PROJEKTE.DBF,data=text:Tabelle,missing"},
                  [] { return QStringLiteral("Das Archiv %1 ist beschädigt: die Datei PROJEKTE.DBF fehlt darin."); }}),
    [](const ::testing::TestParamInfo<LyingCase>& info) { return std::string(info.param.name); });

// Runs `body` in a child process with a file system of `bytes` bytes
// (tmpfs) mounted at `folder`, in a mount namespace of its own: the child's
// exit status, 77 when no such file system can be mounted here.
int onSmallFileSystem(const QString& folder, qint64 bytes, const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    // Root may open a mount namespace directly. Anyone else first needs a user namespace, and
    // where the system forbids that, 77 lets the caller skip the test.
    if (unshare(CLONE_NEWNS) != 0) {
      // not root: a user namespace of our own maps us to root in it
      const uid_t uid = getuid();
      // Both ids are read before the new user namespace is entered; inside it, without a map,
      // getuid and getgid would report the overflow id instead.
      const gid_t gid = getgid();
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
      // The kernel takes an id map in a single write, so a short write counts as failure and is
      // not continued. The :: is needed because the lambda's own name hides the system call.
      const auto write = [](const char* file, const std::string& text) {
        const int fd = open(file, O_WRONLY);
        const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0) close(fd);
        return ok;
      };
      // An unprivileged process may write its gid_map only after setgroups has been denied, so
      // this has to come first.
      write("/proc/self/setgroups", "deny");
      // With uid 1000 the line reads "0 1000 1": id 0 inside stands for id 1000 outside, for a
      // range of one id.
      if (!write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        _exit(77);
    }
    // Mounts are often shared between namespaces. Made private, recursively from the root, they
    // keep the tmpfs mounted below from appearing in the parent's view too.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.c_str()) != 0) _exit(77);
    // The body answers with a bool because GoogleTest failures recorded in the child would be lost
    // to the parent.
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  bool ranOut = false;
  testsupport::waitChild(child, testsupport::kWaitMs, status, &ranOut);
  // A timeout and a death by signal both give -1, which cannot be mistaken for an exit status, as
  // those run from 0 to 255.
  if (ranOut) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Zip, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeAnythingIsWritten) {
  // 2 MiB stated truly, for a file system of 1 MiB
  const QString archive = dir.filePath(QStringLiteral("Gross.OED"));
  // 2097152 zeros and the 4 bytes of the memo give the 2.097.156 in the message; 1 << 20 is
  // 1.048.576, all of it free in an empty tmpfs.
  testsupport::craftZip(archive, {"name=CVNT0001.DBF,data=zeros:2097152", "name=CVNT0001.FPT,data=text:Memo"});
  // The tmpfs covers out only in the child, so the folder must be listed inside the body. The
  // archive lies outside the mount and stays readable.
  const int status = onSmallFileSystem(out, 1 << 20, [&] {
    FabZipFile zip(archive);
    zip.setEXTRACTDIR(out);
    const bool refused = !zip.EXTRACT();
    const QString expected = QStringLiteral("Das Archiv %1 ist größer als der freie Speicherplatz: es entpackt "
                                            "2.097.156 Bytes, im Ordner %2 sind nur 1.048.576 Bytes frei.")
                                 .arg(archive, out);
    if (zip.errorString() != expected) std::fprintf(stderr, "%s\n", zip.errorString().toUtf8().constData());
    return refused && zip.errorString() == expected && listing(out).isEmpty();
  });
  if (status == 77) GTEST_SKIP() << "no small file system can be mounted here";
  EXPECT_EQ(status, 0) << "the archive must be refused, saying so, with nothing written (see the message above)";
}

// "dir/" has an empty bare name, which marks a folder entry. Only a whole path component ".."
// climbs, so "..name" is an ordinary file name, while the last one, \\server\share\b, starts at a
// network share.
TEST(ZipNames, BareNamesAndSafety) {
  EXPECT_EQ(FabZipFile::bareName("a/b\\C.DBF"), "C.DBF");
  EXPECT_EQ(FabZipFile::bareName("C.DBF"), "C.DBF");
  EXPECT_EQ(FabZipFile::bareName("dir/"), "");
  EXPECT_TRUE(FabZipFile::isSafeEntryName("a/b/C.DBF"));
  EXPECT_TRUE(FabZipFile::isSafeEntryName("..name"));
  EXPECT_FALSE(FabZipFile::isSafeEntryName("a/../../b"));
  EXPECT_FALSE(FabZipFile::isSafeEntryName("\\\\server\\share\\b"));
}

} // namespace

// Unpacking over older files, killed before each of its calls that change a
// file: each file is the old one or the archive's whole, never cut short,
// and each took its name only once it was on the disk, its folder synced
// after it (the kill harness's log).
TEST(ZipKilled, UnpackingPutsEveryFileInPlaceWhole) {
  namespace killtest = testsupport::killtest;
  const QByteArray table = QByteArray(30000, 't') + "end of table";
  const QByteArray memo = QByteArray(9000, 'm') + "end of memo";
  // The case is split so that a fresh starting state, the operation to be killed and the look at
  // what remains can run separately, each knowing nothing but the folder it is given.
  killtest::Case c;
  c.prepare = [&](const QString& folder) {
    QDir(folder).mkpath(QStringLiteral("out"));
    writeFile(folder + QStringLiteral("/out/PROFIL.DBF"), "the old table");
    writeFile(folder + QStringLiteral("/out/PROFIL.FPT"), "the old memo");
    pythonZip(folder + QStringLiteral("/PROFIL.OED"), {{QStringLiteral("PROFIL.DBF"), table}, {QStringLiteral("PROFIL.FPT"), memo}});
  };
  c.operation = [](const QString& folder) {
    FabZipFile zip(folder + QStringLiteral("/PROFIL.OED"));
    zip.setEXTRACTDIR(folder + QStringLiteral("/out"));
    zip.EXTRACTOPTIONS().OVERWRITE = true;
    // A refused extraction must not pass for a finished one, so it leaves the operation as an
    // exception with the reason.
    if (!zip.EXTRACT()) throw std::runtime_error(zip.errorString().toStdString());
  };
  c.look = [](const QString& folder) {
    killtest::State state;
    // Hex carries any byte through a QString unchanged. A missing file gives an empty text, which
    // is neither the old content nor the new.
    for (const QString& name : {QStringLiteral("PROFIL.DBF"), QStringLiteral("PROFIL.FPT")})
      state[name] = {QString::fromLatin1(readFile(folder + QStringLiteral("/out/") + name).toHex())};
    return state;
  };
  // The files are judged one by one: a kill between them may leave the new table beside the old
  // memo.
  c.accept = killtest::eachOldOrNew;
  EXPECT_TRUE(killtest::underKills(c));
}

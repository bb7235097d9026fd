/*
 * Drives the registry through its public calls and checks the outcome by reading back and, in
 * places, by looking at the bytes of the hive file itself. The hive is shared: a test may put
 * another program's version in place or start a second process, and the next read or write has to
 * begin from what is on the disk. Names match without regard to case, and HKEY_CLASSES_ROOT is a
 * view of Software\Classes in the machine hive. Inside a Batch, changes wait for commit, which
 * applies them to the hives as they then stand and succeeds or fails hive by hive.
 */
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/disk/disk.h"
#include "platform/registry/registry.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

using namespace registry;

namespace {
const QString kKey = QStringLiteral("Software\\Terravid\\Civitect\\Korvalis6");

QByteArray hiveText(Root root) { return testsupport::readFile(hiveFile(root)); }
} // namespace

TEST(Registry, NamesCompareWithoutCaseUmlautsIncluded) {
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey + "\\Extras", "Allgemein-Größe_merken", "1"));
  EXPECT_EQ(readValue(Root::CurrentUser, "SOFTWARE\\TERRAVID\\civitect\\KORVALIS6\\extras", "ALLGEMEIN-GRÖSSE_MERKEN"),
            std::nullopt) << "ß and SS are different names";
  // Here the ß stays as it is and only ö and the plain letters change case, so the name matches.
  EXPECT_EQ(readValue(Root::CurrentUser, "SOFTWARE\\TERRAVID\\civitect\\KORVALIS6\\extras", "ALLGEMEIN-GRÖßE_MERKEN"),
            QVariant("1"));
  // A second write through another spelling replaces the value, keeping the stored name.
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey.toUpper() + "\\EXTRAS", "allgemein-größe_merken", "0"));
  EXPECT_EQ(valueNames(Root::CurrentUser, kKey + "\\Extras"), QStringList{"Allgemein-Größe_merken"});
  EXPECT_EQ(readValue(Root::CurrentUser, kKey + "\\Extras", "Allgemein-Größe_merken"), QVariant("0"));
}

TEST(Registry, TypesDefaultValuesAndKeys) {
  // The largest dword: read through a signed type it would turn into -1, hence the check of the
  // type below.
  ASSERT_TRUE(writeDword(Root::CurrentUser, kKey, "Fenster-X", 0xFFFFFFFFu));
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, "", "Standardwert"));
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, "Pfad", "C:\\Civitect \"6\"\\DBK\\"));
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, "Zeilen", "eins\r\nzwei"));
  ASSERT_TRUE(createKey(Root::CurrentUser, kKey + "\\Projekte"));
  ASSERT_TRUE(createKey(Root::CurrentUser, kKey + "\\Fenster"));

  const auto dword = readValue(Root::CurrentUser, kKey, "fenster-x");
  ASSERT_TRUE(dword);
  EXPECT_EQ(dword->typeId(), QMetaType::UInt);
  EXPECT_EQ(dword->toUInt(), 0xFFFFFFFFu);
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, ""), QVariant("Standardwert"));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "Pfad"), QVariant("C:\\Civitect \"6\"\\DBK\\"));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "Zeilen"), QVariant("eins\r\nzwei"));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "fehlt"), std::nullopt);
  // Keys come in the order they were made; sorted, Fenster would stand first.
  EXPECT_EQ(subKeyNames(Root::CurrentUser, kKey), (QStringList{"Projekte", "Fenster"}));
  EXPECT_TRUE(subKeyNames(Root::CurrentUser, kKey + "\\Fehlt").isEmpty());

  const QByteArray text = hiveText(Root::CurrentUser);
  EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\r\n"));
  EXPECT_TRUE(text.contains("\"Fenster-X\"=dword:ffffffff"));
  EXPECT_TRUE(text.contains("@=\"Standardwert\""));
  EXPECT_TRUE(text.contains("\"Pfad\"=\"C:\\\\Civitect \\\"6\\\"\\\\DBK\\\\\""));

  ASSERT_TRUE(deleteValue(Root::CurrentUser, kKey, "PFAD"));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "Pfad"), std::nullopt);
  // Takes the whole subtree with it: kKey lies two levels below and is gone as well.
  ASSERT_TRUE(deleteKey(Root::CurrentUser, "software\\terravid"));
  EXPECT_FALSE(keyExists(Root::CurrentUser, kKey));
  EXPECT_TRUE(deleteKey(Root::CurrentUser, "Software\\Fehlt")) << "deleting nothing succeeds";
}

TEST(Registry, ReadsHandWrittenExportFiles) {
  // UTF-16 with BOM, as regedit writes it, with continuation lines and a deletion.
  const QString text = QStringLiteral(
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "; comment\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.dwg]\r\n"
      "@=\"AutoCAD.Drawing\"\r\n"
      "\"Bin\"=hex:01,02,\\\r\n  03\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Weg]\r\n"
      "\"x\"=\"y\"\r\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Weg]\r\n"
      "[HKEY_CURRENT_USER\\Fremd]\r\n\"z\"=\"1\"\r\n");
  // utf16() hands out units in the machine's byte order, which fits the mark FF FE on a
  // little-endian machine; append counts in bytes, two for each unit.
  QByteArray bytes("\xFF\xFE");
  bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  testsupport::writeFile(hiveFile(Root::LocalMachine), bytes);

  EXPECT_EQ(readValue(Root::ClassesRoot, ".DWG", ""), QVariant("AutoCAD.Drawing"));
  EXPECT_EQ(readValue(Root::LocalMachine, "Software\\Classes\\.dwg", "bin"), QVariant("hex:01,02,03"));
  // The section with the minus comes after the one that makes the key; sections take effect in
  // file order, so the deletion wins.
  EXPECT_FALSE(keyExists(Root::ClassesRoot, "Weg"));
  EXPECT_FALSE(keyExists(Root::LocalMachine, "Fremd")) << "sections of another root are ignored";

  // A write keeps what it does not understand.
  ASSERT_TRUE(writeString(Root::ClassesRoot, ".dxf", "", "AutoCAD.DXF"));
  EXPECT_EQ(readValue(Root::LocalMachine, "SOFTWARE\\CLASSES\\.dwg", "Bin"), QVariant("hex:01,02,03"));
  EXPECT_EQ(subKeyNames(Root::ClassesRoot, ""), (QStringList{".dwg", ".dxf"}));
}

TEST(Registry, SeesChangesOfOtherProcesses) {
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, "WorkDir", "A"));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "WorkDir"), QVariant("A"));
  // Another program replaces the file.
  testsupport::writeFile(hiveFile(Root::CurrentUser),
                         "Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Terravid\\Civitect\\Korvalis6]\r\n\"WorkDir\"=\"B\"\r\n");
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "WorkDir"), QVariant("B"));
  // Our next write starts from the other program's file, not from our old tree.
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, "Language", "DEUTSCH"));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "WorkDir"), QVariant("B"));
}

// Two writers that read the same state and then both replace the file would drop one of the two
// values; the count and the values below would show it.
TEST(Registry, ConcurrentWritersInTwoProcessesLoseNothing) {
  constexpr int kCount = 60;
  QProcess a, b;
  a.start(QStringLiteral(REGISTRY_WRITER), {"A", QString::number(kCount)});
  b.start(QStringLiteral(REGISTRY_WRITER), {"B", QString::number(kCount)});
  ASSERT_TRUE(testsupport::waitForEnd(a, QStringLiteral("writer A")));
  ASSERT_TRUE(testsupport::waitForEnd(b, QStringLiteral("writer B")));
  ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
  ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
  const QStringList names = valueNames(Root::CurrentUser, "Software\\Concurrent");
  EXPECT_EQ(names.size(), 2 * kCount);
  for (int i = 0; i < kCount; ++i) {
    // The writers store the index as a dword under their letter and the index, so A7 must hold 7.
    EXPECT_EQ(readValue(Root::CurrentUser, "Software\\Concurrent", QStringLiteral("A%1").arg(i)), QVariant(uint(i)));
    EXPECT_EQ(readValue(Root::CurrentUser, "Software\\Concurrent", QStringLiteral("B%1").arg(i)), QVariant(uint(i)));
  }
}

TEST(Registry, ReadOnlyMachineHiveRefusesWritesAndSaysSo) {
  ASSERT_TRUE(writeString(Root::LocalMachine, kKey, "FTP", "update.example"));
  ASSERT_EQ(::chmod(QFile::encodeName(hiveFile(Root::LocalMachine)).constData(), 0444), 0);
  EXPECT_TRUE(isReadOnly(Root::LocalMachine));

  const Status status = writeString(Root::LocalMachine, kKey, "FTP", "other");
  EXPECT_FALSE(status.ok);
  EXPECT_TRUE(status.error.contains("HKEY_LOCAL_MACHINE")) << status.error.toStdString();
  EXPECT_FALSE(writeString(Root::ClassesRoot, ".dwg", "", "x").ok) << "HKCR lies in the machine hive";
  EXPECT_FALSE(deleteKey(Root::LocalMachine, kKey).ok);
  EXPECT_EQ(readValue(Root::LocalMachine, kKey, "FTP"), QVariant("update.example"));
  EXPECT_TRUE(writeString(Root::CurrentUser, kKey, "FTP", "other").ok) << "the user hive stays writable";
}

// A batch of writes (a dialog's "OK") replaces the hive once, with every
// value, and keeps what another program wrote meanwhile.
TEST(RegistryBatch, WritesTheHiveOnceAndKeepsAnotherProgramsChange) {
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, "WorkDir", "A"));
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, "Alt", "weg"));
  const wholefile::Identity before = wholefile::identityOf(hiveFile(Root::CurrentUser));
  const std::uint64_t syncs = disk::syncCount();
  {
    Batch batch;
    for (int i = 0; i < 18; ++i)
      EXPECT_TRUE(writeString(Root::CurrentUser, kKey + "\\Extras", QStringLiteral("Wert%1").arg(i), "neu"));
    EXPECT_TRUE(writeDword(Root::CurrentUser, kKey + "\\Extras", "Zahl", 7));
    EXPECT_TRUE(deleteValue(Root::CurrentUser, kKey, "Alt"));
    EXPECT_TRUE(createKey(Root::LocalMachine, kKey + "\\Objektverwaltung"));
    // a name no hive may hold is refused at once, and only it
    EXPECT_FALSE(writeString(Root::CurrentUser, kKey, QStringLiteral("a\nb"), "x"));
    // nothing is written before the end, and reads see the hive as stored
    EXPECT_EQ(wholefile::identityOf(hiveFile(Root::CurrentUser)), before);
    EXPECT_EQ(readValue(Root::CurrentUser, kKey + "\\Extras", "Wert0"), std::nullopt);
    EXPECT_EQ(readValue(Root::CurrentUser, kKey, "Alt"), QVariant("weg"));
    {
      Batch inner; // nested: the outer one writes
      EXPECT_TRUE(writeString(Root::CurrentUser, kKey, "Innen", "ja"));
      // The inner commit succeeds without storing anything: Innen waits for the outer one, as the
      // next read shows.
      EXPECT_TRUE(inner.commit());
      EXPECT_EQ(readValue(Root::CurrentUser, kKey, "Innen"), std::nullopt);
    }
    // another program changes the hive meanwhile
    testsupport::writeFile(hiveFile(Root::CurrentUser),
                           "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Terravid\\Civitect\\Korvalis6]\r\n\"WorkDir\"=\"B\"\r\n"
                           "\"Alt\"=\"weg\"\r\n\"Language\"=\"DEUTSCH\"\r\n");
    // The changes are applied to the file the other program left: Alt, which it wrote again, is
    // deleted, Innen is added, and its WorkDir and Language stay. Writing out a tree read at the
    // start of the batch would lose them.
    EXPECT_TRUE(batch.commit());
  }
  // each hive file once: the file and its folder on the disk
  EXPECT_EQ(disk::syncCount() - syncs, 4u);
  for (int i = 0; i < 18; ++i)
    EXPECT_EQ(readValue(Root::CurrentUser, kKey + "\\Extras", QStringLiteral("Wert%1").arg(i)), QVariant("neu"));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey + "\\Extras", "Zahl"), QVariant(7u));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "Innen"), QVariant("ja"));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "Alt"), std::nullopt);
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "WorkDir"), QVariant("B"));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "Language"), QVariant("DEUTSCH"));
  EXPECT_TRUE(keyExists(Root::LocalMachine, kKey + "\\Objektverwaltung"));
}

// A hive that refuses the batch keeps none of its values, and says why.
TEST(RegistryBatch, AHiveThatRefusesKeepsNoneOfItsValues) {
  ASSERT_TRUE(writeString(Root::LocalMachine, kKey, "FTP", "alt"));
  ASSERT_EQ(::chmod(QFile::encodeName(hiveFile(Root::LocalMachine)).constData(), 0444), 0);
  const QByteArray before = hiveText(Root::LocalMachine);
  Batch batch;
  // Accepted although the hive is read-only: the refusal comes with commit, not with the single
  // call.
  EXPECT_TRUE(writeString(Root::LocalMachine, kKey, "FTP", "neu"));
  EXPECT_TRUE(writeString(Root::LocalMachine, kKey, "Proxy", "neu"));
  EXPECT_TRUE(writeString(Root::CurrentUser, kKey, "Proxy", "neu"));
  // Each hive stands for itself: the machine hive fails as a whole while the user hive is written,
  // and the status still reports the failure.
  const Status status = batch.commit();
  EXPECT_FALSE(status.ok);
  EXPECT_TRUE(status.error.contains("HKEY_LOCAL_MACHINE")) << status.error.toStdString();
  EXPECT_EQ(hiveText(Root::LocalMachine), before);
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "Proxy"), QVariant("neu")) << "the user hive takes its own";
}

// What a writer killed half-way left beside the hive goes at the first
// access of the next program; a temporary file another writer holds stays.
TEST(Registry, TemporaryFilesOfKilledWritersGo) {
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey, "WorkDir", "A"));
  const QString dir = QFileInfo(hiveFile(Root::CurrentUser)).absolutePath();
  // Named as a writer's temporary file is, with a dot, the hive's file name and a suffix, and cut
  // off in the middle of a section line.
  testsupport::writeFile(dir + "/.HKEY_CURRENT_USER.reg.k1ll3d0000000", "Windows Registry Editor Version 5.00\r\n[HKEY_CU");
  testsupport::writeFile(dir + "/.HKEY_CURRENT_USER.reg.4tw0rk0000000", "");
  const int atWork = ::open(QFile::encodeName(dir + "/.HKEY_CURRENT_USER.reg.4tw0rk0000000").constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(atWork, 0);
  // The braces zero the struct: start 0 and length 0 cover the whole file however long it is, and
  // l_pid has to be 0 for this kind of lock.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  // This lock belongs to the open file description and not to the process, so a check through
  // another descriptor meets it even in this process, and closing the descriptor below releases
  // it.
  ASSERT_EQ(::fcntl(atWork, F_OFD_SETLK, &lock), 0);

  // A process of its own, because the clearing belongs to a program's first access and this one
  // has made its own already.
  QProcess reader; // the next program, which only reads
  reader.start(QStringLiteral(CIVITECT_REG), {"query", "HKCU\\" + kKey, "WorkDir"});
  ASSERT_TRUE(testsupport::waitForEnd(reader, QStringLiteral("civitect-reg query")));
  EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), "A");
  EXPECT_FALSE(QFile::exists(dir + "/.HKEY_CURRENT_USER.reg.k1ll3d0000000"));
  EXPECT_TRUE(QFile::exists(dir + "/.HKEY_CURRENT_USER.reg.4tw0rk0000000"));
  ::close(atWork);
  // Closing the descriptor let go of the lock, so the second file now counts as left over; the
  // first is gone already, hence 1.
  EXPECT_EQ(removeLeftovers(), 1);
  EXPECT_FALSE(QFile::exists(dir + "/.HKEY_CURRENT_USER.reg.4tw0rk0000000"));
}

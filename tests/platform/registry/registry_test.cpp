#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
  EXPECT_EQ(readValue(Root::CurrentUser, "SOFTWARE\\TERRAVID\\civitect\\KORVALIS6\\extras", "ALLGEMEIN-GRÖßE_MERKEN"),
            QVariant("1"));
  // A second write through another spelling replaces the value, keeping the stored name.
  ASSERT_TRUE(writeString(Root::CurrentUser, kKey.toUpper() + "\\EXTRAS", "allgemein-größe_merken", "0"));
  EXPECT_EQ(valueNames(Root::CurrentUser, kKey + "\\Extras"), QStringList{"Allgemein-Größe_merken"});
  EXPECT_EQ(readValue(Root::CurrentUser, kKey + "\\Extras", "Allgemein-Größe_merken"), QVariant("0"));
}

TEST(Registry, TypesDefaultValuesAndKeys) {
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
  EXPECT_EQ(subKeyNames(Root::CurrentUser, kKey), (QStringList{"Projekte", "Fenster"}));
  EXPECT_TRUE(subKeyNames(Root::CurrentUser, kKey + "\\Fehlt").isEmpty());

  const QByteArray text = hiveText(Root::CurrentUser);
  EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\r\n"));
  EXPECT_TRUE(text.contains("\"Fenster-X\"=dword:ffffffff"));
  EXPECT_TRUE(text.contains("@=\"Standardwert\""));
  EXPECT_TRUE(text.contains("\"Pfad\"=\"C:\\\\Civitect \\\"6\\\"\\\\DBK\\\\\""));

  ASSERT_TRUE(deleteValue(Root::CurrentUser, kKey, "PFAD"));
  EXPECT_EQ(readValue(Root::CurrentUser, kKey, "Pfad"), std::nullopt);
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
  QByteArray bytes("\xFF\xFE");
  bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  testsupport::writeFile(hiveFile(Root::LocalMachine), bytes);

  EXPECT_EQ(readValue(Root::ClassesRoot, ".DWG", ""), QVariant("AutoCAD.Drawing"));
  EXPECT_EQ(readValue(Root::LocalMachine, "Software\\Classes\\.dwg", "bin"), QVariant("hex:01,02,03"));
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

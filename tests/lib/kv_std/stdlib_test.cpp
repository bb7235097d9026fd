/*
 * Checks the small functions of kv_std by their effects: lines in log files, rows of a folder
 * listing, translated strings, started programs and captured trace messages. The loaded language
 * library, the Qt message handler and the logging rules belong to the whole process, so the tests
 * that use them set their starting state or put the old one back. Several calls name files in
 * another case or in Windows form, as the functions must find them on a file system that tells
 * case apart.
 */
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "lib/kv_std/kv_logfile.h"
#include "lib/kv_std/mydir.h"
#include "lib/kv_std/resstrings.h"
#include "lib/kv_std/stdfunctions.h"
#include "tests/support/printto.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

TEST(KV_LogFile, AppendsDatedLinesAndStartsAnewOnRequest) {
  const QString dir = testsupport::makeTempDir();
  testsupport::writeFile(dir + "/PC.LOG", "alte Zeile\n");
  {
    // With true the old line stays and new ones follow; with false, further down, the file starts
    // empty and ends with a single line.
    KV_LogFile log(dir + "/pc.log", true);
    EXPECT_EQ(log.fileName(), dir + "/PC.LOG") << "found without case";
    ASSERT_TRUE(log.WRITEDATETIME("PC\tStart..."));
    log.CLOSE();
    // A write after CLOSE returns false and leaves no trace: the file has two lines, not three.
    EXPECT_FALSE(log.WRITEDATETIME("nach CLOSE"));
  }
  const QStringList lines = QString::fromUtf8(testsupport::readFile(dir + "/PC.LOG")).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "alte Zeile");
  EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d PC\tStart\\.\\.\\.$").match(lines[1]).hasMatch())
      << lines[1].toStdString();

  KV_LogFile fresh(dir + "/PC.LOG", false);
  fresh.WRITEDATETIME("neu");
  fresh.CLOSE();
  EXPECT_EQ(QString::fromUtf8(testsupport::readFile(dir + "/PC.LOG")).count('\n'), 1);
}

TEST(MyDir, ListsMatchingFilesWithFiveValues) {
  const QString dir = testsupport::makeTempDir();
  testsupport::writeFile(dir + "/Plan_B.dwg", "12345");
  testsupport::writeFile(dir + "/plan_a.DWG", "1");
  testsupport::writeFile(dir + "/notiz.txt", "x");
  // A folder whose name fits the pattern, to show that matching the name is not enough to be
  // listed.
  QDir().mkpath(dir + "/Unterordner.dwg");
  {
    // Qt sets a file time through an open file, so it is opened for writing without being changed.
    QFile file(dir + "/Plan_B.dwg");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2003, 4, 5), QTime(6, 7, 8)), QFileDevice::FileModificationTime));
  }

  // Gives a Unix path a drive and backslashes: "/tmp/x" becomes "C:\tmp\x", and "C:\TMP\X" in the
  // next call. MyDir must find the real folder from both.
  const QString windowsDir = "C:" + QString(dir).replace('/', '\\');
  const auto rows = MyDir(windowsDir.toUpper() + "\\*.DWG");
  ASSERT_EQ(rows.size(), 2) << "folders are not listed";
  // The order ignores case. By character code "P" comes before "p", which would put Plan_B.dwg
  // first.
  EXPECT_EQ(rows[0][0], "plan_a.DWG");
  EXPECT_EQ(rows[1][0], "Plan_B.dwg");
  EXPECT_EQ(rows[1][1].toLongLong(), 5);
  EXPECT_EQ(rows[1][2].toString(), "05.04.2003");
  EXPECT_EQ(rows[1][3].toString(), "06:07:08");
  EXPECT_EQ(rows[1].size(), 5);
  // Without a pattern all three files are listed, still without the folder.
  EXPECT_EQ(MyDir(windowsDir + "\\").size(), 3);
  EXPECT_TRUE(MyDir(windowsDir + "\\fehlt\\*.*").isEmpty());
  EXPECT_TRUE(MyDir(windowsDir + "\\*.xyz").isEmpty());
}

TEST(GetResString, FallsBackToTheGermanDefault) {
  // An earlier test in the same process may have left a library loaded.
  FreeLanguageLibrary();
  EXPECT_EQ(GetResString("Vorgabe", 61002), "Vorgabe") << "no library loaded";
  ASSERT_TRUE(LoadLanguageLibrary("cv_english.dll"));
  EXPECT_EQ(LoadedLanguageLibrary(), "CV_ENGLISH.DLL");
  EXPECT_EQ(GetResString("%text1% ist nicht vorhanden!", 60801), "%text1% is missing!\r\nPlease reinstall Civitect!");
  // A library is loaded but has no such number, so the default given by the caller comes back.
  EXPECT_EQ(GetResString("Ohne Nummer", 1), "Ohne Nummer");
  ASSERT_TRUE(LoadLanguageLibrary("CV_DEUTSCH.DLL"));
  EXPECT_EQ(GetResString("", 61006), "Größe");
  EXPECT_FALSE(LoadLanguageLibrary("CV_KLINGONISCH.DLL"));
  EXPECT_EQ(LoadedLanguageLibrary(), "CV_DEUTSCH.DLL") << "a failed load keeps the loaded library";
}

TEST(GetResString, EveryLanguageHasEveryGermanNumber) {
  // Returns what stands before the tab in each line that is not a comment, in file order. The
  // lists are compared as they are, so a translation must also match the German file in order and
  // duplicates.
  auto numbers = [](const QString& file) {
    QFile f(":/strings/" + file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QStringList out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
      if (!line.startsWith('#') && line.contains('\t')) out << line.section('\t', 0, 0);
    return out;
  };
  const QStringList german = numbers("cv_deutsch.txt");
  EXPECT_FALSE(german.isEmpty());
  for (const char* language : {"cv_english.txt", "cv_italiano.txt", "cv_francais.txt"})
    EXPECT_EQ(numbers(language), german) << language;
}

TEST(StdFunctions, StartExternAndPathNames) {
  const QString dir = testsupport::makeTempDir();
  // Results follow the Windows convention: above 31 the program was started, 2 means the file was
  // not found.
  EXPECT_EQ(StartExtern(dir + "\\WINHLP32.EXE", dir, "hilfe.hlp"), 2);
  EXPECT_GT(StartExtern("/bin/TRUE.EXE", dir, ""), 31) << "found without case and without .EXE";
  // The program runs in the folder given and on its own: not on our output.
  ASSERT_GT(StartExtern("/bin/sh", dir, "-c \"t=$(readlink /proc/$$/fd/1); echo $t > out.tmp && mv out.tmp out\""), 31);
  // The shell writes out.tmp and renames it when done, so once "out" exists its content is
  // complete.
  ASSERT_TRUE(testsupport::waitUntil("the started program's output file", [&] { return QFile::exists(dir + "/out"); }));
  EXPECT_EQ(testsupport::readFile(dir + "/out").trimmed(), "/dev/null");
  EXPECT_EQ(MakeFullPathName("C:\\A", "b.dbf"), "C:\\A\\b.dbf");
  EXPECT_EQ(MakeFullPathName("C:\\A\\", "b.dbf"), "C:\\A\\b.dbf");
}

namespace {
// Global because a Qt message handler is a plain function pointer and cannot carry a list with it.
QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
  g_messages << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
}
} // namespace

// debug() is the developer's trace: silent in normal use, shown when its
// category is switched on.
TEST(StdFunctions, DebugTracesOnlyWhenItsCategoryIsOn) {
  // Three traces are sent, and the rule is on for the middle one alone, so one message must
  // arrive.
  g_messages.clear();
  const QtMessageHandler previous = qInstallMessageHandler(collect);
  debug(QStringLiteral("AUSIS"));
  QLoggingCategory::setFilterRules(QStringLiteral("civitect.trace=true"));
  debug(42);
  QLoggingCategory::setFilterRules(QString());
  debug(QStringLiteral("EXTRASFLBIL"));
  qInstallMessageHandler(previous);
  EXPECT_EQ(g_messages, QStringList{"civitect.trace: 42"});
}

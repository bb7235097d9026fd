#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QSet>
#include <QFont>
#include <QLineEdit>
#include <QMainWindow>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "frame/globals/language.h"
#include "lib/kv_server/dbautoinc.h"
#include <QFile>
#include "lib/kv_std/resstrings.h"
#include "frame/globals/paths.h"
#include "frame/globals/services.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "lib/kv_std/inifilespec.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"

namespace {

QString windows(const QString& native) { return winpath::toWindows(native); }

// A work folder <tmp>/<name>/DBK with its siblings, the given INI and the
// process standing in it, as at a program start.
class WorkFolder : public ::testing::Test {
protected:
  void makeWorkFolder(const QByteArray& ini, const QString& name = "Civitect") {
    root = testsupport::makeTempDir() + "/" + name;
    for (const char* sub : {"DBK", "SYS", "PRG", "GFK", "MNU", "DGM"}) QDir().mkpath(root + "/" + sub);
    if (!ini.isNull()) testsupport::writeFile(root + "/DBK/Civitect.INI", ini);
    dbk = windows(root + "/DBK") + "\\";
    ASSERT_TRUE(QDir::setCurrent(root + "/DBK"));
  }
  void TearDown() override { DESTROYGLOBALS(); }
  QString root, dbk;
};

} // namespace

TEST_F(WorkFolder, InitGlobalsDerivesTheSiblingFoldersAndLogsThem) {
  makeWorkFolder("[System]\r\nLogging=1\r\n");
  INITGLOBALS(dbk);

  const QString upper = dbk.toUpper();
  EXPECT_EQ(gcDBKPath, upper);
  EXPECT_EQ(gcSYSPath, QString(upper).replace("DBK", "SYS"));
  EXPECT_EQ(gcGFKPath, QString(upper).replace("DBK", "GFK"));
  EXPECT_EQ(winpath::toNative(gcSYSPath), root + "/SYS") << "the upper-cased folder still resolves";
  EXPECT_EQ(GetGlobal("CDBKPATH").toString(), gcDBKPath);
  EXPECT_EQ(GetGlobal("CGFKPATH").toString(), gcGFKPath);
  EXPECT_EQ(GetGlobal("CDGMPATH").toString(), QString(upper).replace("DBK", "DGM"));
  EXPECT_EQ(GetGlobalObject<IniFileSpec>("OINI"), goIni);
  EXPECT_TRUE(GetGlobal("GLEDITSELECTALL").toBool());
  EXPECT_TRUE(GetGlobal("GOBRUSHFOCUS").canConvert<QBrush>());
  EXPECT_FALSE(GetGlobal("EDITFONT").isValid());
  EXPECT_EQ(gcStartDrive, "C:\\");
  EXPECT_EQ(gcStartDir, windows(root + "/DBK").mid(2));
  EXPECT_TRUE(gcWinPath.endsWith('\\'));
  EXPECT_EQ(gcWinSystemPath, gcWinPath + "SYSTEM32\\");

  LOGGING("Start...");
  const QString logName = root + "/DBK/" + gcComputerName + ".LOG";
  const QStringList lines = QString::fromUtf8(testsupport::readFile(logName)).split('\n', Qt::SkipEmptyParts);
  const QStringList expected = {
      "Setze Verzeichnisvariable gcDBKPath: " + gcDBKPath, "Setze Verzeichnisvariable gcSYSPath: " + gcSYSPath,
      "Setze Verzeichnisvariable gcPRGPath: " + gcPRGPath, "Setze Verzeichnisvariable gcGFKPath: " + gcGFKPath,
      "Setze Verzeichnisvariable gcMNUPath: " + gcMNUPath,
      "Setze Verzeichnisvariable gcDGMPath: " + GetGlobal("CDGMPATH").toString(), "Start..."};
  ASSERT_EQ(lines.size(), expected.size());
  for (int i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].mid(20), gcComputerName + "\t" + expected[i]) << "date and time take 20 characters";
}

TEST_F(WorkFolder, EveryDbkOfTheUpperCasedPathIsReplaced) {
  makeWorkFolder("", "dbk-daten");
  INITGLOBALS(dbk.chopped(1)); // without the closing backslash
  EXPECT_TRUE(gcDBKPath.endsWith("\\DBK-DATEN\\DBK\\"));
  EXPECT_TRUE(gcSYSPath.endsWith("\\SYS-DATEN\\SYS\\"));
}

TEST_F(WorkFolder, OnlyLoggingOneSwitchesTheLogOn) {
  for (const QByteArray& ini : {QByteArray("[System]\r\nLogging=2\r\n"), QByteArray()}) {
    makeWorkFolder(ini);
    INITGLOBALS(dbk);
    LOGGING("Start...");
    EXPECT_EQ(goLog, nullptr);
    EXPECT_TRUE(QDir(root + "/DBK").entryList({"*.LOG"}).isEmpty());
    DESTROYGLOBALS();
  }
}

TEST_F(WorkFolder, EditFontFollowsTheSettings) {
  struct Case {
    const char* choice;
    QByteArray ini;
    QString family; // empty: no EDITFONT entry
    int size;
  };
  const QFont standard;
  const Case cases[] = {
      {"1", "", "", 0},
      {"", "", "", 0},
      {"2", "", "Courier", 10},
      {"3", "[Fonts]\r\nEditFont=Arial,12,bold\r\n", "Arial", 12},
      {"3", "", standard.family(), standard.pointSize()},
  };
  for (const Case& c : cases) {
    makeWorkFolder(c.ini);
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "Allgemein-EditFont", c.choice);
    INITGLOBALS(dbk);
    const QVariant font = GetGlobal("EDITFONT");
    if (c.family.isEmpty()) {
      EXPECT_FALSE(font.isValid()) << c.choice;
    } else {
      ASSERT_TRUE(font.canConvert<QFont>()) << c.choice;
      EXPECT_EQ(font.value<QFont>().family(), c.family);
      EXPECT_EQ(font.value<QFont>().pointSize(), c.size);
    }
    DESTROYGLOBALS();
  }
}

TEST(InitRegistry, WritesWorkDirAlwaysAndProfilesOnlyWhenEmpty) {
  INITREGISTRY("C:\\CIVITECT\\DBK\\");
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProductKey, "WorkDir"), "C:\\CIVITECT\\DBK\\");
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProductKey, "StandardProfile"), "Civitect6");
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProductKey, "CurrentProfile"), "Standard");

  RegistryWrite(HKEY_CURRENT_USER, kProductKey, "StandardProfile", "Mein Profil");
  RegistryWrite(HKEY_CURRENT_USER, kProductKey, "CurrentProfile", "Bauleitplanung");
  INITREGISTRY("D:\\ANDERS\\DBK\\");
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProductKey, "WorkDir"), "D:\\ANDERS\\DBK\\");
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProductKey, "StandardProfile"), "Mein Profil");
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProductKey, "CurrentProfile"), "Bauleitplanung");
}

TEST(Paths, MakeAbsolutePath) {
  ASSERT_TRUE(QDir::setCurrent("/tmp"));
  const std::pair<const char*, const char*> cases[] = {
      {"X:\\A\\", "X:\\A\\"},
      {"D:\\Projekte\\A", "D:\\Projekte\\A\\"},
      {"\\Projekte\\A", "C:\\Projekte\\A\\"},
      {"Projekte\\A", "C:\\Projekte\\A\\"},
      {"", "C:\\"},
      {"\\\\server\\share\\x", "\\\\server\\share\\x\\"},
      {"\\\\server\\share\\x\\", "\\\\server\\share\\x\\"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MAKEABSOLUTEPATH(in), out) << in;
}

TEST(Paths, DirExistsAndRestoreWorkPath) {
  const QString dir = testsupport::makeTempDir("Start");
  QDir().mkpath(dir + "/Unter");
  EXPECT_TRUE(DIREXISTS(windows(dir).toUpper() + "\\UNTER\\"));
  EXPECT_FALSE(DIREXISTS(""));
  EXPECT_FALSE(DIREXISTS(windows(dir) + "\\Fehlt"));
  EXPECT_FALSE(DIREXISTS("\\\\server\\share\\"));

  ASSERT_TRUE(QDir::setCurrent(dir));
  INITGLOBALS(windows(dir));
  ASSERT_TRUE(QDir::setCurrent(dir + "/Unter")); // a file dialog moved us
  EXPECT_TRUE(RESTOREWORKPATH());
  EXPECT_EQ(QDir::currentPath(), dir);
  DESTROYGLOBALS();
}

TEST(Services, FileTypesAreTheRegisteredExtensionsThenTheMimeDatabases) {
  Class_HKCR classes;
  for (const char* key : {".dwg", "AutoCAD.Drawing", ".PDF", "CLSID", ".txt"}) classes.WRITESTRING(key, "", "x");
  const QStringList types = GETFILETYPES();
  ASSERT_GE(types.size(), 3);
  EXPECT_EQ(types.mid(0, 3), (QStringList{"*.dwg", "*.PDF", "*.txt"}));
  // The desktop's kinds follow, each once, none that the registry named.
  EXPECT_TRUE(types.contains("*.ODT")) << "the MIME database knows OpenDocument texts";
  EXPECT_EQ(types.count("*.PDF") + types.count("*.pdf"), 1);
  EXPECT_FALSE(types.contains("*.TXT"));
  EXPECT_EQ(QSet<QString>(types.begin(), types.end()).size(), types.size());
}

TEST(Services, RegisterOcxWarnsAboutMissingFiles) {
  const QString dir = testsupport::makeTempDir();
  testsupport::writeFile(dir + "/DWGTHUMB.OCX", "x");
  ui::MessageBoxRecorder boxes;
  EXPECT_TRUE(REGISTEROCX(windows(dir) + "\\dwgthumb.ocx"));
  EXPECT_TRUE(boxes.boxes().isEmpty());
  const QString missing = windows(dir) + "\\ACICOLOR.OCX";
  EXPECT_FALSE(REGISTEROCX(missing));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "ActiveX-Control");
  EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Warning);
  EXPECT_EQ(boxes.boxes()[0].text, missing + " ist nicht vorhanden!\r\nBitte installieren Sie Civitect neu!");
}

TEST(Services, TopobasePasswordIsAskedHidden) {
  testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgEingabe>([](wdlgEingabe* dialog) {
    EXPECT_EQ(dialog->edit()->echoMode(), QLineEdit::Password);
    dialog->edit()->setText("tb-geheim");
    dialog->accept();
  }));
  EXPECT_EQ(GETTBPASSWORT(), "tb-geheim");
  EXPECT_EQ(answerer.answered().size(), 1);
}

TEST(Services, WindowToTopFindsWindowsByTheirWholeTitle) {
  QMainWindow window;
  window.setWindowTitle("Civitect - Projekt A");
  window.show();
  EXPECT_EQ(GETWINDOWHANDLE("Civitect - Projekt A"), &window);
  EXPECT_EQ(GETWINDOWHANDLE("Civitect"), nullptr);
  SETWINDOWTOTOP("Civitect - Projekt A");
  EXPECT_TRUE(window.isMaximized());
  SETWINDOWTOTOP("Fehlt"); // nothing happens
}

TEST(Services, MemCheckPointReportsBothChecks) {
  ui::MessageBoxRecorder boxes;
  MEMCHECKPOINT();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  const HeapCheck old = setHeapCheck([] { return QString("Block 0x10 überschrieben"); });
  MEMCHECKPOINT();
  setHeapCheck(old);
  EXPECT_EQ(boxes.captions(), (QStringList{"MemCheckPoint #1", "MemCheckPoint #2"}));
  EXPECT_TRUE(boxes.texts()[0].startsWith("Block 0x10 überschrieben\r\n Proc: "));
  EXPECT_TRUE(boxes.texts()[0].contains("\r\n Line: "));
}

TEST(Language, RegistryValueChoosesTheLibrary) {
  const std::pair<const char*, const char*> cases[] = {
      {"DEUTSCH", "CV_DEUTSCH.DLL"},   {"english", "CV_ENGLISH.DLL"}, {"Italiano", "CV_ITALIANO.DLL"},
      {"FRANCAIS", "CV_FRANCAIS.DLL"}, {"", "CV_DEUTSCH.DLL"},        {"SPANISCH", "CV_DEUTSCH.DLL"},
  };
  for (const auto& [language, library] : cases) EXPECT_EQ(LANGUAGELIBRARYNAME(language), library) << language;

  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "Language", "english");
  ASSERT_TRUE(LOADLANGUAGE());
  EXPECT_EQ(gcLanguage, "ENGLISH");
  EXPECT_EQ(GetGlobal("GCLANGDLL").toString(), "CV_ENGLISH.DLL");
  EXPECT_EQ(GetResString("Ich lade ", 5001), "Loading ");
  FREELANGUAGE();
  EXPECT_EQ(GetResString("Ich lade ", 5001), "Ich lade ");
}

TEST_F(WorkFolder, InitGlobalsOpensTheCounterTableAndSeedsTheProjectCounter) {
  makeWorkFolder("");
  INITGLOBALS(dbk);
  auto counter = GetGlobalObject<DBAUTOINC>("DBZAEHLER");
  ASSERT_NE(counter, nullptr);
  ASSERT_TRUE(counter->USED()) << counter->lastError().toStdString();
  EXPECT_TRUE(QFile::exists(root + "/DBK/AUTOINC.DBF"));
  EXPECT_EQ(counter->NEWID("P_NR"), 1000);
  DESTROYGLOBALS();

  INITGLOBALS(dbk); // an existing counter is not seeded again
  EXPECT_EQ(GetGlobalObject<DBAUTOINC>("DBZAEHLER")->NEWID("P_NR"), 1001);
}

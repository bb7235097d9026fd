// korvalis from start to end on a work folder of its own, with the stand-in
// AutoCAD: the splash steps, the registry defaults, AutoCAD's command lines,
// the shell window, and the shut-down through the application window's close.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/registry/registry.h"
#include "platform/automation/classregistry.h"
#include "platform/automation/object.h"
#include "platform/winpath/winpath.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

const QString kProduct = QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6");

QStringList lines(const QString& file) {
  QStringList out = QString::fromUtf8(testsupport::readFile(file)).split('\n');
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return out;
}

class Startup : public ::testing::Test {
protected:
  void SetUp() override {
    root = testsupport::makeTempDir("Civitect");
    dbk = root + "/DBK";
    for (const char* sub : {"DBK", "SYS", "PRG", "GFK", "MNU", "DGM", "USR", "HLP"}) QDir().mkpath(root + "/" + sub);
    ASSERT_TRUE(QFile::copy(KORVALIS_PROGRAM, dbk + "/korvalis"));
    QFile::setPermissions(dbk + "/korvalis", QFile::permissions(KORVALIS_PROGRAM));
    for (const QString& f : QDir(DICTIONARY_DIR).entryList(QDir::Files)) QFile::copy(DICTIONARY_DIR "/" + f, dbk + "/" + f);
    QFile::copy(SAMPLE_WORKDIR "/SYS/VERSION.DAT", root + "/SYS/VERSION.DAT");
    testsupport::writeFile(dbk + "/Civitect.INI", "[System]\r\nLogging=1\r\nLoadMap=1\r\n[ACAD]\r\nTimeout=5\r\n");
    journal = testsupport::homeDir() + "/acad-standin.journal";
    qputenv("ACAD_STANDIN_JOURNAL", journal.toUtf8());
    QProcess reg;
    reg.start(ACAD_STANDIN_PROGRAM, {"/REGSERVER", "/RELEASE:16"});
    ASSERT_TRUE(testsupport::waitForEnd(reg, "the stand-in's registration"));
    ASSERT_EQ(reg.exitCode(), 0);
  }

  void start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CIVITECT_MESSAGEBOX_LOG", testsupport::homeDir() + "/boxes.log");
    env.insert("CIVITECT_SPLASH_LOG", testsupport::homeDir() + "/splash.log");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dbk);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(dbk + "/korvalis", {});
    ASSERT_TRUE(program.waitForStarted(testsupport::kWaitMs)) << program.errorString().toStdString();
  }
  QList<QJsonObject> boxes() const {
    QList<QJsonObject> out;
    for (const QString& l : lines(testsupport::homeDir() + "/boxes.log")) out << QJsonDocument::fromJson(l.toUtf8()).object();
    return out;
  }
  automation::Object application() const {
    const auto bound = automation::getActiveObject("Korvalis2000.Application");
    return bound.ok() ? automation::Object::from(bound.value) : automation::Object();
  }
  void TearDown() override {
    program.kill();
    EXPECT_TRUE(testsupport::waitForEnd(program, "korvalis, killed at the end of the test"));
  }
  // Registers korvalis as an automation server so a client can find it.
  void registerServer() {
    QProcess reg;
    reg.start(dbk + "/korvalis", {"/REGSERVER"});
    ASSERT_TRUE(testsupport::waitForEnd(reg, "korvalis /REGSERVER"));
    ASSERT_EQ(reg.exitCode(), 0);
  }
  // The start-up ends by opening the project explorer: the shell window then
  // holds it in NPROJEKTLADEN. Needs the registered server.
  ::testing::AssertionResult startUpEnded() {
    return testsupport::waitUntil("the project explorer, the start-up's last window", [&] {
      const automation::Object app = application();
      if (app.isNull()) return false;
      const automation::Object shell = automation::Object::from(app.get("APPLICATIONWINDOW").value);
      return !shell.isNull() && !automation::Object::from(shell.get("NPROJEKTLADEN").value).isNull();
    });
  }

  QString root, dbk, journal;
  QProcess program;
};

} // namespace

TEST_F(Startup, FromSplashToShellAndBackOut) {
  RegistryWrite(HKEY_CURRENT_USER, kProduct + "\\Projekte", "1", "Altstadt");
  RegistryWrite(HKEY_CURRENT_USER, kProduct + "\\Projekte", "3", "Neubaugebiet Süd");
  RegistryWrite(HKEY_CURRENT_USER, kProduct + "\\Fenster", "Breite", 500);
  RegistryWrite(HKEY_CURRENT_USER, kProduct + "\\Extras", "TB_BASIS_UNLOAD", "1");
  registerServer();
  start();
  ASSERT_TRUE(startUpEnded());

  EXPECT_EQ(lines(testsupport::homeDir() + "/splash.log"),
            (QStringList{"Loading...", "Ich prüfe die Systemvariablen...", "Ich prüfe die Registryeinträge...",
                         "Ich prüfe die Struktur der Objektprofile...", "Ich prüfe die Version der Objektprofile ...",
                         "Ich prüfe die Struktur der Flächenbilanzdaten...", "Ich lade AutoCAD Map 2005, Release 16.0",
                         "Ich prüfe die Umgebung..."}));
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProduct, "WorkDir"), winpath::toWindows(dbk) + "\\");
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProduct, "StandardProfile"), "Civitect6");
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kProduct, "CurrentProfile"), "Standard");
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, "Control Panel\\Desktop", "ForegroundLockTimeout"), 0);
  QStringList commands;
  for (const QString& l : lines(journal)) commands << l.section('\t', 1);
  EXPECT_EQ(commands, (QStringList{"(arxunload \"tbbasis\") ", "(vl-load-all \"start.lsp\") ", "(vl-load-all \"civitect.vlx\") ", "(F:NEU) "}));
  EXPECT_TRUE(QFile::exists(dbk + "/PROJEKTE.DBF")) << "the project table was created";
  EXPECT_TRUE(QFile::exists(dbk + "/ZEICHNUNG.DBF")) << "and with it the drawing table";
  EXPECT_TRUE(QFile::exists(dbk + "/AUTOINC.DBF"));
  EXPECT_TRUE(QFile::exists(dbk + "/FLBILDEF.CDX")) << "the balance-schema tables were checked";

  const automation::Object app = application();
  ASSERT_FALSE(app.isNull());
  const automation::Object shell = automation::Object::from(app.get("APPLICATIONWINDOW").value);
  ASSERT_FALSE(shell.isNull());
  EXPECT_EQ(shell.get("AKTIVESPROJEKT").value.toString(), "");
  const automation::Object menu = automation::Object::from(shell.get("MENU").value);
  ASSERT_FALSE(menu.isNull());
  EXPECT_EQ(menu.invoke("MENUGETID", {"OPENPROJECT1"}).value.toInt(), 2) << "the recent projects are in the menu";
  EXPECT_EQ(menu.invoke("MENUGETID", {"OPENPROJECT3"}).value.toInt(), 4);
  EXPECT_EQ(menu.invoke("MENUGETID", {"OPENPROJECT2"}).value.toInt(), 0);

  // The close of the application window ends AutoCAD and the program.
  shell.invoke("ENDWINDOW");
  ASSERT_TRUE(testsupport::waitForEnd(program, "korvalis after the shell window's ENDWINDOW"));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kProduct + "\\Fenster", "Breite"), 640) << "the geometry was saved";
  EXPECT_TRUE(automation::getActiveObject("AutoCAD.Application").error.has_value()) << "AutoCAD was ended";
  const QStringList log = lines(dbk + "/" + QDir(dbk).entryList({"*.LOG"}).value(0));
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[log.size() - 2].endsWith("\tEnde..."));
  EXPECT_TRUE(log.last().endsWith(QString(50, '*')));
}

// The demo as scripts/run lays it out (the install component "workdir", and
// AutoCAD's profile with the suite's support folders as an installation
// sets it up): its first start asks nothing, and AutoCAD's support path
// holds the demo's support folders, where AutoCAD finds the add-on's files
// and drawings by name.
TEST_F(Startup, TheDemosFirstStartAsksNothingAndFindsItsSupportFoldersOnAutoCADsPath) {
  QProcess install;
  install.start(CMAKE_PROGRAM, {"--install", BUILD_DIR, "--prefix", root, "--component", "workdir"});
  ASSERT_TRUE(testsupport::waitForEnd(install, "cmake --install of the demo"));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
  QProcess profile;
  profile.start(DEMOACAD_PROGRAM, {dbk});
  ASSERT_TRUE(testsupport::waitForEnd(profile, "demoacad"));
  ASSERT_EQ(profile.exitCode(), 0) << profile.readAllStandardError().toStdString();
  registerServer(); // so that the shell can be reached for the close
  start();
  ASSERT_TRUE(startUpEnded());
  QStringList asked;
  for (const QJsonObject& box : boxes()) asked << box.value("caption").toString() + ": " + box.value("text").toString();
  EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();

  const auto acad = automation::getActiveObject("AutoCAD.Application");
  ASSERT_TRUE(acad.ok()) << "AutoCAD runs";
  const QString supportPath =
      automation::Object::from(acad.value).getPath({"PREFERENCES", "FILES", "SUPPORTPATH"}).value.toString();
  QStringList folders;
  for (const QString& folder : supportPath.split(';', Qt::SkipEmptyParts))
    folders << QFileInfo(winpath::resolveCase(winpath::toNative(folder))).canonicalFilePath();
  for (const char* demo : {"SYS/SUPPORT", "GFK", "USR"}) {
    const QString folder = QFileInfo(root + "/" + demo).canonicalFilePath();
    ASSERT_FALSE(folder.isEmpty()) << demo << " is not part of the demo";
    EXPECT_TRUE(folders.contains(folder)) << demo << " is not on AutoCAD's support path: " << supportPath.toStdString();
  }

  const automation::Object shell = automation::Object::from(application().get("APPLICATIONWINDOW").value);
  ASSERT_FALSE(shell.isNull());
  shell.invoke("ENDWINDOW");
  ASSERT_TRUE(testsupport::waitForEnd(program, "korvalis after the shell window's ENDWINDOW"));
}

TEST_F(Startup, AutoCADStaysVisibleWhenTheUserKeepsIt) {
  RegistryWrite(HKEY_CURRENT_USER, kProduct + "\\Extras", "Allgemein-ACADEnde_Bestätigen", 1);
  registerServer();
  start();
  ASSERT_TRUE(startUpEnded());
  const automation::Object shell = automation::Object::from(application().get("APPLICATIONWINDOW").value);
  ASSERT_FALSE(shell.isNull());
  // The question's default answer is No. korvalis may well end while the
  // call still waits for its answer.
  shell.invoke("ENDWINDOW");
  ASSERT_TRUE(testsupport::waitForEnd(program, "korvalis after the shell window's ENDWINDOW"));
  const QList<QJsonObject> shown = boxes();
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.last().value("text").toString(), "Soll ich auch AutoCAD Map 2005, Release 16.0 beenden?");
  const auto acad = automation::getActiveObject("AutoCAD.Application");
  ASSERT_TRUE(acad.ok()) << "AutoCAD still runs";
  const automation::Object autocad = automation::Object::from(acad.value);
  EXPECT_TRUE(autocad.get("VISIBLE").value.toBool());
  autocad.invoke("QUIT");
}

namespace {

// Every file below `root` and the user's registry: name, then contents.
QMap<QString, QByteArray> snapshot(const QString& root) {
  QMap<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(path, testsupport::readFile(path));
  }
  const QString hive = registry::hiveFile(registry::Root::CurrentUser);
  files.insert(hive, testsupport::readFile(hive));
  return files;
}

} // namespace

// korvalis started while it runs: by the user, a box says so, the running
// program's window comes to the front and the second start ends touching
// nothing (work folder, settings, AutoCAD); for a client, it says why in
// the log and ends with a status that says so.
TEST_F(Startup, ASecondStartShowsTheRunningProgramAndTouchesNothing) {
  registerServer();
  start();
  ASSERT_TRUE(startUpEnded());
  const automation::Object shell = automation::Object::from(application().get("APPLICATIONWINDOW").value);
  ASSERT_FALSE(shell.isNull());
  shell.invoke("showMinimized");
  ASSERT_TRUE(testsupport::waitUntil("the shell window to be minimised", [&] { return shell.get("minimized").value.toBool(); }));
  const QMap<QString, QByteArray> before = snapshot(root);
  const int boxesBefore = boxes().size();

  QProcess second;
  second.setProcessEnvironment(program.processEnvironment());
  second.setWorkingDirectory(dbk);
  second.start(dbk + "/korvalis", {});
  ASSERT_TRUE(testsupport::waitForEnd(second, "the second korvalis"));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  const QList<QJsonObject> shown = boxes().mid(boxesBefore);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].value("caption").toString(), "Programmstart");
  EXPECT_EQ(shown[0].value("text").toString(),
            "Civitect läuft bereits!\r\nIch hole das geöffnete Programmfenster in den Vordergrund.");
  EXPECT_TRUE(testsupport::waitUntil("the running program's window to come back", [&] {
    return !shell.get("minimized").value.toBool() && shell.get("visible").value.toBool();
  }));
  EXPECT_TRUE(snapshot(root) == before) << "the second start changed a file or a setting";
  EXPECT_TRUE(automation::getActiveObject("AutoCAD.Application").ok()) << "AutoCAD still runs";

  QProcess client;
  client.setProcessEnvironment(program.processEnvironment());
  client.setWorkingDirectory(dbk);
  client.start(dbk + "/korvalis", {"/Automation"});
  ASSERT_TRUE(testsupport::waitForEnd(client, "korvalis started for a client"));
  EXPECT_EQ(client.exitCode(), 2);
  const QString clientErrors = QString::fromUtf8(client.readAllStandardError());
  EXPECT_FALSE(clientErrors.contains("erreichbar")) << "said in the log, not on standard error:\n" << clientErrors.toStdString();
  const QString log = QString::fromUtf8(testsupport::readFile(dbk + "/" + QDir(dbk).entryList({"*.LOG"}).value(0)));
  const QStringList why = log.split('\n').filter("\tIch bin für die Clients nicht erreichbar und beende mich: ");
  ASSERT_EQ(why.size(), 1) << log.toStdString();
  EXPECT_EQ(why[0].trimmed().section('\t', -1).toStdString(),
            ("Ich bin für die Clients nicht erreichbar und beende mich: Der Name "
             + automation::busNameForClassId("{6FDF7710-2A20-11D3-944A-0000C01B80C4}") + " ist schon vergeben.")
                .toStdString());
  EXPECT_EQ(boxes().size(), boxesBefore + 1);

  shell.invoke("ENDWINDOW");
  ASSERT_TRUE(testsupport::waitForEnd(program, "korvalis after the shell window's ENDWINDOW"));
}

TEST_F(Startup, WithoutMapTheProgramRunsItsStartUpAndEnds) {
  testsupport::writeFile(dbk + "/Civitect.INI", "[System]\r\nLoadMap=0\r\n");
  start();
  ASSERT_TRUE(testsupport::waitForEnd(program, "korvalis without AutoCAD Map"));
  EXPECT_EQ(program.exitCode(), 0);
  // LoadMap 0 warns of nothing; the start-up still runs to its end (the
  // project table is checked, the step before the explorer opens)
  EXPECT_TRUE(boxes().isEmpty());
  EXPECT_TRUE(QFile::exists(dbk + "/PROJEKTE.DBF"));
  EXPECT_TRUE(lines(journal).isEmpty()) << "no command line went anywhere";
}

TEST_F(Startup, AutoCADThatDoesNotStartEndsTheProgram) {
  RegistryWrite(HKEY_CURRENT_USER, "Control Panel\\Desktop", "ForegroundLockTimeout", 200000);
  qputenv("ACAD_STANDIN_FAILSTART", "1");
  start();
  ASSERT_TRUE(testsupport::waitForEnd(program, "korvalis with an AutoCAD that does not start"));
  qunsetenv("ACAD_STANDIN_FAILSTART");
  EXPECT_EQ(program.exitCode(), 0);
  const QList<QJsonObject> shown = boxes();
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.first().value("caption").toString(), "Start von AutoCAD");
  // The start-up still ran to its end (the project table was checked, the
  // step before the explorer) before the program ended, and the lock
  // time-out is the user's again.
  EXPECT_TRUE(QFile::exists(dbk + "/PROJEKTE.DBF"));
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, "Control Panel\\Desktop", "ForegroundLockTimeout"), 200000);
}

TEST_F(Startup, DamagedProjectTableEndsTheProgramAndStaysUntouched) {
  const QByteArray damaged("\xF5\x7A\x0C\x0C\xFF\xFF\xFF\x7F", 8);
  testsupport::writeFile(dbk + "/PROJEKTE.DBF", damaged);
  testsupport::writeFile(dbk + "/PROJEKTE.FPT", QByteArray(512, '\0'));
  start();
  ASSERT_TRUE(testsupport::waitForEnd(program, "korvalis with a damaged project table"));
  EXPECT_EQ(testsupport::readFile(dbk + "/PROJEKTE.DBF"), damaged);
}

// A start that finds what an interrupted operation left in the profiles
// mends it and says so in one box, then starts as always.
TEST_F(Startup, AProfileTableWithoutAnEntryIsTakenIntoTheListAndSaid) {
  {
    // the profile list with "Standard", as the profile manager makes it
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dbk));
    dbObjProf list;
    ASSERT_TRUE(list.USED()) << list.lastError().toStdString();
    list.CLOSE();
    QDir::setCurrent(before);
  }
  ASSERT_TRUE(QFile::exists(dbk + "/CVNT0001.DBF")) << "the standard profile's table";
  // a profile table that no entry names, as a killed import of an earlier
  // version left it
  for (const char* ext : {".DBF", ".FPT"})
    ASSERT_TRUE(QFile::copy(dbk + "/CVNT0001" + ext, dbk + "/CVNT0007" + ext)) << ext;
  registerServer();
  start();
  ASSERT_TRUE(startUpEnded());
  const QList<QJsonObject> shown = boxes();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].value("caption").toString(), "Objektprofile prüfen");
  EXPECT_EQ(shown[0].value("text").toString(),
            "Ich habe nachgeholt, was ein unterbrochener Vorgang an den Objektprofilen offengelassen hatte:\r\n"
            "Die Tabelle CVNT0007 stand in keinem Eintrag der Profilliste; ich habe sie als Profil CVNT0007 "
            "aufgenommen.");
  automation::Object::from(application().get("APPLICATIONWINDOW").value).invoke("ENDWINDOW");
  ASSERT_TRUE(testsupport::waitForEnd(program, "korvalis after its start"));
}

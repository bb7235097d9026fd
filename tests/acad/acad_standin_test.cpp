// The AutoCAD connection against the running stand-in AutoCAD, started
// through its LocalServer32 from this test's registry. The command lines the
// stand-in journals are compared with the system's texts byte for byte.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>

#include "acad/acadcalls.h"
#include "acad/acaddrawing.h"
#include "acad/acadglobals.h"
#include "acad/acadguard.h"
#include "acad/acadmap.h"
#include "acad/acadprofile.h"
#include "acad/acadsendcommand.h"
#include "acad/acadstart.h"
#include "acad/acadsupportpath.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/registry/registry.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/acad/acadfixture.h"
#include "tests/support/testhome.h"

using automation::Object;

namespace {

const QString kStartLsp = QStringLiteral("(vl-load-all \"start.lsp\") ");
const QString kCivitectVlx = QStringLiteral("(vl-load-all \"civitect.vlx\") ");
const QString kNeu = QStringLiteral("(F:NEU) ");
const QString kStandard = QStringLiteral("(F:STANDARD) ");
const QString kTbUnload = QStringLiteral("(arxunload \"tbbasis\") ");

QString profilesKey(int release) { return standinProductKey(release) + QStringLiteral("\\Profiles"); }

// Creates the profile `name` in the stand-in's registry with a support path.
void makeProfile(int release, const QString& name, const QString& supportPath = QStringLiteral("C:\\ACAD\\Support")) {
  const QString general = profilesKey(release) + QLatin1Char('\\') + name + QStringLiteral("\\General");
  ASSERT_TRUE(RegistryWrite(HKEY_CURRENT_USER, general, QStringLiteral("ACAD"), supportPath));
}

QString profileSetting(int release, const QString& profile, const QString& value) {
  return RegistryReadString(HKEY_CURRENT_USER, profilesKey(release) + QLatin1Char('\\') + profile + QStringLiteral("\\General"),
                            value);
}

QString logText(const QString& root) {
  return QString::fromUtf8(testsupport::readFile(root + QStringLiteral("/DBK/") + gcComputerName + QStringLiteral(".LOG")));
}

class AcadStandin : public StandinFixture {};

} // namespace

// ---------------------------------------------------------------- release detection and start

class ReleaseDetection : public StandinFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ReleaseDetection, StartFindsTheReleaseAndLoadsTheAddOn) {
  const int release = GetParam();
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(release);
  if (release == 14) makeProfile(14, "Civitect6"); // release 14 cannot copy profiles
  ui::MessageBoxRecorder boxes;

  ASSERT_TRUE(ACADSTART());
  if (release == 14) {
    // Release 14 is driven, but the current-release check knows only the
    // families of releases 15 and 16.
    EXPECT_EQ(boxes.texts(), QStringList({"Ich habe keine gültige Autodesk Map oder LDT-Version gefunden!\r\n"
                                          "Bitte überprüfen Sie die Installation!"}));
  } else {
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
  }
  ASSERT_FALSE(goAcad.isNull());
  const QString expectedVersion = release == 14 ? "14.01" : QString("%1.0s (LMS Tech)").arg(release);
  EXPECT_EQ(gcAcadVersion, expectedVersion);
  const QString product = release == 14 ? "AutoCAD Map R3" : release == 15 ? "AutoCAD Map 2002" : "AutoCAD Map 2005";
  // The display text is read for the families of releases 15 and 16 only.
  EXPECT_EQ(GETACADVERSION(), release == 14 ? ", Release " : product + ", Release " + QString("%1.0").arg(release));
  EXPECT_TRUE(CHKOLEOPEN());
  EXPECT_EQ(GetGlobal("OACAD").value<Object>(), goAcad);
  EXPECT_EQ(ACADGETPROP("ACTIVEPROFILE").toString(), "Civitect6");
  EXPECT_EQ(ACADGETPROP("VISIBLE"), QVariant(false)) << "ShowAcadOnStartup absent: invisible";
  EXPECT_EQ(journal(), QStringList({kStartLsp, kCivitectVlx, kNeu}))
      << (release == 14 ? "over the DDE channel" : "through SENDCOMMAND");
  ASSERT_TRUE(gcAcadCaption.has_value());
  EXPECT_EQ(*gcAcadCaption, product + " - [Zeichnung1.dwg]");
}

INSTANTIATE_TEST_SUITE_P(Releases, ReleaseDetection, ::testing::Values(14, 15, 16));

TEST_F(AcadStandin, StartUnloadsTopobaseFirstAndShowsAutoCadWhenConfigured) {
  makeWorkFolder(iniWithTimeout(2, "[System]\r\nACADVERSION=16\r\nLogging=1\r\n"));
  registerStandin(16);
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "TB_BASIS_UNLOAD", "1");
  RegistryWrite(HKEY_CURRENT_USER, kProductKey, "ShowAcadOnStartup", 1);
  ASSERT_TRUE(ACADSTART());
  EXPECT_EQ(journal(), QStringList({kTbUnload, kStartLsp, kCivitectVlx, kNeu}));
  EXPECT_EQ(standinGet({"VISIBLE"}).toInt(), -1);
  EXPECT_EQ(ACADGETPROP("VISIBLE"), QVariant(true));
  EXPECT_TRUE(logText(root).contains("\tStarte AutoCAD.Application.16\n"));
}

TEST_F(AcadStandin, StartBindsAnAutoCadThatIsRunningAlready) {
  makeWorkFolder(iniWithTimeout(2, "[System]\r\nLogging=1\r\n"));
  registerStandin(16);
  bindStandin();
  ACADCOMMAND("LOADARX", {"C:\\Programme\\marke.arx"});
  goAcad = Object();
  ASSERT_TRUE(ACADSTART());
  EXPECT_TRUE(ACADCOMMAND("LISTARX").toStringList().contains("marke.arx")) << "the same AutoCAD";
  EXPECT_TRUE(logText(root).contains("\tStarte AutoCAD.Application (ohne Versionsinfo)\n"));
}

TEST_F(AcadStandin, StartThatCannotStartAutoCadWarnsAndSendsNothing) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(16);
  qputenv("ACAD_STANDIN_FAILSTART", "1");
  ui::MessageBoxRecorder boxes;
  const bool started = ACADSTART();
  qunsetenv("ACAD_STANDIN_FAILSTART");
  EXPECT_FALSE(started);
  ASSERT_EQ(boxes.captions(), QStringList({"Start von AutoCAD"}));
  EXPECT_TRUE(goAcad.isNull());
  EXPECT_FALSE(gcAcadCaption.has_value()) << "no command line was sent";
  EXPECT_FALSE(standinRunning());
}

TEST_F(AcadStandin, StartWithLoadMapZeroLeavesABoundAutoCadAlone) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(16);
  bindStandin();
  writeIni(iniWithTimeout(2, "[System]\r\nLoadMap=0\r\n"));
  standinInvoke({}, "STANDINREFUSE", {1}); // used up by the first call that reaches AutoCAD
  EXPECT_FALSE(ACADSTART());
  EXPECT_FALSE(standin().get("CAPTION").ok()) << "no call reached AutoCAD, so the refusal is still pending";
  EXPECT_TRUE(journal().isEmpty());
}

TEST_F(AcadStandin, OleOpenBindsTheProgIdOfTheIniVersion) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(15);
  EXPECT_FALSE(CHKOLEOPEN()) << "nothing runs";
  bindStandin();
  const std::pair<QByteArray, bool> cases[] = {{"", true}, {"15", true}, {"16", false}};
  for (const auto& [version, bound] : cases) {
    writeIni("[System]\r\nACADVERSION=" + version + "\r\n");
    EXPECT_EQ(CHKOLEOPEN(), bound) << version.constData();
  }
  EXPECT_FALSE(goAcad.isNull()) << "goAcad is not touched";
}

// ---------------------------------------------------------------- profiles

TEST_F(AcadStandin, MissingProfileIsCopiedFromTheActiveOneAndActivated) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(16);
  bindStandin();
  const QString unnamedPath = profileSetting(16, "<<Unnamed Profile>>", "ACAD");
  ASSERT_FALSE(unnamedPath.isEmpty());
  EXPECT_TRUE(CHKACADPROFILE("Planung 2"));
  EXPECT_EQ(standinGet({"PREFERENCES", "PROFILES", "ACTIVEPROFILE"}).toString(), "Planung 2");
  EXPECT_EQ(profileSetting(16, "Planung 2", "ACAD"), unnamedPath) << "a full copy of the active profile";

  // A later start finds it and makes it the profile AutoCAD starts with.
  writeIni("[ACAD]\r\nTimeout=2\r\nProfil=planung 2\r\n");
  quitStandin();
  ASSERT_TRUE(ACADSTART());
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, profilesKey(16), ""), "planung 2");
  EXPECT_EQ(ACADGETPROP("ACTIVEPROFILE").toString(), "Planung 2");
}

TEST_F(AcadStandin, ProfilesMatchByWholeNameWithoutCase) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(16);
  makeProfile(16, "CIVITECT6");
  makeProfile(16, "Civitect6 alt");
  bindStandin();
  const QStringList before = registry::subKeyNames(registry::Root::CurrentUser, profilesKey(16));

  EXPECT_TRUE(CHKACADPROFILE("Civitect6")) << "AutoCAD reports the profile by its stored name";
  EXPECT_EQ(ACADGETPROP("ACTIVEPROFILE").toString(), "CIVITECT6");
  EXPECT_EQ(registry::subKeyNames(registry::Root::CurrentUser, profilesKey(16)), before) << "no copy was made";

  EXPECT_TRUE(CHKACADPROFILE("Civitect"));
  EXPECT_EQ(ACADGETPROP("ACTIVEPROFILE").toString(), "Civitect")
      << "a profile whose name only begins with the wanted one does not count";
  EXPECT_EQ(registry::subKeyNames(registry::Root::CurrentUser, profilesKey(16)).size(), before.size() + 1);
}

TEST_F(AcadStandin, ProfileOnRelease15And14) {
  makeWorkFolder(iniWithTimeout(1));
  registerStandin(15);
  bindStandin();
  EXPECT_TRUE(CHKACADPROFILE("Civitect6"));
  EXPECT_EQ(standinGet({"PREFERENCES", "PROFILES", "ACTIVEPROFILE"}).toString(), "Civitect6");
  quitStandin();

  registerStandin(14);
  makeProfile(14, "Civitect6");
  bindStandin();
  EXPECT_TRUE(CHKACADPROFILE("civitect6"));
  EXPECT_EQ(standinGet({"PREFERENCES", "ACTIVEPROFILE"}).toString(), "Civitect6");
  EXPECT_FALSE(CHKACADPROFILE("Fehlt")) << "release 14 refuses a profile it does not have";
  gcAcadVersion = "17.0";
  EXPECT_FALSE(CHKACADPROFILE("Civitect6")) << "an unknown release";
}

// ---------------------------------------------------------------- support path

TEST_F(AcadStandin, ExtendedSupportPathRestartsAutoCadOnce) {
  makeWorkFolder(iniWithTimeout(2, "[System]\r\nLogging=1\r\n[SupportPfad]\r\n01=SYS\r\n02=USR\r\n"));
  registerStandin(16);
  makeProfile(16, "Civitect6", "C:\\ACAD\\Support;C:\\ACAD\\Fonts");
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "ACAD-Plotstiltabelle", "0");
  ui::MessageBoxRecorder boxes;
  // What the splash is told, when; and whether the program kept serving
  // its events while it waited (a timer of its own goes on firing).
  QElapsedTimer clock;
  QList<std::pair<qint64, QString>> told;
  QList<qint64> ticks;
  setAcadStartProgress([&](const QString& text) { told.append({clock.elapsed(), text}); });
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.append(clock.elapsed()); });
  ticker.start(100);
  clock.start();
  const bool started = ACADSTART();
  setAcadStartProgress({});
  ASSERT_TRUE(started) << boxes.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_GE(clock.elapsed(), 10000) << "10 seconds pass before the restart";
  ASSERT_EQ(told.size(), 2) << logText(root).toStdString();
  EXPECT_EQ(told[0].second, "Ich starte AutoCAD Map neu, damit der erweiterte Supportpfad wirksam wird...");
  EXPECT_EQ(told[1].second, ACADLOADINGTEXT());
  EXPECT_GE(told[1].first - told[0].first, 10000) << "the wait lasts its 10 seconds";
  const auto during = std::count_if(ticks.begin(), ticks.end(),
                                    [&](qint64 t) { return t > told[0].first && t < told[1].first; });
  EXPECT_GE(during, 10) << "the events go on while AutoCAD ends; a blocked wait serves none";

  const QString sys = gcSYSPath.chopped(1);
  const QString usr = QString(gcSYSPath).replace("\\SYS\\", "\\USR");
  ASSERT_EQ(boxes.captions(), QStringList({"AutoCAD Support-Pfad"}));
  EXPECT_EQ(ACADGETPROP("SUPPORTPATH").toString(), sys + ";" + usr + ";C:\\ACAD\\Support;C:\\ACAD\\Fonts");
  EXPECT_EQ(ACADGETPROP("PRINTERSTYLESHEETPATH").toString(), usr);
  EXPECT_EQ(journal(), QStringList({kStartLsp, kCivitectVlx, kNeu})) << "the restarted AutoCAD got the add-on";
  const QString log = logText(root);
  EXPECT_EQ(log.count("\tPrüfe Supportpfad mit Ausgangsverzeichnis: " + gcSYSPath + "\n"), 2);
  EXPECT_EQ(log.count("\tAcadSupportPath wird ergänzt um: " + sys + ";" + usr + ";\n"), 1);
  EXPECT_EQ(log.count("\tPrinterStyleSheetPath wird geändert: " + usr + "\n"), 1);
  EXPECT_EQ(log.count("\tPrinterStyleSheetPath: " + usr + "\n"), 2);
  EXPECT_EQ(log.count("\tAcadSupportPath: C:\\ACAD\\Support;C:\\ACAD\\Fonts\n"), 1);
  EXPECT_EQ(log.count("\tAcadSupportPath: " + sys + ";" + usr + ";C:\\ACAD\\Support;C:\\ACAD\\Fonts\n"), 1);
  EXPECT_EQ(log.count("\tPrüfe AutoCAD-Profil, Arbeitsverzeichnis: " + gcDBKPath + " Aktuelles Verzeichnis: " +
                      winpath::currentDir() + "\n"),
            2);
}

TEST_F(AcadStandin, SupportPathCheckOffersTheMissingExistingFoldersInIniOrder) {
  makeWorkFolder(iniWithTimeout(2, "[SupportPfad]\r\n01=SYS\r\n02=USR\r\n03=FEHLT\r\n04=\r\n05=GFK\r\n"));
  registerStandin(16);
  bindStandin();
  ACADSETPROP("SUPPORTPATH", "C:\\ACAD\\Support");
  ui::MessageBoxRecorder boxes;
  EXPECT_FALSE(CHKACADSUPPORTPATH(gcSYSPath));
  const QString sys = gcSYSPath.chopped(1);
  const QString usr = QString(gcSYSPath).replace("\\SYS\\", "\\USR");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "AutoCAD Support-Pfad");
  EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Information);
  EXPECT_EQ(boxes.boxes()[0].text, "Der eingestellte AutoCAD-Supportpfad muß um den Eintrag\r\n" + sys + ";\r\n" + usr +
                                       ";\r\nerweitert werden!\r\n\r\nIch nehme diese Änderung jetzt vor!");
  EXPECT_EQ(ACADGETPROP("SUPPORTPATH").toString(), sys + ";" + usr + ";C:\\ACAD\\Support");

  ACADSETPROP("SUPPORTPATH", "C:\\ACAD\\Support");
  writeIni(iniWithTimeout(2, "[SupportPfad]\r\n01=FEHLT\r\n"));
  EXPECT_TRUE(CHKACADSUPPORTPATH(gcSYSPath)) << "a folder that does not exist is left out";
  EXPECT_EQ(boxes.boxes().size(), 1);
  DESTROYGLOBALS();
  EXPECT_TRUE(CHKACADSUPPORTPATH("C:\\X\\SYS\\")) << "no INI object: nothing to add";
  EXPECT_EQ(ACADGETPROP("SUPPORTPATH").toString(), "C:\\ACAD\\Support");
}

TEST_F(AcadStandin, SupportPathPresentInOtherCaseOrAsWholeElementOnly) {
  makeWorkFolder(iniWithTimeout(2, "[SupportPfad]\r\n01=SYS\r\n02=USR\r\n"));
  registerStandin(16);
  const QString sys = gcSYSPath.chopped(1);
  const QString usr = QString(gcSYSPath).replace("\\SYS\\", "\\USR");
  bindStandin();
  struct Case {
    QString path;
    bool complete;
  };
  const Case cases[] = {
      {sys.toLower() + "\\;C:\\X;" + usr.toLower(), true},
      {"C:\\X;" + sys + ";" + usr, true},
      {sys + "ALT;" + usr + "2", false},
      {"C:\\X;" + usr, false},
  };
  for (const Case& c : cases) {
    ACADSETPROP("SUPPORTPATH", c.path);
    ui::MessageBoxRecorder boxes;
    EXPECT_EQ(CHKACADSUPPORTPATH(gcSYSPath), c.complete) << c.path.toStdString();
    EXPECT_EQ(boxes.boxes().size(), c.complete ? 0 : 1);
  }
  EXPECT_EQ(ACADGETPROP("SUPPORTPATH").toString(), sys + ";C:\\X;" + usr);
}

// AutoCAD splits its support path at every ";": a folder holding one, from
// an INI entry or from the program's own folder, is never put on the path
// (a part "C:\Temp" would come first), it is logged and named in a warning,
// and the next check wants no restart for it.
TEST_F(AcadStandin, AFolderWithASemicolonNeverGoesOnTheSupportPath) {
  makeWorkFolder(iniWithTimeout(2, "[System]\r\nLogging=1\r\n[SupportPfad]\r\n01=USR\r\n02=GFK;C:\\Temp\r\n03=SYS\r\n"));
  registerStandin(16);
  bindStandin();
  const QString usr = QString(gcSYSPath).replace("\\SYS\\", "\\USR");
  const QString base = winpath::toWindows(root) + "\\Alt;Neu\\SYS\\"; // the program in a folder with ";"
  const struct {
    const char* what;
    QString base;
    QString added;       // what the first check puts in front
    QStringList unfit;   // what it leaves out and names
  } cases[] = {
      {"an INI entry", gcSYSPath, usr + ";" + gcSYSPath.chopped(1) + ";",
       {QString(gcSYSPath).replace("\\SYS\\", "\\GFK;C:\\Temp")}},
      {"the program's folder", base, QString(),
       {QString(base).replace("\\SYS\\", "\\USR"), QString(base).replace("\\SYS\\", "\\GFK;C:\\Temp"), base.chopped(1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& folder : c.unfit) ASSERT_TRUE(QDir().mkpath(winpath::toNative(folder)));
    ASSERT_TRUE(QDir().mkpath(winpath::toNative(c.base)));
    const QString acads = "C:\\ACAD\\Support";
    ACADSETPROP("SUPPORTPATH", acads);
    const QString warning = "Ich nehme diese Verzeichnisse nicht in den AutoCAD-Supportpfad auf, weil ihr Name ein \";\" "
                            "enthält:\r\n" + c.unfit.join("\r\n") + "\r\nAutoCAD trennt";
    for (int check = 1; check <= 2; ++check) {
      SCOPED_TRACE(check);
      ui::MessageBoxRecorder boxes;
      const bool extended = check == 1 && !c.added.isEmpty();
      EXPECT_EQ(CHKACADSUPPORTPATH(c.base), !extended) << "no restart for a folder that is left out";
      EXPECT_EQ(ACADGETPROP("SUPPORTPATH").toString(), c.added + acads);
      ASSERT_EQ(boxes.boxes().size(), extended ? 2 : 1) << boxes.texts().join('|').toStdString();
      EXPECT_EQ(boxes.boxes().last().caption, "AutoCAD Support-Pfad");
      EXPECT_EQ(boxes.boxes().last().icon, ui::BoxIcon::Warning);
      EXPECT_TRUE(boxes.boxes().last().text.startsWith(warning)) << boxes.boxes().last().text.toStdString();
    }
    EXPECT_FALSE(ACADGETPROP("SUPPORTPATH").toString().contains("Temp"));
    for (const QString& folder : c.unfit)
      EXPECT_EQ(logText(root).count("\tAcadSupportPath: Verzeichnis mit \";\" nicht aufgenommen: " + folder + "\n"), 2)
          << folder.toStdString();
    EXPECT_EQ(suiteSupportFolders(c.base), c.added.isEmpty() ? QStringList() : c.added.chopped(1).split(';'))
        << "nor does the installation put it there";
  }
}

// A busy AutoCAD refuses the read of its support path until the guard gives
// up (a negative time-out gives up after one refusal), then takes the write.
TEST_F(AcadStandin, SupportPathThatCouldNotBeReadIsNotWritten) {
  makeWorkFolder(iniWithTimeout(-1, "[System]\r\nLogging=1\r\n[SupportPfad]\r\n01=USR\r\n"));
  registerStandin(16);
  bindStandin();
  const QString usr = QString(gcSYSPath).replace("\\SYS\\", "\\USR");
  const QString acads = "C:\\ACAD\\Support;C:\\ACAD\\Fonts";
  ACADSETPROP("SUPPORTPATH", acads);
  {
    standinInvoke({}, "STANDINREFUSE", {1}); // the first call of the read
    ui::MessageBoxRecorder boxes;
    EXPECT_TRUE(CHKACADSUPPORTPATH(gcSYSPath)) << "nothing was changed, AutoCAD needs no restart";
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(ACADGETPROP("SUPPORTPATH").toString(), acads);
    EXPECT_EQ(logText(root).count("\tAcadSupportPath konnte nicht gelesen werden\n"), 1);
  }
  // read, the folder is added in front; an empty path read is extended too
  for (const QString& before : {acads, QString()}) {
    ACADSETPROP("SUPPORTPATH", before);
    ui::MessageBoxRecorder boxes;
    EXPECT_FALSE(CHKACADSUPPORTPATH(gcSYSPath)) << before.toStdString();
    EXPECT_EQ(ACADGETPROP("SUPPORTPATH").toString(), usr + ";" + before);
  }
}

TEST_F(AcadStandin, PlotStyleFolderFollowsTheSetting) {
  makeWorkFolder(iniWithTimeout(2, "[SupportPfad]\r\n01=USR\r\n"));
  registerStandin(16);
  bindStandin();
  ACADSETPROP("SUPPORTPATH", QString(gcSYSPath).replace("\\SYS\\", "\\USR"));
  const QString original = ACADGETPROP("PRINTERSTYLESHEETPATH").toString();
  ASSERT_FALSE(original.isEmpty());
  struct Case {
    QString choice, folder, expected;
  };
  const Case cases[] = {{"1", "C:\\Frei", original},
                        {"", "C:\\Frei", original},
                        {"2", "C:\\Frei", "C:\\Frei"},
                        {"2", "Frei", "C:\\Frei"},
                        {"0", "", QString(gcSYSPath).replace("\\SYS\\", "\\USR")}};
  for (const Case& c : cases) {
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "ACAD-Plotstiltabelle", c.choice);
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "ACAD-Plotstiltabelleverzeichnis", c.folder);
    EXPECT_TRUE(CHKACADSUPPORTPATH(gcSYSPath));
    EXPECT_EQ(ACADGETPROP("PRINTERSTYLESHEETPATH").toString(), c.expected) << c.choice.toStdString();
  }
}

TEST_F(AcadStandin, SupportPathThatAutoCadDoesNotKeepEndsTheRestartsWithAMessage) {
  makeWorkFolder(iniWithTimeout(2, "[SupportPfad]\r\n01=USR\r\n"));
  registerStandin(16);
  makeProfile(16, "Civitect6", "C:\\ACAD\\Support");
  // Every AutoCAD this start runs (the restarts too) holds the extended path
  // for its run only; the next one reads the saved path again.
  qputenv("ACAD_STANDIN_FORGETSUPPORTPATH", "1");
  ui::MessageBoxRecorder boxes;
  const bool started = ACADSTART();
  qunsetenv("ACAD_STANDIN_FORGETSUPPORTPATH");
  EXPECT_TRUE(started);
  ASSERT_EQ(boxes.captions(), QStringList({"AutoCAD Support-Pfad", "AutoCAD Support-Pfad", "AutoCAD Support-Pfad",
                                           "AutoCAD Supportpfad"}))
      << "two restarts, then the notice";
  EXPECT_EQ(boxes.boxes().last().icon, ui::BoxIcon::Warning);
  EXPECT_EQ(boxes.texts().last(),
            "AutoCAD Map hat die Änderungen im Supportpfad auch nach einem Neustart nicht übernommen.\r\n"
            "Bitte überprüfen Sie den Supportpfad in den Optionen von AutoCAD Map.");
  EXPECT_EQ(journal(), QStringList({kStartLsp, kCivitectVlx, kNeu})) << "AutoCAD stays and gets the add-on";
  EXPECT_EQ(profileSetting(16, "Civitect6", "ACAD"), "C:\\ACAD\\Support") << "the profile kept its saved path";
}

TEST_F(AcadStandin, Release14RestartIsAnnouncedBeforeTheWait) {
  makeWorkFolder(iniWithTimeout(2, "[System]\r\nLogging=1\r\n[SupportPfad]\r\n01=USR\r\n"));
  registerStandin(14);
  makeProfile(14, "Civitect6", "C:\\ACAD\\Support");
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "ACAD-Plotstiltabelle", "2");
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "ACAD-Plotstiltabelleverzeichnis", "C:\\Frei");
  QElapsedTimer clock;
  qint64 announcedAt = -1;
  ui::MessageBoxRecorder boxes;
  auto previous = ui::setMessageBoxResponder([&](const ui::MessageBoxRequest& r) {
    if (r.caption == "AutoCAD Supportpfad") announcedAt = clock.elapsed();
    return ui::IDOK;
  });
  clock.start();
  ASSERT_TRUE(ACADSTART());
  ui::setMessageBoxResponder(previous);
  EXPECT_GE(announcedAt, 0);
  EXPECT_GE(clock.elapsed() - announcedAt, 5000) << "5 seconds from the closed notice";
  EXPECT_EQ(ACADGETPROP("SUPPORTPATH").toString(), QString(gcSYSPath).replace("\\SYS\\", "\\USR") + ";C:\\ACAD\\Support");
  EXPECT_EQ(ACADGETPROP("PRINTERSTYLESHEETPATH"), QVariant(QString())) << "release 14 has no plot-style folder";
  EXPECT_EQ(logText(root).count("\tPrinterStyleSheetPath wird geändert: C:\\Frei\n"), 2) << "once per attempt";
  EXPECT_EQ(journal(), QStringList({kStartLsp, kCivitectVlx, kNeu}));
}

// ---------------------------------------------------------------- the guard against a busy AutoCAD

TEST_F(AcadStandin, RefusedCallsAreRetriedUntilTheTimeoutThenGiveUp) {
  makeWorkFolder(iniWithTimeout(1));
  registerStandin(16);
  bindStandin();
  standinInvoke({}, "STANDINREFUSE", {5});
  EXPECT_EQ(ACADGETPROP("CAPTION").toString(), "AutoCAD Map 2005 - [Zeichnung1.dwg]") << "the sixth attempt succeeds";

  standinInvoke({}, "STANDINREFUSE", {1000000});
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(ACADGETVARIABLE("SDI"), QVariant(false));
  EXPECT_GE(clock.elapsed(), 1000);
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_FALSE(ACADGETPROP("SUPPORTPATH").isValid());
  EXPECT_FALSE(ACADCOMMAND("LISTARX").isValid());
  standinInvoke({}, "STANDINREFUSE", {0});
  EXPECT_EQ(ACADGETVARIABLE("sdi"), QVariant(0));
}

TEST_F(AcadStandin, NegativeTimeoutGivesUpAfterOneRefusal) {
  makeWorkFolder(iniWithTimeout(-1));
  registerStandin(16);
  bindStandin();
  standinInvoke({}, "STANDINREFUSE", {1});
  EXPECT_FALSE(ACADGETPROP("CAPTION").isValid());
  EXPECT_TRUE(ACADGETPROP("CAPTION").isValid()) << "the refusal was used up by the one attempt";
}

TEST_F(AcadStandin, SendCommandRepeatsARefusedDeliveryAndSendsBytesUnchanged) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(16);
  bindStandin();
  const QStringList lines = {"(C:OBZEIG \"4711\") ", "_ZOOM", "(princ \"Grünfläche \\\"neu\\\"\")\t "};
  standinInvoke({}, "STANDINREFUSE", {3}); // caption read, ACTIVEDOCUMENT, SENDCOMMAND
  for (const QString& line : lines) ACADSENDCOMMAND(line);
  EXPECT_EQ(journal(), lines);

  clearJournal();
  gcAcadVersion = "17.0";
  gcAcadCaption.reset();
  ACADSENDCOMMAND("(F:NEU) ");
  EXPECT_TRUE(journal().isEmpty()) << "an unknown release sends nothing";
  EXPECT_EQ(gcAcadCaption.value_or("-"), "AutoCAD Map 2005 - [Zeichnung1.dwg]") << "but the caption is refreshed";
}

TEST_F(AcadStandin, Release14ReceivesCommandLinesOverDde) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(14);
  bindStandin();
  standinInvoke({}, "STANDINREFUSE", {2}); // the caption read and the first DDE command
  ACADSENDCOMMAND("(F:STANDARD) ");
  ACADSENDCOMMAND("(setvar \"users2\" \"R14\") ");
  EXPECT_EQ(journal(), QStringList({"(F:STANDARD) ", "(setvar \"users2\" \"R14\") "}));
  EXPECT_EQ(ACADGETVARIABLE("USERS2").toString(), "R14");

  gcAcadVersion = "14.0 15.0";
  clearJournal();
  ACADSENDCOMMAND(kNeu);
  EXPECT_EQ(journal(), QStringList({kNeu})) << "a text with 15 goes through SENDCOMMAND";
}

// ---------------------------------------------------------------- calls

TEST_F(AcadStandin, UnloadArxUnloadsOnlyListedApplications) {
  makeWorkFolder(iniWithTimeout(1));
  registerStandin(16);
  bindStandin();
  ACADCOMMAND("LOADARX", {"C:\\Civitect\\PRG\\dazizove.arx"});
  ACADCOMMAND("LOADARX", {"C:\\Civitect\\PRG\\Karte.ARX"});
  QElapsedTimer clock;
  clock.start();
  ACADUNLOADARX({"dazizove", "karte.arx", "nichtgeladen"});
  EXPECT_LT(clock.elapsed(), 1000) << "a name that is not loaded is skipped, not tried";
  EXPECT_EQ(ACADCOMMAND("LISTARX").toStringList(), QStringList({"acadapp.arx"}));
}

TEST_F(AcadStandin, OpenActivatesAnOpenDrawingOnRelease16AndOpensThroughTheDocumentOn14) {
  makeWorkFolder(iniWithTimeout(1));
  registerStandin(16);
  bindStandin();
  standinInvoke({"ACTIVEDOCUMENT"}, "SETVARIABLE", {"SDI", 0});
  const QString a = winpath::toWindows(root + "/A.dwg");
  const QString b = winpath::toWindows(root + "/B.dwg");
  ACADCOMMAND("SAVEAS", {a});
  standinInvoke({"DOCUMENTS"}, "ADD");
  ACADCOMMAND("SAVEAS", {b});
  ASSERT_EQ(standinGet({"DOCUMENTS", "COUNT"}).toInt(), 2);
  EXPECT_FALSE(ACADCOMMAND("OPEN", {QString(a).replace("A.dwg", "a.DWG")}).isValid());
  EXPECT_EQ(standinGet({"DOCUMENTS", "COUNT"}).toInt(), 2) << "activated, not opened again";
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "NAME"}).toString(), "A.dwg");
  quitStandin();

  registerStandin(14);
  bindStandin();
  ACADCOMMAND("OPEN", {b});
  EXPECT_EQ(standinGet({"DOCUMENTS", "COUNT"}).toInt(), 1);
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "FULLNAME"}).toString(), b);
}

TEST_F(AcadStandin, MapVersionRestoresUsers1AsALispString) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(16);
  bindStandin();
  standinInvoke({"ACTIVEDOCUMENT"}, "SETVARIABLE", {"USERS1", "C:\\Pläne \"alt\""});
  EXPECT_EQ(GETMAPVERSION(), "9.0");
  EXPECT_EQ(journal(), QStringList({"(setvar \"users1\" (map_version)) ",
                                    "(setvar \"users1\" \"C:\\\\Pläne \\\"alt\\\"\") "}));
  EXPECT_EQ(ACADGETVARIABLE("USERS1").toString(), "C:\\Pläne \"alt\"") << "the old text is back";

  // a text no LISP string could write back is not borrowed: nothing is
  // sent, and a box says why
  standinInvoke({"ACTIVEDOCUMENT"}, "SETVARIABLE", {"USERS1", "alt\x07"});
  clearJournal();
  {
    ui::MessageBoxRecorder boxes;
    EXPECT_EQ(GETMAPVERSION(), "?");
    EXPECT_EQ(boxes.captions(), QStringList{"AutoCAD Map"});
  }
  EXPECT_TRUE(journal().isEmpty()) << journal().join(" | ").toStdString();
  EXPECT_EQ(ACADGETVARIABLE("USERS1").toString(), "alt\x07");

  standinInvoke({}, "STANDINREFUSE", {1000000});
  clearJournal();
  EXPECT_EQ(GETMAPVERSION(), "?");
  standinInvoke({}, "STANDINREFUSE", {0});
  EXPECT_TRUE(journal().isEmpty()) << "the first read gave up: no command line";
}

TEST_F(AcadStandin, TreeControlIsDockedAndServed) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(16);
  bindStandin();
  ACADLOADTREE();
  const Object containers =
      Object::from(automation::getActiveObject("AutoCAD.AcadDockableContainers").value);
  ASSERT_FALSE(containers.isNull());
  const Object other = Object::from(containers.invoke("ADD", {"Andere.OCX"}).value);
  other.put("CAPTION", "Andere");
  const Object second = Object::from(containers.invoke("ADD", {"CV_Tree.OCX.1"}).value);
  second.put("CAPTION", "civitect");
  const Object tree = Object::from(containers.invoke("ITEM", {0}).value);
  EXPECT_EQ(tree.get("CAPTION").value.toString(), "Civitect");
  EXPECT_EQ(tree.get("PROGID").value.toString(), "CV_Tree.OCX.1");

  ACADSETCVSERVER(goAcad);
  for (const Object& served : {tree, second}) {
    EXPECT_EQ(served.get("PROPPAGESSHOWN").value.toInt(), 1);
    EXPECT_EQ(Object::from(served.get("SERVER").value), goAcad);
  }
  EXPECT_EQ(other.get("PROPPAGESSHOWN").value.toInt(), 0);
}

TEST_F(AcadStandin, ErrorsOfTheUnguardedTreeCallsAreShownAsAutoCadsMessages) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(16);
  bindStandin();
  standinInvoke({}, "STANDINREFUSE", {1});
  ui::MessageBoxRecorder boxes;
  ACADLOADTREE();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Systemmeldung");
  EXPECT_EQ(boxes.boxes()[0].text, "Call was rejected by callee.");
  EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Warning);
  const Object containers = Object::from(automation::getActiveObject("AutoCAD.AcadDockableContainers").value);
  EXPECT_EQ(containers.get("COUNT").value.toInt(), 0) << "the refused ADD ended the work";
  ACADSETCVSERVER(goAcad);
  EXPECT_EQ(boxes.boxes().size(), 1) << "no containers: nothing to serve";
}

TEST_F(AcadStandin, HandleAndShowFindAutoCadsWindowByItsCaption) {
  makeWorkFolder(iniWithTimeout(-1));
  registerStandin(16);
  bindStandin();
  const quint64 hwnd = standinGet({"HWND"}).toULongLong();
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(ACADHANDLE(), hwnd);

  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "MaximizeACADonStartup", "1");
  ACADSHOW();
  EXPECT_EQ(standinGet({"WINDOWSTATE"}).toInt(), 3);
  EXPECT_EQ(standinGet({"VISIBLE"}).toInt(), -1);
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "MaximizeACADonStartup", "0");
  ACADSHOW();
  EXPECT_EQ(standinGet({"WINDOWSTATE"}).toInt(), 1);

  // The guarded caption read gives up: the caption the last command line saw is used.
  gcAcadCaption = QStringLiteral("AutoCAD Map 2005 - [Zeichnung1.dwg]");
  standinInvoke({}, "STANDINREFUSE", {1});
  EXPECT_EQ(ACADHANDLE(), hwnd);
  gcAcadCaption = QStringLiteral("Ein anderes Fenster");
  standinInvoke({}, "STANDINREFUSE", {1});
  EXPECT_EQ(ACADHANDLE(), 0u);
}

// ---------------------------------------------------------------- new and open drawing

class DrawingCommands : public StandinFixture, public ::testing::WithParamInterface<int> {
protected:
  void start(int sdi) {
    makeWorkFolder(iniWithTimeout(2));
    registerStandin(16);
    bindStandin();
    standinInvoke({"ACTIVEDOCUMENT"}, "SETVARIABLE", {"SDI", sdi});
    clearJournal();
  }
  int documentCount() const { return standinGet({"DOCUMENTS", "COUNT"}).toInt(); }
};

TEST_P(DrawingCommands, NewDrawingReplacesInSdiAndAddsInMdi) {
  const int sdi = GetParam();
  start(sdi);
  EXPECT_TRUE(ACADNEW());
  EXPECT_EQ(documentCount(), sdi > 0 ? 1 : 2);
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "NAME"}).toString(), "Zeichnung2.dwg");
  EXPECT_EQ(journal(), QStringList({kStartLsp, kNeu, kStandard}));
  EXPECT_EQ(standinGet({"WINDOWSTATE"}).toInt(), 1) << "AutoCAD brought to the front";
}

TEST_P(DrawingCommands, OpenCreatesAMissingDrawingAndOpensAnExistingOne) {
  const int sdi = GetParam();
  start(sdi);
  const QString templateFile = winpath::toWindows(root + "/SYS/CIVITECT.DWT");
  testsupport::writeFile(root + "/SYS/CIVITECT.DWT", "AC1018");
  const QString file = winpath::toWindows(root + "/Plan 1.dwg");

  EXPECT_TRUE(ACADOPEN(file, templateFile)) << "created";
  EXPECT_EQ(testsupport::readFile(root + "/Plan 1.dwg").left(6), "AC1018");
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "FULLNAME"}).toString(), file);
  EXPECT_EQ(standinGet({"VISIBLE"}).toInt(), -1);
  EXPECT_EQ(journal(), QStringList({kStartLsp, kNeu, kStandard}));

  // Another drawing comes to the front, then the file is opened again.
  standinInvoke({"DOCUMENTS"}, "ADD");
  const int count = documentCount();
  clearJournal();
  EXPECT_FALSE(ACADOPEN(file, templateFile)) << "opened";
  EXPECT_EQ(journal(), QStringList({kStartLsp, kNeu}));
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "FULLNAME"}).toString(), file);
  EXPECT_EQ(documentCount(), count) << (sdi > 0 ? "opened in place" : "the open drawing is activated");
}

INSTANTIATE_TEST_SUITE_P(SdiAndMdi, DrawingCommands, ::testing::Values(1, 0));

TEST_F(AcadStandin, OpenMakesAutoCadVisibleFirst) {
  makeWorkFolder(iniWithTimeout(2));
  registerStandin(16);
  bindStandin();
  ACADSETPROP("VISIBLE", false);
  const QString file = winpath::toWindows(root + "/Alt.dwg");
  ACADCOMMAND("SAVEAS", {file});
  EXPECT_FALSE(ACADOPEN(file, ""));
  EXPECT_EQ(standinGet({"VISIBLE"}).toInt(), -1);
}

TEST_F(AcadStandin, OpenDoesNotSaveTheActiveDrawingWhenTheNewOneFailed) {
  makeWorkFolder(iniWithTimeout(1));
  registerStandin(16);
  bindStandin();
  const QString file = winpath::toWindows(root + "/Neu.dwg");
  ui::MessageBoxRecorder boxes;
  // AutoCAD refuses a template that does not exist, so the new drawing is never made.
  EXPECT_FALSE(ACADOPEN(file, winpath::toWindows(root + "/SYS/FEHLT.DWT")));
  EXPECT_FALSE(QFile::exists(root + "/Neu.dwg")) << "the active drawing was not saved under the new name";
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "NAME"}).toString(), "Zeichnung1.dwg");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Neue Zeichnung");
  EXPECT_EQ(boxes.boxes()[0].text, "Ich konnte die Zeichnung\r\n" + file + "\r\nin AutoCAD nicht anlegen!");
  EXPECT_TRUE(journal().isEmpty());
}

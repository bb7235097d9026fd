// The AutoCAD connection without an AutoCAD: the time-out guard, the
// release texts, the registry checks, the start without AutoCAD and the
// working-folder change.
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include "acad/acadcalls.h"
#include "platform/automation/server.h"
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
#include "tests/support/hiveblock.h"
#include "tests/support/testhome.h"

using automation::Object;

namespace {

// Builds nothing by itself: a test calls makeWorkFolder first, and the inherited TearDown clears
// the bound AutoCAD, its texts and the globals.
class AcadGuardTest : public AcadFixture {};

// An attempt that fails every time and counts its runs.
struct FailingAttempt {
  // A pointer, so the count lands in the test's own variable even when the functor is copied; the
  // variable must outlive the run.
  int* runs;
  int operator()() const {
    // Counted before the error is raised, as nothing after ACADERROR is reached; that is also why
    // the function needs no return.
    ++*runs;
    ACADERROR(automation::Error::make(automation::ErrorKind::Exception, QStringLiteral("refused")));
  }
};

} // namespace

// All cases run on one set of globals with the INI rewritten between them, so a time-out kept from
// the case before would show up as a wrong value.
TEST_F(AcadGuardTest, TimeoutComesFromTheIniWithSixtyForZeroOrAbsent) {
  struct Case {
    QByteArray ini;
    int expected;
  };
  // Section and key are found without regard to case, and an empty value counts like 0. Only 0
  // turns into 60; a negative value such as -3 comes back as it stands.
  const Case cases[] = {{"", 60},
                        {"[ACAD]\r\nTimeout=0\r\n", 60},
                        {"[ACAD]\r\nTimeout=\r\n", 60},
                        {"[acad]\r\ntimeout=7\r\n", 7},
                        {"[ACAD]\r\nTimeout=-3\r\n", -3}};
  makeWorkFolder("");
  for (const Case& c : cases) {
    writeIni(c.ini);
    EXPECT_EQ(ACADTIMEOUT(), c.expected) << c.ini.constData();
  }
  // TearDown calls DESTROYGLOBALS once more after this, so a second call has to be harmless.
  DESTROYGLOBALS();
  EXPECT_EQ(ACADTIMEOUT(), 60) << "no INI object";
}

TEST_F(AcadGuardTest, FailingAttemptsRepeatUntilMoreThanTheTimeoutPassedThenGiveUp) {
  makeWorkFolder(iniWithTimeout(1));
  int runs = 0;
  QElapsedTimer clock;
  clock.start();
  const int result = AcadGuard().run(-1, FailingAttempt{&runs});
  EXPECT_EQ(result, -1) << "the give-up value";
  // The guard may end only after the full second has passed; the bound of 3000 below leaves two
  // seconds of slack for a busy machine.
  EXPECT_GE(clock.elapsed(), 1000);
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_GT(runs, 1) << "attempts follow each other without pause";
}

// Even an elapsed time of zero lies above -1 second, so the first failure already ends the guard.
// Other tests use -1 for the same reason: a give-up without any waiting.
TEST_F(AcadGuardTest, NegativeTimeoutGivesUpAfterTheFirstFailedAttempt) {
  makeWorkFolder(iniWithTimeout(-1));
  int runs = 0;
  // The give-up value is a text, so the lambda has to answer a QString too; the error leaves it
  // before QString::number gets anything to convert.
  EXPECT_EQ(AcadGuard().run(QStringLiteral("?"), [&]() -> QString { return QString::number(FailingAttempt{&runs}()); }),
            QStringLiteral("?"));
  EXPECT_EQ(runs, 1);
}

// The time-out counts only after a failure: the attempt takes 50 ms against a limit of -1 second,
// and its 42 is still the result.
TEST_F(AcadGuardTest, AnAttemptThatSucceedsReturnsAtOnceHoweverLongItTook) {
  makeWorkFolder(iniWithTimeout(-1));
  int runs = 0;
  const int result = AcadGuard().run(0, [&] {
    ++runs;
    QThread::msleep(50);
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(runs, 1);
}

// In the first run attempts 1 to 3 fail and the fourth returns the counter, hence 4. The thirty
// seconds are never used up there.
TEST_F(AcadGuardTest, LaterAttemptsCanSucceedAndTheTimeoutIsReadAnewAtEveryCheck) {
  makeWorkFolder(iniWithTimeout(30));
  int runs = 0;
  const int result = AcadGuard().run(-1, [&] {
    if (++runs < 4) ACADERROR(automation::Error::make(automation::ErrorKind::Exception, QStringLiteral("busy")));
    return runs;
  });
  EXPECT_EQ(result, 4);

  // The INI changes while the guard runs: its new time-out ends the guard.
  runs = 0;
  QElapsedTimer clock;
  clock.start();
  AcadGuard().run(0, [&]() -> int {
    // The counter moves twice per attempt, here and in FailingAttempt. The first attempt takes it
    // from 0 to 2, the second reaches 3 here and writes the new INI, then fails at 4. With the old
    // thirty seconds still in force the guard would run far past the bound of 5000 ms.
    if (++runs == 3) writeIni(iniWithTimeout(-1));
    return FailingAttempt{&runs}();
  });
  EXPECT_LT(clock.elapsed(), 5000);
}

// Both guards work with -1, so an inner error that reached the outer guard would end it at once
// with "outer gave up". The text with the 7 shows that the inner give-up value was handed on as an
// ordinary result.
TEST_F(AcadGuardTest, NestedGuardsHandleTheirOwnErrors) {
  makeWorkFolder(iniWithTimeout(-1));
  int innerRuns = 0;
  int outerRuns = 0;
  const QString result = AcadGuard().run(QStringLiteral("outer gave up"), [&] {
    ++outerRuns;
    const int inner = AcadGuard().run(7, FailingAttempt{&innerRuns});
    return QStringLiteral("inner gave %1").arg(inner);
  });
  EXPECT_EQ(result, QStringLiteral("inner gave 7"));
  EXPECT_EQ(outerRuns, 1) << "the outer guard never saw the inner error";
}

TEST_F(AcadGuardTest, CallsWithoutAutoCadGiveUpWithTheirGiveUpValues) {
  makeWorkFolder(iniWithTimeout(1));
  // A release text is set although no AutoCAD is bound; with an empty one the property calls would
  // return at once and no time-out would be seen.
  gcAcadVersion = QStringLiteral("16.2s (LMS Tech)");
  QElapsedTimer clock;
  clock.start();
  const QVariant variable = ACADGETVARIABLE(QStringLiteral("users1"));
  // The type is checked apart from the value, because an empty text in a QVariant converts to
  // false as well.
  EXPECT_EQ(variable.typeId(), QMetaType::Bool);
  EXPECT_FALSE(variable.toBool()) << "ACADGETVARIABLE gives up with false, not with an empty text";
  // Measured right after the first call, so the second belongs to that call alone. There is no
  // upper bound, since the calls below may wait for their own time-outs.
  EXPECT_GE(clock.elapsed(), 1000);
  EXPECT_FALSE(ACADGETPROP(QStringLiteral("SUPPORTPATH")).isValid());
  EXPECT_FALSE(ACADCOMMAND(QStringLiteral("QUIT")).isValid());
}

TEST_F(AcadGuardTest, SelectorsWithoutACallReturnAtOnce) {
  makeWorkFolder(iniWithTimeout(30));
  struct Case {
    const char* version;
    const char* selector;
    QVariant expected;
  };
  // Without a release text every selector listed answers an invalid QVariant.
  // PRINTERSTYLESHEETPATH answers an empty text for release 14, also when the text names 14.0 and
  // 15.0 together. A selector that is not known answers invalid even with a usable release.
  const Case cases[] = {
      {"", "SUPPORTPATH", QVariant()},
      {"", "ACTIVEPROFILE", QVariant()},
      {"", "PRINTERSTYLESHEETPATH", QVariant()},
      {"14.01", "PRINTERSTYLESHEETPATH", QString()},
      {"14.0 15.0", "PRINTERSTYLESHEETPATH", QString()},
      {"16.2", "NOSUCHSELECTOR", QVariant()},
  };
  QElapsedTimer clock;
  clock.start();
  for (const Case& c : cases) {
    gcAcadVersion = QString::fromLatin1(c.version);
    const QVariant v = ACADGETPROP(QString::fromLatin1(c.selector));
    // Validity is compared on its own to keep an empty text and no value at all clearly apart in
    // the failure output.
    EXPECT_EQ(v.isValid(), c.expected.isValid()) << c.version << " " << c.selector;
    EXPECT_EQ(v, c.expected) << c.version << " " << c.selector;
  }
  // ACADSETPROP is used here without a result to look at, so the clock at the end is the only
  // check on these calls: a single attempt that failed would cost thirty seconds.
  gcAcadVersion = QStringLiteral("14.01");
  ACADSETPROP(QStringLiteral("PRINTERSTYLESHEETPATH"), QStringLiteral("C:\\X"));
  gcAcadVersion.clear();
  ACADSETPROP(QStringLiteral("SUPPORTPATH"), QStringLiteral("C:\\X"));
  ACADSETPROP(QStringLiteral("ACTIVEPROFILE"), QStringLiteral("X"));
  EXPECT_FALSE(ACADCOMMAND(QStringLiteral("PLOT"), {1}).isValid());
  EXPECT_LT(clock.elapsed(), 5000) << "no call was made, so no time-out was waited";
}

TEST_F(AcadGuardTest, SendCommandWithoutAutoCadSpendsOneTimeoutAndForgetsTheCaption) {
  makeWorkFolder(iniWithTimeout(1));
  // Set beforehand, so that the missing caption afterwards can only come from the call and not
  // from the starting state.
  gcAcadCaption = QStringLiteral("AutoCAD Map 2004");
  QElapsedTimer clock;
  clock.start();
  ACADSENDCOMMAND(QStringLiteral("(F:NEU) "));
  EXPECT_FALSE(gcAcadCaption.has_value());
  EXPECT_GE(clock.elapsed(), 1000);
  EXPECT_LT(clock.elapsed(), 2500) << "the caption read used up the time-out; the send gives up at once";
}

// The installed release as the status bar shows it.
TEST_F(AcadGuardTest, AcadVersionTextFollowsTheRegisteredRelease) {
  makeWorkFolder("");
  struct Case {
    QString curVer;
    // CurVer of the R16.0 key in HKCU and of the R15.0 key in HKLM; an empty text means that the
    // value is not written.
    QString hkcuR16, hklmR15;
    QString productKey; // the key below which ProductName and Release are written
    QString expected;
  };
  const QString base = QStringLiteral("Software\\Autodesk\\AutoCAD\\");
  // For release 16 the product comes from HKCU and for 15 from HKLM: R16.0 with CurVer
  // ACAD-201:407 leads to R16.0\ACAD-201:407. Release 14 has no product CurVer, and its names are
  // read below the whole ProgID. With nothing registered both names are empty and only the joining
  // ", Release " is left.
  const Case cases[] = {
      {"AutoCAD.Application.16", "ACAD-201:407", "", "R16.0\\ACAD-201:407", "Autodesk Map 3D 2004, Release 16.0.54"},
      {"AutoCAD.Application.15", "", "ACAD-1:409", "R15.0\\ACAD-1:409", "Autodesk Map 3D 2004, Release 16.0.54"},
      {"AutoCAD.Application.14", "", "", "AutoCAD.Application.14\\", "AutoCAD R14, Release 14.01"},
      {"", "", "", "R99\\x", ", Release "},
  };
  for (const Case& c : cases) {
    // Each case must start without the keys of the one before. On Windows HKEY_CLASSES_ROOT shows
    // the machine's Software\Classes, so the ProgID's CurVer goes with this key too.
    registry::deleteKey(registry::Root::LocalMachine, "Software");
    registry::deleteKey(registry::Root::CurrentUser, "Software\\Autodesk");
    if (!c.curVer.isEmpty())
      RegistryWrite(HKEY_CLASSES_ROOT, "AutoCAD.Application\\CurVer", "", c.curVer);
    if (!c.hkcuR16.isEmpty()) RegistryWrite(HKEY_CURRENT_USER, base + "R16.0", "CurVer", c.hkcuR16);
    if (!c.hklmR15.isEmpty()) RegistryWrite(HKEY_LOCAL_MACHINE, base + "R15.0", "CurVer", c.hklmR15);
    // The expected text also supplies the input: the part before ", Release " becomes ProductName,
    // the part after it Release. In the last case both parts are empty, so nothing is written.
    const QStringList parts = c.expected.split(", Release ");
    if (!parts[0].isEmpty()) {
      RegistryWrite(HKEY_LOCAL_MACHINE, base + c.productKey, "ProductName", parts[0]);
      RegistryWrite(HKEY_LOCAL_MACHINE, base + c.productKey, "Release", parts[1]);
    }
    EXPECT_EQ(GETACADVERSION(), c.expected) << c.curVer.toStdString();
  }
}

TEST_F(AcadGuardTest, CurrentReleaseCheckSetsASupportedFamilyAndTellsTheUser) {
  makeWorkFolder("");
  struct Case {
    QString curVer;
    QStringList releases;
    bool result;
    QString written; // CurVer of HKLM afterwards ("" unchanged)
    QString text;    // the box text, "" none; up to the reason when refused
    bool refused = false; // the machine hive refuses writes
  };
  const QString older = "Sie haben zuletzt mit einer älteren AutoCAD-Version gearbeitet.\r\n"
                        "Ich habe die AutoCAD 2004 - Produktfamilie als aktuelle Version gesetzt!";
  const QString old = "Sie haben zuletzt mit einer alten AutoCAD-Version gearbeitet.\r\n"
                      "Ich habe die AutoCAD 2000 - Produktfamilie als aktuelle Version gesetzt!";
  const QString none = "Ich habe keine gültige Autodesk Map oder LDT-Version gefunden!\r\n"
                       "Bitte überprüfen Sie die Installation!";
  // only a release that was set is told as set
  const QString notSet = "Sie haben zuletzt mit einer älteren AutoCAD-Version gearbeitet.\r\n"
                         "Ich konnte die AutoCAD 2004 - Produktfamilie nicht als aktuelle Version setzen!\r\n";
  // A current release 15 or 16 is accepted as it is, even when 15 is current and R16.0 is
  // installed beside it. Otherwise R16.0 is taken before R15.0. The key R16.0a counts as that
  // family and is written as R16.0, while a lower-case r16.0 is not found. The last case has a
  // family to set but a hive that refuses it.
  const Case cases[] = {
      {"AutoCAD.Application.16", {"R16.0"}, true, "", ""},
      {"AutoCAD.Application.15", {"R15.0", "R16.0"}, true, "", ""},
      {"AutoCAD.Application.14", {"R14.0", "R15.0", "R16.0"}, true, "R16.0", older},
      {"AutoCAD.Application.14", {"R14.0", "R15.0"}, true, "R15.0", old},
      {"", {"R16.0a"}, true, "R16.0", older},
      {"AutoCAD.Application.14", {"r16.0"}, false, "", none},
      {"", {}, false, "", none},
      {"AutoCAD.Application.14", {"R14.0", "R16.0"}, true, "", notSet, true},
  };
  for (const Case& c : cases) {
    registry::deleteKey(registry::Root::LocalMachine, "Software");
    if (!c.curVer.isEmpty()) RegistryWrite(HKEY_CLASSES_ROOT, "AutoCAD.Application\\CurVer", "", c.curVer);
    for (const QString& r : c.releases)
      RegistryWrite(HKEY_LOCAL_MACHINE, "Software\\Autodesk\\AutoCAD\\" + r, "CurVer", "ACAD-1:409");
    ui::MessageBoxRecorder boxes;
    {
      // Optional, because only one case needs the block. It is set after the case has written its
      // own keys, which it would refuse, and the inner scope ends it before the next case has to
      // delete them.
      std::optional<testsupport::HiveBlock> block;
      if (c.refused) block.emplace(registry::Root::LocalMachine);
      EXPECT_EQ(CHKACADCURVER(), c.result) << c.curVer.toStdString();
    }
    // This is the CurVer of the AutoCAD key itself, not that of a release key below it; it stays
    // empty when nothing was changed or the write was refused.
    EXPECT_EQ(RegistryReadString(HKEY_LOCAL_MACHINE, "Software\\Autodesk\\AutoCAD", "CurVer"), c.written);
    if (c.text.isEmpty()) {
      EXPECT_TRUE(boxes.boxes().isEmpty());
    } else {
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.boxes()[0].caption, "AutoCAD - Start");
      // The reason for the refusal follows the fixed text, so only the beginning can be compared.
      if (c.refused) {
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(c.text)) << boxes.boxes()[0].text.toStdString();
      } else {
        EXPECT_EQ(boxes.boxes()[0].text, c.text);
      }
      // The refused case shows a warning although CHKACADCURVER answers true: the result alone
      // does not tell whether the release was set.
      EXPECT_EQ(boxes.boxes()[0].icon, c.result && !c.refused ? ui::BoxIcon::Information : ui::BoxIcon::Warning);
    }
  }
}

TEST_F(AcadGuardTest, StartWithLoadMapZeroBindsNothingAndSendsNothing) {
  // The value carries a remark behind the number, and "0 (aus)" must still count as 0.
  makeWorkFolder(iniWithTimeout(30, "[System]\r\nLoadMap=0 (aus)\r\n"));
  RegistryWrite(HKEY_CLASSES_ROOT, "AutoCAD.Application\\CurVer", "", "AutoCAD.Application.16");
  // With a release text in place a command line sent by mistake would really be tried, and would
  // then wait for the thirty seconds.
  gcAcadVersion = QStringLiteral("16.2");
  ui::MessageBoxRecorder boxes;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(ACADSTART());
  EXPECT_LT(clock.elapsed(), 5000) << "no command line waited for an AutoCAD";
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_TRUE(goAcad.isNull());
  EXPECT_FALSE(gcAcadCaption.has_value()) << "no command line was sent";
  // The global exists with the type Object even after a start that bound nothing; this checks the
  // type only, as the null state is checked on goAcad.
  EXPECT_TRUE(GetGlobal("OACAD").canConvert<Object>());
}

TEST_F(AcadGuardTest, StartWithoutAnyAutoCadWarnsAndSendsNothing) {
  makeWorkFolder(iniWithTimeout(30));
  ui::MessageBoxRecorder boxes;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(ACADSTART());
  EXPECT_LT(clock.elapsed(), 10000);
  // The first box is the one of the release check, which finds no family at all; the second
  // reports the failed start. ASSERT, because the lines below index the second box.
  ASSERT_EQ(boxes.captions(), QStringList({"AutoCAD - Start", "Start von AutoCAD"}));
  EXPECT_EQ(boxes.texts()[1], "Ich konnte Autodesk Map nicht starten\r\nBitte überprüfen Sie, ob Autodesk Map korrekt "
                              "installiert ist und ohne Fehlermeldungen startet");
  EXPECT_EQ(boxes.boxes()[1].icon, ui::BoxIcon::Warning);
  EXPECT_TRUE(goAcad.isNull());
  EXPECT_FALSE(gcAcadCaption.has_value());
}

TEST_F(AcadGuardTest, StartLogsTheProfileChosenFromRegistryIniOrDefault) {
  struct Case {
    QString registryProfile;
    QByteArray iniProfile;
    QString expected;
  };
  // The registry comes before the INI, and Civitect6 is used when both are empty.
  const Case cases[] = {{"Planung", "Anders", "Planung"}, {"", "Anders", "Anders"}, {"", "", "Civitect6"}};
  for (const Case& c : cases) {
    makeWorkFolder("[System]\r\nLogging=1\r\nLoadMap=0\r\n[ACAD]\r\nProfil=" + c.iniProfile + "\r\n");
    // Written in the case of an empty profile too: a value that is there but empty must not hide
    // the INI's, and it replaces the profile left by the case before.
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "ACAD-Profil", c.registryProfile);
    RegistryWrite(HKEY_CLASSES_ROOT, "AutoCAD.Application\\CurVer", "", "AutoCAD.Application.16");
    ACADSTART();
    // The log file bears the computer's name and lies in the DBK folder; gcComputerName is read
    // before DESTROYGLOBALS takes the globals down.
    const QString log = QString::fromUtf8(testsupport::readFile(root + "/DBK/" + gcComputerName + ".LOG"));
    EXPECT_TRUE(log.contains("\tStarte AutoCAD... -Arbeitsverzeichnis: " + gcDBKPath + " Aktuelles Verzeichnis: " +
                             winpath::currentDir() + "\n"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("\tAktuelles AutoCAD-Profil (vor AutoCAD-Start): " + c.expected + "\n")) << log.toStdString();
    DESTROYGLOBALS();
  }
}

TEST_F(AcadGuardTest, StartPresetsTheProfileOnlyWhenAutoCadHasItByWholeName) {
  const QString r16 = "Software\\Autodesk\\AutoCAD\\R16.0";
  const QString r15 = "Software\\Autodesk\\AutoCAD\\R15.0";
  struct Case {
    QString curVerKey;   // the release key that has a CurVer ("" none)
    QStringList profiles;
    QString expected;    // default value of Profiles afterwards
  };
  // The name must match whole but not in case: a key civitect6 matches, and the wanted spelling
  // Civitect6 is what gets written. "Civitect6 alt" and "Civitect60" only begin with it, so the
  // default stays. Without a CurVer no product is known and nothing is preset.
  const Case cases[] = {
      {r16, {"<<Unnamed Profile>>", "Civitect6"}, "Civitect6"},
      {r16, {"civitect6"}, "Civitect6"},
      {r16, {"Civitect6 alt", "Civitect60"}, "<<Unnamed Profile>>"},
      {r15, {"Civitect6"}, "Civitect6"},
      {"", {"Civitect6"}, "<<Unnamed Profile>>"},
  };
  for (const Case& c : cases) {
    makeWorkFolder("[System]\r\nLoadMap=0\r\n");
    registry::deleteKey(registry::Root::CurrentUser, "Software\\Autodesk");
    // Both releases get the same profiles and the same default, so only the CurVer written below
    // decides which of them is changed.
    for (const QString& key : {r16, r15}) {
      const QString profilesKey = key + "\\ACAD-201:407\\Profiles";
      RegistryWrite(HKEY_CURRENT_USER, profilesKey, "", "<<Unnamed Profile>>");
      for (const QString& p : c.profiles) registry::createKey(registry::Root::CurrentUser, profilesKey + "\\" + p);
    }
    if (!c.curVerKey.isEmpty()) RegistryWrite(HKEY_CURRENT_USER, c.curVerKey, "CurVer", "ACAD-201:407");
    // The ProgID names release 16 even in the case where only R15.0 has a CurVer; the preset is
    // still expected under R15.0.
    RegistryWrite(HKEY_CLASSES_ROOT, "AutoCAD.Application\\CurVer", "", "AutoCAD.Application.16");
    ACADSTART();
    // Without a CurVer the R16.0 key is looked at, whose default must have stayed as written
    // above.
    const QString key = (c.curVerKey.isEmpty() ? r16 : c.curVerKey) + "\\ACAD-201:407\\Profiles";
    EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, key, ""), c.expected) << c.profiles.join(',').toStdString();
    DESTROYGLOBALS();
  }
}

TEST_F(AcadGuardTest, TreeCallsWithoutAutoCadReturnSilently) {
  makeWorkFolder(iniWithTimeout(30));
  ui::MessageBoxRecorder boxes;
  QElapsedTimer clock;
  clock.start();
  ACADLOADTREE();
  ACADSETCVSERVER(Object());
  EXPECT_FALSE(SETACADCAPTION()) << "nothing is asked of an AutoCAD that is not bound";
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(AcadGuardTest, MapVersionWithoutAutoCadIsAQuestionMark) {
  makeWorkFolder(iniWithTimeout(1));
  gcAcadVersion = QStringLiteral("16.0s (LMS Tech)");
  EXPECT_EQ(GETMAPVERSION(), "?");
}

TEST_F(AcadGuardTest, ChangeWorkPathChangesDriveAndFolder) {
  makeWorkFolder("");
  // The blank inside "Plan A" has to survive, while those put around the path below are cut off.
  const QString projects = root + "/Projekte/Plan A";
  ASSERT_TRUE(QDir().mkpath(projects + "/CAD"));
  const QString windowsProjects = winpath::toWindows(projects);

  // The steps build on each other: "cad" is found only because this call has made the project
  // folder the current one.
  EXPECT_TRUE(CHANGEWORKPATH("  " + windowsProjects + "  "));
  EXPECT_EQ(QDir::currentPath(), projects);

  EXPECT_TRUE(CHANGEWORKPATH("cad")) << "relative to the current folder, found without case";
  EXPECT_EQ(QDir::currentPath(), projects + "/CAD");

  EXPECT_FALSE(CHANGEWORKPATH(windowsProjects + "\\Fehlt"));
  EXPECT_EQ(QDir::currentPath(), projects + "/CAD") << "a failed change leaves the folder";
}

TEST_F(AcadGuardTest, SupportPathCheckWithoutAReadablePathOffersNothing) {
  // Without a release text no AutoCAD is asked: the support path cannot be
  // read, so nothing is offered, written or waited for.
  makeWorkFolder("[SupportPfad]\r\n01=SYS\r\n02=USR\r\n");
  ui::MessageBoxRecorder boxes;
  // The INI sets no time-out, so a call made by mistake would hold the test for the default of
  // sixty seconds.
  EXPECT_TRUE(CHKACADSUPPORTPATH(gcSYSPath));
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// An AutoCAD whose release text keeps reading empty, served from this process.
class SilentAcad : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString VERSION READ VERSION)
  Q_PROPERTY(QString CAPTION READ CAPTION)
public:
  QString VERSION() {
    // Lets the test see that the release text was asked for again and not given up after one
    // reading.
    ++versionReads;
    // Blanks instead of an empty text: they count as empty for the start, yet gcAcadVersion is
    // expected to hold them unchanged.
    return QStringLiteral("  ");
  }
  QString CAPTION() { return QStringLiteral("Stumm"); }
  int versionReads = 0;
};

TEST_F(AcadGuardTest, StartWithAReleaseTextThatStaysEmptyEndsAfterTheTimeout) {
  makeWorkFolder(iniWithTimeout(1));
  // Server and registry have to carry the same class ID, as the ProgID is resolved to the server
  // through it.
  const QString clsid = QStringLiteral("{5E1E0A11-0000-4000-8000-00000000AC0D}");
  RegistryWrite(HKEY_CLASSES_ROOT, "AutoCAD.Application\\CLSID", "", clsid);
  RegistryWrite(HKEY_CLASSES_ROOT, "AutoCAD.Application\\CurVer", "", "AutoCAD.Application");
  // Declared before the server, which holds its address, so that it is destroyed after it.
  SilentAcad acad;
  // The server gets a named bus connection of its own, apart from the default session connection
  // of this process.
  automation::Server server(&acad, clsid, QStringList(),
                            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("silent-acad")));
  ASSERT_TRUE(server.startUp()) << server.errorString().toStdString();
  ui::MessageBoxRecorder boxes;
  QElapsedTimer clock;
  clock.start();
  // True tells only that an object was bound; it holds although no usable release text ever
  // arrived.
  EXPECT_TRUE(ACADSTART()) << "AutoCAD was bound";
  EXPECT_GE(clock.elapsed(), 1000);
  EXPECT_LT(clock.elapsed(), 8000) << "the empty release text is read for one time-out, not for ever";
  EXPECT_GT(acad.versionReads, 1);
  EXPECT_EQ(gcAcadVersion, "  ");
  EXPECT_EQ(gcAcadCaption.value_or(QString()), "Stumm") << "the command lines went to the channel, which sends nothing";
  server.shutDown();
}

#include "acad_test.moc"

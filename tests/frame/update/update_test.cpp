// The update check against an FTP server on 127.0.0.1 (python3-pyftpdlib,
// ftpserver.py): the server folder, the version comparison, the question,
// the download into the service pack's folder, what a failed or refused
// download leaves behind, and a server that sends 2 bytes a second: the
// planner closing the download window or the least rate ends it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "frame/update/onlineupdate.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

struct FolderCase {
  const char* configured;
  const char* line;
  const char* folder;
};

class FolderRule : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderRule, CompletesTheServerFolderByTheVersionLine) {
  const FolderCase c = GetParam();
  EXPECT_EQ(updateFolder(QString::fromLatin1(c.configured), QString::fromLatin1(c.line)), QString::fromLatin1(c.folder));
}

INSTANTIATE_TEST_SUITE_P(Lines, FolderRule,
                         ::testing::Values(FolderCase{"", "6", "cv6/service"}, FolderCase{"eigen/", "6", "eigen/"},
                                           FolderCase{"", "5", "korva5/"}, FolderCase{"pub/", "5", "pub/korva5/"},
                                           FolderCase{"pub/", "2000i", "pub/korva2000i/"}, FolderCase{"pub/", "7", "pub/"}));

// A work folder with VERSION.DAT "6 150326" and an FTP server whose
// cv6/service folder holds version.dat and, when given, a service pack.
class Update : public ::testing::Test {
protected:
  // The folders and the installed version are in place before INITGLOBALS gets the work folder,
  // which it takes as a Windows path. The server is not started here, so a test can still change
  // the pack or choose server options.
  void SetUp() override {
    root = testsupport::makeTempDir(QStringLiteral("Civitect"));
    for (const char* sub : {"DBK", "SYS"}) QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    testsupport::writeFile(root + QStringLiteral("/SYS/VERSION.DAT"), "6 150326");
    INITGLOBALS(winpath::toWindows(root + QStringLiteral("/DBK")));
    server = testsupport::makeTempDir(QStringLiteral("ftp"));
    QDir().mkpath(server + QStringLiteral("/cv6/service"));
    pack = QByteArray();
    // 31 and 251 share no factor, so the bytes run through all values from 0 to 250 before they
    // repeat: 0, 31, 62 and so on, with 248 followed by 28. Zero bytes and line ends are among
    // them, so a transfer that treats the pack as text would show, as would a lost or swapped
    // block.
    for (int i = 0; i < 7777; ++i) pack.append(char(i * 31 % 251));
  }
  void TearDown() override {
    // A test that never called serve() has no process to end. Otherwise the end is awaited, so
    // that the QProcess is not destroyed while its program still runs.
    if (ftpd.state() != QProcess::NotRunning) {
      ftpd.kill();
      testsupport::waitForEnd(ftpd, QStringLiteral("the FTP server"));
    }
  }

  // Puts the files on the server, starts it, reads the port it prints and enters the address in
  // the registry, where the update check finds it. It has to run before the check, and pack must
  // be set before it. It must return void, because ASSERT_TRUE and ASSERT_GT leave the function
  // with a plain return.
  void serve(const QByteArray& remoteVersion, bool withPack = true, const QStringList& options = {}) {
    testsupport::writeFile(server + QStringLiteral("/cv6/service/version.dat"), remoteVersion);
    // The file name carries the date of version.dat with its pairs reversed: 150426 becomes 26 04
    // 15.
    if (withPack) testsupport::writeFile(server + QStringLiteral("/cv6/service/sp260415.exe"), pack);
    ftpd.start(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral(FTP_SERVER), server, kUpdateUser, kUpdatePassword} + options);
    // The wait also ends when the process does. A server that cannot start then yields an empty
    // line and port 0, and the assertion below shows its error output instead of a mere timeout.
    ASSERT_TRUE(testsupport::waitUntil("the FTP server's port", [&] {
      return ftpd.canReadLine() || ftpd.state() == QProcess::NotRunning;
    }));
    const int port = ftpd.readLine().trimmed().toInt();
    ASSERT_GT(port, 0) << ftpd.readAllStandardError().toStdString();
    RegistryWrite(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("FTPIP"), QStringLiteral("127.0.0.1:%1").arg(port));
  }

  // Both paths fit only the date 150426. The folder takes the date as version.dat writes it, the
  // file name takes it reversed.
  QString spFolder() const { return root + QStringLiteral("/SP150426/"); }
  QString workFile() const { return root + QStringLiteral("/DBK/sp260415.exe"); }

  QString root, server;
  QByteArray pack;
  QProcess ftpd;
};

TEST_F(Update, EqualVersionsAreReportedOnlyWhenMessagesAreAskedFor) {
  serve("6 150326");
  ui::MessageBoxRecorder boxes;
  CHKFORUPDATE(false);
  EXPECT_TRUE(boxes.boxes().isEmpty()) << "the start-up's check is silent";
  CHKFORUPDATE(true);
  // The recorder spans both checks, so a single box here belongs to the second one.
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Servicepack-Download");
  EXPECT_EQ(boxes.boxes()[0].text, "Ich habe keine neue Version gefunden!\r\nAuf dem PC installierte Version: 6 150326\r\n"
                                   "Im Internet verfügbare Version:  6 150326");
  EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Warning);
}

TEST_F(Update, NewerServicePackDownloadsByteIdenticalIntoItsFolder) {
  // The blanks after the date must reach neither the texts nor the folder's name.
  serve("6 150426   ");
  ui::MessageBoxRecorder boxes({ui::IDYES});
  CHKFORUPDATE(false);
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.boxes()[0].caption, "Civitect Servicepack");
  EXPECT_EQ(boxes.boxes()[0].text, "Ich habe das Servicepack 150426\r\nzum Download gefunden!\r\n"
                                   "Soll ich das Servicepack (7777 Bytes) jetzt herunterladen?");
  EXPECT_EQ(boxes.boxes()[0].buttons, ui::BoxButtons::YesNo);
  EXPECT_EQ(testsupport::readFile(spFolder() + QStringLiteral("sp260415.exe")), pack);
  EXPECT_TRUE(boxes.boxes()[1].text.startsWith("Nach Beenden von Civitect\r\nkönnen Sie das Servicepack 150426 durch Start der Datei \r\n\r\n"))
      << boxes.boxes()[1].text.toStdString();
  EXPECT_TRUE(boxes.boxes()[1].text.contains(QStringLiteral("SP150426\\sp260415.exe")));
}

TEST_F(Update, NoDownloadsNothingAndCreatesNoFolder) {
  serve("6 150426");
  ui::MessageBoxRecorder boxes({ui::IDNO});
  CHKFORUPDATE(true);
  // The question is the only box: a "Nein" ends the check without another message, even though
  // messages are asked for.
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_FALSE(QFileInfo::exists(spFolder()));
  EXPECT_FALSE(QFileInfo::exists(workFile()));
}

TEST_F(Update, ASecondDownloadGoesIntoTheWorkFolderAndAThirdCheckIsSilent) {
  serve("6 150426");
  {
    // Two rounds of question and closing message. The first round creates the pack's own folder,
    // which sends the second download to the work folder; the pack found there then keeps the
    // third check silent.
    ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDOK, ui::IDYES, ui::IDOK});
    CHKFORUPDATE(false);
    CHKFORUPDATE(false);
    EXPECT_EQ(boxes.boxes().size(), 4);
  }
  EXPECT_EQ(testsupport::readFile(workFile()), pack) << "the folder existed: the work folder takes it";
  ui::MessageBoxRecorder boxes;
  CHKFORUPDATE(true);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(Update, ATransferEndingShortOfTheListedSizeFailsAndLeavesNoFile) {
  serve("6 150426", true, {QStringLiteral("--short-size")});
  ui::MessageBoxRecorder boxes({ui::IDYES});
  CHKFORUPDATE(false);
  ASSERT_FALSE(boxes.boxes().isEmpty());
  const QString last = boxes.boxes().last().text;
  // Only the start of the text is compared, so the reason after "(Fehler: " may be worded freely.
  EXPECT_TRUE(last.startsWith("Ich konnte das Servicepack 150426\r\nnicht speichern!\r\n(Fehler: ")) << last.toStdString();
  EXPECT_FALSE(QFileInfo::exists(spFolder() + QStringLiteral("sp260415.exe")));
  EXPECT_FALSE(QFileInfo::exists(workFile()));
}

// A disk that fills during the download: the box names the pack's file and
// the reason, and no file and no folder of the pack is left.
TEST_F(Update, ADiskThatFillsDuringTheDownloadIsToldAndLeavesNoFile) {
  serve("6 150426");
  ui::MessageBoxRecorder boxes({ui::IDYES});
  // The limit applies to this process, so it comes after serve(), which writes the 7777 bytes of
  // the pack itself and starts the server without the limit. The download then fails once 4096
  // bytes are written, with a part of the file already on disk.
  testsupport::limitFileSize(4096); // the pack has 7777 bytes
  CHKFORUPDATE(false);
  // Lifted before the first assertion, since a failed ASSERT leaves the test at once and the limit
  // would stay on the tests that follow.
  testsupport::limitFileSize(RLIM_INFINITY);
  ASSERT_EQ(boxes.boxes().size(), 2) << boxes.texts().join(" | ").toStdString();
  const QString told = boxes.texts()[1];
  EXPECT_TRUE(told.startsWith("Ich konnte das Servicepack 150426\r\nnicht speichern!\r\n(Fehler: Die Datei "))
      << told.toStdString();
  EXPECT_TRUE(told.contains("sp260415.exe kann nicht angelegt werden: ")) << told.toStdString();
  EXPECT_FALSE(QFileInfo::exists(spFolder())) << "the pack's folder goes with it";
  EXPECT_FALSE(QFileInfo::exists(workFile()));
}

TEST_F(Update, ThePackHasItsNameOnlyWhenWholeAndALeftoverDoesNotCount) {
  // What a download cut off with the program leaves beside the pack's name.
  testsupport::writeFile(workFile() + QStringLiteral(".a1B2c3"), pack.left(2500));
  serve("6 150426");
  // Each time the download lets events through, the pack's folder is looked at.
  int looks = 0;
  QStringList namedEarly; // the progress at which the pack had its name
  QTimer watch;
  // The timer fires only while something processes events, here the download inside CHKFORUPDATE.
  // Without a running dialog there is nothing to look at. The lambda refers to local variables, so
  // the timer must not outlive them.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (WDLGMYFTP* dialog = MYFTP::runningDialog()) {
      ++looks;
      if (QFileInfo::exists(spFolder() + QStringLiteral("sp260415.exe"))) namedEarly << dialog->FTPSTATUS();
    }
  });
  // An interval of 0 makes the timer fire whenever events are processed, so a name given too early
  // has little chance to slip between two looks.
  watch.start(0);
  ui::MessageBoxRecorder boxes({ui::IDYES});
  CHKFORUPDATE(true);
  watch.stop();
  ASSERT_EQ(boxes.boxes().size(), 2) << "the leftover counts as no pack: " << boxes.texts().join(" | ").toStdString();
  EXPECT_TRUE(boxes.texts()[0].startsWith("Ich habe das Servicepack 150426\r\nzum Download gefunden!"));
  // Without a single look the empty list checked next would prove nothing.
  EXPECT_GT(looks, 0) << "the download let events through";
  EXPECT_EQ(namedEarly, QStringList{}) << "the pack had its name before it was whole";
  EXPECT_EQ(testsupport::readFile(spFolder() + QStringLiteral("sp260415.exe")), pack);
  EXPECT_EQ(QDir(spFolder()).entryList(QDir::Files), QStringList{"sp260415.exe"}) << "no temporary file is left";
}

class RemoteDate : public Update, public ::testing::WithParamInterface<const char*> {};

TEST_P(RemoteDate, NotSixDigitsCountsAsAMissingVersionFile) {
  // The date looks later than the installed one and the server offers its
  // service pack: only the date text's form keeps it from being fetched.
  serve(QByteArray(GetParam()), false);
  // The name follows the date 150427, reversed to 27 04 15. serve() would have stored the pack
  // under another date, so it is told to leave it out.
  testsupport::writeFile(server + QStringLiteral("/cv6/service/sp270415.exe"), pack);
  ui::MessageBoxRecorder boxes({ui::IDYES});
  CHKFORUPDATE(true);
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
  // No folder besides the two from SetUp() may appear. A date such as 150427/../../x, used
  // unchecked in a path, could create one elsewhere.
  EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"DBK", "SYS"}));
  EXPECT_EQ(QDir(root + "/DBK").entryList({"sp*"}, QDir::Files), QStringList{});
}

// The rows break the form by path parts, a seventh digit, two missing digits, a letter o in place
// of a zero, and no date at all. The last one has six digits, but 99 and 13 are no day and month,
// and it must stay just as silent.
INSTANTIATE_TEST_SUITE_P(Texts, RemoteDate,
                         ::testing::Values("6 150427/../../x", "6 150427\\..\\x", "6 1504279", "6 1504", "6 15o427",
                                           "6", "6 991399"));

TEST_F(Update, ASilentServerIsUnreachable) {
  // The system completes connections to a listening socket by itself, but no FTP greeting ever
  // follows. The client is thus connected and waiting, and only its own time limit can end the
  // check.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  RegistryWrite(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("FTPIP"),
                QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
  ui::MessageBoxRecorder boxes;
  QElapsedTimer timer;
  timer.start();
  CHKFORUPDATE(true);
  EXPECT_LT(timer.elapsed(), 30000);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes()[0].text.startsWith("Ich konnte keine Verbindung zum Server aufbauen!"));
}

// With "UseProxy" = "1" the check goes through "ProxyIPorName":"ProxyPort",
// an HTTP proxy that fetches the server's files for it.
TEST_F(Update, AProxyFetchesTheServersFiles) {
  serve("6 150426");
  // Read back from the registry because serve() learns the port only at run time; the proxy's
  // output is searched for this address.
  const QString ftpServer = RegistryReadString(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("FTPIP"));
  QProcess proxy;
  proxy.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(HTTP_PROXY_SERVER)});
  ASSERT_TRUE(testsupport::waitUntil("the proxy's port", [&] {
    return proxy.canReadLine() || proxy.state() == QProcess::NotRunning;
  }));
  const QString port = QString::fromLatin1(proxy.readLine().trimmed());
  ASSERT_GT(port.toInt(), 0) << proxy.readAllStandardError().toStdString();
  // The proxy settings belong to the user, the server's address to the machine, hence the
  // different root keys.
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("UseProxy"), QStringLiteral("1"));
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ProxyIPorName"), QStringLiteral("127.0.0.1"));
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ProxyPort"), port);
  ui::MessageBoxRecorder boxes({ui::IDYES});
  CHKFORUPDATE(true);
  ASSERT_EQ(boxes.boxes().size(), 2) << boxes.texts().join(" | ").toStdString();
  EXPECT_TRUE(boxes.texts()[0].startsWith("Ich habe das Servicepack 150426\r\nzum Download gefunden!"));
  EXPECT_EQ(testsupport::readFile(spFolder() + QStringLiteral("sp260415.exe")), pack);
  // what the proxy fetched for the check
  const QString packFetched = QStringLiteral("GET ftp://%1/cv6/service/sp260415.exe").arg(ftpServer);
  QString served;
  // The proxy's lines come through a pipe, possibly in pieces and after the download has ended, so
  // they are gathered until the pack's line is complete. The version file is fetched before the
  // pack, so its line is there by then as well.
  const bool fetched = testsupport::waitUntil("the proxy's line of the service pack", [&] {
    served += QString::fromLatin1(proxy.readAllStandardOutput());
    return served.contains(packFetched);
  });
  EXPECT_TRUE(fetched) << served.toStdString();
  EXPECT_TRUE(served.contains(QStringLiteral("GET ftp://%1/cv6/service/version.dat").arg(ftpServer))) << served.toStdString();
  // TearDown() ends only the FTP server; this process has to be ended here.
  proxy.kill();
  EXPECT_TRUE(testsupport::waitForEnd(proxy, QStringLiteral("the proxy")));
}

// A proxy text libcurl refuses: no connection, and the reason in the log, in
// German, naming the proxy.
TEST_F(Update, ARefusedProxyIsLoggedWithItsReason) {
  serve("6 150426");
  const QString dbk = root + QStringLiteral("/DBK");
  testsupport::writeFile(dbk + QStringLiteral("/Civitect.INI"), "[System]\r\nLogging=1\r\n");
  ASSERT_TRUE(QDir::setCurrent(dbk));
  // SetUp() ran INITGLOBALS before the INI file with Logging=1 existed, so it runs again once the
  // file is written and the work folder is the current one.
  INITGLOBALS(winpath::toWindows(dbk));
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("UseProxy"), QStringLiteral("1"));
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ProxyIPorName"), QStringLiteral("ftp://127.0.0.1"));
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ProxyPort"), QStringLiteral("3128"));
  ui::MessageBoxRecorder boxes;
  CHKFORUPDATE(true);
  ASSERT_EQ(boxes.boxes().size(), 1);
  // The user gets the general message; the reason and the proxy are looked for in the log alone.
  EXPECT_TRUE(boxes.texts()[0].startsWith("Ich konnte keine Verbindung zum Server aufbauen!"));
  const QString log = QString::fromUtf8(testsupport::readFile(dbk + QLatin1Char('/') + gcComputerName + QStringLiteral(".LOG")));
  EXPECT_TRUE(log.contains(QStringLiteral("Online-Update: ")) && log.contains(QStringLiteral("ftp://127.0.0.1:3128")))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral(": Es konnte keine Verbindung mit dem Server hergestellt werden. (über den Proxy "
                                          "ftp://127.0.0.1:3128)")))
      << log.toStdString();
}

TEST_F(Update, ALaterLocalVersionIsSilent) {
  // Only the month differs: 02 on the server against 03 installed. Unlike an equal version, an
  // older one on the server gives no message even when messages are asked for.
  serve("6 150226");
  ui::MessageBoxRecorder boxes;
  CHKFORUPDATE(true);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Closes the running download's window, as the planner does, once bytes of
// the pack have arrived; and ends the FTP server after 15 s, so that a
// download nothing else ends fails the test instead of running for days.
class Interrupter {
public:
  // Both timers work only while the download processes events. The server process is held by
  // reference and must outlive this object, as the fixture's member does. The clock starts here,
  // so create the object right before the download that is to be timed.
  Interrupter(QProcess& ftpd, bool close) {
    clock.start();
    QObject::connect(&watch, &QTimer::timeout, [this, close] {
      WDLGMYFTP* dialog = MYFTP::runningDialog();
      // The status line starts as "..." and holds " von " only once it shows progress, as in "5000
      // von 7777 Bytes". The window is therefore closed in the middle of a transfer, not before
      // it.
      if (close && closedAt < 0 && dialog && dialog->FTPSTATUS().contains(QLatin1String(" von "))) {
        // Set before close(), so that a later tick of the 20 ms timer does not close the window a
        // second time.
        closedAt = clock.elapsed();
        dialog->close();
      }
    });
    watch.start(20);
    QObject::connect(&guard, &QTimer::timeout, [&ftpd] { ftpd.kill(); });
    guard.setSingleShot(true);
    guard.start(15000);
  }
  QElapsedTimer clock;
  // Milliseconds on the clock above; -1 means the window was never closed.
  qint64 closedAt = -1;

private:
  QTimer watch, guard;
};

struct SlowCase {
  const char* name; // of the test
  const char* what;
  bool closeWindow;     // the planner closes the window once bytes arrived
  int rateSeconds;      // the stretch of the least rate (1,000 bytes a second)
  const char* errorBox; // the box "Fehler", "" for none
};

class SlowDownload : public Update, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowDownload, EndsInABoundedTimeAndLeavesNoFile) {
  const SlowCase& c = GetParam();
  // Set before serve(), which writes it to the server. At 2 bytes a second this pack would take
  // 500,000 seconds, more than five days, so the download cannot finish by itself within the test.
  pack = QByteArray(1000000, 'x');
  serve("6 150426", true, {QStringLiteral("--slow")});
  // Drives the connection directly, without the update's question and messages, so that the least
  // rate can be set and the cancelled state asked for. Connecting and choosing the folder come
  // before the download, as the file is named without a path.
  MYFTP connection;
  ASSERT_TRUE(connection.CONNECTREMOTE(RegistryReadString(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("FTPIP")),
                                       kUpdateUser, kUpdatePassword));
  connection.setCurrentDirectory(QStringLiteral("cv6/service"));
  connection.setMinimumRate(1000, c.rateSeconds);
  ui::MessageBoxRecorder boxes;
  Interrupter interrupt(ftpd, c.closeWindow);
  EXPECT_FALSE(connection.GETLOWLEVEL(QStringLiteral("sp260415.exe"), 1000000, workFile()));
  const qint64 ended = interrupt.clock.elapsed();
  // If neither the window nor the rate had ended the download, the guard would have killed the
  // server after 15 seconds. A server still running shows that the download ended for its own
  // reason.
  EXPECT_EQ(ftpd.state(), QProcess::Running) << c.what << ": the download ended only with the server";
  EXPECT_EQ(connection.wasCancelled(), c.closeWindow) << c.what;
  if (c.closeWindow) {
    // With closedAt at -1 the time difference below would say nothing about the closing.
    ASSERT_GE(interrupt.closedAt, 0) << "the download window never showed arrived bytes";
    EXPECT_LT(ended - interrupt.closedAt, 2000) << "the download went on after its window was closed";
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
  } else {
    // For the stretch of 2 seconds the bound is 2 * 1000 + 5000 = 7000 ms, well below the guard's
    // 15 seconds.
    EXPECT_LT(ended, c.rateSeconds * 1000 + 5000) << "the slow download went on";
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, "Fehler");
    EXPECT_EQ(boxes.texts()[0], QString::fromUtf8(c.errorBox));
    EXPECT_EQ(connection.errorString(), "sp260415.exe: " + QString::fromUtf8(c.errorBox));
  }
  // Hidden files are listed too, so a temporary file with a hidden attribute does not escape the
  // check.
  EXPECT_EQ(QDir(root + "/DBK").entryList({"sp*"}, QDir::Files | QDir::Hidden), QStringList{})
      << "no pack and no part of one is left";
}

// The second case asks for 1,000 bytes a second over 2 seconds, the 2000 bytes its message names;
// the slow server delivers about 4 in that time. Each case has a separate name because googletest
// allows only letters, digits and underscores in test names, which rules out the descriptive text.
INSTANTIATE_TEST_SUITE_P(
    Interrupted, SlowDownload,
    ::testing::Values(SlowCase{"WindowClosed", "the planner closes the window", true, ftp::Client::kRateSeconds, ""},
                      SlowCase{"BelowTheLeastRate", "a transfer below the least rate", false, 2,
                               "Die Übertragung ist zu langsam: weniger als 2000 Bytes in 2 Sekunden."}),
    [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

TEST_F(Update, ClosingTheDownloadWindowCancelsTheUpdate) {
  pack = QByteArray(1000000, 'x');
  serve("6 150426", true, {QStringLiteral("--slow")});
  ui::MessageBoxRecorder boxes({ui::IDYES});
  Interrupter interrupt(ftpd, true);
  // Takes the whole path from the question to the download, so unlike the direct download above it
  // also makes the pack's folder and has to remove it after the window is closed.
  CHKFORUPDATE(true);
  EXPECT_EQ(ftpd.state(), QProcess::Running) << "the download ended only with the server";
  ASSERT_EQ(boxes.boxes().size(), 2) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(boxes.captions()[1], "Civitect Servicepack");
  // A cancelled download is reported as the user's choice and not as a failure with a reason in
  // brackets.
  EXPECT_EQ(boxes.texts()[1], "Ich habe den Download des Servicepacks 150426 abgebrochen.\r\nEs wurde keine Datei "
                              "gespeichert.");
  EXPECT_FALSE(QFileInfo::exists(spFolder())) << "the folder made for the pack goes with it";
  EXPECT_EQ(QDir(root + "/DBK").entryList({"sp*"}, QDir::Files | QDir::Hidden), QStringList{});
}

TEST(DownloadDialog, CaptionBarAndStatusLine) {
  WDLGMYFTP dialog;
  EXPECT_EQ(dialog.windowTitle(), "Datei--Download...");
  EXPECT_EQ(dialog.FTPSTATUS(), "...");
  // With 7777 bytes the division gives 3, so the bar runs from 1 to 5. The value 3 is two steps of
  // 2500 past the start, which fits the 5000 bytes in the status line.
  dialog.FTPBAR()->setRange(1, 7777 / 2500 + 2);
  dialog.FTPBAR()->setValue(3);
  dialog.setFTPSTATUS("Download von Datei sp260415.exe (5000 von 7777 Bytes)");
  dialog.show();
  // A picture of the dialog is saved only when the environment variable names a folder; an
  // ordinary run writes nothing.
  if (const QString screens = qEnvironmentVariable("CIVITECT_SCREENS"); !screens.isEmpty())
    dialog.grab().save(screens + QStringLiteral("/download.png"));
}

TEST(InternetError, TextOfACode) {
  EXPECT_EQ(InternetErrorText(0), "");
  // the reasons of the Internet functions in German, as a German Windows words them
  EXPECT_EQ(InternetErrorText(7), "Es konnte keine Verbindung mit dem Server hergestellt werden.");
  // The codes are libcurl's: 7 for a failed connection, 78 for a missing remote file.
  EXPECT_EQ(InternetErrorText(78), "Die Datei wurde auf dem Server nicht gefunden.");
  // A code without a text of its own still gives a message, with the number in it; only 0, no
  // error, gives an empty one.
  EXPECT_EQ(InternetErrorText(12345), "Internet Error 12345");
}

} // namespace

// scripts/run on a machine without a display: every program it registers
// registers there, and the run starts the suite on a virtual display of its
// own, says when the shell window is up, and ends the suite on Ctrl+C.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

#include "frame/about/wdtainfo.h"
#include "frame/globals/globals.h"
#include "platform/automation/object.h"
#include "platform/registry/registry.h"
#include "platform/winpath/winpath.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

// The environment of a machine without a display: no X11, no Wayland, and
// no platform chosen for Qt.
QProcessEnvironment withoutDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  return env;
}

struct Program {
  const char* name;
  const char* path;
  const char* progId;
};
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class RegistrationWithoutADisplay : public ::testing::TestWithParam<Program> {
protected:
  // Runs the program with `switchText` to its end; its exit code, -1 when it
  // crashed (Qt aborts a program whose QApplication finds no display).
  int run(const QString& switchText) {
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(QString::fromUtf8(GetParam().path), {switchText});
    const auto ended = testsupport::waitForEnd(p, QString::fromUtf8(GetParam().name) + QLatin1Char(' ') + switchText);
    EXPECT_TRUE(ended);
    m_errors = QString::fromUtf8(p.readAllStandardError());
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  QString m_errors;
};

TEST_P(RegistrationWithoutADisplay, RegServerAndUnregServerNeedNoDisplay) {
  const QString progId = QString::fromUtf8(GetParam().progId);
  ASSERT_EQ(run(QStringLiteral("/REGSERVER")), 0) << m_errors.toStdString();
  EXPECT_TRUE(registry::keyExists(registry::Root::ClassesRoot, progId + QStringLiteral("\\CLSID")));
  ASSERT_EQ(run(QStringLiteral("/UNREGSERVER")), 0) << m_errors.toStdString();
  EXPECT_FALSE(registry::keyExists(registry::Root::ClassesRoot, progId));
}

INSTANTIATE_TEST_SUITE_P(
    EveryProgramOfTheDemo, RegistrationWithoutADisplay,
    ::testing::Values(Program{"korvalis", KORVALIS_PROGRAM, "Korvalis2000.Application"},
                      Program{"CVFSServ", CVFSSERV_PROGRAM, "CVFSServ.Application"},
                      Program{"acad_standin", ACAD_STANDIN_PROGRAM, "AutoCAD.Application"},
                      Program{"IMPPOINT", POINTS_PROGRAM, "TVPOINTS.APPLICATION"}),
    [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

// The number of colours of `image` (a picture of a window has more than a
// few; a grab that failed is one colour).
int colours(const QImage& image) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
  return int(seen.size());
}

// The whole first start as a new user makes it on a machine without a
// display, reusing the build that is there. The demo is laid out, the suite
// starts on a virtual display, nothing asks anything on the way (a box would
// end korvalis in the test environment, and the script would say so), the
// terminal tells when "Civitect Manager" is up, and Ctrl+C there ends the
// suite as a user closes its window: AutoCAD and the designation server go
// with it. The demo's About window has its dates.
TEST(RunScript, WithoutADisplayTheSuiteComesUpOnAVirtualDisplayAndCtrlCEndsIt) {
  const QString demo = testsupport::makeTempDir(QStringLiteral("run")) + QStringLiteral("/demo");
  QProcessEnvironment env = withoutDisplay();
  env.insert(QStringLiteral("CIVITECT_BUILD_DIR"), QStringLiteral(BUILD_DIR));
  env.insert(QStringLiteral("CIVITECT_DEMO"), demo);
  QProcess run;
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  // its own process group, as a terminal's foreground job, for the Ctrl+C
  run.setChildProcessModifier([] { ::setsid(); });
  run.start(QStringLiteral(RUN_SCRIPT), {});
  QString output;
  const auto said = [&] {
    output += QString::fromUtf8(run.readAll());
    return output.contains(QStringLiteral("Ctrl+C here ends the suite.")) || run.state() == QProcess::NotRunning;
  };
  // the build is there: the run installs, lays out and starts (the script
  // gives the start two minutes); the Ctrl+C line is the last it prints then
  ASSERT_TRUE(testsupport::waitUntil(QStringLiteral("scripts/run to say that Ctrl+C ends the suite"), said, 200000))
      << output.toStdString();
  ASSERT_EQ(run.state(), QProcess::Running) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("The shell window \"Civitect Manager\" is up after"))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("Civitect starts on the virtual display :"))) << output.toStdString();
  const QImage picture(demo + QStringLiteral("/shell.png"));
  ASSERT_FALSE(picture.isNull()) << "no picture of the shell window";
  EXPECT_GT(colours(picture), 8) << "the picture shows no window";

  ::kill(-pid_t(run.processId()), SIGINT);
  ASSERT_TRUE(testsupport::waitForEnd(run, QStringLiteral("scripts/run after Ctrl+C"), 100000)) << output.toStdString();
  output += QString::fromUtf8(run.readAll());
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("The suite has ended."))) << output.toStdString();
  for (const char* progId : {"Korvalis2000.Application", "AutoCAD.Application", "CVFSServ.Application"})
    EXPECT_TRUE(testsupport::waitUntil(QStringLiteral("%1 to leave the bus").arg(QLatin1String(progId)),
                                       [&] { return !automation::getActiveObject(QString::fromLatin1(progId)).ok(); }));

  // "Über Civitect": the dates of the program and of the CAD side
  QDir::setCurrent(demo + QStringLiteral("/DBK"));
  INITGLOBALS(winpath::toWindows(demo + QStringLiteral("/DBK")));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^DB: \\d\\d\\.\\d\\d\\.\\d{4} \\(2003016\\) CAD: \\d\\d\\.\\d\\d\\.\\d{4}$"))
                  .match(fileDateLine())
                  .hasMatch())
      << fileDateLine().toStdString();
  DESTROYGLOBALS();
}

} // namespace

// The helpers every waiting test relies on: they must not hang where the
// one-shot answers and QProcess waits they replaced did.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/menu.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The failures `run` reports, instead of failing this test.
template <class Run>
QStringList failuresOf(Run run) {
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    run();
  }
  QStringList out;
  for (int i = 0; i < results.size(); ++i) out << QString::fromStdString(results.GetTestPartResult(i).message());
  return out;
}

// A file dialog of Qt's own that proposes a pattern, as the program's do.
struct TemplateDialog : QFileDialog {
  explicit TemplateDialog(const QString& folder) : QFileDialog(nullptr, QStringLiteral("Vorlage suchen"), folder) {
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    selectFile(QStringLiteral("*.DWT"));
  }
};

TEST(ModalAnswerer, ChoosesAFileWhileTheFileNameHasTheFocus) {
  const QString folder = testsupport::makeTempDir();
  testsupport::writeFile(folder + "/PLAN.DWT", "AC1018");
  TemplateDialog dialog(folder);
  testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
    // the moment at which selectFile() no longer touches the name
    ASSERT_TRUE(testsupport::waitUntil("the file name field to have the focus", [d] {
      return QApplication::focusWidget() == d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }));
    testsupport::chooseFile(d, folder + "/PLAN.DWT");
  }));
  ASSERT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.selectedFiles(), QStringList{folder + "/PLAN.DWT"});
  EXPECT_EQ(answerer.answered(), QStringList{"QFileDialog \"Vorlage suchen\""});
}

TEST(ModalAnswerer, ABoxTheAnswerDoesNotTakeFailsNamingItAndIsClosed) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Datei"), QStringLiteral("nicht gefunden"), QMessageBox::Ok);
  int result = -1;
  const QStringList failures = failuresOf([&] {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([](QFileDialog*) {}));
    result = box.exec();
  });
  EXPECT_NE(result, -1) << "the box was closed";
  ASSERT_EQ(failures.size(), 1);
  EXPECT_THAT(failures[0].toStdString(), HasSubstr("unexpected QMessageBox \"Datei\": nicht gefunden"));
}

TEST(ModalAnswerer, ADialogItsAnswerLeavesOpenFailsAndIsClosed) {
  const QString folder = testsupport::makeTempDir();
  TemplateDialog dialog(folder);
  const QStringList failures = failuresOf([&] {
    // typing a name that is not there: the dialog warns in a box of its own and stays open
    testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
      d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder + "/FEHLT.DWT");
      static_cast<QDialog*>(d)->accept();
    }));
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  });
  ASSERT_EQ(failures.size(), 2) << failures.join('\n').toStdString();
  EXPECT_THAT(failures[0].toStdString(), HasSubstr("unexpected QMessageBox \"Vorlage suchen\": FEHLT.DWT"));
  EXPECT_THAT(failures[1].toStdString(), HasSubstr("QFileDialog \"Vorlage suchen\" stayed open after its answer"));
}

// A window with a context menu that it runs with exec() or with popup().
struct MenuWindow : QWidget {
  explicit MenuWindow(bool exec) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this, exec](const QPoint& at) {
      if (exec) menu.exec(mapToGlobal(at));
      else menu.popup(mapToGlobal(at));
    });
    resize(200, 100);
  }
  QMenu menu;
  QAction* open = menu.addAction(QStringLiteral("Ö&ffnen"));
  QAction* drop = menu.addAction(QStringLiteral("&Löschen"));
};

TEST(ChooseFromMenu, RunsTheItemWhetherTheWindowRunsItsMenuWithExecOrPopup) {
  for (const bool exec : {true, false})
    for (const auto how : {testsupport::MenuChoice::Key, testsupport::MenuChoice::Click}) {
      SCOPED_TRACE(std::string(exec ? "exec" : "popup") + (how == testsupport::MenuChoice::Key ? ", key" : ", click"));
      MenuWindow window(exec);
      window.show();
      int dropped = 0;
      QObject::connect(window.drop, &QAction::triggered, [&] { ++dropped; });
      EXPECT_TRUE(testsupport::chooseFromMenu(&window.menu, window.drop, how,
                                              [&] { testsupport::requestContextMenu(&window, {20, 20}); }));
      EXPECT_EQ(dropped, 1);
      EXPECT_FALSE(window.menu.isVisible());
    }
}

TEST(ChooseFromMenu, AnItemThatDoesNotTakeTheChoiceFailsAndTheMenuIsClosed) {
  for (const auto how : {testsupport::MenuChoice::Key, testsupport::MenuChoice::Click}) {
    MenuWindow window(true);
    window.show();
    window.drop->setEnabled(false);
    const ::testing::AssertionResult chosen = testsupport::chooseFromMenu(
        &window.menu, window.drop, how, [&] { testsupport::requestContextMenu(&window, {20, 20}); }, 5000);
    EXPECT_FALSE(chosen);
    EXPECT_THAT(chosen.message(), HasSubstr("the item \"&Löschen\" did not take"));
    EXPECT_FALSE(window.menu.isVisible()) << "the menu was closed, its exec() has returned";
  }
}

TEST(WaitForEnd, AProcessThatEndedWhileAnEventLoopRanHasEnded) {
  QProcess process;
  process.start(QStringLiteral("/bin/true"), {});
  // an event loop (a bus call waiting for its answer) sees the end first
  ASSERT_TRUE(testsupport::waitUntil("/bin/true to end", [&] { return process.state() == QProcess::NotRunning; }));
  EXPECT_FALSE(process.waitForFinished(1000)) << "what QProcess answers then";
  EXPECT_TRUE(testsupport::waitForEnd(process, QStringLiteral("/bin/true")));
  EXPECT_EQ(process.exitCode(), 0);
}

TEST(WaitForEnd, NamesWhatStillRunsOrDidNotStart) {
  QProcess sleeper;
  sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
  const auto running = testsupport::waitForEnd(sleeper, QStringLiteral("the sleeper"), 200);
  EXPECT_FALSE(running);
  EXPECT_THAT(running.message(), HasSubstr("the sleeper (/bin/sleep 30) still runs after 200 ms"));
  sleeper.kill();
  EXPECT_TRUE(testsupport::waitForEnd(sleeper, QStringLiteral("the killed sleeper")));

  QProcess missing;
  missing.start(testsupport::homeDir() + QStringLiteral("/gibt-es-nicht"), {});
  const auto notStarted = testsupport::waitForEnd(missing, QStringLiteral("a missing program"));
  EXPECT_FALSE(notStarted);
  EXPECT_THAT(notStarted.message(), HasSubstr("did not start"));
}

// A test process that finds no session bus (plain ctest) runs on a bus of
// its own, it and what it starts, and at its end ends what still runs on
// it. The run inside leaves a sleeper behind on its bus.
TEST(TestMain, WithoutASessionBusATestRunsOnItsOwnAndLeavesNothingBehind) {
  if (const QString file = qEnvironmentVariable("CIVITECT_SUPPORT_SLEEPER_FILE"); !file.isEmpty()) {
    qint64 pid = 0;
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("/bin/sleep"), {QStringLiteral("300")}, QString(), &pid));
    testsupport::writeFile(file, qgetenv("DBUS_SESSION_BUS_ADDRESS") + '\n' + QByteArray::number(pid));
    return;
  }
  const QString file = testsupport::homeDir() + QStringLiteral("/sleeper");
  QProcess inner;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  environment.insert(QStringLiteral("CIVITECT_SUPPORT_SLEEPER_FILE"), file);
  inner.setProcessEnvironment(environment);
  inner.setProcessChannelMode(QProcess::MergedChannels);
  inner.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=TestMain.WithoutASessionBusATestRunsOnItsOwnAndLeavesNothingBehind")});
  ASSERT_TRUE(testsupport::waitForEnd(inner, QStringLiteral("the test without a bus")));
  ASSERT_EQ(inner.exitCode(), 0) << inner.readAll().toStdString();
  const QList<QByteArray> left = testsupport::readFile(file).split('\n');
  ASSERT_EQ(left.size(), 2);
  EXPECT_TRUE(left[0].startsWith("unix:")) << "a bus of its own: " << left[0].toStdString();
  EXPECT_NE(left[0], qgetenv("DBUS_SESSION_BUS_ADDRESS"));
  const QString stat = QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(left[1]));
  EXPECT_TRUE(testsupport::waitUntil("the sleeper left on the bus to end", [&] {
    // gone, or ended and not yet reaped
    return !QFile::exists(stat) || testsupport::readFile(stat).contains(") Z ");
  }));
}

// The suite names a work folder's sibling folders by replacing every "DBK"
// in its upper-cased path, so the test home's path holds none. A temporary
// folder whose path holds one is refused before any test runs, naming the
// cause, instead of moving the sibling folders of every work folder below it
// (an update check then found no version file and said nothing).
TEST(TestMain, TheHomeHoldsNoDbkAndATemporaryFolderWithOneIsRefused) {
  EXPECT_FALSE(testsupport::homeDir().toUpper().contains(QLatin1String("DBK"))) << testsupport::homeDir().toStdString();
  QProcess inner;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TMPDIR"), testsupport::makeTempDir(QStringLiteral("Nach-Dbk")));
  inner.setProcessEnvironment(environment);
  inner.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=WaitForEnd.AProcessThatEndedWhileAnEventLoopRanHasEnded")});
  ASSERT_TRUE(testsupport::waitForEnd(inner, QStringLiteral("a test below a temporary folder with DBK")));
  EXPECT_EQ(inner.exitCode(), 2);
  EXPECT_THAT(inner.readAllStandardError().toStdString(), HasSubstr("Nach-Dbk"));
  EXPECT_THAT(inner.readAllStandardOutput().toStdString(), Not(HasSubstr("[ RUN")));
}

} // namespace

// The demo work folder as an installation lays it out: the block chooser of
// object management opens on its support folders without a box, and every
// drawing the suite writes for it carries a preview.
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include "frame/globals/errorblock.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

class Demo : public ::testing::Test {
protected:
  void SetUp() override {
    root = testsupport::makeTempDir(QStringLiteral("demo"));
    QProcess install;
    install.start(QStringLiteral(CMAKE_PROGRAM),
                  {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), root,
                   QStringLiteral("--component"), QStringLiteral("workdir")});
    ASSERT_TRUE(testsupport::waitForEnd(install, QStringLiteral("cmake --install of the demo")));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    // the application's handler, as in korvalis from its AutoCAD step on
    previous = errorBlock();
    ERRORBLOCK([](const ApplicationError& e) { return handleBySubSystem(e, nullptr); });
  }
  void TearDown() override { ERRORBLOCK(previous); }

  // The demo's folders as AutoCAD's support path holds them.
  QStringList supportPath() const {
    QStringList folders;
    for (const char* folder : {"SYS/SUPPORT", "GFK", "USR"})
      folders << winpath::toWindows(root + QLatin1Char('/') + QLatin1String(folder));
    return folders;
  }

  QString root;
  ErrorHandler previous = nullptr;
};

// "..." beside the symbol of 1601000000 Laubbaum: the chooser opens on its
// drawing, whose page of nine ends with the Topobase prototype's drawings.
TEST_F(Demo, TheBlockChooserOpensWithoutABoxAndEveryDrawingShowsItsPreview) {
  ui::MessageBoxRecorder boxes;
  WDLGDWGCHOICE chooser(nullptr, supportPath(), QStringLiteral("sy-laubbaum"));
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
  QStringList shown;
  for (int k = 1; k <= 9; ++k) {
    const QString path = chooser.thumbnailPath(k);
    if (path.isEmpty()) continue;
    shown << path.section(QLatin1Char('\\'), -1);
    EXPECT_FALSE(chooser.thumbnail(k)->preview().isNull()) << path.toStdString();
  }
  EXPECT_TRUE(shown.contains(QStringLiteral("TB_PROTO_LINIEN.DWG"))) << shown.join(' ').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("TB_PROTO_SYMBOLE.DWG"))) << shown.join(' ').toStdString();
  ASSERT_FALSE(chooser.AFILES().isEmpty());
  for (const WDLGDWGCHOICE::Entry& entry : chooser.AFILES())
    EXPECT_NO_THROW(cadwidgets::DwgThumbnail::previewOf(entry.folder + QLatin1Char('\\') + entry.file))
        << entry.file.toStdString() << " carries no preview";
}

// With CIVITECT_SCREENSHOT_DIR set: a picture of that chooser as it opens.
TEST_F(Demo, PictureOfTheBlockChooser) {
  const QString out = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(QDir().mkpath(out));
  WDLGDWGCHOICE chooser(nullptr, supportPath(), QStringLiteral("sy-laubbaum"));
  testsupport::ModalAnswerer answerer(testsupport::answerThis(&chooser, [&] {
    EXPECT_TRUE(testsupport::waitForExposed(&chooser, QStringLiteral("the block chooser")));
    EXPECT_TRUE(chooser.grab().save(out + QStringLiteral("/blockwahl-demo.png")));
    chooser.PBABBRUCH();
  }));
  chooser.SHOW();
}

} // namespace

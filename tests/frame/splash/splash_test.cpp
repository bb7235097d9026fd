#include <QDir>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

#include "frame/splash/getver.h"
#include "frame/splash/wdtawelcome.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

TEST(GetVer, ReadsTheSysFolderBesideTheProgram) {
  const QString root = testsupport::makeTempDir("Civitect");
  QDir().mkpath(root + "/DBK");
  testsupport::writeFile(root + "/SYS/VERSION.DAT", "  6.0 121226\r\n");
  EXPECT_EQ(GETVER(root + "/DBK"), "6.0 121226");

  testsupport::writeFile(root + "/SYS/VERSION.DAT", QByteArray(20, ' ') + QByteArray(60, 'x'));
  EXPECT_EQ(GETVER(root + "/DBK"), QString(30, 'x')) << "only the first 50 bytes count";

  EXPECT_EQ(GETVER(root + "/ohne"), "") << "no file, no version";
  // a folder without "DBK" in upper case is its own version folder
  testsupport::writeFile(root + "/dbk/VERSION.DAT", "7 010127");
  EXPECT_EQ(GETVER(root + "/dbk"), "7 010127");
}

TEST(Splash, ShowsVersionAndProgressWithoutMediaFiles) {
  const QString root = testsupport::makeTempDir("Civitect");
  QDir().mkpath(root + "/DBK");
  testsupport::writeFile(root + "/SYS/VERSION.DAT", "6.0 121226");
  WDTAWELCOME splash(nullptr, root + "/DBK");
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash.findChild<QLabel*>("FTVERSION")->text(), "6.0 121226");
  EXPECT_EQ(splash.TXTACTION(), "Action");
  splash.TXTACTION("Loading...");
  EXPECT_EQ(splash.TXTACTION("Ich prüfe die Systemvariablen..."), "Ich prüfe die Systemvariablen...");
  EXPECT_EQ(splash.TXTACTION(), "Ich prüfe die Systemvariablen...");
  splash.show();
  EXPECT_EQ(splash.playing(), "") << "neither korva.mpg nor VEXA.AVI";
  EXPECT_FALSE(splash.OCXFILM()->isVisible());
  EXPECT_FALSE(splash.WELCOMEBITMAP()->isVisible());
  EXPECT_GT(splash.width(), splash.height()) << "laid out in dialog units: 452 x 218";
}

// The splash has no owner: it stands in the middle of the screen, not in
// the corner where a window without a place of its own lands.
TEST(Splash, StandsInTheMiddleOfTheScreen) {
  const QString root = testsupport::makeTempDir("Civitect");
  QDir().mkpath(root + "/DBK");
  WDTAWELCOME splash(nullptr, root + "/DBK");
  splash.show();
  ASSERT_TRUE(testsupport::waitForExposed(&splash, "the splash"));
  const QRect screen = splash.screen()->availableGeometry();
  ASSERT_TRUE(screen.contains(splash.frameGeometry())) << "the splash fits the test screen";
  const QPoint offset = splash.frameGeometry().center() - screen.center();
  EXPECT_LE(offset.manhattanLength(), 2) << splash.frameGeometry().x() << "," << splash.frameGeometry().y();
}

// What the user reads must not be crossed by the frame or by another pane:
// every control the splash shows lies inside the frame, apart from the
// others, and its text fits it.
TEST(Splash, ControlsLieInsideTheFrameApartAndHoldTheirText) {
  const QString root = testsupport::makeTempDir("Civitect");
  QDir().mkpath(root + "/DBK");
  testsupport::writeFile(root + "/SYS/VERSION.DAT", "6.0 121226");
  WDTAWELCOME splash(nullptr, root + "/DBK");
  splash.TXTACTION(QString::fromUtf8("Ich prüfe die Struktur der Flächenbilanzdaten..."));
  splash.show();
  QList<QWidget*> shown;
  for (QWidget* child : splash.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child->isVisible()) shown << child;
  ASSERT_GE(shown.size(), 3) << "progress text, version line and logo";
  for (QWidget* child : shown) {
    const QString name = child->objectName();
    EXPECT_TRUE(splash.inside().contains(child->geometry()))
        << name.toStdString() << " reaches into the frame";
    for (QWidget* other : shown)
      if (other != child) {
        EXPECT_FALSE(child->geometry().intersects(other->geometry()))
            << name.toStdString() << " overlaps " << other->objectName().toStdString();
      }
    if (auto* label = qobject_cast<QLabel*>(child)) {
      const QRect text = label->fontMetrics().boundingRect(label->contentsRect(), label->alignment() | Qt::TextWordWrap,
                                                           label->text());
      EXPECT_TRUE(label->contentsRect().contains(text)) << name.toStdString() << " cuts its text";
    }
  }
}

TEST(Splash, AVideoThatCannotBePlayedLeavesTheLogo) {
  const QString root = testsupport::makeTempDir("Civitect");
  QDir().mkpath(root + "/DBK");
  testsupport::writeFile(root + "/DBK/korva.mpg", QByteArray(4096, 'x'));
  WDTAWELCOME splash(nullptr, root + "/DBK");
  splash.show();
  // without a media back end (or GStreamer without its base plug-ins, with
  // which Qt's player would crash) the logo shows at once
  if (splash.playing() != "video") GTEST_SKIP() << "no media back end here";
  EXPECT_TRUE(testsupport::waitUntil("the film area to give way to the logo", [&] { return !splash.OCXFILM()->isVisible(); }));
}

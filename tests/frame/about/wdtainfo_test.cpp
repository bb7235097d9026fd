// The About window and the memory information on a work folder of the
// test's own.
#include <QDate>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

#include "frame/about/wdtainfo.h"
#include "frame/globals/globals.h"
#include "platform/ui/dialogstyle.h"
#include "platform/winpath/winpath.h"
#include "tests/support/formcheck.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

class About : public ::testing::Test {
protected:
  void SetUp() override {
    root = testsupport::makeTempDir(QStringLiteral("Civitect"));
    for (const char* sub : {"DBK", "SYS", "PRG"}) QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    testsupport::writeFile(root + QStringLiteral("/DBK/Civitect.INI"), "[System]\r\nLogging=1\r\n");
    testsupport::writeFile(root + QStringLiteral("/SYS/VERSION.DAT"), "6 150326");
    QDir::setCurrent(root + QStringLiteral("/DBK"));
    INITGLOBALS(winpath::toWindows(root + QStringLiteral("/DBK")));
  }
  // The file's date as the listing gives it, without the points.
  QString digits(const QString& file) { return QFileInfo(file).lastModified().date().toString("ddMMyyyy"); }
  QString root;
};

TEST_F(About, FileDateLineKeepsItsFixedPartsAroundBlankDates) {
  EXPECT_EQ(fileDateLine(), "DB:   .  .     (2003016) CAD:   .  .    ");
  testsupport::writeFile(root + QStringLiteral("/DBK/CIVITECT.EXE"), "x");
  EXPECT_EQ(fileDateLine(), "DB: " + QDate::currentDate().toString("dd.MM.yyyy") + " (2003016) CAD:   .  .    ");
}

TEST_F(About, BuildTextOfTheMemoryInformation) {
  const auto firstLine = [] { return memoryInformation().section("\r\n", 0, 0); };
  EXPECT_EQ(firstLine(), "Civitect 6 (interner Build: 2003016.000)");
  const QString exe = root + QStringLiteral("/DBK/CVNT14.EXE");
  testsupport::writeFile(exe, "x");
  EXPECT_EQ(firstLine(), "Civitect 6 (interner Build: 2003016." + digits(exe) + ")");
  const QString arx = root + QStringLiteral("/PRG/CVNT14.ARX");
  testsupport::writeFile(arx, "x");
  EXPECT_EQ(firstLine(), "Civitect 6 (interner Build: 2003016." + digits(arx) + "." + digits(exe) + ")");
  const QStringList lines = memoryInformation().split("\r\n");
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[1].startsWith("Freier dynamischer Speicher: "));
  EXPECT_TRUE(lines[2].startsWith("Größter zusammenhängender Speicherblock: "));
  EXPECT_TRUE(lines[3].startsWith("Benutzter dynamischer Speicher: "));
  EXPECT_GT(lines[3].section(": ", 1).toLongLong(), 0);
}

TEST_F(About, WindowShowsVersionNoticeAndContactsAndLogsThreeLines) {
  WDTAINFO* about = SHOWINFOWINDOW(nullptr);
  EXPECT_EQ(about->windowTitle(), "Über Civitect");
  EXPECT_EQ(about->FT_VERSION()->text(), "Version: 6 150326");
  EXPECT_TRUE(about->notice()->text().endsWith(QString::number(QDate::currentDate().year()) + " Civitect-Entwicklung"));
  EXPECT_FALSE(about->filmPlays());
  EXPECT_TRUE(about->credit()->isHidden()) << "no film, no credit";
  const QString log = QString::fromUtf8(testsupport::readFile(root + "/DBK/" + gcComputerName + ".LOG"));
  EXPECT_EQ(log.count("Show wdtaInfo"), 3) << log.toStdString();
  EXPECT_TRUE(log.contains("Show wdtaInfo - x"));
  EXPECT_TRUE(log.contains("Show wdtaInfo - y"));
  if (const QString screens = qEnvironmentVariable("CIVITECT_SCREENS"); !screens.isEmpty())
    about->grab().save(screens + QStringLiteral("/about.png"));
  about->PBOK();
}

// The About window is laid out in code, not in a form file: it is looked at
// here as the form walk looks at the forms, in the program's look, with
// the credit line the film brings.
TEST_F(About, EveryTextFitsItsBoxAndNoLabelShowsARawMnemonic) {
  ui::prepareProgram();
  WDTAINFO* about = SHOWINFOWINDOW(nullptr);
  about->credit()->setText(QStringLiteral("Mit freundlicher Genehmigung des Stadtplanungsamtes Musterstadt"));
  QStringList findings = testsupport::cutTexts(about) + testsupport::rawMnemonics(about);
  EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
  about->PBOK();
}

// A window of its own: centred over the window of its owner (the shell),
// never at the screen's corner over the shell's menu bar.
TEST_F(About, WindowOpensCentredOverItsOwner) {
  QWidget shell;
  shell.setGeometry(20, 10, 760, 560);
  shell.show();
  ASSERT_TRUE(testsupport::waitForExposed(&shell, "the owner"));
  WDTAINFO* about = SHOWINFOWINDOW(&shell);
  ASSERT_TRUE(testsupport::waitForExposed(about, "the About window"));
  const QPoint offset = about->frameGeometry().center() - shell.frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << about->frameGeometry().x() << "," << about->frameGeometry().y();
  about->PBOK();
}

} // namespace

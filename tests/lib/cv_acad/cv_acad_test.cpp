// The maker's AutoCAD library against the stand-in AutoCAD of each release.
#include <QProcess>
#include <gtest/gtest.h>

#include "lib/cv_acad/acadwindow.h"
#include "lib/cv_acad/cv_acad.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

using automation::Object;

namespace {

class CvAcad : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    // Set before the process starts, because a QProcess without an environment of its own takes
    // over the test program's.
    qputenv("ACAD_STANDIN_JOURNAL", (testsupport::homeDir() + QStringLiteral("/acad-standin.journal")).toUtf8());
    QProcess p;
    p.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:%1").arg(GetParam())});
    // The registration must have ended with exit code 0 before a test creates the object. A fatal
    // failure in SetUp skips the test body, but TearDown still runs.
    ASSERT_TRUE(testsupport::waitForEnd(p, QStringLiteral("the stand-in's registration")));
    ASSERT_EQ(p.exitCode(), 0);
  }
  void TearDown() override {
    if (m_acad.isNull()) return;
    m_acad.invoke(QStringLiteral("QUIT"));
    // The fixture gives up its own reference before it waits until GetAcadApp() finds nothing, so
    // that the next test starts without a running AutoCAD.
    m_acad.release();
    EXPECT_TRUE(testsupport::waitUntil("the stand-in to end after QUIT", [] { return GetAcadApp().isNull(); }));
  }
  void start() {
    const automation::Result created = automation::createObject(QStringLiteral("AutoCAD.Application"));
    ASSERT_TRUE(created.ok());
    m_acad = Object::from(created.value);
  }
  QStringList journal() const {
    QStringList lines;
    // A result that is no list converts to an empty one, so a failed call shows up as a missing
    // line in the comparison.
    for (const QVariant& v : m_acad.invoke(QStringLiteral("STANDINJOURNAL")).value.toList()) lines << v.toString();
    return lines;
  }
  Object m_acad;
};

} // namespace

TEST_P(CvAcad, WithoutARunningAutoCadNothingIsStarted) {
  EXPECT_TRUE(GetAcadApp().isNull());
  EXPECT_FALSE(AcadCMD(QStringLiteral("(F:NEU) ")));
  EXPECT_FALSE(AcadGetProperty(QStringLiteral("SUPPORTPATH")).isValid());
  // Asked a second time because the calls in between could have launched an instance.
  EXPECT_TRUE(GetAcadApp().isNull()) << "no AutoCAD was started";
}

TEST_P(CvAcad, CommandLinesReachTheActiveDrawingUnchanged) {
  start();
  const QStringList lines = {QStringLiteral("(F:CV_UserSymbol \"10101\" \"BAUM\") "),
                             QStringLiteral("(c:6_cv-punkt2 \"10101\" 1.0 0) ")};
  for (const QString& line : lines) EXPECT_TRUE(AcadCMD(line));
  // Whole lists are compared, so order, number and the blank at the end of each line count.
  // Release 14 takes another channel than 15 and 16 but must deliver the same text.
  EXPECT_EQ(journal(), lines) << (GetParam() == 14 ? "over the DDE channel" : "through SENDCOMMAND");

  m_acad.invoke(QStringLiteral("STANDINREFUSE"), {1000});
  EXPECT_FALSE(AcadCMD(QStringLiteral("(F:NEU) "))) << "a refused line is reported";
  // Set back to 0 before TearDown sends QUIT to the same instance.
  m_acad.invoke(QStringLiteral("STANDINREFUSE"), {0});
}

TEST_P(CvAcad, PropertiesComeFromWhereTheReleaseKeepsThem) {
  start();
  const bool r14 = GetParam() == 14;
  // The path has one step more from release 15 on: PREFERENCES, SUPPORTPATH for 14, but
  // PREFERENCES, FILES, SUPPORTPATH for 15 and 16.
  const QStringList preferences = r14 ? QStringList{QStringLiteral("PREFERENCES")}
                                      : QStringList{QStringLiteral("PREFERENCES"), QStringLiteral("FILES")};
  const QString supportPath = m_acad.getPath(preferences + QStringList{QStringLiteral("SUPPORTPATH")}).value.toString();
  // Without this check two failed reads would compare as equal empty texts below.
  ASSERT_FALSE(supportPath.isEmpty());
  // Asked for in lower case, since property names are found without regard to case.
  EXPECT_EQ(AcadGetProperty(QStringLiteral("supportpath")).toString(), supportPath);
  EXPECT_EQ(AcadGetProperty(QStringLiteral("ACTIVEPROFILE")).toString(), QStringLiteral("<<Unnamed Profile>>"));
  // Expected to be empty for release 14 and filled for 15 and 16.
  EXPECT_EQ(AcadGetProperty(QStringLiteral("PRINTERSTYLESHEETPATH")).toString().isEmpty(), r14);
  // CAPTION belongs to the application object itself, not to its preferences, and is found by the
  // same call.
  EXPECT_EQ(AcadGetProperty(QStringLiteral("CAPTION")).toString(), m_acad.get(QStringLiteral("CAPTION")).value.toString());
  EXPECT_FALSE(AcadGetProperty(QStringLiteral("NOSUCHTHING")).isValid());
  EXPECT_EQ(GetAcadApp(), m_acad);
}

TEST_P(CvAcad, AutoCadsWindowIsFoundByItsCaptionAndShown) {
  start();
  const quint64 hwnd = m_acad.get(QStringLiteral("HWND")).value.toULongLong();
  const QString caption = m_acad.get(QStringLiteral("CAPTION")).value.toString();
  // findAcadWindow returns 0 when nothing matches, so a handle of 0 would make a failed search
  // look like a hit.
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(findAcadWindow(caption.toUpper()), hwnd) << "titles compare without case";
  EXPECT_EQ(findAcadWindow(caption, m_acad), hwnd);
  // The title has to match as a whole: a longer one that merely begins with the caption finds
  // nothing.
  EXPECT_EQ(findAcadWindow(caption + QStringLiteral(" 2")), 0u);
  EXPECT_EQ(findAcadWindow(QString()), 0u);

  // Tried first while the window is still hidden: the call succeeds, yet VISIBLE stays 0. Only
  // showAcadWindow changes it, so the order of these steps matters.
  EXPECT_TRUE(setAcadForegroundWindow(hwnd));
  EXPECT_EQ(m_acad.get(QStringLiteral("VISIBLE")).value.toInt(), 0) << "a hidden window stays hidden";
  showAcadWindow(hwnd, true);
  EXPECT_EQ(m_acad.get(QStringLiteral("WINDOWSTATE")).value.toInt(), 3);
  EXPECT_EQ(m_acad.get(QStringLiteral("VISIBLE")).value.toInt(), -1);
  EXPECT_TRUE(setAcadForegroundWindow(hwnd));
  EXPECT_EQ(m_acad.get(QStringLiteral("WINDOWSTATE")).value.toInt(), 3) << "brought forward in its state";
  EXPECT_FALSE(setAcadForegroundWindow(hwnd + 1));
}

// Tests branch on 14 alone, so a release added here is held to the expectations for 15 and 16.
INSTANTIATE_TEST_SUITE_P(Releases, CvAcad, ::testing::Values(14, 15, 16));

// Every text a command line carries as an AutoLISP string: ordinary texts
// exactly as before (backslash and double quote escaped), a line break, a
// carriage return and a tab written as LISP writes them, every other control
// character refused with the reason naming text and character.
TEST(LispString, EscapesWhatLispWritesAndRefusesOtherControlCharacters) {
  struct Case {
    QString text;
    const char* quoted; // nullptr: refused
    QString named = {}; // how the refusal names the character
  };
  // Backslash and quote must not be escaped one after the other in the wrong order. The two
  // characters \" become \\\" between the outer quotes, six characters in all; escaping quotes
  // first would double the backslash just added.
  const QList<Case> cases = {
      {"", "\"\""},
      {"Map 6.0", "\"Map 6.0\""},
      {"C:\\Civitect\\SYS", "\"C:\\\\Civitect\\\\SYS\""},
      {"sagte \"ja\"", "\"sagte \\\"ja\\\"\""},
      {"\\\"", "\"\\\\\\\"\""},
      {QString::fromUtf8("Grünfläche"), "\"Grünfläche\""},
      {"\") (command \"_erase\" \"_all\"", "\"\\\") (command \\\"_erase\\\" \\\"_all\\\"\""},
      {"Plan\nNord.dwg", "\"Plan\\nNord.dwg\""},
      {"Plan\r\nNord", "\"Plan\\r\\nNord\""},
      {"0101\t000003", "\"0101\\t000003\""},
      {"a\\n", "\"a\\\\n\""}, // a typed backslash-n stays two characters
      {"Plan\x07.dwg", nullptr, "Steuerzeichen 7"},
      {"\x1b[2J", nullptr, "Steuerzeichen 27"},
      {QStringLiteral("x") + QChar(0) + QStringLiteral("y"), nullptr, "Steuerzeichen 0"},
      {"Ende\x7f", nullptr, "Steuerzeichen 127"},
      {QStringLiteral("C1") + QChar(0x85), nullptr, "Steuerzeichen 133"},
  };
  for (const Case& c : cases) {
    QString refusal;
    const std::optional<QString> quoted = lispString(c.text, &refusal);
    // The empty text is not a refusal: its expected result is a pair of quotes, while nullptr
    // selects the other branch.
    if (c.quoted) {
      // Fatal, because the next line dereferences the optional.
      ASSERT_TRUE(quoted.has_value()) << c.text.toStdString() << ": " << refusal.toStdString();
      EXPECT_EQ(*quoted, QString::fromUtf8(c.quoted)) << c.text.toStdString();
      EXPECT_TRUE(refusal.isEmpty());
    } else {
      EXPECT_FALSE(quoted.has_value()) << c.text.toStdString();
      EXPECT_TRUE(refusal.contains(c.named)) << refusal.toStdString();
      EXPECT_TRUE(refusal.contains(QStringLiteral("[") + c.named + QStringLiteral("]")))
          << "the text is named, its control character visible: " << refusal.toStdString();
      EXPECT_FALSE(lispString(c.text).has_value()) << "refused without a refusal asked for, too";
    }
  }
}

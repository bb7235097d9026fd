#include <QGuiApplication>
#include <QMainWindow>
#include <gtest/gtest.h>

#include "platform/ui/messagebox.h"

using namespace ui;

TEST(MessageBox, RecorderAnswersAndRecords) {
  QMainWindow owner;
  MessageBoxRecorder recorder({IDNO});
  EXPECT_EQ(yesNoBox(&owner, "Programm beenden", "Wollen Sie Civitect beenden?"), IDNO);
  // Out of scripted answers: the default button.
  EXPECT_EQ(messageBox({nullptr, "Frage", "Speichern?", BoxIcon::Question, BoxButtons::YesNoCancel, IDCANCEL}),
            IDCANCEL);
  EXPECT_EQ(messageBox({nullptr, "Frage", "Weiter?", BoxIcon::Question, BoxButtons::RetryCancel, IDYES}), IDRETRY)
      << "a default the box does not have falls back to its first button";
  warningBox(nullptr, "ActiveX-Control", "fehlt");

  ASSERT_EQ(recorder.boxes().size(), 4);
  EXPECT_EQ(recorder.boxes()[0].owner, &owner);
  EXPECT_EQ(recorder.boxes()[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(recorder.boxes()[3].icon, BoxIcon::Warning);
  EXPECT_EQ(recorder.captions(), (QStringList{"Programm beenden", "Frage", "Frage", "ActiveX-Control"}));
  EXPECT_EQ(recorder.texts().last(), "fehlt");
}

TEST(MessageBox, RecordersNest) {
  MessageBoxRecorder outer;
  {
    MessageBoxRecorder inner({IDYES});
    EXPECT_EQ(yesNoBox(nullptr, "a", "b", BoxIcon::Question, IDNO), IDYES);
    EXPECT_EQ(inner.boxes().size(), 1);
  }
  infoBox(nullptr, "c", "d");
  EXPECT_EQ(outer.captions(), QStringList{"c"});
}

// The test environment sets the abort switch: a box a test did not expect
// ends the test, naming the box.
TEST(MessageBoxDeathTest, InTheTestEnvironmentABoxWithoutResponderEndsTheProcess) {
  ASSERT_EQ(qEnvironmentVariable(kAbortSwitch), "1");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(warningBox(nullptr, "Start von AutoCAD", "Ich konnte Autodesk Map nicht starten"),
               "Start von AutoCAD.*Ich konnte Autodesk Map nicht starten");
}

// Without the switch (a server started without a display), nobody can see a
// box on the offscreen platform: it goes to standard error and takes its
// default answer, and the program goes on.
TEST(MessageBox, OffscreenWithoutTheSwitchWritesTheBoxToStandardErrorAndTakesItsDefault) {
  struct Case {
    MessageBoxRequest box;
    int answer;
  };
  const Case cases[] = {
      {{nullptr, "Projektmanager", "Projekt löschen?", BoxIcon::Question, BoxButtons::YesNo, IDNO}, IDNO},
      {{nullptr, "Frage", "Speichern?", BoxIcon::Question, BoxButtons::YesNoCancel, IDCANCEL}, IDCANCEL},
      {{nullptr, "Datenbank", "gesperrt", BoxIcon::Error, BoxButtons::RetryCancel, 0}, IDRETRY},
      {{nullptr, "Start von AutoCAD", "Ich konnte Autodesk Map nicht starten", BoxIcon::Warning, BoxButtons::Ok, IDOK},
       IDOK},
  };
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  const QByteArray before = qgetenv(kAbortSwitch);
  qunsetenv(kAbortSwitch);
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    const int answer = messageBox(c.box);
    const QString written = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(answer, c.answer) << c.box.text.toStdString();
    EXPECT_TRUE(written.contains(c.box.caption + ": " + c.box.text)) << written.toStdString();
  }
  qputenv(kAbortSwitch, before);
}

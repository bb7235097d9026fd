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

TEST(MessageBoxDeathTest, WithoutResponderTheOffscreenProcessStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(warningBox(nullptr, "Start von AutoCAD", "Ich konnte Autodesk Map nicht starten"),
               "Start von AutoCAD");
}

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/disk/disk.h"
#include "platform/ui/messagebox.h"
#include "tests/support/buildspeed.h"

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

// A box shown within a planner's operation waits for the user outside it:
// a save the event loop runs meanwhile (a request of the CAD side) waits for
// the disk at once, and after the box the operation holds its waits back
// again until its end.
TEST(MessageBox, WaitsForTheUserOutsideTheOperationThatShowsIt) {
  struct File : disk::Syncable {
    int syncs = 0;
    void syncNow() override { ++syncs; }
  };
  const auto meanwhile = std::make_shared<File>(), operations = std::make_shared<File>();
  disk::Operation operation;
  const MessageBoxResponder previous = setMessageBoxResponder([&](const MessageBoxRequest&) {
    disk::sync(meanwhile);
    EXPECT_EQ(meanwhile->syncs, 1) << "a save made while the box waits is on the disk at once";
    return int(IDYES);
  });
  EXPECT_EQ(yesNoBox(nullptr, "Projektinformationen importieren", "Soll ich das Projekt zusätzlich importieren?"), IDYES);
  setMessageBoxResponder(previous);
  disk::sync(operations);
  EXPECT_EQ(operations->syncs, 0) << "after the box the operation waits at its end";
  operation.finish();
  EXPECT_EQ(operations->syncs, 1);
  EXPECT_EQ(meanwhile->syncs, 1);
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

// A box shows what fits on a screen: a longer text is cut, whole lines where
// that keeps most of it, and ends with the mark; responders see the box as
// it is shown.
TEST(MessageBox, ATextLongerThanABoxShowsIsCutWithAMark) {
  const QString mark = "\r\n" + kBoxTextCutMark;
  const auto lines = [](int count) {
    QStringList list;
    for (int i = 1; i <= count; ++i) list << QStringLiteral("Zeile %1").arg(i);
    return list.join("\r\n");
  };
  const QString fits = QString(kBoxTextCharacters, 'x');
  const QString longLine = QString(kBoxTextCharacters - 10, 'a') + "\r\n" + QString(100, 'b');
  const QString earlyBreak = "Fehler:\r\n" + QString(2 * kBoxTextCharacters, 'c');
  // an emoji (a surrogate pair) across the bound
  const QString emoji = QString(kBoxTextCharacters - 1, 'd') + QString::fromUtf8("\xF0\x9F\x98\x80") + "e";
  struct Case {
    const char* name;
    QString text;
    QString shown;
  } cases[] = {
      {"ShortStays", "Die Tabelle ist gesperrt.", "Die Tabelle ist gesperrt."},
      {"AsManyLinesAsABoxShowsStay", lines(kBoxTextLines), lines(kBoxTextLines)},
      // a break that ends the last line starts none
      {"AsManyLinesEachEndedByCrLfStay", lines(kBoxTextLines) + "\r\n", lines(kBoxTextLines) + "\r\n"},
      {"AsManyLinesEachEndedByLfStay", lines(kBoxTextLines) + "\n", lines(kBoxTextLines) + "\n"},
      {"ClosingBreaksCountForNothing", "Zeile" + QString(100000, '\n'), "Zeile\n"},
      {"OfClosingBreaksOneStays", "Zeile\r\n\r\n\n", "Zeile\r\n"},
      {"OneLineMoreIsCut", lines(kBoxTextLines + 1), lines(kBoxTextLines) + mark},
      {"OneLineMoreEndedByABreakIsCut", lines(kBoxTextLines + 1) + "\r\n", lines(kBoxTextLines) + mark},
      {"AsManyCharactersAsABoxShowsStay", fits, fits},
      {"AsManyCharactersAndABreakStay", fits + "\r\n", fits + "\r\n"},
      {"OneCharacterMoreIsCut", fits + "y", fits + mark},
      {"OneCharacterMoreAndABreakIsCut", fits + "y\r\n", fits + mark},
      {"ALineThatEndsLateIsKeptWhole", longLine, QString(kBoxTextCharacters - 10, 'a') + mark},
      {"ALineThatEndsEarlyIsNotAllThatIsShown", earlyBreak, earlyBreak.left(kBoxTextCharacters) + mark},
      {"ASurrogatePairIsNotSplit", emoji, QString(kBoxTextCharacters - 1, 'd') + mark},
      // blanks and tabs that close a text count for nothing either; they
      // stay where the box has room for them
      {"ClosingBlanksThatFitStay", "Zeile \t", "Zeile \t"},
      {"ClosingBlanksAfterAsManyLinesCountForNothing", lines(kBoxTextLines) + "\r\n  ", lines(kBoxTextLines)},
      {"ClosingTabsAfterAsManyLinesCountForNothing", lines(kBoxTextLines) + "\r\n\t\t\r\n", lines(kBoxTextLines)},
      {"ClosingBlanksAfterAsManyCharactersCountForNothing", fits + "   ", fits},
      {"ClosingTabsAndABreakAfterAsManyCharactersCountForNothing", fits + "\t \r\n", fits},
      {"OneLineMoreBeforeClosingBlanksIsCut", lines(kBoxTextLines + 1) + " \t", lines(kBoxTextLines) + mark},
      {"OneCharacterMoreBeforeClosingBlanksIsCut", fits + "y   ", fits + mark},
  };
  for (const Case& c : cases) {
    MessageBoxRecorder recorder;
    infoBox(nullptr, "Civitect", c.text);
    ASSERT_EQ(recorder.texts().size(), 1);
    EXPECT_EQ(recorder.texts()[0].toStdString(), c.shown.toStdString()) << c.name;
  }
  MessageBoxRecorder recorder;
  infoBox(nullptr, QString(300, 'T'), "Text");
  EXPECT_EQ(recorder.captions().value(0), QString(kBoxCaptionCharacters, 'T') + "…");
}

// Whatever text a box is handed, it is on the screen within a second: the
// box shown is the box the responder saw.
TEST(MessageBox, AnyTextIsShownWithinASecond) {
  for (const qsizetype megabytes : {1, 16}) {
    for (const bool broken : {false, true}) {
      // words on one line, or short lines
      QString text(megabytes << 20, 'w');
      for (qsizetype i = 6; i < text.size(); i += 7) text[i] = broken ? QLatin1Char('\n') : QLatin1Char(' ');
      const std::string what = std::to_string(megabytes) + " MB" + (broken ? " of lines" : " of words");
      QElapsedTimer clock;
      clock.start();
      MessageBoxRecorder recorder;
      errorBox(nullptr, "Programmfehler", text);
      ASSERT_EQ(recorder.boxes().size(), 1);
      const MessageBoxRequest seen = recorder.boxes()[0];
      ASSERT_LE(seen.text.size(), kBoxTextCharacters + 2 + kBoxTextCutMark.size()) << what;
      EXPECT_TRUE(seen.text.endsWith(kBoxTextCutMark)) << what;
      EXPECT_TRUE(text.startsWith(seen.text.chopped(kBoxTextCutMark.size() + 2))) << what;
      QMessageBox box(QMessageBox::Critical, seen.caption, seen.text, QMessageBox::Ok);
      QTimer::singleShot(0, &box, &QMessageBox::accept);
      box.exec();
      EXPECT_LT(clock.elapsed(), 1000 * testsupport::kBuildSlowdown) << what;
    }
  }
}

// A box names at most ten of a list and counts the rest, on a line of its
// own when the list stands a line per item.
TEST(MessageBox, AListNamesTheFirstTenAndCountsTheRest) {
  QStringList twelve;
  for (int i = 1; i <= 12; ++i) twelve << QString::number(i);
  EXPECT_EQ(listedForBox({}, ", "), "");
  EXPECT_EQ(listedForBox(twelve.mid(0, 10), ", "), "1, 2, 3, 4, 5, 6, 7, 8, 9, 10");
  EXPECT_EQ(listedForBox(twelve, ", "), "1, 2, 3, 4, 5, 6, 7, 8, 9, 10 und 2 weitere");
  EXPECT_EQ(listedForBox(twelve, "\r\n", 2), "1\r\n2\r\nund 10 weitere");
  // however long each item is, a box shows the count
  const QStringList longItems(12, QString(kBoxTextCharacters, 'x'));
  const QString listed = listedForBox(longItems, "\r\n");
  EXPECT_EQ(listed.split("\r\n").first(), QString(kListedItemCharacters, 'x') + "…");
  EXPECT_TRUE(listed.endsWith("\r\nund 2 weitere"));
  MessageBoxRecorder recorder;
  warningBox(nullptr, "Objekte importieren", "Diese Objekte habe ich nicht importiert:\r\n" + listed);
  EXPECT_TRUE(recorder.texts().value(0).endsWith("und 2 weitere"));
}

// The server's pieces in this process: the error handlers by sub-system and
// the debug window that ends the message loop.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "designation-server/debugwindow.h"
#include "designation-server/servererrorhandler.h"
#include "platform/ui/messagebox.h"
#include "tests/support/wait.h"

namespace {

int g_standardCalls = 0;
bool recordingStandard(const ApplicationError&) {
  ++g_standardCalls;
  return false;
}

struct HandlerCase {
  const char* name;
  ApplicationError error;
  const char* caption; // nullptr: no box
  const char* text;
  bool toStandard;
};
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

class ServerErrorHandler : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(ServerErrorHandler, DecidesBySubSystem) {
  const HandlerCase& c = GetParam();
  saveStandardErrorHandler(&recordingStandard);
  g_standardCalls = 0;
  ui::MessageBoxRecorder boxes;
  const bool recovered = SERVERERRORHANDLER(c.error);
  EXPECT_EQ(recovered, !c.toStandard);
  EXPECT_EQ(g_standardCalls, c.toStandard ? 1 : 0);
  if (c.caption) {
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.captions().first(), QString::fromUtf8(c.caption));
    EXPECT_EQ(boxes.texts().first(), QString::fromUtf8(c.text));
  } else {
    EXPECT_TRUE(boxes.boxes().isEmpty());
  }
  // The handler that ignores: nothing at all.
  EXPECT_TRUE(IGNOREERRORHANDLER(c.error));
  EXPECT_EQ(boxes.boxes().size(), c.caption ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerErrorHandler,
    ::testing::Values(
        HandlerCase{"AutomationClientPassesSilently", {"OLE Automation Client", 0, "weg", {}}, nullptr, nullptr, false},
        HandlerCase{"AutoCadInSystemmeldung", {"AutoCAD", 5, "Zeichnung gesperrt", {}}, "Systemmeldung",
                    "Zeichnung gesperrt", false},
        HandlerCase{"DrawingPreviewInAnyCase", {"DwgThumbnail", 0, "x", {}}, "Systemmeldung",
                    "Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!", false},
        HandlerCase{"ShortPreviewName", {"dwgthu~", 0, "x", {}}, "Systemmeldung",
                    "Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!", false},
        HandlerCase{"FileThatDoesNotOpen", {"BASE", 21, "x", "C:\\DBK\\CVNT0001.DBF"}, "Fehler",
                    "Ich konnte die Datei C:\\DBK\\CVNT0001.DBF nicht öffnen!", false},
        HandlerCase{"OtherBaseErrorGoesToStandard", {"BASE", 32, "beschädigt", {}}, nullptr, nullptr, true},
        HandlerCase{"OtherSubSystemGoesToStandard", {"DBFCDX", 1, "Feld", {}}, nullptr, nullptr, true}),
    [](const ::testing::TestParamInfo<HandlerCase>& info) { return std::string(info.param.name); });

TEST(DebugWindow, ClosingItEndsTheMessageLoop) {
  auto* window = new DebugWindow;
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Civitect_ActiveXServer Debug Window"));
  EXPECT_EQ(window->geometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(window->width(), 500);
  window->showMinimized();
  EXPECT_TRUE(window->isMinimized());
  QTimer::singleShot(0, window, &QWidget::close);
  bool stoppedByBound = false;
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [&] {
    stoppedByBound = true;
    QCoreApplication::quit();
  });
  bound.start(testsupport::kWaitMs);
  QCoreApplication::exec();
  EXPECT_FALSE(stoppedByBound) << "closing the debug window did not end the message loop";
}

} // namespace

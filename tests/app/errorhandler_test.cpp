// The program's error handling: which box each kind of error gets, and that
// an error no routine caught ends only the operation that raised it, whether
// it came from an event or from an automation client's call.
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/cadwidgets/dwgthumbnail.h"

#include "acad/acadguard.h"
#include "app/errorhandler.h"
#include "lib/kv_class/globalstore.h"
#include "platform/automation/dispatcher.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/error.h"
#include "tests/app/errorhandler_test.h"

namespace {

// Expected by two tests: once from an error object built by hand, once from a thrown table error
// that went through the conversion.
const QString kFileText = QStringLiteral("Ich konnte die Datei C:\\DBK\\FEHLT.DBF nicht öffnen!");
const QString kThumbnailText = QStringLiteral("Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!");

int g_standardCalls = 0;
// The comma expression counts the call and then yields false, which is the answer for "not
// handled". It shows no box, so a test can tell it from the built-in standard handler.
bool countingStandardHandler(const ApplicationError&) { return ++g_standardCalls, false; }

// Qt reads the platform name while the application is being constructed, so the variable must be
// set before that. Passing argc through lets this run inside the constructor's argument list; it
// returns the same reference because Qt keeps a reference to argc, not a copy.
int& offscreen(int& argc) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return argc;
}

// Each test owns the one application of its process.
class ErrorHandling : public ::testing::Test {
protected:
  ErrorHandling() : app(offscreen(argc), argv) {}
  // Takes out the handler a test installed, so that none stays in force while the application is
  // torn down.
  ~ErrorHandling() override { ERRORBLOCK(nullptr); }
  int argc = 1;
  char name[8] = "korvtst";
  char* argv[2] = {name, nullptr};
  KorvalisApplication app;
};

// The sub-system is what the handler goes by: with "AutoCAD" the description alone is shown,
// without the standard text around it.
AcadError acadError(const QString& description) {
  automation::Error e = automation::Error::make(automation::ErrorKind::Exception, description);
  e.subSystem = QStringLiteral("AutoCAD");
  return AcadError{e};
}

} // namespace

TEST_F(ErrorHandling, EachKindOfErrorAsTheProgramAnswersIt) {
  struct Case {
    ApplicationError error;
    // The expected return value: false means the error was passed on, even though the standard
    // handler may already have shown a box for it.
    bool handled;
    QString caption, text; // empty caption: no box
  };
  const QString standard = QStringLiteral("Fehler im Sub-System %1 (Code %2):\r\n%3");
  const Case cases[] = {
      {{"OLE Automation Client", 0, "Server nicht erreichbar", ""}, true, "", ""},
      {{"AutoCAD", 0, "Zeichnung ist schreibgeschützt", ""}, true, "Systemmeldung", "Zeichnung ist schreibgeschützt"},
      {{"DwgThumbnail", 0, "x", ""}, true, "Systemmeldung", kThumbnailText},
      {{"DWGTHU~", 0, "x", ""}, true, "Systemmeldung", kThumbnailText},
      // the drawing, when the error names it
      {{"DWGTHUMBNAIL", 0, "x", "C:\\GFK\\A.DWG"}, true, "Systemmeldung", kThumbnailText + "\r\n\r\nC:\\GFK\\A.DWG"},
      {{"BASE", 21, "open error", "C:\\DBK\\FEHLT.DBF"}, true, "Fehler", kFileText},
      // anything else goes on to the standard handler, which shows and logs it
      {{"BASE", 22, "other", ""}, false, "Fehler", standard.arg("BASE").arg(22).arg("other")},
      {{"autocad", 0, "klein geschrieben", ""}, false, "Fehler", standard.arg("autocad").arg(0).arg("klein geschrieben")},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, so the count of one box refers to this error alone.
    ui::MessageBoxRecorder boxes;
    EXPECT_EQ(APPLICATIONERRORHANDLER(c.error), c.handled) << c.error.subSystem.toStdString();
    if (c.caption.isEmpty()) {
      EXPECT_TRUE(boxes.boxes().isEmpty()) << c.error.subSystem.toStdString();
    } else {
      ASSERT_EQ(boxes.boxes().size(), 1) << c.error.subSystem.toStdString();
      EXPECT_EQ(boxes.captions()[0], c.caption);
      EXPECT_EQ(boxes.texts()[0], c.text);
    }
  }
  // The standard handler is the one the start-up kept.
  SetGlobal("BSTDERROR", QVariant::fromValue(ErrorHandler(&countingStandardHandler)));
  ui::MessageBoxRecorder boxes;
  EXPECT_FALSE(APPLICATIONERRORHANDLER({"BASE", 22, "other", ""}));
  EXPECT_EQ(g_standardCalls, 1);
  EXPECT_TRUE(boxes.boxes().isEmpty());
  // The global outlives this test body, so it is emptied again.
  SetGlobal("BSTDERROR", QVariant());
}

TEST_F(ErrorHandling, ExceptionsBecomeErrorObjects) {
  // Takes the exception by its own type and wraps it as a pointer, the form in which a catch-all
  // passes it on.
  const auto of = [](auto exception) { return errorObjectOf(std::make_exception_ptr(exception)); };
  ApplicationError e = of(acadError("Aufruf abgelehnt"));
  EXPECT_EQ(e.subSystem, "AutoCAD");
  EXPECT_EQ(e.description, "Aufruf abgelehnt");
  e = of(xbase::Error::cannotOpen(xbase::Error::Kind::NotFound, "/w/DBK/FEHLT.DBF", "/w/DBK/FEHLT.DBF: file not found"));
  EXPECT_EQ(e.subSystem, "BASE");
  // Code 21 is the one the handler answers with the text about the file that cannot be opened; the
  // damaged table below gets 0 and so takes the standard way.
  EXPECT_EQ(e.genCode, 21);
  EXPECT_EQ(e.fileName, "/w/DBK/FEHLT.DBF");
  e = of(xbase::Error(xbase::Error::Kind::Damaged, "/w/DBK/A.DBF: header damaged"));
  EXPECT_EQ(e.subSystem, "BASE");
  EXPECT_EQ(e.genCode, 0);
  // The thumbnail control's error keeps its sub-system and its drawing, so
  // the handler reports it as the control's, naming the drawing.
  e = of(cadwidgets::ControlError("DWGTHUMBNAIL", "Die Zeichnung enthält keine Voransicht.", 0, "C:\\GFK\\A.DWG"));
  EXPECT_EQ(e.subSystem, "DWGTHUMBNAIL");
  EXPECT_EQ(e.description, "Die Zeichnung enthält keine Voransicht.");
  EXPECT_EQ(e.fileName, "C:\\GFK\\A.DWG");
  e = of(std::runtime_error("kaputt"));
  // An exception of a foreign type has no sub-system of its own and gets the program's.
  EXPECT_EQ(e.subSystem, "Civitect");
  EXPECT_EQ(e.description, "kaputt");
}

TEST_F(ErrorHandling, AnUncaughtErrorEndsItsEventAndTheLoopGoesOn) {
  ui::MessageBoxRecorder boxes;
  // Before the start-up installs its handler, the standard one answers.
  QTimer::singleShot(0, [] { throw std::runtime_error("vor dem Start"); });
  // The delays of 0, 10, 20, 30 and 40 ms fix the order: one error before the handler is
  // installed, two after it, then the end. Each timer is an event of its own, so an error that
  // broke the loop would keep `reached` false.
  QTimer::singleShot(10, [] { ERRORBLOCK(&APPLICATIONERRORHANDLER); });
  QTimer::singleShot(20, [] { throw acadError("AutoCAD antwortet nicht"); });
  QTimer::singleShot(30, [] {
    throw xbase::Error::cannotOpen(xbase::Error::Kind::NotFound, "C:\\DBK\\FEHLT.DBF", "not found");
  });
  bool reached = false;
  QTimer::singleShot(40, [&] {
    reached = true;
    QCoreApplication::quit();
  });
  app.exec();
  EXPECT_TRUE(reached);
  EXPECT_EQ(boxes.captions(), (QStringList{"Fehler", "Systemmeldung", "Fehler"}));
  ASSERT_EQ(boxes.texts().size(), 3);
  // Only the end is compared, because the standard handler puts its own heading in front of the
  // description.
  EXPECT_TRUE(boxes.texts()[0].endsWith("vor dem Start"));
  EXPECT_EQ(boxes.texts()[1], "AutoCAD antwortet nicht");
  EXPECT_EQ(boxes.texts()[2], kFileText);
}

TEST_F(ErrorHandling, AWindowWhoseCloseRaisesStaysOpen) {
  ERRORBLOCK(&APPLICATIONERRORHANDLER);
  ui::MessageBoxRecorder boxes;
  RaisingWindow window;
  window.show();
  // The error leaves closeEvent before the close is accepted, so close() has to answer false and
  // the window keeps its place.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(boxes.captions(), QStringList{"Systemmeldung"});
}

TEST_F(ErrorHandling, AnAutomationCallThatRaisesAnswersTheClientWithTheError) {
  ERRORBLOCK(&APPLICATIONERRORHANDLER);
  ui::MessageBoxRecorder boxes;
  Raiser raiser;
  // The error goes two ways: the handler shows its box here, and the client gets the same error as
  // the result of its call, not a crash or an empty success.
  const automation::Result r = automation::invokeMember(&raiser, "ZEICHNEN", {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->subSystem, "AutoCAD");
  EXPECT_EQ(r.error->description, "Zeichnung gesperrt");
  EXPECT_EQ(boxes.captions(), QStringList{"Systemmeldung"}) << "the handler in force saw it";
  EXPECT_TRUE(automation::invokeMember(&raiser, "ZAEHLEN", {}).ok()) << "the object still answers";
}

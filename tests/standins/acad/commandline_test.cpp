// Reading a command line takes time and memory in proportion to its length,
// whatever its shape. The texts here are far longer than a command line may
// be, so that anything worse than linear (a copy per character, a recursion
// per parenthesis) shows as a stall or a crash.
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "standins/acad/acadapplication.h"
#include "standins/acad/acaddocument.h"
#include "standins/acad/acadentities.h"
#include "standins/acad/commandline.h"
#include "standins/acad/journal.h"
#include "standins/acad/lisp.h"
#include "tests/support/buildspeed.h"
#include "tests/support/testhome.h"

namespace {

TEST(CommandLineReading, TakesTimeInProportionToTheLineWhateverItsShape) {
  constexpr qsizetype n = qsizetype(1) << 17;
  const QString folder = testsupport::makeTempDir(QStringLiteral("acad"));
  AcadApplication app(AcadRelease::make(16), folder + QStringLiteral("/acad-standin"),
                      folder + QStringLiteral("/acad-standin.journal"));
  AcadDocument* drawing = app.documents()->active();
  struct Shape {
    const char* what;
    QString line;
    qsizetype inputs;
    qsizetype entities = 1; // in model space afterwards, of one
  };
  const QList<Shape> shapes = {
      {"nested lists", QString(n, QLatin1Char('(')) + QString(n, QLatin1Char(')')) + QLatin1Char(' '), 1},
      {"lists left open", QString(n, QLatin1Char('(')), 0},
      {"quotes", QStringLiteral("(princ ") + QString(n, QLatin1Char('\'')) + QStringLiteral("x) "), 1},
      {"a command name behind prefixes",
       QStringLiteral("(command \"") + QString(n, QLatin1Char('_')) + QStringLiteral("erase\" \"_all\") "), 1, 0},
      {"a block name of escapes",
       QStringLiteral("(command \"_insert\" \"") + QString(n, QLatin1Char('\\')) + QStringLiteral("=C:\\\\B.DWG\") "), 1, 2},
      {"many atoms", QLatin1Char('(') + QStringLiteral("x ").repeated(n / 2) + QStringLiteral(") "), 1},
      {"comments", QStringLiteral("(princ ;") + QString(n, QLatin1Char(')')) + QStringLiteral("\n) "), 1},
      {"a long text", QStringLiteral("(setvar \"users1\" \"") + QString(n, QLatin1Char('a')) + QStringLiteral("\") "), 1},
      {"blanks", QString(n, QLatin1Char(' ')), n},
      {"a plain string", QLatin1Char('"') + QString(n, QLatin1Char(' ')) + QStringLiteral("\" "), 1}};
  for (const Shape& shape : shapes) {
    drawing->modelSpace()->clear();
    EntityData line;
    line.type = EntityData::kPolyline;
    line.coordinates = {0, 0, 10, 0};
    drawing->modelSpace()->add(line);
    QElapsedTimer clock;
    clock.start();
    const QStringList inputs = commandInputs(shape.line);
    for (const QString& input : inputs)
      if (isLispInput(input)) drawing->interpret(input);
    const QString filed = Journal::escaped(shape.line);
    readLisp(shape.line); // the whole line as LISP: any shape, left open too
    EXPECT_LT(clock.elapsed(), 3000 * testsupport::kBuildSlowdown) << shape.what;
    EXPECT_EQ(inputs.size(), shape.inputs) << shape.what;
    EXPECT_GE(filed.size(), shape.line.size()) << shape.what;
    EXPECT_EQ(drawing->modelSpace()->entities().size(), shape.entities) << shape.what;
  }
  EXPECT_EQ(drawing->variable(QStringLiteral("USERS1"))->toString().size(), n);
}

} // namespace

#pragma once
// Running another program from a test (sqlite3, psql, python3 …) and taking
// what it printed.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

// Runs `program` with `args` (and `environment` when given), waiting for it
// within the bound of every wait; the lines it printed on standard output,
// without the empty ones at the end. A program that fails or does not end
// fails the test (naming it and what it said on standard error) and
// answers nothing.
QStringList programOutput(const QString& program, const QStringList& args,
                          const QProcessEnvironment& environment = QProcessEnvironment());

} // namespace testsupport

/*
 * Runs one program to its end and turns its standard output into lines, reporting a failure to
 * GoogleTest itself so callers need not check.
 */
#include "tests/support/program.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "tests/support/wait.h"

namespace testsupport {

QStringList programOutput(const QString& program, const QStringList& args, const QProcessEnvironment& environment) {
  QProcess process;
  // An empty environment means none was given: the program then inherits this process's.
  if (!environment.isEmpty()) process.setProcessEnvironment(environment);
  process.start(program, args);
  const QString name = QFileInfo(program).fileName();
  const auto ended = waitForEnd(process, name);
  if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    if (!ended) process.kill();
    ADD_FAILURE() << name.toStdString() << " " << args.join(' ').toStdString() << ": "
                  << (ended ? "" : ended.message()) << process.readAllStandardError().toStdString();
    return {};
  }
  // The final newline yields an empty last entry, dropped below; "a\n\nb\n" gives "a", "", "b".
  QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

} // namespace testsupport

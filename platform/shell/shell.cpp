#include "platform/shell/shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "platform/winpath/winpath.h"

namespace shell {
namespace {

Runner& runner() {
  static Runner r;
  return r;
}

} // namespace

bool openPath(const QString& path) {
  const QString native = winpath::toNative(path);
  if (runner()) return runner()(QStringLiteral("open"), {native});
  return QDesktopServices::openUrl(QUrl::fromLocalFile(native));
}

bool openUrl(const QString& address) {
  if (address.trimmed().isEmpty()) return false;
  if (runner()) return runner()(QStringLiteral("open"), {address});
  return QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

bool startCommand(const QString& commandLine, const QString& folder) {
  QStringList parts = QProcess::splitCommand(commandLine.trimmed());
  if (parts.isEmpty()) return false;
  const QString program = winpath::toNative(parts.takeFirst());
  if (runner()) return runner()(program, parts);
  return startProgram(program, parts, folder.isEmpty() ? QString() : winpath::toNative(folder));
}

bool startProgram(const QString& program, const QStringList& args, const QString& folder) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(args);
  process.setWorkingDirectory(folder);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  return process.startDetached();
}

Runner setRunner(Runner r) { return std::exchange(runner(), std::move(r)); }

} // namespace shell

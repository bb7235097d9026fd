/*
 * Hands files, addresses and command lines to the desktop and finds out which program the desktop
 * uses for a file type. Opening goes through QDesktopServices or xdg-open, while startCommand and
 * startApplication split a command line and end in startProgram, which detaches the child. The
 * lookups form a chain: an extension gives a MIME type, that gives a desktop entry, and
 * applicationCommand reads the entry's Exec line. The hook in runner() is asked before opening or
 * starting, but startProgram and the lookups go past it.
 */
#include "platform/shell/shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

#include "platform/winpath/winpath.h"

namespace shell {
namespace {

// The single hook slot, returned by reference so that setRunner can swap its content. While it
// holds an empty function it tests false and the real desktop calls run.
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

bool openPathWatched(const QString& path, std::function<void()> failed) {
  // Past this, the opener's end is the end of the program it runs.
  constexpr qint64 kAnswerMs = 60000;
  const QString native = winpath::toNative(path);
  // With a hook set, its answer is the whole result and `failed` is not called.
  if (runner()) return runner()(QStringLiteral("open"), {native});
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(native));
  // Owned by no one: deleted when the opener ends, never killed by a
  // destructor while the program it opened may still run.
  auto* process = new QProcess;
  process->setProgram(opener);
  process->setArguments({native});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // Shared with the lambda below, which runs after this function has returned.
  auto clock = std::make_shared<QElapsedTimer>();
  QObject::connect(process, &QProcess::finished, process,
                   [process, clock, failed](int exitCode, QProcess::ExitStatus status) {
                     // Only an early failure counts: exit code 3 after two seconds calls `failed`,
                     // the same code after 60000 ms does not.
                     if ((status != QProcess::NormalExit || exitCode != 0) && clock->elapsed() < kAnswerMs && failed)
                       failed();
                     // Deferred, because the process is still emitting the signal that led here.
                     process->deleteLater();
                   });
  clock->start();
  process->start();
  // QProcess emits no finished signal for a program that never started, so the lambda would
  // neither report nor clean up; both are done here instead.
  if (!process->waitForStarted()) {
    delete process;
    if (failed) failed();
  }
  // True even after a failed start: `failed` has already reported it, and false is how a caller
  // learns that no opener exists.
  return true;
}

bool openUrl(const QString& address) {
  if (address.trimmed().isEmpty()) return false;
  if (runner()) return runner()(QStringLiteral("open"), {address});
  return QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

// Quotes group words, so `"my tool" -a` gives the program `my tool` and one argument. Only the
// program and the folder are converted to native form; the arguments pass unchanged.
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
  // The detached child does not belong to `process`, so it survives the destructor at the end of
  // this function.
  return process.startDetached();
}

QString mimeTypeOfExtension(const QString& extension) {
  QString ext = extension.trimmed();
  while (ext.startsWith(QLatin1Char('*')) || ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  if (ext.isEmpty() || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'))) return {};
  // MatchExtension judges by the name alone, so the file need not exist: "*.DOC" is looked up as
  // "x.doc". An unknown extension yields the default type, which becomes an empty result.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext.toLower(), QMimeDatabase::MatchExtension);
  return type.isDefault() ? QString() : type.name();
}

QString defaultApplication(const QString& mimeType) {
  if (mimeType.isEmpty()) return {};
  QProcess query;
  query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
  // Blocks the caller for up to ten seconds; a missing xdg-mime, a timeout and a failing exit all
  // give an empty result.
  if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return {};
  return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().section(QLatin1Char(';'), 0, 0);
}

namespace {

// The Exec line of a desktop entry split into program and arguments, its
// field codes left out; empty when the entry is not found.
QStringList applicationCommand(const QString& desktopEntry) {
  if (desktopEntry.isEmpty()) return {};
  // Where desktop entries live: the user's data folder first, then the system's.
  QStringList dirs{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
  const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
  dirs += dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  QString file;
  for (const QString& dir : dirs) {
    // "kde-org.kde.app.desktop" may lie in applications/kde/org.kde.app.desktop.
    const QString plain = dir + QStringLiteral("/applications/") + desktopEntry;
    // Each dash becomes a folder separator here, and the plain name wins when both files exist.
    const QString nested = dir + QStringLiteral("/applications/") + QString(desktopEntry).replace(QLatin1Char('-'), QLatin1Char('/'));
    if (QFileInfo(plain).isFile()) file = plain;
    else if (QFileInfo(nested).isFile()) file = nested;
    if (!file.isEmpty()) break;
  }
  if (file.isEmpty()) return {};
  // The Exec line of the group [Desktop Entry].
  QString exec;
  QFile raw(file);
  if (raw.open(QIODevice::ReadOnly)) {
    // Other groups, such as those of desktop actions, may have Exec lines of their own, so only
    // lines inside the main group count.
    bool inEntry = false;
    for (const QByteArray& bytes : raw.readAll().split('\n')) {
      const QString line = QString::fromUtf8(bytes).trimmed();
      if (line.startsWith(QLatin1Char('['))) inEntry = line == QLatin1String("[Desktop Entry]");
      else if (inEntry && line.startsWith(QLatin1String("Exec="))) {
        exec = line.mid(5).trimmed();
        break;
      }
    }
  }
  QStringList parts;
  // Splitting comes before the field codes are dropped: `calc --new %U` leaves `calc` and `--new`.
  for (const QString& part : QProcess::splitCommand(exec)) {
    // Field codes stand for files and URLs; the program starts without one.
    if (part.size() == 2 && part[0] == QLatin1Char('%')) continue;
    parts << QString(part).replace(QStringLiteral("%%"), QStringLiteral("%"));
  }
  return parts;
}

} // namespace

bool startApplication(const QString& desktopEntry, const QString& folder) {
  QStringList parts = applicationCommand(desktopEntry);
  if (parts.isEmpty()) return false;
  const QString program = parts.takeFirst();
  if (runner()) return runner()(program, parts);
  return startProgram(program, parts, folder.isEmpty() ? QString() : winpath::toNative(folder));
}

// Reads the same Exec line as startApplication but starts nothing. A program with a slash must
// exist as a file; a bare name is searched along PATH.
QString applicationProgram(const QString& desktopEntry) {
  const QString program = applicationCommand(desktopEntry).value(0);
  if (program.isEmpty()) return {};
  if (program.contains(QLatin1Char('/'))) return QFileInfo(program).isFile() ? QFileInfo(program).absoluteFilePath() : QString();
  return QStandardPaths::findExecutable(program);
}

// Returns the previous hook so that a caller can put it back; an empty Runner restores the real
// calls.
Runner setRunner(Runner r) { return std::exchange(runner(), std::move(r)); }

} // namespace shell

#pragma once
// The desktop's shell: opening documents, folders and addresses with their
// handler (xdg-open through QDesktopServices) and starting command lines
// (QProcess), without waiting. Windows-style paths are turned into native
// ones first.
#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

// Opens a file or folder with the desktop's handler for it.
bool openPath(const QString& path);
// Opens an address (http:, mailto:, file:) with the desktop's handler.
bool openUrl(const QString& address);
// Starts a command line (program and arguments, quoted as on a command line)
// in `folder`; returns whether the program started.
bool startCommand(const QString& commandLine, const QString& folder = {});

// Replaces what the functions above do (for tests): the hook receives
// "open" with the path or address, or the program with its arguments.
using Runner = std::function<bool(const QString& what, const QStringList& args)>;
Runner setRunner(Runner runner);

} // namespace shell

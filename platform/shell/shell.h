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
// Opens a file with the desktop's opener (xdg-open along PATH, else as
// openPath does) and hears how the opener ends, without waiting for it:
// `failed` runs on this thread, at once when the opener cannot be started,
// later (from the event loop) when it ends with an exit status other than 0
// or by a crash within a minute of its start (xdg-open without a desktop
// environment runs the program it chose until that program ends; what ends
// later is no answer to the opening). An opener still running when this
// program ends is left running. Returns false when there is no opener at
// all (then `failed` does not run).
bool openPathWatched(const QString& path, std::function<void()> failed);
// Opens an address (http:, mailto:, file:) with the desktop's handler.
bool openUrl(const QString& address);
// Starts a command line (program and arguments, quoted as on a command line)
// in `folder`; returns whether the program started.
bool startCommand(const QString& commandLine, const QString& folder = {});
// Starts `program` (a native path) with `args` in `folder`, on its own: it
// does not keep our standard channels (a caller reading our output would
// otherwise wait for it too). Returns whether it started.
bool startProgram(const QString& program, const QStringList& args, const QString& folder = {});

// The desktop's program for a kind of file, as its MIME database says
// (xdg-mime): the MIME type of the file extension `extension` ("doc"), the
// desktop entry the desktop names for it ("writer.desktop"; empty when it
// names none), and the start of that program in `folder` without a file,
// by the entry's Exec line with its field codes left out. False when the
// entry is not found or names no program.
QString mimeTypeOfExtension(const QString& extension);
QString defaultApplication(const QString& mimeType);
bool startApplication(const QString& desktopEntry, const QString& folder = {});
// The program file a desktop entry starts (its Exec line's program, looked
// up along PATH when it names no folder); empty when the entry or the
// program is not found.
QString applicationProgram(const QString& desktopEntry);

// Replaces what the functions above do (for tests): the hook receives
// "open" with the path or address, or the program with its arguments.
using Runner = std::function<bool(const QString& what, const QStringList& args)>;
Runner setRunner(Runner runner);

} // namespace shell

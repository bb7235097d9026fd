#pragma once
// Windows-style paths on a POSIX file system.
//
// The suite stores and composes paths the Windows way ("C:\PROJEKTE\A\",
// "\\server\share\x", "..\DBK"). This layer turns them into native paths when
// a file is touched, and native paths back into the Windows form:
//
// - "\" and "/" both separate components.
// - Drive letters and UNC shares map to folders through the table under
//   `kDriveTableKey` (HKCU first, then HKLM; value name "X:" or
//   "\\server\share", data a native folder). A letter without an entry stands
//   for the file system's root, so "C:\tmp" is "/tmp". A UNC share without an
//   entry does not exist here.
// - Every component is resolved without regard to case when the exact name
//   does not exist ("*.PAT" finds "acad.pat", "CIVITECT.INI" finds
//   "Civitect.INI"); components that do not exist yet are kept as written.
//   The work grows with the path's length and its folders' entries, never
//   with their product.
// - A path has at most kLongestPath bytes. A text longer than that names no
//   file: lengthRefusal() says so, and whatever turns a client's text into a
//   file, folder or table name asks it first.
#include <QString>
#include <QStringList>

namespace winpath {

inline constexpr const char* kDriveTableKey = "SOFTWARE\\Terravid\\Civitect\\Laufwerke";

// The longest path the file system takes (PATH_MAX): 4,096 bytes of its
// encoding, UTF-8.
inline constexpr qsizetype kLongestPath = 4096;

// Why `text` cannot name a file, folder or table: it is longer than a path
// can be. German, without repeating the text; empty when it fits. Looks at
// no more of the text than a path can hold, so a member that asks it first
// refuses a name of any length at once, with its own error for a bad name.
QString lengthRefusal(const QString& text);

// The native path for a Windows-style (or native) path; relative paths stay
// relative to the current folder. Empty when the path names an unmapped share.
QString toNative(const QString& path);
// The Windows form of a native path (made absolute first), e.g. "C:\home\a".
QString toWindows(const QString& nativePath);

// The current drive letter ("C") and the current folder in Windows form.
QString currentDrive();
QString currentDir();
// Changes the current folder; false when it cannot be entered.
bool setCurrentDir(const QString& path);

// The existing native path whose components equal `nativePath`'s without
// regard to case; components that do not exist are kept as given.
QString resolveCase(const QString& nativePath);

// True when `name` matches the mask ("*.DWG", "A?C.*") without regard to case.
bool matchesMask(const QString& name, const QString& mask);

// True for "\\server\share..." (either slash).
bool isUnc(const QString& path);

// Whether `name` is one plain name of a folder: not empty, not "." or ".."
// as a whole, and free of "\", "/", ":" (a folder or a drive) and of
// control characters. Dots within a name are part of it ("Abschnitt 1..3",
// "Lageplan..dwg"). Whatever a planner types or a table stores as the name
// of a file or folder in a known folder (a block of the support path, a
// profile's table in the work folder, a project's folder) passes this
// before it becomes a path, so that it never reaches a file elsewhere; a
// caller adds only what its own sink refuses besides.
bool isPlainName(const QString& name);

} // namespace winpath

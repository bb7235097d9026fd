#pragma once
// Copying files into a project directory, as the drawings page's import and
// the drop on any page of the project window do: for each source in order,
// the target is the directory followed by the source's file name; an
// existing target is overwritten only when the user answers Yes to the
// overwrite question (texts 61003 and 61004) that describes both files. A
// source that is the target itself is skipped (a copy onto itself would
// empty it), and a copy that fails is reported; an overwritten file is
// replaced only by a whole copy. A source whose name a new drawing could not
// have (fileNameRefusal) is not copied, and a box names it.
#include <QString>
#include <QStringList>

class QWidget;

// Why `name` cannot name a file of a project directory, a new drawing or a
// file copied in: it is empty, or no plain name of the folder
// (winpath::isPlainName): a folder part ("\", "/", or "." or ".." as the
// whole name), a drive (":"), or a control character (a line break would
// end the line that hands the file to AutoCAD). "" when it can.
QString fileNameRefusal(const QString& name);

// `sources`: Windows or native paths; `directory`: a Windows path ending in
// a backslash. Returns the number of files copied.
int copyIntoProjectDirectory(QWidget* owner, const QStringList& sources, const QString& directory);

// The description of a file in the overwrite question: for the file in the
// directory its name, for the other its full path; then size, date and time.
QString describeFileForOverwrite(const QString& nativePath, bool fullPath);

// Asks the overwrite question for `existing` (in the project) and `other`;
// true on Yes.
bool askOverwrite(QWidget* owner, const QString& existingNative, const QString& otherNative);

#pragma once
// Folder helpers of the program; folders are Windows-style texts.
#include <QString>

// The folder made absolute with a closing backslash: "D:\A" → "D:\A\",
// "\A" and "A" → current drive + ":\A\", "" → the current drive's root.
// A UNC path ("\\server\share\A") stays a UNC path.
QString MAKEABSOLUTEPATH(const QString& folder);
// True when the folder exists and can be entered; false for "".
bool DIREXISTS(const QString& folder);
// Returns to the drive and folder that were current when INITGLOBALS ran.
bool RESTOREWORKPATH();
// Where the folder chooser for a field starts (a native folder): the folder
// the field holds (`current`, a Windows path) when it exists, else the base
// folder of new projects (the user setting "PROJEKT_PFAD") when that exists,
// else the user's home folder; never the program's folder.
QString folderChoiceStart(const QString& current);

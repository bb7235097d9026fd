#pragma once
// The law texts in the SYS folder (gcSYSPath) and the other help files the
// shell opens.
#include <QString>

// Opens the law text `name` from the SYS folder: a bare name gets ".CHM" or,
// failing that, ".HLP" when such a file is there; a name whose fourth
// character from the end is "." is taken as it stands. HTML Help files open
// in the help viewer, others with the desktop's handler. Only one plain
// name of the folder is opened (winpath::isPlainName): a name with a folder
// or a drive, "." or "..", or one longer than a path can be, opens nothing
// (it is logged), since the name may come from a drawing. Dots within a
// name are part of it. Answers whether the file was opened.
bool OPENLAWTEXT(const QString& name);

// WinHelp does not exist here: STARTWINHELP says so in a box and answers 0.
int STARTWINHELP(const QString& folder, const QString& helpName);

#pragma once
// What a project's name and its folders must be, wherever they come in: typed
// into the new-project wizard or read from an imported project table. The
// name becomes the name of the project's folders and is sought by its whole
// upper-cased text; the folders reach AutoCAD's command line (the map
// assignment of a drawing). Each check answers why a text is refused, as a
// German text that names it, or "" when it is good.
#include <QString>

// The width of P_NAME and of the folder fields.
inline constexpr int kProjectFieldWidth = 200;

// A project's name (already trimmed) is refused when it is empty, holds a
// control character (a line break, a tab …), a letter the tables' code page
// lacks, a folder part ("\", "/", ":"), is "." or "..", or is longer than
// P_NAME. Dots within a name ("Abschnitt 1..3") are allowed.
QString projectNameRefusal(const QString& name);
// A project's folder as it is stored (absolute, closing backslash) in the
// field `field` (Z_PFAD, R_PFAD …) is refused when it holds a control
// character or a letter the code page lacks, or is longer than its field.
QString projectFolderRefusal(const QString& field, const QString& folder);

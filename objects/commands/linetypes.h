#pragma once
// The line types object management offers on its pages: "continuous", then
// the names defined in the line-type files (*.LIN) of AutoCAD's support
// folders, in folder order and file order, each file read from the top.
#include <QString>
#include <QStringList>

// The line-type files of `folders` (Windows-style folders, completed with the
// current drive and a closing backslash), in the order MyDir lists them. A
// metric drawing (`measurement` 1) leaves out every file whose upper-cased
// name contains "ACAD.LIN", an imperial one (any other value) every file
// containing "ACADISO.LIN"; all other files are taken. Windows-style paths.
QStringList lineTypeFiles(const QStringList& folders, int measurement);

// "continuous" followed by the line-type names of `files`: the text between
// the leading "*" and the first "," of every line that starts with "*" and
// holds a comma, untrimmed, repeated names kept. Files are opened for reading
// only and read as Windows-1252; one that cannot be read is skipped.
QStringList lineTypeNames(const QStringList& files);

// Both steps with AutoCAD's own support path and MEASUREMENT. A support path
// AutoCAD does not give counts as no folder; a MEASUREMENT AutoCAD does not
// give (it stays busy past the time-out) counts as metric, the usual setting
// of the planners this program is made for.
QStringList READLINETYPES();
// The same with the support folders already read.
QStringList READLINETYPES(const QStringList& supportFolders);

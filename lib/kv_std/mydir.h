#pragma once
// Directory listing: for a path with a file mask ("C:\PROJ\*.DWG"), one
// entry per matching file with five values: name, size, date ("dd.MM.yyyy"),
// time ("HH:mm:ss") and attributes ("A", "R" for a read-only file, "H" for a
// hidden one). Folder and mask are matched without regard to case, the
// entries sorted by name. Empty when nothing matches or the folder is
// missing; a path without a mask (ending in "\") lists every file.
#include <QList>
#include <QString>
#include <QVariantList>

QList<QVariantList> MyDir(const QString& pathWithMask);

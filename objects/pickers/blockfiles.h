#pragma once
// Block drawings along the AutoCAD support path.
#include <QString>
#include <QStringList>

// The first of `folders` (as the list holds it) that holds `file`; `file`
// gets "." and `extension` appended unless it ends in them exactly (capitals
// counting). Each folder is tested in its absolute form (MAKEABSOLUTEPATH).
// Empty when no folder holds it.
QString FINDFILEINPATH(const QStringList& folders, const QString& file, const QString& extension);

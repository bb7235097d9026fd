#pragma once
// Block drawings along the AutoCAD support path.
#include <QString>
#include <QStringList>

// The folder of `folders` that holds `file`, in the absolute form in which
// it was tested (MAKEABSOLUTEPATH: with a drive and a closing "\"), so that
// folder + file is the file found; empty when no folder holds it. `file`
// gets "." and `extension` appended unless it ends in them exactly
// (capitals counting). The folders are tried in their order; blank entries
// (an empty path, a doubled ";") stand for no folder and are skipped.
QString FINDFILEINPATH(const QStringList& folders, const QString& file, const QString& extension);

// The path of the drawing of block `name` (trailing blanks dropped, ".DWG"
// appended) found along `folders`; empty for an empty name or when no
// folder holds it.
QString findBlockDrawing(const QStringList& folders, const QString& name);

#pragma once
// New and open drawing: the drawing commands of the project window put a
// drawing in front of the user and start the CAD-side add-on in it.
#include <QString>

// Creates a new drawing from `templateFile` (the empty text is passed on as
// it is): replaces the active drawing in single-document mode (SDI > 0), adds
// one otherwise; sends the add-on's three command lines and brings AutoCAD to
// the front. Guarded; false when it gave up and no drawing was created.
bool ACADNEW(const QString& templateFile = {});
// Makes AutoCAD visible and opens `file` (activating it when it is open
// already), or, when no such file exists, creates it from `templateFile` and
// saves it under that name. True when the file did not exist and was
// created; false when an existing file was opened, and when the new drawing
// could not be created (the user is told; nothing is saved then).
bool ACADOPEN(const QString& file, const QString& templateFile);

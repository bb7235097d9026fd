#pragma once
// Two functions of the exchange library that work directly on the running
// AutoCAD ("AutoCAD.Application", the running one or a new one):
//
// CreateTBDWT fills the active drawing with the block definitions of every
// drawing file of a folder, the first step of the template drawing
// "CVTOPOBASE.DWG": after the user's OK it inserts each file at the origin
// and erases what was drawn, so only the block definition stays. The user
// then adds the line types and saves the drawing, as the box says. A file
// whose name no AutoLISP string carries (lispString) stops it before
// anything is sent, with a box that names the file.
//
// TB_test writes the extended data of "Civitect_NT" of every entity of the
// active drawing's model space to the trace output (debug of KV_STD).
#include <QString>

namespace tbprototype {

// `folder` with or without its closing backslash. Cancel in the box, a
// folder without drawings or an AutoCAD that cannot be reached end it
// without a further word; a command AutoCAD refuses is not noticed.
void CreateTBDWT(const QString& folder);
void TB_test();

} // namespace tbprototype

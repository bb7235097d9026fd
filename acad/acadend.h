#pragma once
// The end of AutoCAD with the program.
class QWidget;

// Ends the AutoCAD that runs beside the program, as the shell window's close
// query does it: nothing when none runs; asks first in front of `owner` when
// the user setting "Allgemein-ACADEnde_Bestätigen" wants it (No only makes
// AutoCAD visible); else unloads the CAD-side add-on, shows AutoCAD and sends
// QUIT. An error there is reported ("AutoCAD Map reagiert nicht auf
// Befehle!") and swallowed: the program's end goes on. Errors the guarded
// calls report go to the handler in force, which the close query has made
// the silent one by then.
void ACADEND(QWidget* owner);

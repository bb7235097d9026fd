#pragma once
// The AutoCAD start, and the working-folder change of the drawing commands.
#include <QString>

// Brings up the AutoCAD the program works with: chooses the profile (user
// setting "ACAD-Profil", INI [ACAD] "Profil", else "Civitect6"), binds a
// running AutoCAD or starts one, reads the release text, activates the
// profile, applies "ShowAcadOnStartup", completes the support path (quitting
// and restarting AutoCAD when it had to be extended, at most twice) and loads
// the CAD-side add-on by its command lines. Fills goAcad and gcAcadVersion
// and the global store's OACAD. True when AutoCAD was bound or started; false
// when it could not be (after a warning) or INI [System] "LoadMap" begins
// with "0" - then no command line is sent.
bool ACADSTART();
// Makes `path` (a Windows-style path, blanks around it ignored) the current
// drive and folder; true when the folder change succeeded.
bool CHANGEWORKPATH(const QString& path);

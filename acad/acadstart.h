#pragma once
// The AutoCAD start, and the working-folder change of the drawing commands.
#include <QString>
#include <functional>

// Brings up the AutoCAD the program works with: chooses the profile (user
// setting "ACAD-Profil", INI [ACAD] "Profil", else "Civitect6"), binds a
// running AutoCAD or starts one, reads the release text, activates the
// profile, applies "ShowAcadOnStartup", completes the support path (quitting
// and restarting AutoCAD when it had to be extended, at most twice) and loads
// the CAD-side add-on by its command lines. Fills goAcad and gcAcadVersion
// and the global store's OACAD. True when AutoCAD was bound or started; false
// when it could not be (after a warning) or INI [System] "LoadMap" begins
// with "0" - then no command line is sent.
//
// Before a restart AutoCAD is given its time to end (10 seconds, 5 for
// releases 13 and 14); the program keeps painting and serving its automation
// clients meanwhile, and holds back the user's input until the start goes on.
bool ACADSTART();
// The AutoCAD profile ACADSTART starts with: the user setting "ACAD-Profil",
// else INI [ACAD] "Profil", else "Civitect6".
QString acadStartProfile();
// Where ACADSTART says what it is doing while it waits for AutoCAD: the
// start-up's splash window installs itself here for the time of its start;
// without a hook nothing is said.
using AcadStartProgress = std::function<void(const QString& text)>;
void setAcadStartProgress(AcadStartProgress progress);
// What the splash says while AutoCAD is started: "Ich lade " (text 5001)
// and the installed product and release.
QString ACADLOADINGTEXT();
// Makes `path` (a Windows-style path, blanks around it ignored) the current
// drive and folder; true when the folder change succeeded.
bool CHANGEWORKPATH(const QString& path);

#pragma once
// AutoCAD's support path and plot-style folder, and the caption look-up that
// ends every AutoCAD start.
#include <QString>
#include <QStringList>

// Puts the folders of the INI section [SupportPfad] ("01", "02", ... up to the
// first empty one; each a folder beside `baseFolder`, the program's "SYS"
// folder) that exist and are missing from AutoCAD's support path in front of
// it, telling the user; then sets AutoCAD's plot-style folder by the user
// setting "ACAD-Plotstiltabelle". True when nothing had to be added, false
// when the support path was extended (it takes effect after a restart). A
// support path that cannot be read (AutoCAD stays busy until the time-out)
// is not written: nothing is added and the result is true. An existing
// folder whose name holds a ";" (AutoCAD's separator) is never added: it is
// logged and named in a warning, and needs no restart.
bool CHKACADSUPPORTPATH(const QString& baseFolder);
// The folders CHKACADSUPPORTPATH wants on the support path, in its order and
// in the form it compares and writes: those of [SupportPfad] beside
// `baseFolder` that exist and hold no ";". An installation puts them there
// beforehand.
QStringList suiteSupportFolders(const QString& baseFolder);
// Looks AutoCAD's main window up by its caption; always false. Calls nothing
// on AutoCAD while goAcad is not bound.
bool SETACADCAPTION(const QString& caption = {});

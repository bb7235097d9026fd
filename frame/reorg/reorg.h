#pragma once
// Data reorganisation. The index files of the work folder are deleted so
// that every table builds its indexes anew when it is next opened. Files in
// use cannot go at once, so the request leaves the masks in REORG.TXT and
// the next start carries them out (CHKREORG) before any table is opened.
//
// REORG.TXT lies in the work folder; each line is a file mask relative to
// the base folder (the upper-cased work folder with every "DBK\" removed):
// "DBK\*.CDX" means the .CDX files of the work folder. Leading blanks are
// ignored, ";" starts a comment line, "|" separates masks within a line.
// Lines end with CR LF (also accepted: LF or CR alone); "/" separates
// folders as "\" does.
// Masks that leave the base folder ("..", a drive, a root or a network path)
// are refused: only files below the base folder are ever deleted. A file
// whose table (same name, .DBF) is open anywhere stays, as on Windows.
#include <QString>
#include <QStringList>
#include <functional>

// Deletes the work folder's .NTX and .CDX files that are not in use and
// writes REORG.TXT for the rest; `status` receives "Lösche Indexdatei …"
// for each file. `workFolder` is Windows-style or native. Answers why
// REORG.TXT could not be written (German, naming the file), "" when it was.
QString REORGANISEINDEXFILES(const QString& workFolder, const std::function<void(const QString&)>& status);

struct ReorgOutcome {
  bool ran = false;         // REORG.TXT was there
  QStringList deleted;      // files deleted (native paths, as the files are named)
  QStringList failed;       // files that stayed (native paths)
  QStringList refused;      // masks refused because they leave the base folder
};

// Carries out a pending reorganisation: ends the planning-designation
// server, deletes what the masks match, sets the project counter to the
// highest project number + 1 (tables of the work folder, whatever the
// current folder), erases REORG.TXT and names the files that stayed in one
// box. REORG.TXT goes last, so that a start stopped on the way is carried
// out again whole by the next. Does nothing without REORG.TXT.
ReorgOutcome CHKREORG(const QString& workFolder);

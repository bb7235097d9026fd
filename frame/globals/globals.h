#pragma once
// The state the whole program shares, built at start-up by INITGLOBALS and
// INITREGISTRY.
//
// Folders: the work folder is the program's folder, given Windows-style with
// a closing backslash; its name ends in "DBK". The sibling folders are the
// upper-cased work folder with every "DBK" replaced by "SYS", "PRG", "GFK",
// "MNU" or "DGM".
#include <QString>
#include <memory>

class DBAUTOINC;
class IniFileSpec;
class KV_LogFile;
class QWidget;

// HKCU and HKLM key of the product's settings.
inline const QString kProductKey = QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6");
inline const QString kExtrasKey = kProductKey + QStringLiteral("\\Extras");

extern QString gcDBKPath;
extern QString gcSYSPath;
extern QString gcPRGPath;
extern QString gcGFKPath;
extern QString gcMNUPath;
extern QString gcWinPath;
extern QString gcWinSystemPath;
extern QString gcStartDrive;
extern QString gcStartDir;
extern QString gcComputerName;
extern std::shared_ptr<IniFileSpec> goIni;
extern std::unique_ptr<KV_LogFile> goLog; // null while logging is off
// The counter table AUTOINC.DBF of the work folder (also DBZAEHLER in the store).
extern std::shared_ptr<DBAUTOINC> goZaehler;
// AutoCAD's main window as the drawing commands last found it.
extern QWidget* ghAcadWindow;

// Builds the globals for the work folder `workingDirectory` (Windows-style,
// with or without the closing backslash), including the counter table.
void INITGLOBALS(const QString& workingDirectory);
// Writes the registry defaults; `defaultFilePath` is the application
// object's DEFAULTFILEPATH.
void INITREGISTRY(const QString& defaultFilePath);
// Tears the globals down at the end: the work folder and INI object go, the
// counter table closes, the log gets "Ende..." and a line of stars and
// closes, the language library is freed and the global store emptied.
void DESTROYGLOBALS();

// Writes one line to the program's log: computer name, TAB, text. Nothing
// happens while logging is off.
void LOGGING(const QString& text);
// The same line for a start that ends before INITGLOBALS opened the log:
// when the INI file of the work folder `workingDirectory` switches logging
// on, the work folder's log is opened for the line and closed again.
void LOGBEFORESTART(const QString& workingDirectory, const QString& text);

#pragma once
#include <QString>

// The installed version from VERSION.DAT: its first 50 bytes, trimmed (a
// version, a blank and six date digits ddmmyy); "" when the file cannot be
// read. GETVER looks in the program's folder with every "DBK" (as written)
// replaced by "SYS" — it runs before the folder globals exist; `programFolder`
// (native) defaults to the running program's folder.
QString GETVER(const QString& programFolder = QString());

// Reads the first 50 bytes of a version file, trimmed.
QString readVersionFile(const QString& nativePath);

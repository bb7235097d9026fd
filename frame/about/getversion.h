#pragma once
#include <QString>

// The installed version from VERSION.DAT in the SYS folder (gcSYSPath): its
// first 50 bytes, trimmed; "" when the file cannot be read. Unlike GETVER it
// works on the upper-cased folder globals, so a lower-case "dbk" in the work
// folder still finds the SYS folder.
QString GETVERSION();

#pragma once
// The system's errors in German. The system and the libraries over it word
// a failure in English (strerror, a QFile's errorString); the user of a
// German Windows read the system's own message in German. These are the
// texts the suite shows in their place.
#include <QString>

class QFileDevice;

namespace errortext {

// The German text of the error number `errnum` (errno): "Zugriff
// verweigert", "Nicht genügend Speicherplatz auf dem Datenträger" …; for a
// number without a text of its own, "Systemfehler " and the number.
QString systemText(int errnum);
// The error number whose system text (strerror) is `systemText`; 0 when
// none is.
int errnoOf(const QString& systemText);
// `message` with every system text (strerror) in it put in German.
QString translated(const QString& message);
// Why the file `file` failed, in German: the system's reason when it gave
// one, else the kind of failure.
QString fileErrorText(const QFileDevice& file);
// Why `path` is not opened as a file: by its type (st_mode) it is a folder,
// a FIFO, a device or a socket. German, naming `path` as given.
QString notAFileText(const QString& path, unsigned mode);

} // namespace errortext

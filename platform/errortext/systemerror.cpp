/*
 * Turns failure messages of the operating system and of Qt's file classes into German. One table
 * keyed by errno holds the wording: systemText() reads it by number, and errnoOf() finds the
 * number behind a system text by comparing it with what strerror() says. translated() swaps system
 * texts inside a longer message, while fileErrorText() prefers the system's reason and falls back
 * to Qt's error kind. notAFileText() stands apart and words a file type. Nothing but the constant
 * table is kept between calls.
 */
#include "platform/errortext/systemerror.h"

#include <QFileDevice>
#include <QHash>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace errortext {

namespace {

// Built on the first call and shared by reference afterwards. The texts have no closing full stop,
// so they fit where translated() sets them into the middle of a message.
const QHash<int, QString>& texts() {
  static const QHash<int, QString> table = {
      {EPERM, QStringLiteral("Der Vorgang ist nicht zulässig")},
      {ENOENT, QStringLiteral("Die Datei oder das Verzeichnis wurde nicht gefunden")},
      {EIO, QStringLiteral("Ein-/Ausgabefehler")},
      {ENXIO, QStringLiteral("Das Gerät ist nicht bereit")},
      {EBADF, QStringLiteral("Ungültiges Dateihandle")},
      {EAGAIN, QStringLiteral("Die Ressource ist vorübergehend nicht verfügbar")},
      {ENOMEM, QStringLiteral("Nicht genügend Arbeitsspeicher")},
      {EACCES, QStringLiteral("Zugriff verweigert")},
      {EBUSY, QStringLiteral("Das Gerät oder die Ressource wird verwendet")},
      {EEXIST, QStringLiteral("Die Datei ist bereits vorhanden")},
      {EXDEV, QStringLiteral("Die Datei kann nicht auf ein anderes Laufwerk verschoben werden")},
      {ENOTDIR, QStringLiteral("Der Pfad ist kein Verzeichnis")},
      {EISDIR, QStringLiteral("Der Pfad ist ein Verzeichnis")},
      {EINVAL, QStringLiteral("Ungültiger Parameter")},
      {ENFILE, QStringLiteral("Zu viele geöffnete Dateien im System")},
      {EMFILE, QStringLiteral("Zu viele geöffnete Dateien")},
      {ETXTBSY, QStringLiteral("Die Datei wird von einem Programm verwendet")},
      {EFBIG, QStringLiteral("Die Datei ist zu groß")},
      {ENOSPC, QStringLiteral("Nicht genügend Speicherplatz auf dem Datenträger")},
      {ESPIPE, QStringLiteral("Ungültige Dateiposition")},
      {EROFS, QStringLiteral("Der Datenträger ist schreibgeschützt")},
      {EMLINK, QStringLiteral("Zu viele Verknüpfungen")},
      {EPIPE, QStringLiteral("Die Verbindung wurde unterbrochen")},
      {EDEADLK, QStringLiteral("Eine Sperre würde zu einer Verklemmung führen")},
      {ENAMETOOLONG, QStringLiteral("Der Dateiname ist zu lang")},
      {ENOLCK, QStringLiteral("Keine Sperren verfügbar")},
      {ENOSYS, QStringLiteral("Die Funktion wird nicht unterstützt")},
      {ENOTEMPTY, QStringLiteral("Das Verzeichnis ist nicht leer")},
      {ELOOP, QStringLiteral("Zu viele symbolische Verknüpfungen")},
      {EOVERFLOW, QStringLiteral("Der Wert ist zu groß")},
      {EOPNOTSUPP, QStringLiteral("Der Vorgang wird nicht unterstützt")},
      {ENETDOWN, QStringLiteral("Das Netzwerk ist nicht verfügbar")},
      {ENETUNREACH, QStringLiteral("Das Netzwerk ist nicht erreichbar")},
      {ECONNABORTED, QStringLiteral("Die Verbindung wurde abgebrochen")},
      {ECONNRESET, QStringLiteral("Die Verbindung wurde vom Partner zurückgesetzt")},
      {ETIMEDOUT, QStringLiteral("Zeitüberschreitung")},
      {ECONNREFUSED, QStringLiteral("Die Verbindung wurde abgelehnt")},
      {EHOSTUNREACH, QStringLiteral("Der Rechner ist nicht erreichbar")},
      {ESTALE, QStringLiteral("Die Verbindung zur Datei im Netzwerk ist nicht mehr gültig")},
      {EDQUOT, QStringLiteral("Das Speicherkontingent ist erschöpft")},
      {ENODEV, QStringLiteral("Das Gerät wurde nicht gefunden")},
      {ENOLINK, QStringLiteral("Die Netzwerkverbindung ist getrennt")},
  };
  return table;
}

} // namespace

QString systemText(int errnum) {
  const auto found = texts().constFind(errnum);
  if (found != texts().constEnd()) return *found;
  return QStringLiteral("Systemfehler %1").arg(errnum);
}

// Compares whole texts, so a message with a file name around the system text gives 0. The text
// must be in the language strerror() uses at the time of this call.
int errnoOf(const QString& systemText) {
  const QString wanted = systemText.trimmed();
  if (wanted.isEmpty()) return 0;
  // Starts at 1 because 0 is no error and doubles as the answer for no match.
  for (int n = 1; n < 200; ++n)
    if (QString::fromLocal8Bit(std::strerror(n)) == wanted) return n;
  return 0;
}

// Each replacement works on the result of the ones before, in rising order of number. On Linux
// this handles "No such device or address" (6) before "No such device" (19) could match its first
// half. A system text without a table entry is replaced too: "Interrupted system call" (4) becomes
// "Systemfehler 4".
QString translated(const QString& message) {
  QString out = message;
  for (int n = 1; n < 200; ++n) {
    const QString system = QString::fromLocal8Bit(std::strerror(n));
    // A number the C library has no name for yields this placeholder; such wording stays in the
    // message unchanged.
    if (system.startsWith(QLatin1String("Unknown error"))) continue;
    if (out.contains(system)) out.replace(system, systemText(n));
  }
  return out;
}

QString fileErrorText(const QFileDevice& file) {
  // The system's reason says more than Qt's kind: a failed open with "Permission denied" gives
  // "Zugriff verweigert" instead of the general text for OpenError. Only when errnoOf() answers 0
  // does the kind decide.
  if (const int n = errnoOf(file.errorString())) return systemText(n);
  switch (file.error()) {
  case QFileDevice::NoError: return {};
  case QFileDevice::ReadError: return QStringLiteral("Lesefehler");
  case QFileDevice::WriteError: return QStringLiteral("Schreibfehler");
  case QFileDevice::FatalError: return QStringLiteral("Schwerer Fehler beim Zugriff auf die Datei");
  case QFileDevice::ResourceError: return QStringLiteral("Nicht genügend Speicherplatz oder Systemressourcen");
  case QFileDevice::OpenError: return QStringLiteral("Die Datei kann nicht geöffnet werden");
  case QFileDevice::AbortError: return QStringLiteral("Der Vorgang wurde abgebrochen");
  case QFileDevice::TimeOutError: return QStringLiteral("Zeitüberschreitung");
  case QFileDevice::RemoveError: return QStringLiteral("Die Datei kann nicht gelöscht werden");
  case QFileDevice::RenameError: return QStringLiteral("Die Datei kann nicht umbenannt werden");
  case QFileDevice::PositionError: return QStringLiteral("Ungültige Dateiposition");
  case QFileDevice::ResizeError: return QStringLiteral("Die Dateigröße kann nicht geändert werden");
  case QFileDevice::PermissionsError: return QStringLiteral("Zugriff verweigert");
  case QFileDevice::CopyError: return QStringLiteral("Die Datei kann nicht kopiert werden");
  // Leaves the switch for the general text below, as does a kind that has no case here.
  case QFileDevice::UnspecifiedError: break;
  }
  return QStringLiteral("Unbekannter Fehler beim Zugriff auf die Datei");
}

QString notAFileText(const QString& path, unsigned mode) {
  QString what;
  // Masks off the permission bits and keeps the type: octal 040755 becomes 040000, which is
  // S_IFDIR.
  switch (mode & S_IFMT) {
  case S_IFDIR: what = QStringLiteral("ein Ordner"); break;
  case S_IFIFO: what = QStringLiteral("eine Named Pipe (FIFO)"); break;
  case S_IFCHR:
  case S_IFBLK: what = QStringLiteral("ein Gerät"); break;
  case S_IFSOCK: what = QStringLiteral("ein Socket"); break;
  // A regular file would land here as well, so the caller must already know that the path is not
  // one.
  default: what = QStringLiteral("etwas anderes"); break;
  }
  // Both values go in with one arg() call, so a "%2" inside the path is not taken for the second
  // placeholder.
  return QStringLiteral("Ich öffne %1 nicht: Das ist keine Datei, sondern %2.").arg(path, what);
}

} // namespace errortext

/*
 * Packs listed files into a ZIP archive, lists its entries and unpacks it into one flat folder,
 * all through libzip. Each public operation opens the archive itself and closes it before
 * returning, so an object carries only names, options and the last error text between calls.
 * Writing goes to temporary files in the destination folder first, and `disk::place` then gives
 * them their final names. `fitsInto` and `EXTRACT` share `checkRoom`, so both judge stated sizes
 * by the same limits. Failures pass through `fail`, which keeps the German text for
 * `errorString()`.
 */
#include "platform/zip/fabzipfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <zip.h>

#include "platform/disk/disk.h"
#include "platform/errortext/systemerror.h"

namespace {

// libzip's error in German: the kind of failure and, when the system
// or zlib gave one, its reason.
QString germanZipError(zip_error_t* error) {
  static const QHash<int, QString> texts = {
      {ZIP_ER_MULTIDISK, QStringLiteral("Mehrteilige Archive werden nicht unterstützt")},
      {ZIP_ER_RENAME, QStringLiteral("Die temporäre Datei kann nicht umbenannt werden")},
      {ZIP_ER_CLOSE, QStringLiteral("Die Datei kann nicht geschlossen werden")},
      {ZIP_ER_SEEK, QStringLiteral("Fehler beim Positionieren in der Datei")},
      {ZIP_ER_READ, QStringLiteral("Lesefehler")},
      {ZIP_ER_WRITE, QStringLiteral("Schreibfehler")},
      {ZIP_ER_CRC, QStringLiteral("Die Prüfsumme stimmt nicht")},
      {ZIP_ER_ZIPCLOSED, QStringLiteral("Das Archiv wurde geschlossen")},
      {ZIP_ER_NOENT, QStringLiteral("Die Datei wurde nicht gefunden")},
      {ZIP_ER_EXISTS, QStringLiteral("Die Datei ist bereits vorhanden")},
      {ZIP_ER_OPEN, QStringLiteral("Die Datei kann nicht geöffnet werden")},
      {ZIP_ER_TMPOPEN, QStringLiteral("Die temporäre Datei kann nicht angelegt werden")},
      {ZIP_ER_ZLIB, QStringLiteral("Fehler beim Komprimieren")},
      {ZIP_ER_MEMORY, QStringLiteral("Nicht genügend Arbeitsspeicher")},
      {ZIP_ER_CHANGED, QStringLiteral("Der Eintrag wurde geändert")},
      {ZIP_ER_COMPNOTSUPP, QStringLiteral("Das Kompressionsverfahren wird nicht unterstützt")},
      {ZIP_ER_EOF, QStringLiteral("Die Datei endet vorzeitig")},
      {ZIP_ER_INVAL, QStringLiteral("Ungültiger Aufruf")},
      {ZIP_ER_NOZIP, QStringLiteral("Die Datei ist kein ZIP-Archiv")},
      {ZIP_ER_INTERNAL, QStringLiteral("Interner Fehler der ZIP-Bibliothek")},
      {ZIP_ER_INCONS, QStringLiteral("Das ZIP-Archiv ist beschädigt")},
      {ZIP_ER_REMOVE, QStringLiteral("Die Datei kann nicht gelöscht werden")},
      {ZIP_ER_DELETED, QStringLiteral("Der Eintrag wurde gelöscht")},
      {ZIP_ER_ENCRNOTSUPP, QStringLiteral("Das Verschlüsselungsverfahren wird nicht unterstützt")},
      {ZIP_ER_RDONLY, QStringLiteral("Das Archiv ist schreibgeschützt")},
      {ZIP_ER_NOPASSWD, QStringLiteral("Ein Kennwort wird benötigt")},
      {ZIP_ER_WRONGPASSWD, QStringLiteral("Falsches Kennwort")},
      {ZIP_ER_OPNOTSUPP, QStringLiteral("Der Vorgang wird nicht unterstützt")},
      {ZIP_ER_INUSE, QStringLiteral("Die Ressource wird verwendet")},
      {ZIP_ER_TELL, QStringLiteral("Fehler beim Bestimmen der Dateiposition")},
      {ZIP_ER_COMPRESSED_DATA, QStringLiteral("Die komprimierten Daten sind ungültig")},
      {ZIP_ER_CANCELLED, QStringLiteral("Der Vorgang wurde abgebrochen")},
  };
  // A code without an entry in the table still gives a message: 99 would become "ZIP-Fehler 99".
  const int code = zip_error_code_zip(error);
  QString text = texts.value(code, QStringLiteral("ZIP-Fehler %1").arg(code));
  // Only an error of type ZIP_ET_SYS carries an errno, so only then is the system's text put
  // behind a colon.
  if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
    text += QStringLiteral(": ") + errortext::systemText(zip_error_code_system(error));
  return text;
}

// `zip_open` hands back a bare code, as there is no archive to ask when it fails. An error object
// is built around the code so that `germanZipError` serves both cases.
QString libzipError(int code) {
  zip_error_t error;
  // For a code of the system type libzip takes the current `errno` as the reason here, so nothing
  // that may change `errno` should come between the failed `zip_open` and this call.
  zip_error_init_with_code(&error, code);
  const QString text = germanZipError(&error);
  zip_error_fini(&error);
  return text;
}

// The error belongs to the archive, so the text must be made while the archive is still open.
QString archiveError(zip_t* archive) { return germanZipError(zip_get_error(archive)); }

QString entryError(zip_file_t* entry) { return germanZipError(zip_file_get_error(entry)); }

// Discards instead of closing: an early return in `ADD` must drop the pending changes, not write
// them. After a successful `zip_close` the pointer has to be released, or it would be freed twice.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// An entry must be closed before its archive goes. In `EXTRACT` the handle lives inside the loop
// body and the archive outside it, which keeps that order.
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

} // namespace

FabZipFile::FabZipFile(const QString& archiveName) : m_archive(archiveName) {}

// Returns false so that members with a bool result can write `return fail(...)`; those with
// another result type ignore the value and return their own.
bool FabZipFile::fail(const QString& text) {
  m_error = text;
  return false;
}

QString FabZipFile::bareName(const QString& entryName) {
  QString name = entryName;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Without a separator `lastIndexOf` gives -1, and `mid(0)` returns the whole name. A name ending
  // in one, such as "PLAN/", gives "", by which `EXTRACT` recognises a folder entry.
  return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

bool FabZipFile::isSafeEntryName(const QString& entryName) {
  if (entryName.isEmpty()) return false;
  QString name = entryName;
  // A backslash counts as a separator on every platform, so "..\X.DBF" is caught like "../X.DBF".
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (name.startsWith(QLatin1Char('/'))) return false;
  // Refuses "C:\X.DBF" and also the drive-relative "C:X.DBF", which has no separator at all.
  if (name.size() >= 2 && name[1] == QLatin1Char(':')) return false;
  // Whole components are compared: "a/../b" is refused, while "a..b" passes.
  for (const QString& part : name.split(QLatin1Char('/')))
    if (part == QLatin1String("..")) return false;
  return true;
}

bool FabZipFile::ADD() {
  m_error.clear();
  if (m_files.size() == 0) return fail(QStringLiteral("Keine Dateien zum Packen angegeben."));
  // Entries are stored without folders, so "a/X.DBF" and "b/x.dbf" would meet under one name.
  // Upper case makes the comparison ignore case, the same rule `EXTRACT` applies when it refuses
  // duplicates.
  QSet<QString> names;
  for (const QString& file : m_files.items()) {
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
      return fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(file));
    if (names.contains(info.fileName().toUpper()))
      return fail(QStringLiteral("Die Datei %1 ist doppelt angegeben.").arg(info.fileName()));
    names.insert(info.fileName().toUpper());
  }
  // libzip writes the archive under a name of its own beside the archive
  // (zip_close), which takes the archive's name only when it is whole and on
  // the disk (disk::place): a failure or a crash leaves the old archive.
  QString built;
  {
    // Made in the archive's own folder so that the finished file is on the same file system and
    // can be renamed over the archive.
    QTemporaryFile name(QFileInfo(m_archive).absolutePath() + QStringLiteral("/.zip-XXXXXX"));
    if (!name.open())
      return fail(QStringLiteral("Das Archiv %1 kann nicht angelegt werden: %2")
                      .arg(m_archive, errortext::fileErrorText(name)));
    built = name.fileName(); // removed with `name`: libzip makes it anew
  }
  // Declared before `archive` so that it is destroyed after it: libzip lets go of the file first,
  // then the file is removed. Once the archive has been placed, nothing is left under this path
  // and the removal does nothing.
  struct Removed {
    QString path;
    ~Removed() { QFile::remove(path); }
  } builtGoes{built};
  int code = 0;
  Archive archive(zip_open(QFile::encodeName(built).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive)
    return fail(QStringLiteral("Das Archiv %1 kann nicht angelegt werden: %2").arg(m_archive, libzipError(code)));
  for (const QString& file : m_files.items()) {
    // This only describes the file to libzip; its contents are read later, in `zip_close`.
    zip_source_t* source = zip_source_file(archive.get(), QFile::encodeName(file).constData(), 0, 0);
    if (!source)
      return fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                      .arg(file, archiveError(archive.get())));
    const QByteArray entry = QFileInfo(file).fileName().toUtf8();
    // On success the source belongs to the archive and must not be freed here. Only after a
    // failure does it still belong to this code.
    if (zip_file_add(archive.get(), entry.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      return fail(QStringLiteral("Die Datei %1 kann nicht ins Archiv aufgenommen werden: %2")
                      .arg(file, archiveError(archive.get())));
    }
  }
  // Reading, compressing and writing happen here, so a listed file that became unreadable after
  // the check above shows up as an error of this call. On failure the archive stays open, which
  // lets its error be read before the deleter discards it.
  if (zip_close(archive.get()) != 0)
    return fail(QStringLiteral("Das Archiv %1 kann nicht geschrieben werden: %2")
                    .arg(m_archive, archiveError(archive.get())));
  archive.release(); // closed and freed by zip_close
  // A replaced archive keeps its permissions. They are set before the rename, so the new file
  // never stands under the archive's name with others.
  if (QFileInfo::exists(m_archive)) QFile::setPermissions(built, QFile::permissions(m_archive));
  try {
    disk::place(QFile::encodeName(built).toStdString(), QFile::encodeName(m_archive).toStdString());
  } catch (const disk::Error& e) {
    return fail(QStringLiteral("Das Archiv %1 kann nicht geschrieben werden: %2")
                    .arg(m_archive, errortext::systemText(e.errnum())));
  }
  return true;
}

// An empty list means either an unreadable archive or one without entries; `errorString()` is
// empty in the second case, because it is cleared at the start.
QList<FABZIPDIRENTRY> FabZipFile::CONTENTS() {
  m_error.clear();
  QList<FABZIPDIRENTRY> entries;
  int code = 0;
  Archive archive(zip_open(QFile::encodeName(m_archive).constData(), ZIP_RDONLY, &code));
  if (!archive) {
    fail(QStringLiteral("Das Archiv %1 kann nicht gelesen werden: %2").arg(m_archive, libzipError(code)));
    return entries;
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    // An entry that cannot be described is left out, so the list may be shorter than `count`.
    // `EXTRACT` and `fitsInto` treat the same case as damage.
    if (zip_stat_index(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &stat) != 0) continue;
    FABZIPDIRENTRY entry;
    entry.FILENAME = QString::fromUtf8(stat.name);
    // libzip marks in `valid` which fields it filled; the others must not be read. A missing size
    // is listed as 0, and a missing time leaves `modified` null.
    entry.size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
    if (stat.valid & ZIP_STAT_MTIME) entry.modified = QDateTime::fromSecsSinceEpoch(stat.mtime);
    entry.isFolder = entry.FILENAME.endsWith(QLatin1Char('/')) || entry.FILENAME.endsWith(QLatin1Char('\\'));
    entries.append(entry);
  }
  return entries;
}

// Opens the archive and builds the whole list on each call, and like `CONTENTS` resets the error
// text.
int FabZipFile::FILESCOUNT() { return int(CONTENTS().size()); }

namespace {

// A count of bytes as the planner reads it: "1.048.576".
QString bytes(quint64 count) { return QLocale(QLocale::German).toString(count); }

// The errors of libzip that mean an entry's data is not where the
// directory says.
bool missingData(int code) {
  return code == ZIP_ER_INVAL || code == ZIP_ER_SEEK || code == ZIP_ER_READ || code == ZIP_ER_EOF ||
         code == ZIP_ER_NOENT || code == ZIP_ER_INCONS;
}

// The folder `path` or, when it does not exist yet, the nearest one above
// it that does: whose file system takes what is written there.
QString existingFolder(QString path) {
  QFileInfo info(path);
  // With only "/data" present, "/data/new/sub" climbs to "/data/new" and then "/data". The last
  // condition ends the loop where a path is its own parent.
  while (!info.exists() && !info.isRoot() && info.absolutePath() != info.absoluteFilePath())
    info.setFile(info.absolutePath());
  return info.absoluteFilePath();
}

// The sum of stated sizes, held at the largest number when it overflows.
quint64 addStated(quint64 total, quint64 size) {
  // Compares against the room left instead of adding first, since the unsigned sum would wrap to a
  // small number. With `total` 10 below the maximum and `size` 20, 20 > 10 holds and the maximum
  // is returned, which `checkRoom` then turns down as over the limit.
  return size > std::numeric_limits<quint64>::max() - total ? std::numeric_limits<quint64>::max() : total + size;
}

} // namespace

// Free space is tested before the fixed limit, so an archive failing both gives NoRoom. For 5 GiB
// stated, 1 GiB free gives NoRoom and 10 GiB free gives Refused; exactly 4 GiB with enough space
// still fits.
FabZipFile::Room FabZipFile::checkRoom(quint64 total, const QString& folder) {
  const QStorageInfo storage(existingFolder(folder));
  // When the file system cannot be determined, `free` equals `total`, so the first test passes and
  // only the fixed limit decides. A negative answer counts as no space, as it would become a huge
  // number when converted to unsigned.
  const quint64 free = storage.isValid() ? quint64(std::max<qint64>(storage.bytesAvailable(), 0)) : total;
  if (total > free) {
    fail(QStringLiteral("Das Archiv %1 ist größer als der freie Speicherplatz: es entpackt %2 Bytes, im Ordner %3 "
                        "sind nur %4 Bytes frei.")
             .arg(m_archive, bytes(total), folder, bytes(free)));
    return Room::NoRoom;
  }
  if (total > quint64(kMaxUnpackedBytes)) {
    fail(QStringLiteral("Das Archiv %1 wird nicht entpackt: seine Dateien wären zusammen mehr als %2 Bytes groß.")
             .arg(m_archive, bytes(quint64(kMaxUnpackedBytes))));
    return Room::Refused;
  }
  return Room::Fits;
}

FabZipFile::Room FabZipFile::fitsInto(const QString& folder) {
  m_error.clear();
  int code = 0;
  Archive archive(zip_open(QFile::encodeName(m_archive).constData(), ZIP_RDONLY, &code));
  if (!archive) {
    fail(QStringLiteral("Das Archiv %1 kann nicht gelesen werden: %2").arg(m_archive, libzipError(code)));
    return Room::Refused;
  }
  quint64 total = 0;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    // One unknown size makes the sum meaningless, so the whole archive is refused instead of the
    // entry being passed over.
    if (zip_stat_index(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
      fail(QStringLiteral("Das Archiv %1 ist beschädigt: die Größe eines Eintrags fehlt.").arg(m_archive));
      return Room::Refused;
    }
    total = addStated(total, stat.size);
  }
  return checkRoom(total, folder);
}

// Works in three passes: check every entry and collect the jobs, unpack each job into a temporary
// file, then place the files under their targets. Keep new checks in the first pass, since it ends
// before the folder is even created.
bool FabZipFile::EXTRACT() {
  m_error.clear();
  if (m_extractDir.isEmpty()) return fail(QStringLiteral("Kein Zielordner zum Entpacken angegeben."));
  int code = 0;
  Archive archive(zip_open(QFile::encodeName(m_archive).constData(), ZIP_RDONLY, &code));
  if (!archive)
    return fail(QStringLiteral("Das Archiv %1 kann nicht gelesen werden: %2").arg(m_archive, libzipError(code)));
  // Adds the closing full stop itself, so the reasons passed in end without one.
  const auto damaged = [&](const QString& why) {
    return fail(QStringLiteral("Das Archiv %1 ist beschädigt: %2.").arg(m_archive, why));
  };

  // Every entry is checked before anything is written.
  struct Job {
    zip_uint64_t index;
    QString entry, target;
    quint64 size;
  };
  QList<Job> jobs;
  QSet<QString> bare;
  quint64 total = 0;
  const QDir folder(m_extractDir);
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count <= 0) return fail(QStringLiteral("Das Archiv %1 enthält keine Dateien.").arg(m_archive));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &stat) != 0 || !stat.name)
      return damaged(QStringLiteral("ein Eintrag ist unlesbar"));
    const QString entry = QString::fromUtf8(stat.name);
    // Judges the full stored name, before the folders are cut off: "../X.DBF" is refused although
    // its bare name alone would pass.
    if (!isSafeEntryName(entry))
      return fail(QStringLiteral("Das Archiv %1 enthält den unzulässigen Eintrag \"%2\"; nichts wurde entpackt.")
                      .arg(m_archive, entry));
    const QString name = bareName(entry);
    // Skipped only after the name check, so a folder entry like "../" still refuses the archive.
    if (name.isEmpty() || name == QLatin1String(".")) continue; // a folder entry
    // "A/X.DBF" and "B/x.dbf" would both be written to one target, the later over the earlier.
    if (bare.contains(name.toUpper()))
      return fail(QStringLiteral("Das Archiv %1 enthält die Datei %2 mehrfach; nichts wurde entpackt.")
                      .arg(m_archive, name));
    bare.insert(name.toUpper());
    if (!(stat.valid & ZIP_STAT_SIZE)) return damaged(QStringLiteral("die Größe der Datei %1 fehlt").arg(entry));
    total = addStated(total, stat.size);
    const QString target = folder.filePath(name);
    if (!m_options.OVERWRITE && QFileInfo::exists(target))
      return fail(QStringLiteral("Die Datei %1 ist bereits vorhanden; nichts wurde entpackt.").arg(target));
    jobs.append({zip_uint64_t(i), entry, target, stat.size});
  }
  // What the entries state must fit on the folder's file system (each file
  // is written whole before any is renamed into place).
  if (checkRoom(total, m_extractDir) != Room::Fits) return false;
  // `mkpath` also succeeds when the folder exists. It comes after all checks so that a refused
  // archive leaves no new folder behind.
  if (!QDir().mkpath(m_extractDir))
    return fail(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(m_extractDir));

  // Each entry goes into a temporary file beside its target; only when all
  // were read whole are they renamed into place. A temporary file that
  // stays behind at a failure is removed with it.
  std::vector<std::unique_ptr<QTemporaryFile>> written;
  const auto unwritable = [&](const QString& target, const QFileDevice& file) {
    return fail(QStringLiteral("Das Archiv %1 kann nicht entpackt werden: die Datei %2 kann nicht geschrieben werden "
                               "(%3).")
                    .arg(m_archive, target, errortext::fileErrorText(file)));
  };
  for (const Job& job : jobs) {
    // The temporary file lies in the target folder, so giving it its final name needs no copy
    // across file systems.
    auto out = std::make_unique<QTemporaryFile>(folder.filePath(QStringLiteral(".unzip-XXXXXX")));
    if (!out->open())
      return fail(QStringLiteral("In den Ordner %1 kann nicht geschrieben werden: %2")
                      .arg(m_extractDir, errortext::fileErrorText(*out)));
    Entry in(zip_fopen_index(archive.get(), job.index, 0));
    if (!in) {
      zip_error_t* error = zip_get_error(archive.get());
      if (missingData(zip_error_code_zip(error))) return damaged(QStringLiteral("die Datei %1 fehlt darin").arg(job.entry));
      return damaged(QStringLiteral("die Datei %1 ist nicht lesbar (%2)").arg(job.entry, germanZipError(error)));
    }
    // Never more than one byte beyond the stated size is read: an entry
    // that holds more is refused there.
    char buffer[64 * 1024];
    quint64 done = 0;
    for (;;) {
      // For a stated size of 100 the first read asks for 101 bytes. An honest entry gives 100,
      // then the next read asks for 1 and gets 0, which ends the loop; a longer entry gives 101
      // and is refused below. The added 1 cannot overflow because `checkRoom` has already held the
      // sum of all sizes to `kMaxUnpackedBytes`.
      const zip_uint64_t want = std::min<zip_uint64_t>(sizeof buffer, job.size - done + 1);
      const zip_int64_t n = zip_fread(in.get(), buffer, want);
      // A checksum mismatch arrives here too: libzip compares the CRC when reading reaches the end
      // of the entry, so the loop must run until `zip_fread` returns 0.
      if (n < 0)
        return damaged(QStringLiteral("die Datei %1 ist nicht lesbar (%2)").arg(job.entry, entryError(in.get())));
      if (n == 0) break;
      // Tested before the write, so no byte beyond the stated size reaches the disk.
      if (quint64(n) > job.size - done)
        return damaged(QStringLiteral("die Datei %1 ist größer als angegeben (%2 Bytes)").arg(job.entry, bytes(job.size)));
      // A short write, as on a full disk, counts as a failure just like -1.
      if (out->write(buffer, n) != n) return unwritable(job.target, *out);
      done += quint64(n);
    }
    if (done != job.size)
      return damaged(QStringLiteral("die Datei %1 ist kürzer als angegeben (%2 von %3 Bytes)")
                         .arg(job.entry, bytes(done), bytes(job.size)));
    // Moves Qt's own buffer to the system. `disk::place` works by file name and could not see
    // bytes still held in this object.
    if (!out->flush()) return unwritable(job.target, *out);
    // Keeps the object alive, and with it the file, until the last pass. Any return before then
    // destroys the vector, which deletes the temporary files.
    written.push_back(std::move(out));
  }
  for (size_t i = 0; i < written.size(); ++i) {
    QTemporaryFile& file = *written[i];
    // QTemporaryFile creates its file for the owner alone; without this other users could not read
    // the unpacked file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // On the disk whole before it takes its name, its folder after
    // (disk::place, which syncs the file by its temporary name); the rename
    // replaces an existing target in one step (a link there is replaced,
    // never followed).
    try {
      disk::place(QFile::encodeName(file.fileName()).toStdString(),
                  QFile::encodeName(jobs[qsizetype(i)].target).toStdString());
    } catch (const disk::Error& e) {
      for (size_t j = 0; j < i; ++j) QFile::remove(jobs[qsizetype(j)].target);
      return fail(QStringLiteral("Das Archiv %1 kann nicht entpackt werden: die Datei %2 kann nicht angelegt werden (%3).")
                      .arg(m_archive, jobs[qsizetype(i)].target, errortext::systemText(e.errnum())));
    }
    // The file now stands under its target's name, so the object has no temporary file left to
    // remove.
    file.setAutoRemove(false);
    file.close();
  }
  return true;
}

#pragma once
// A ZIP archive with the members the archive commands use: a list of files to
// pack (`FILESARG`), packing them (`ADD`), the entries (`FILESCOUNT`,
// `CONTENTS`) and unpacking them (`EXTRACTDIR`, `EXTRACTOPTIONS`, `EXTRACT`).
//
// Rules the callers rely on:
// - `ADD` writes the archive anew with exactly the listed files, each stored
//   under its bare file name. An archive that exists already is replaced only
//   when the new one has been written completely; a failed write leaves the old
//   file (or none) and no half-written file behind.
// - `EXTRACT` puts every entry under its bare file name into `EXTRACTDIR`
//   (archives written elsewhere may hold folders). It first checks every
//   entry: an archive holding an entry whose name is absolute, carries a drive
//   or has a ".." component, or two entries with one bare name, is refused
//   before anything is written; so is one whose entries state more bytes
//   than the folder's file system has free, or more than kMaxUnpackedBytes.
//   The sizes an archive states are checked, not trusted: an entry that
//   unpacks to more bytes than stated stops the extraction at once, one
//   that ends short of it fails it. Each file is written beside its target
//   and renamed into place only when every entry was read whole (size and
//   CRC checked); a failure removes whatever was written, so the folder is
//   left as it was.
// - Every failure sets `errorString()`, in German, naming the archive and
//   the reason; the members report success as bool.
// Names are local paths (resolve Windows paths through winpath first).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The list of file names an operation works on.
class FABARRAY {
public:
  void ADD(const QString& fileName) { m_items.append(fileName); }
  void clear() { m_items.clear(); }
  qsizetype size() const { return m_items.size(); }
  const QStringList& items() const { return m_items; }

private:
  QStringList m_items;
};

// One entry of an archive.
struct FABZIPDIRENTRY {
  QString FILENAME;   // as stored in the archive, folders included
  qint64 size = 0;    // uncompressed
  QDateTime modified;
  bool isFolder = false;
};

struct FABEXTRACTOPTIONS {
  // Replace files that exist in the extraction folder; without it an existing
  // file makes `EXTRACT` fail before anything is written.
  bool OVERWRITE = false;
};

class FabZipFile {
public:
  // The most one archive may unpack to: more than the two files of any
  // table hold (a table or memo file ends at 2 GiB).
  static constexpr qint64 kMaxUnpackedBytes = qint64(4) << 30;

  explicit FabZipFile(const QString& archiveName);

  QString fileName() const { return m_archive; }

  FABARRAY& FILESARG() { return m_files; }
  // Writes the archive anew from `FILESARG`. False (with the reason in
  // errorString()) when the list is empty, a listed file cannot be read, two
  // listed files share a bare name or the archive cannot be written.
  bool ADD();

  // The number of entries; 0 when the file is missing or no archive.
  int FILESCOUNT();
  QList<FABZIPDIRENTRY> CONTENTS();
  // Whether what the archive's entries state they unpack to fits on the
  // file system of `folder` (or of the nearest folder above it that
  // exists): Fits; NoRoom; Refused when the archive cannot be read or
  // states more than kMaxUnpackedBytes (and fits). The reason of the last two is in
  // errorString(). EXTRACT checks the same for its folder.
  enum class Room { Fits, NoRoom, Refused };
  Room fitsInto(const QString& folder);

  QString EXTRACTDIR() const { return m_extractDir; }
  void setEXTRACTDIR(const QString& folder) { m_extractDir = folder; }
  FABEXTRACTOPTIONS& EXTRACTOPTIONS() { return m_options; }
  // Unpacks every entry into `EXTRACTDIR` (created when missing).
  bool EXTRACT();

  QString errorString() const { return m_error; }

  // The bare file name of an entry name ("a/b\\C.DBF" -> "C.DBF").
  static QString bareName(const QString& entryName);
  // Whether an entry may be unpacked at all: not absolute, no drive, no "..".
  static bool isSafeEntryName(const QString& entryName);

private:
  bool fail(const QString& text);
  // The check of fitsInto for `total` stated bytes.
  Room checkRoom(quint64 total, const QString& folder);

  QString m_archive;
  FABARRAY m_files;
  QString m_extractDir;
  FABEXTRACTOPTIONS m_options;
  QString m_error;
};

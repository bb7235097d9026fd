#pragma once
// The container of a .CHM file (ITSF), read and checked before chmlib sees
// the file. chmlib trusts the file: it divides by the compression's window
// size and block length, allocates what an entry states, reads past a
// directory chunk's end and follows the chunks' links wherever they point.
// readChmLayout() refuses a file in which any of that would go wrong:
//
// - the headers (ITSF, ITSP) lie inside the file; the directory's chunks,
//   as many as the directory header counts, lie inside the file;
// - every entry of every listing chunk (PMGL) and index chunk (PMGI) lies
//   inside its chunk, names of 1 to 512 bytes; index entries and chunk links
//   name a chunk of the directory; the index tree has no loop and the
//   listing chain visits each chunk at most once;
// - a stored entry lies inside the file; a compressed one inside the
//   uncompressed length of the compressed section;
// - the compressed section, when the file has one: the control data
//   (version 1 or 2, a window of 2^15 to 2^21 bytes, a reset interval of
//   whole half windows, at least one block between resets), the reset table
//   (a block length between 1 and the window, its table inside its entry,
//   block offsets rising, each block no longer than chmlib's buffer, all
//   inside the content entry).
//
// The units it answers are those chmlib would enumerate, in that order.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace help {

struct ChmUnit {
  QString path;          // "/a.htm", "::DataSpace/…"
  int space = 0;         // 0 stored, 1 compressed
  quint64 start = 0, length = 0;
};

struct ChmLayout {
  QList<ChmUnit> units;
  bool compressed = false; // the file has a compressed section chmlib reads
};

// The layout of the file at `path`, or nothing with the reason (German, one
// sentence without the file's name) in `reason`.
std::optional<ChmLayout> readChmLayout(const QString& path, QString* reason);

} // namespace help

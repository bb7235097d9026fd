#pragma once
// A key-number change moves the object's children with it: every record
// whose PARENT_ID holds the object's old key number (CODE_NR) gets the new
// one. The object and its children change together, also when the process
// is killed half-way:
//
// - Before its first write the change puts a mark beside the table,
//   ".<table file name>.<record>.keychange", holding the object's record
//   number, old and new key number (wholefile::Mark: whole, synced, held by
//   the changing process), and removes it once every record is on the disk.
// - Whoever opens the table for writing (the start-up's check of the
//   profiles, object management, the planning-designation server) and finds
//   a mark whose maker has stopped finishes the change: the children still
//   on the old key number move to the new one, and the object takes it.
//   A change that cannot be finished (the object is gone, another object
//   holds the new key number meanwhile) is left as it stands and said.
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/wholefile/wholefile.h"

class MyServer;

namespace keychange {

// The mark of a change of the object at record `recno` of the table at
// `tablePath` (the table file) from `oldKey` to `newKey`, put in place and
// held; on failure the reason (German, naming the file) instead.
std::pair<wholefile::Mark, wholefile::Result> mark(const QString& tablePath, int recno, const QString& oldKey,
                                                  const QString& newKey);

// Locks the object's record and the records of its children (PARENT_ID is
// `oldKey`, whole, trimmed, without case) and returns the children's record
// numbers; nothing, with every lock taken given back, when another holds
// one. Leaves the table anywhere.
std::optional<QList<int>> lockFamily(MyServer& table, int recno, const QString& oldKey);

// Finishes the changes whose makers stopped on the table file `tablePath`
// (and removes what marks that never took their names left): one German
// line per change finished or left, for the user. Each is finished under
// the table's lock, where every workstation gives a key number, so that
// none gives the new one between the look and the change. A mark another
// process is still working on, or whose table or records another holds
// locked, waits for the next opening.
QStringList finishStopped(const QString& tablePath);

} // namespace keychange

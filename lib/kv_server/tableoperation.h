#pragma once
// One planner's operation over many records of the tables (an import, a
// numbering run, a conversion), as the table servers see it. What its
// servers commit is written at once, as ever: other processes and
// workstations read it at once. The waits for the disk its commits ask for
// (COMMIT, SAVERECORD) are held back and made once, at finish(), before the
// operation reports done (platform/disk/disk.h); the counter table hands out
// its numbers from runs meanwhile (dbautoinc.h).
//
// It lives on the stack of the one call that runs the operation. A box the
// operation shows waits for the user without it: what runs meanwhile waits
// for the disk as it would outside (platform/ui/messagebox.h).
#include <QString>

#include "platform/disk/disk.h"

class TableOperation {
public:
  // Waits for the disk once for everything written under it (an operation
  // within another leaves that to the outer one): "" when it is there, else
  // why not, in German, naming the file.
  QString finish();

private:
  disk::Operation m_operation;
};

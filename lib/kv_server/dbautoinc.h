#pragma once
// The counter table AUTOINC.DBF: one record per counter key (COUNTER N 10,
// SEARCHKEY C 10), order AUTOINC on UPPER(SEARCHKEY).
//
// COUNTER holds the next number to hand out. NEWID takes the counter's
// record lock (waiting while another workstation holds it), reads the
// stored value, writes it plus one and unlocks: one indivisible step for
// every process sharing the table. A key without a record is added under a
// file lock, so two workstations cannot both add it; its first number is 1.
// The counter is on the disk before its number is handed out, so that no
// number comes again after a crash that kept a record stored with it.
//
// Inside a disk::Operation (an import, a display model: many numbers for one
// planner's operation) numbers are handed out from runs: NEWID reserves a
// run of numbers for the key with one wait for the disk (64, then twice as
// many each time the run is used up) and hands them out without touching
// the table. When the operation ends, what is left of a run is given back
// when nobody drew a number of the key meanwhile; otherwise those numbers
// stay unused. Every other workstation draws beyond the run at once.
//
// The order is built whenever the index lacks it (a data reorganisation
// throws the index files away). A key that got a second record while the
// index was missing counts on from the highest of its records.
#include "lib/kv_server/lockretry.h"
#include "lib/kv_server/myserver.h"

#include <QHash>

class DBAUTOINC : public MyServer {
  Q_OBJECT
public:
  // Creates the table when the file does not exist yet, and its index when
  // that is missing or lacks the order (this needs the table exclusively).
  explicit DBAUTOINC(const QString& fileName = QStringLiteral("AUTOINC.DBF"), const QVariant& shared = QVariant(),
                     bool readOnly = false, const QString& driver = QStringLiteral("DBFCDX"));

  // The next number for `key` (any case); 0 when the table could not be
  // written within the wait (see lastError()). With `count`, that many
  // numbers in a row are drawn at once: the first is returned, the others
  // are the caller's.
  qlonglong NEWID(const QString& key, int count = 1);

  // Inside a disk::Operation that knows about how many numbers of `key` it
  // will draw: makes the key's run hold at least `count` of them, with one
  // wait for the disk when a new run must be reserved, so that drawing them
  // costs no further wait however many they are. What the operation leaves
  // unused goes back as any run's rest. Outside an operation it does
  // nothing (every number is drawn from the table). False when the table
  // could not be written within the wait (see lastError()).
  bool RESERVE(const QString& key, qlonglong count);

  // Raises the counter `key` (any case; every record it has) so that NEWID
  // hands out at least `next` next; a counter already beyond stays, so no
  // number drawn meanwhile by another workstation comes again. False when
  // the key has no record or a record could not be locked within the wait;
  // nothing is added.
  bool RAISECOUNTER(const QString& key, qlonglong next);

  ~DBAUTOINC() override;

  // How long NEWID waits for a lock another process holds.
  static constexpr int kLockWaitMs = ::kLockWaitMs;
  // The first run an operation reserves for a key, and the largest.
  static constexpr qlonglong kFirstRun = 64;
  static constexpr qlonglong kLargestRun = 65536;

private:
  // The numbers [next, end) reserved for the open operation; `run` is the
  // size of the last reservation.
  struct Run {
    qlonglong next = 0, end = 0, run = 0;
  };
  // The key's run with at least `count` numbers left, a new one reserved
  // when the last has fewer (what is left of it stays unused); null when
  // the table could not be written.
  Run* runOf(const QString& upper, qlonglong count);
  // Draws `count` numbers from the table, on the disk before they are
  // handed out: the first, or 0 (see lastError()).
  qlonglong draw(const QString& upper, qlonglong count);
  // The unused rest of every run back to the table, where nobody drew meanwhile.
  void giveBack();

  QHash<QString, Run> m_runs;
};

// Work-folder functions of the counter table.
// True when AUTOINC.DBF exists (created when missing) and its index was
// built anew; false when it could not be opened exclusively.
bool CHKSYSTEM();
// Creates AUTOINC.DBF in the work folder; true when it exists afterwards.
bool CREATEAUTOINC();

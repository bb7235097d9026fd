#pragma once
// A table server with a record buffer.
//
// FIELDPUT goes into the buffer and FIELDGET reads the buffer first; nothing
// reaches the table before COMMIT (or SAVERECORD). COMMIT stores the whole
// record or nothing: it checks every buffered value against its field first
// (valueRefusal: a text longer than its field, a text that is no number or
// no date of its field, a number with more decimals or wider than its field,
// and what the table's own rules refuse, ruleRefusal) before anything is
// locked or put, then takes the record lock when it is not held (in
// shared mode), writes the buffer, commits and gives back a lock it took; a
// refused lock or value writes nothing, leaves no lock taken and keeps the
// buffer. FIELDPUT keeps a value its field cannot store as it was given
// (never cut or rounded away), so every view shows it and COMMIT refuses
// it. When the record pointer moves (GOTO, SKIP, SEEK, APPEND …) while
// the buffer holds changes, the changes are dropped: whoever wants them kept
// saves first (the windows ask their save question before they move, and
// REFRESH what the user did not want stored). CLOSE writes what is pending,
// as COMMIT would; when that COMMIT fails the table stays open with the
// changes, and CLOSE answers false.
// An appended record exists in the table at once (blank, locked for this
// server) and is "append-pending" until its first COMMIT releases the lock.
// A COMMIT of it that fails (a refused value, a write the engine refused)
// takes it back at once, for every caller: the record is blanked and marked
// deleted and its lock goes, so no blank record stays live and nobody meets
// its lock; the buffer stays, and the next COMMIT appends the record anew
// (a window whose user corrects the value saves again).
#include <QMap>
#include <set>

#include "lib/kv_server/dbgeneraldbserver.h"

class dbBufferedServer : public dbGeneralDBServer {
  Q_OBJECT
public:
  using dbGeneralDBServer::dbGeneralDBServer;

  using dbGeneralDBServer::FIELDGET;
  using dbGeneralDBServer::FIELDPUT;
  QVariant FIELDGET(int position) const override;
  void FIELDPUT(int position, const QVariant& value) override;
  bool APPEND() override;
  bool COMMIT() override;
  // COMMIT, telling the user what kept the record from being stored: the
  // record lock or a value refused, or a write that failed
  // (DataSource::warnLockRefused, warnValueRefused, warnNotStored).
  bool SAVERECORD() override;
  // True when the last COMMIT stored nothing because a value did not fit
  // its field (lastError() names them).
  bool valueRefused() const { return m_valueRefused; }
  // The current record has changes that are not stored.
  bool CHANGED() const { return !m_buffer.isEmpty(); }
  // The field `name` of the current record as the table holds it, without
  // the pending change.
  QVariant storedValue(const QString& name) const { return dbGeneralDBServer::FIELDGET(FIELDPOS(name)); }
  bool isChanged() const override { return CHANGED(); }
  bool APPENDPENDING() const { return m_appendPending; }
  // Takes back the record appended since APPEND when it is not to be kept:
  // the buffer goes, the record is blanked and marked deleted, so no list
  // shows it (a shared table is never cut short: another workstation may
  // have appended after it), and its lock is released. After a failed
  // COMMIT, which took the record back already, only the buffer goes.
  // False when no appended record is pending or the mark could not be written.
  bool CANCELAPPEND();
  // Drops the buffer and shows the stored record again.
  void REFRESH() override;

protected:
  void beforeMove() override;
  bool beforeClose() override;

private:
  // After a failed COMMIT of an appended record: blanks it, marks it
  // deleted and gives back its lock, keeping the buffer and lastError().
  void takeBackAppend();

  QMap<int, QVariant> m_buffer;
  std::set<int> m_keptAsGiven; // buffered values their fields refused, kept as given
  bool m_appendPending = false;
  bool m_appendTakenBack = false; // the pending record was taken back; COMMIT appends anew
  bool m_valueRefused = false;
};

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
//
// Several workstations edit one table at once. COMMIT looks, under the
// record's lock and before it writes anything, at the record as stored:
// - deleted at another workstation since this server read it: nothing is
//   written (deletedElsewhere());
// - a field of the buffer that another workstation changed since this
//   server read it (and not to the value of the buffer): nothing is
//   written (conflicts() names the fields).
// "Read" is what FIELDGET last handed out of the table for the field
// before it was put (what the windows showed), or what the table held when
// it was put unread. Fields only one side changed merge: the buffer's go
// over a record that carries the other workstation's changes of the rest.
// SAVERECORD settles both with the user; a stamp (FIELDSTAMP) is written
// whatever is stored.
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
  // (DataSource::warnLockRefused, warnValueRefused, warnNotStored), or the
  // record deleted at another workstation (warnDeletedElsewhere: false,
  // the edits stay). Fields another workstation changed too are asked
  // about (askOverwrite): "Ja" writes the buffer over them, "Nein" drops
  // the buffer's changes of them (the record shows what is stored) and
  // writes the rest; either way the record is looked at again under its
  // lock. Clients hear NOTIFYRECORDCHANGE after such a question.
  bool SAVERECORD() override;
  // A field of the buffer that another workstation changed since this
  // server read it: the value read, the one stored now, the buffer's.
  struct Conflict {
    int position = 0;
    QVariant read;
    QVariant stored;
    QVariant mine;
  };
  // The conflicts the last COMMIT found (empty when it found none).
  const QList<Conflict>& conflicts() const { return m_conflicts; }
  bool deletedElsewhere() const override { return m_deletedElsewhere; }
  // Puts a value that belongs to the save rather than to what was read
  // (when and by whom the record was edited): it is written without being
  // compared with what is stored.
  void FIELDSTAMP(const QString& name, const QVariant& value);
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
  // COMMIT of the record appended since APPEND; one that is not stored is
  // taken back (CANCELAPPEND), so that no blank record is left behind, and
  // lastError() says why it was not stored.
  bool COMMITAPPEND();
  // Drops the buffer and shows the stored record again.
  void REFRESH() override;

protected:
  void beforeMove() override;
  bool beforeClose() override;

private:
  // After a failed COMMIT of an appended record: blanks it, marks it
  // deleted and gives back its lock, keeping the buffer and lastError().
  void takeBackAppend();

  // Notes what the field at `index` held as read (once per reading of the
  // record) and whether the record was deleted then.
  void noteRead(int index, const QVariant& value) const;
  // Under the record's lock, before the buffer is written: false (saying
  // why) when the record was deleted or a buffered field changed at
  // another workstation since it was read.
  bool storedAsRead(const xbase::Table& t);
  // The record was read anew (moved to, refreshed, written): what was noted
  // of the last reading counts no more.
  void forgetReading() { ++m_reading; }

  QMap<int, QVariant> m_buffer;
  // What each field held when it was last read out of the table, for the
  // reading m_reading (index: field, 0-based).
  mutable QList<QVariant> m_read;
  mutable QList<quint64> m_readIn;
  mutable quint64 m_deletedReadIn = 0;
  mutable bool m_deletedWhenRead = false;
  quint64 m_reading = 1;
  QList<int> m_stamps; // fields put by FIELDSTAMP since the last reading
  quint64 m_stampsIn = 0;
  QList<Conflict> m_conflicts;
  bool m_deletedElsewhere = false;
  std::set<int> m_keptAsGiven; // buffered values their fields refused, kept as given
  bool m_appendPending = false;
  bool m_appendTakenBack = false; // the pending record was taken back; COMMIT appends anew
  bool m_valueRefused = false;
};

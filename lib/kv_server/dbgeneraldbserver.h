#pragma once
// The table server: one open table of the engine (platform/xbase) in Qt
// types, as the windows and the program's routines use it.
//
// - Values are QVariants: text and memo fields give QString (a C field with
//   its trailing blanks, as stored), numeric fields qlonglong without
//   decimals and double with, date fields QDate (a null QDate for the empty
//   date), logical fields bool. Field positions count from 1.
// - A failing operation does not throw: it returns false (or an empty value)
//   and leaves its reason in lastError(), in German (the engine's errors
//   pass engineErrorText); USED() tells whether the table is open. A table
//   that cannot be opened leaves the server unused.
// - It is the data source of the data windows (DataSource): clients listen
//   to notified(code): 3 after the record pointer moved or the current
//   record changed, 10 after the whole table changed;
//   SUSPENDNOTIFICATION/RESETNOTIFICATION come in pairs and nest. Turbo mode
//   (TURBOEIN/TURBOAUS) is for long loops: clients are not told of every
//   move, and hear one 10 at the end.
// - COMMIT waits until the table's files are on the disk (a hard commit);
//   in turbo mode it only writes, and TURBOAUS waits for the disk once.
//   Turbo mode holds back nothing but that wait: what COMMIT writes, other
//   processes and workstations read at once.
//   The other writes (moving away, UNLOCK, DELETE …) do not wait for it.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <type_traits>

#include "lib/kv_class/datasource.h"
#include "lib/kv_server/lockretry.h"
#include "platform/errortext/engineerror.h"
#include "platform/xbase/error.h"
#include "platform/xbase/table.h"

// Type codes of FieldSpec::USUALTYPE.
enum UsualType : int { LONGINT = 1, DATE = 2, FLOAT = 3, STRING = 7, LOGIC = 8 };

struct FieldSpec {
  QString name;
  QChar type;  // 'C', 'N', 'D', 'L' or 'M'
  int length = 0;
  int decimals = 0;
  bool valid() const { return !name.isEmpty(); }
  // 2 date, 8 logical, 7 text and memo, 3 numeric.
  int USUALTYPE() const;
};

struct FileSpec {
  QString FULLPATH;  // native path of the table file
  QString FILENAME;  // bare name, without folder and extension
  QString EXTENSION; // ".DBF", ".PED" …
  QString PATH;      // native folder, with a closing "/"
};

class dbGeneralDBServer : public DataSource {
  Q_OBJECT
public:
  // `fileName` is Windows-style or native, with or without folder (a bare
  // name lies in the current folder) and extension (".DBF" is added when
  // none is given). `shared`: NIL for the session default (shared). A name
  // longer than a path can be (winpath::lengthRefusal) opens nothing.
  explicit dbGeneralDBServer(const QString& fileName, const QVariant& shared = QVariant(), bool readOnly = false,
                             const QString& driver = QStringLiteral("DBFCDX"), QObject* parent = nullptr);
  // A server without a table (for the dictionary operations).
  dbGeneralDBServer();
  ~dbGeneralDBServer() override;

  bool USED() const;
  QString lastError() const override { return m_lastError; }
  // What kind of fault lastError() reports: the engine's kind (a damaged
  // file, a refused lock, a missing file …), General for the server's own.
  xbase::Error::Kind lastErrorKind() const { return m_lastErrorKind; }
  const QString& driver() const { return m_driver; }
  // Writes what is pending (the buffered server's changes) and closes the
  // table. Pending changes that cannot be written (a refused value or lock,
  // a failed write) keep the table open with them: false, and lastError()
  // names the record and the reason; the caller stores them corrected,
  // drops them (REFRESH) or lets the server go, and closes again.
  bool CLOSE();
  FileSpec FILESPEC() const { return m_fileSpec; }

  // Structure
  int FCOUNT() const;
  // 1-based position of the field, 0 when absent; names without case.
  int FIELDPOS(const QString& name) const override;
  QString FIELDNAME(int position) const;
  FieldSpec FIELDSPEC(const QString& name) const;
  FieldSpec FIELDSPEC(int position) const;
  // One {name, type, length, decimals} per field.
  QList<QVariantList> DBSTRUCT() const;

  // Fields: by name (without case) or 1-based position. A failed put
  // leaves its reason in lastError().
  using DataSource::FIELDGET;
  using DataSource::FIELDPUT;
  QVariant FIELDGET(int position) const override;
  void FIELDPUT(int position, const QVariant& value) override;
  // The value as text without trailing blanks (dates as dd.MM.yyyy).
  QString FieldGetTrim(const QString& name) const;
  QString FieldGetTrim(int position) const;
  FieldType fieldType(int position) const override;
  bool isChanged() const override { return false; }
  // The field's rule for what it stores (fieldRefusal of valueconvert.h),
  // then the table's own (ruleRefusal).
  using DataSource::valueRefusal;
  QString valueRefusal(int position, const QVariant& value) const override;

  // Navigation (each tells clients NOTIFYRECORDCHANGE)
  bool GOTOP() override;
  bool GOBOTTOM() override;
  bool SKIP(int count = 1) override;
  bool GOTO(int recno) override;
  int RECNO() const override;
  bool Eof() const override; // EOF: the C library reserves the name
  bool Bof() const override;
  bool FOUND() const;
  bool DELETED() const;
  bool isDeleted() const override { return DELETED(); }
  // Records in the file, deleted ones included; the record pointer stays.
  int LASTREC() const;
  int RECCOUNT() const override { return LASTREC(); }
  QVariant valueAt(int recno, int position) const override;
  QList<int> recordNumbers() const override;

  // Seek in the controlling order. SEEK: an index key that begins with `key`
  // matches (soft: else stop at the next greater key). SEEKEXACT: the whole
  // key must match.
  bool SEEK(const QVariant& key, bool soft = false);
  bool SEEKEXACT(const QVariant& key);

  // Orders: by name (without case) or 1-based number; 0 is record order.
  bool SETORDER(const QVariant& order);
  int INDEXORD() const;
  QString ORDERNAME() const;
  QString ORDERKEY() const;
  bool SetIndex(const QString& orderOrBag);
  // Needs the table exclusively; `indexFile` "" or the table's name: the
  // production index.
  bool CREATEORDER(const QString& orderName, const QString& indexFile, const QString& keyExpression);
  bool REINDEX();
  // Sets the top (0) or bottom (1) scope of the controlling order; NIL
  // clears it. Returns the scope it replaces (raw key text, NIL for none).
  QVariant ORDERSCOPE(int which, const QVariant& value);
  bool SETFILTER(const QString& condition);
  // Shows (true) or hides (false) the deleted records of this table.
  void SETDELETED(bool hide);
  // The child follows this table by `keyExpression` on its controlling order.
  bool SETRELATION(dbGeneralDBServer& child, const QString& keyExpression);

  // Writing. In shared mode a write needs the record lock.
  bool APPEND() override;
  bool COMMIT() override;
  // Locks, commits and unlocks (a refused lock writes nothing).
  bool SAVERECORD() override;
  // Reads the current record again.
  void REFRESH() override;
  bool DELETE() override;
  bool DeleteRecord() { return DELETE(); }
  // Blanks every field of the current record (the deletion mark stays), so
  // that no order finds it by its former values; under the record's lock.
  bool EmptyRecord();
  bool RECALL();
  bool RLOCK() override;
  bool RLOCK(uint recno);
  bool FLOCK();
  void UNLOCK() override;
  bool PACK();
  bool ZAP();
  // Puts `value` into `field` of every record meeting `condition` (all
  // when empty); the number of records changed, -1 on failure.
  int REPLACE(const QVariant& value, const QString& field, const QString& condition = QString());

  // Copies the visible records (with memos, no index) into a new table.
  // `scope` 1: only the current record (none when the table stands at its
  // end); 0: every visible record. A target that names no new file
  // (targetRefusal) is refused and nothing is written.
  bool COPYDB(const QString& target, const QString& driver = QString(), int scope = 0);
  // Appends every visible record of `source` by field name.
  bool APPENDDB(dbGeneralDBServer& source);
  bool APPENDDB(const QString& sourceFile, const QString& driver = QStringLiteral("DBFCDX"));

  // True when the last write failed because the record lock was refused.
  bool lockRefused() const { return m_lockRefused; }

  // Runs `step` under the table's file lock, waiting up to `ms` while
  // another workstation holds it or one of the table's records: the place
  // where an "already taken" check is made again, with the append it
  // guards, so that no other workstation appends in between (they take the
  // same lock for theirs). `step` commits what it appends; the lock, and
  // every record lock, goes when it has returned. False, with lastError()
  // saying why, when the lock could not be had (`step` did not run);
  // otherwise what `step` answered.
  bool underFileLock(const std::function<bool()>& step, int ms = kLockWaitMs);

  // Fast mode for long loops. TURBOAUS is false when what the loop wrote
  // could not be brought to the disk (lastError() says why).
  void TURBOEIN();
  bool TURBOAUS();

  // The engine table, for what the server does not wrap (null when unused).
  xbase::Table* table() const { return m_table.get(); }

  // Native path of a table name as the server resolves it.
  static QString resolveTablePath(const QString& fileName);
  // Why `target` cannot be the name of a file a table (or its index) is
  // written to, in German; empty when it can. Refused: a name longer than
  // a path can be, one without a file name (empty, or ending in "\" or
  // "/"), and one that names a folder (before an extension is added).
  static QString targetRefusal(const QString& target);

protected:
  int fieldIndex(int position) const; // 0-based, -1 when absent
  QVariant readField(int index) const;
  bool writeField(int index, const QVariant& value);
  void fail(const QString& message, xbase::Error::Kind kind = xbase::Error::Kind::General) const;
  // Runs an engine operation; an engine error becomes lastError() and false.
  template <class F>
  bool guarded(F&& f) const {
    if (!m_table) {
      fail(QStringLiteral("Die Tabelle %1 ist nicht geöffnet.").arg(m_fileSpec.FILENAME));
      return false;
    }
    try {
      m_lastError.clear();
      m_lastErrorKind = xbase::Error::Kind::General;
      return f();
    } catch (const xbase::Error& e) {
      fail(errortext::engineErrorText(e, m_fileSpec.FULLPATH), e.kind());
      return false;
    } catch (const std::exception& e) {
      fail(errortext::exceptionText(e, m_fileSpec.FULLPATH));
      return false;
    }
  }
  // Runs `write` on the current record and commits, under the record's
  // lock: takes the lock when it is not held (shared mode) and gives back
  // what it took. A refused lock writes nothing; lockRefused() tells. A
  // write or commit that fails leaves the record as committed (the engine's
  // record is put back) and gives back a lock it took.
  // A `write` that answers a bool may refuse under the lock (false: it
  // has written nothing and said why with fail()); nothing is committed.
  template <class F>
  bool writeLocked(F&& write) {
    m_lockRefused = false;
    return guarded([&] {
      xbase::Table& t = *m_table;
      const bool held = !t.isShared() || t.isLocked() || t.isFileLocked();
      if (!held && !t.lockRecord()) {
        m_lockRefused = true;
        fail(QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"), xbase::Error::Kind::Locked);
        return false;
      }
      bool written = true;
      try {
        if constexpr (std::is_same_v<decltype(write(t)), bool>) written = write(t);
        else write(t);
        if (written) t.commit();
      } catch (...) {
        t.revert();
        if (!held) t.unlockRecord(t.recNo());
        throw;
      }
      if (!held) t.unlockRecord(t.recNo());
      return written;
    });
  }
  // Called before the record pointer moves (the buffered server drops its buffer).
  virtual void beforeMove() {}
  // Called before the table closes (the buffered server writes its buffer);
  // false keeps the table open, with lastError() telling why.
  virtual bool beforeClose() { return true; }

  std::unique_ptr<xbase::Table> m_table;
  QString m_driver = QStringLiteral("DBFCDX");
  FileSpec m_fileSpec;
  mutable QString m_lastError;
  mutable xbase::Error::Kind m_lastErrorKind = xbase::Error::Kind::General;
  bool m_turbo = false;
  bool m_lockRefused = false;
};

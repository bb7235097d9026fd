#pragma once
// The table a data window shows and edits. The maker's table server
// (MyServer) implements it; MemoryDataSource keeps a table in memory.
//
// Records are numbered from 1 (RECNO). Field positions count from 1; names
// compare without case. FIELDPUT writes into the record buffer of the current
// record; COMMIT (under RLOCK) or SAVERECORD writes the buffer to the table.
// What becomes of unwritten edits when the record pointer moves is the
// server's (MemoryDataSource drops them), so windows write before they move.
//
// Every change of the current record or of the table is announced by the
// signal `notified` with a code of the window library's scheme (below); the
// attached windows refresh themselves from it. SUSPENDNOTIFICATION and
// RESETNOTIFICATION come in pairs; while suspended nothing is announced.
//
// A field stores a value only as it is: valueRefusal tells why a field
// cannot hold a value (a text longer than the field, a text that is no
// number or has more decimals than the field, a number too wide for it, a
// text that is no date), naming field and value. The table servers refuse
// such a value when they write the record (nothing of it is stored, and the
// value stays in the buffer as given, so every view shows it); the windows
// ask before a control's value goes to the field.
#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include "lib/kv_class/numbertext.h" // parseNumber: a number as the user writes it

class QWidget;

// A date text in the program's format (dd.MM.yyyy, d.M.yyyy, also with a
// two-digit year) or as YYYYMMDD; a null QDate when it is none.
QDate parseDate(const QString& text);
// Whether a date text stands for the empty date: blanks and the dots of
// the date picture ("  .  .    ") only.
bool isEmptyDateText(const QString& text);

class DataSource : public QObject {
  Q_OBJECT
public:
  // Notification codes (the table servers' scheme).
  enum : int {
    NOTIFYFIELDCHANGE = 1,  // a field of the current record changed
    NOTIFYCLOSE = 2,        // the table was closed
    NOTIFYRECORDCHANGE = 3, // the record pointer moved or the current record changed
    NOTIFYAPPEND = 8,       // a record was appended and is current
    NOTIFYDELETE = 9,       // the current record was deleted
    NOTIFYFILECHANGE = 10   // the table changed as a whole: views re-read every row
  };
  enum class FieldType { Character, Numeric, Date, Logical, Memo };

  using QObject::QObject;

  // Structure.
  virtual int FCOUNT() const = 0;
  virtual QString FIELDNAME(int pos) const = 0;
  virtual FieldType fieldType(int pos) const = 0;
  // The position of the field `name` without case, 0 when absent.
  virtual int FIELDPOS(const QString& name) const;
  QStringList fieldNames() const;

  // The current record (its buffer).
  virtual QVariant FIELDGET(int pos) const = 0;
  virtual void FIELDPUT(int pos, const QVariant& value) = 0;
  QVariant FIELDGET(const QString& name) const;
  void FIELDPUT(const QString& name, const QVariant& value);
  QString FieldGetTrim(const QString& name) const;
  // Why the field cannot store `value` as given ("Der Wert … passt nicht in
  // das Feld …, Daten nicht gespeichert!"); empty when it can. A source
  // without a structure of widths refuses nothing.
  virtual QString valueRefusal(int pos, const QVariant& value) const;
  QString valueRefusal(const QString& name, const QVariant& value) const;
  // What the table's own rules refuse in a field although the field could
  // store it (a key number with a blank, say), in German; "" when nothing.
  // The table servers count it in valueRefusal; the windows tell it at
  // every key typed, not only for a longer paste.
  virtual QString ruleRefusal(int pos, const QVariant& value) const;
  // The text that tells a value refused by field `field` ("Der Wert …
  // passt nicht in das Feld …, Daten nicht gespeichert!").
  static QString refusalText(const QString& field, const QString& value);
  // The boxes of a refused write, under the caption "Änderungen speichern":
  // a refused value (`refusal`), a record lock held elsewhere, a write that
  // failed for another `reason` (a full disk, a damaged file).
  static void warnValueRefused(const QString& refusal, QWidget* owner = nullptr);
  static void warnLockRefused(QWidget* owner = nullptr);
  static void warnNotStored(const QString& reason, QWidget* owner = nullptr);
  // The box of a write that found its record deleted at another
  // workstation (nothing is written, the edits stay).
  static void warnDeletedElsewhere(QWidget* owner = nullptr);
  // Fields this window changed that another workstation changed too since
  // the window read them, as the question names them: the field, what is
  // stored now and what was typed here.
  struct Overwrite {
    QString field;
    QString stored;
    QString mine;
  };
  // Asks whether to write the edits of `fields` over what the other
  // workstation stored; true for "Ja".
  static bool askOverwrite(const QList<Overwrite>& fields, QWidget* owner = nullptr);
  // Whether the buffer holds edits not yet written.
  virtual bool isChanged() const = 0;
  // Whether the last write stored nothing because the record had been
  // deleted at another workstation meanwhile (the edits stay; the record
  // cannot take them any more).
  virtual bool deletedElsewhere() const { return false; }
  // Why the last operation that failed failed, in German ("" when it is
  // not known).
  virtual QString lastError() const { return {}; }

  // Navigation. RECCOUNT counts every record; deleted records are skipped by
  // GOTOP, GOBOTTOM and SKIP.
  virtual int RECCOUNT() const = 0;
  virtual int RECNO() const = 0;
  virtual bool GOTO(int recno) = 0;
  virtual bool GOTOP() = 0;
  virtual bool GOBOTTOM() = 0;
  virtual bool SKIP(int count = 1) = 0;
  virtual bool Eof() const = 0;
  virtual bool Bof() const = 0;
  virtual bool isDeleted() const = 0;

  // Writing. APPEND makes an empty new record current; DELETE marks the
  // current record deleted; RLOCK asks for the lock of the current record
  // and answers whether it was granted; COMMIT writes the buffer (only
  // under a granted lock); SAVERECORD writes the buffer with its own lock
  // (or under one held) and reports itself whatever kept it from storing
  // the record (a refused lock or value, a failed write);
  // REFRESH drops the buffer's edits.
  virtual bool APPEND() = 0;
  virtual bool DELETE() = 0;
  virtual bool RLOCK() = 0;
  virtual void UNLOCK() = 0;
  virtual bool COMMIT() = 0;
  virtual bool SAVERECORD() = 0;
  virtual void REFRESH() = 0;

  // The value of a field of any record, without moving the current record
  // and without touching the buffer of the current one.
  virtual QVariant valueAt(int recno, int pos) const = 0;
  // The record numbers in table order, deleted records left out.
  virtual QList<int> recordNumbers() const = 0;

  // Notifications.
  void NOTIFY(int code);
  void SUSPENDNOTIFICATION() { ++m_suspended; }
  void RESETNOTIFICATION() { if (m_suspended > 0) --m_suspended; }
  bool notificationsSuspended() const { return m_suspended > 0; }

signals:
  void notified(int code);

private:
  int m_suspended = 0;
};

// A table held in memory: fields, records and a record buffer, with a lock
// that can be refused (as when another workstation holds it).
class MemoryDataSource : public DataSource {
  Q_OBJECT
public:
  struct Field {
    QString name;
    FieldType type = FieldType::Character;
  };
  explicit MemoryDataSource(QList<Field> fields, QObject* parent = nullptr);

  // Appends a stored record (no notification); for filling the table.
  void addRecord(const QVariantList& values);
  // Whether RLOCK is refused; for a lock held elsewhere.
  void setLockRefused(bool refused) { m_lockRefused = refused; }
  bool isLocked() const { return m_locked; }
  // The stored value of a field (what a second reader would see).
  QVariant storedValue(int recno, int pos) const { return valueAt(recno, pos); }

  int FCOUNT() const override { return int(m_fields.size()); }
  QString FIELDNAME(int pos) const override;
  FieldType fieldType(int pos) const override;
  using DataSource::FIELDGET;
  using DataSource::FIELDPUT;
  QVariant FIELDGET(int pos) const override;
  void FIELDPUT(int pos, const QVariant& value) override;
  bool isChanged() const override { return m_changed; }
  int RECCOUNT() const override { return int(m_records.size()); }
  int RECNO() const override { return m_recno; }
  bool GOTO(int recno) override;
  bool GOTOP() override;
  bool GOBOTTOM() override;
  bool SKIP(int count = 1) override;
  bool Eof() const override { return m_eof; }
  bool Bof() const override { return m_bof; }
  bool isDeleted() const override;
  bool APPEND() override;
  bool DELETE() override;
  bool RLOCK() override;
  void UNLOCK() override { m_locked = false; }
  bool COMMIT() override;
  bool SAVERECORD() override;
  void REFRESH() override;
  QVariant valueAt(int recno, int pos) const override;
  QList<int> recordNumbers() const override;

private:
  struct Record {
    QVariantList values;
    bool deleted = false;
  };
  QVariant emptyValue(int pos) const;
  void load(int recno);
  void moveTo(int recno, int code);

  QList<Field> m_fields;
  QList<Record> m_records;
  QVariantList m_buffer;
  int m_recno = 0; // RECCOUNT()+1 at end of file
  bool m_eof = true;
  bool m_bof = true;
  bool m_changed = false;
  bool m_locked = false;
  bool m_lockRefused = false;
};

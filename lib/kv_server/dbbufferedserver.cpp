#include "lib/kv_server/dbbufferedserver.h"

#include "lib/kv_server/valueconvert.h"
#include "platform/xbase/table.h"

QVariant dbBufferedServer::FIELDGET(int position) const {
  const int i = fieldIndex(position);
  if (i >= 0 && m_buffer.contains(i)) return m_buffer.value(i);
  return dbGeneralDBServer::FIELDGET(position);
}

void dbBufferedServer::FIELDPUT(int position, const QVariant& value) {
  const int i = fieldIndex(position);
  if (i < 0) {
    fail(QStringLiteral("Die Tabelle %1 hat kein Feld %2.").arg(FILESPEC().FILENAME).arg(position));
    return;
  }
  const xbase::FieldDef& def = m_table->fields()[i];
  // A value the field cannot store stays as given: every view shows it as
  // it came, and COMMIT refuses it. One it can store is kept as the table
  // gives it back (a text padded to the field, a number as a number).
  QVariant stored = value;
  const bool refused = !valueRefusal(position, value).isEmpty();
  if (!refused) {
    try {
      stored = toVariant(toValue(def, value));
    } catch (const std::exception& e) {
      fail(errortext::exceptionText(e, m_fileSpec.FULLPATH));
      return;
    }
    if (def.type == 'C') {
      QString text = stored.toString();
      while (text.size() > def.length && text.endsWith(QLatin1Char(' '))) text.chop(1);
      stored = text.leftJustified(def.length);
    }
  }
  m_buffer.insert(i, stored);
  if (refused) m_keptAsGiven.insert(i);
  else m_keptAsGiven.erase(i);
  NOTIFY(NOTIFYFIELDCHANGE);
}

bool dbBufferedServer::APPEND() {
  if (!dbGeneralDBServer::APPEND()) return false;
  m_appendPending = true;
  return true;
}

void dbBufferedServer::takeBackAppend() {
  if (!m_appendPending || m_appendTakenBack) return;
  // the reason the commit failed stays the one lastError() tells
  const QString reason = m_lastError;
  const xbase::Error::Kind kind = m_lastErrorKind;
  guarded([&] {
    xbase::Table& t = *m_table;
    t.revert();
    try {
      t.blankRecord();
      t.deleteRecord();
      t.commit();
    } catch (...) {
      t.revert(); // nothing half written goes out with the unlock
      throw;
    }
    return true;
  });
  guarded([&] {
    m_table->unlockRecord(m_table->recNo());
    return true;
  });
  m_appendTakenBack = true;
  fail(reason, kind);
}

bool dbBufferedServer::COMMIT() {
  m_valueRefused = false;
  m_lockRefused = false;
  if (!m_table || (m_buffer.isEmpty() && !m_appendPending)) return dbGeneralDBServer::COMMIT();
  // The whole record or nothing: a value its field cannot hold is found
  // before the first put, so the table and its locks stay as they are.
  // (FIELDPUT kept only those as given; what it took, it made storable.)
  for (const int i : m_keptAsGiven) {
    if (const QString why = valueRefusal(i + 1, m_buffer.value(i)); !why.isEmpty()) {
      m_valueRefused = true;
      fail(why, xbase::Error::Kind::Argument);
      takeBackAppend();
      return false;
    }
  }
  // a record taken back after a failed commit is appended anew
  if (m_appendTakenBack && !guarded([&] {
        m_table->append();
        return true;
      }))
    return false;
  m_appendTakenBack = false;
  const bool ok = writeLocked([&](xbase::Table& t) {
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it)
      t.put(it.key(), toValue(t.fields()[it.key()], it.value()));
  });
  if (!ok) {
    takeBackAppend();
    return false;
  }
  m_buffer.clear();
  m_keptAsGiven.clear();
  if (m_appendPending) {
    // the new record was locked for this server since APPEND
    guarded([&] {
      m_table->unlockRecord(m_table->recNo());
      return true;
    });
    m_appendPending = false;
  }
  return dbGeneralDBServer::COMMIT(); // on the disk
}

bool dbBufferedServer::SAVERECORD() {
  if (COMMIT()) return true;
  if (m_lockRefused) warnLockRefused();
  else if (m_valueRefused) warnValueRefused(lastError());
  else warnNotStored(lastError());
  return false;
}

void dbBufferedServer::REFRESH() {
  m_buffer.clear();
  m_keptAsGiven.clear();
  // a record taken back is not appended anew without its values
  if (m_appendTakenBack) m_appendPending = m_appendTakenBack = false;
  dbGeneralDBServer::REFRESH();
}

void dbBufferedServer::beforeMove() {
  m_buffer.clear();
  m_keptAsGiven.clear();
  if (m_appendPending && !m_appendTakenBack && m_table) {
    // the appended record stays as it is; its lock goes
    guarded([&] {
      m_table->unlockRecord(m_table->recNo());
      return true;
    });
  }
  m_appendPending = false;
  m_appendTakenBack = false;
}

bool dbBufferedServer::beforeClose() {
  if (!CHANGED() && !m_appendPending) return true;
  const int recno = RECNO();
  if (COMMIT()) return true;
  fail(QStringLiteral("Die Tabelle %1 bleibt geöffnet: die Änderungen am Datensatz %2 sind nicht gespeichert. %3")
           .arg(m_fileSpec.FILENAME)
           .arg(recno)
           .arg(m_lastError),
       m_lastErrorKind);
  return false;
}

bool dbBufferedServer::CANCELAPPEND() {
  if (!m_appendPending || !m_table) return false;
  m_buffer.clear();
  m_keptAsGiven.clear();
  if (m_appendTakenBack) {
    // its failed commit took the record back already
    m_appendPending = false;
    m_appendTakenBack = false;
    return true;
  }
  const bool deleted = guarded([&] {
    xbase::Table& t = *m_table;
    t.blankRecord();
    t.deleteRecord();
    t.commit();
    return true;
  });
  guarded([&] {
    m_table->unlockRecord(m_table->recNo());
    return true;
  });
  m_appendPending = false;
  if (deleted) NOTIFY(NOTIFYDELETE);
  return deleted;
}

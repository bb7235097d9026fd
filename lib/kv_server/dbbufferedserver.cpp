#include "lib/kv_server/dbbufferedserver.h"

#include "lib/kv_server/valueconvert.h"
#include "platform/xbase/table.h"

namespace {

// A value as the question about fields changed elsewhere shows it: on one
// line, cut after 80 characters.
QString shownValue(const QVariant& value) {
  QString text;
  switch (value.typeId()) {
  case QMetaType::QDate: text = value.toDate().isNull() ? QString() : value.toDate().toString(QStringLiteral("dd.MM.yyyy")); break;
  case QMetaType::Bool: text = value.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein"); break;
  default: text = value.toString();
  }
  text = text.simplified();
  if (text.size() > 80) text = text.left(79) + QStringLiteral("…");
  return text;
}

} // namespace

QVariant dbBufferedServer::FIELDGET(int position) const {
  const int i = fieldIndex(position);
  if (i >= 0 && m_buffer.contains(i)) return m_buffer.value(i);
  const QVariant value = dbGeneralDBServer::FIELDGET(position);
  if (i >= 0) noteRead(i, value);
  return value;
}

void dbBufferedServer::noteRead(int index, const QVariant& value) const {
  if (m_read.size() != m_table->fieldCount()) {
    m_read.resize(m_table->fieldCount());
    m_readIn.resize(m_table->fieldCount());
  }
  m_read[index] = value;
  m_readIn[index] = m_reading;
  if (m_deletedReadIn != m_reading) {
    m_deletedReadIn = m_reading;
    m_deletedWhenRead = DELETED();
  }
}

void dbBufferedServer::FIELDSTAMP(const QString& name, const QVariant& value) {
  const int pos = FIELDPOS(name);
  FIELDPUT(pos, value);
  if (m_stampsIn != m_reading) {
    m_stamps.clear();
    m_stampsIn = m_reading;
  }
  if (pos > 0 && !m_stamps.contains(pos - 1)) m_stamps.append(pos - 1);
}

bool dbBufferedServer::storedAsRead(const xbase::Table& t) {
  // a record that was deleted when it was read is written as before
  const bool deletedWhenRead = m_deletedReadIn == m_reading && m_deletedWhenRead;
  if (t.deleted() && !deletedWhenRead) {
    m_deletedElsewhere = true;
    fail(QStringLiteral("Der Datensatz %1 der Tabelle %2 wurde inzwischen an einem anderen Arbeitsplatz gelöscht.")
             .arg(t.recNo())
             .arg(m_fileSpec.FILENAME));
    return false;
  }
  const bool stamped = m_stampsIn == m_reading;
  QStringList names;
  for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it) {
    const int i = it.key();
    if ((stamped && m_stamps.contains(i)) || i >= m_readIn.size() || m_readIn[i] != m_reading) continue;
    const QVariant stored = toVariant(t.get(i));
    if (stored == m_read[i] || stored == it.value()) continue;
    m_conflicts.append({i + 1, m_read[i], stored, it.value()});
    names << QString::fromStdString(t.fields()[i].name);
  }
  if (m_conflicts.isEmpty()) return true;
  fail(QStringLiteral("Die Felder %1 des Datensatzes %2 der Tabelle %3 wurden inzwischen an einem anderen "
                      "Arbeitsplatz geändert.")
           .arg(names.join(QStringLiteral(", ")))
           .arg(t.recNo())
           .arg(m_fileSpec.FILENAME));
  return false;
}

void dbBufferedServer::FIELDPUT(int position, const QVariant& value) {
  const int i = fieldIndex(position);
  if (i < 0) {
    fail(QStringLiteral("Die Tabelle %1 hat kein Feld %2.").arg(FILESPEC().FILENAME).arg(position));
    return;
  }
  // put unread: what the table holds now counts as read
  if (!m_buffer.contains(i) && (i >= m_readIn.size() || m_readIn[i] != m_reading))
    noteRead(i, dbGeneralDBServer::FIELDGET(position));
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
  m_deletedElsewhere = false;
  m_conflicts.clear();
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
  // an appended record is this server's alone until its first COMMIT
  const bool lookAtStored = !m_appendPending && m_table->isShared();
  const bool ok = writeLocked([&](xbase::Table& t) {
    if (lookAtStored && !storedAsRead(t)) return false;
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it)
      t.put(it.key(), toValue(t.fields()[it.key()], it.value()));
    return true;
  });
  if (!ok) {
    takeBackAppend();
    return false;
  }
  m_buffer.clear();
  forgetReading();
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
  bool asked = false;
  bool stored = false;
  for (;;) {
    if ((stored = COMMIT())) break;
    if (m_deletedElsewhere) {
      warnDeletedElsewhere();
      break;
    }
    if (m_conflicts.isEmpty()) {
      if (m_lockRefused) warnLockRefused();
      else if (m_valueRefused) warnValueRefused(lastError());
      else warnNotStored(lastError());
      break;
    }
    QList<Overwrite> fields;
    for (const Conflict& c : std::as_const(m_conflicts))
      fields.append({FIELDNAME(c.position), shownValue(c.stored), shownValue(c.mine)});
    const bool overwrite = askOverwrite(fields);
    // What is stored now counts as read: the next COMMIT (under the lock
    // again) asks anew only about a field changed once more meanwhile.
    for (const Conflict& c : std::as_const(m_conflicts)) {
      const int i = c.position - 1;
      m_read[i] = c.stored;
      m_readIn[i] = m_reading;
      if (!overwrite) m_buffer.remove(i);
    }
    asked = true;
  }
  // the record shows what is stored where the buffer gave way
  if (asked) NOTIFY(NOTIFYRECORDCHANGE);
  return stored;
}

void dbBufferedServer::REFRESH() {
  m_buffer.clear();
  forgetReading();
  m_keptAsGiven.clear();
  // a record taken back is not appended anew without its values
  if (m_appendTakenBack) m_appendPending = m_appendTakenBack = false;
  dbGeneralDBServer::REFRESH();
}

void dbBufferedServer::beforeMove() {
  m_buffer.clear();
  forgetReading();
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

bool dbBufferedServer::COMMITAPPEND() {
  if (COMMIT()) return true;
  const QString reason = m_lastError;
  const xbase::Error::Kind kind = m_lastErrorKind;
  CANCELAPPEND();
  fail(reason, kind);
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

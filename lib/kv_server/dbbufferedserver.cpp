#include "lib/kv_server/dbbufferedserver.h"

#include "lib/kv_server/valueconvert.h"
#include "platform/ui/messagebox.h"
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
  QVariant stored;
  try {
    stored = toVariant(toValue(def, value));
  } catch (const std::exception& e) {
    fail(QString::fromStdString(e.what()));
    return;
  }
  if (def.type == 'C') stored = stored.toString().left(def.length).leftJustified(def.length);
  m_buffer.insert(i, stored);
  NOTIFY(NOTIFYFIELDCHANGE);
}

bool dbBufferedServer::APPEND() {
  if (!dbGeneralDBServer::APPEND()) return false;
  m_appendPending = true;
  return true;
}

bool dbBufferedServer::COMMIT() {
  if (!m_table || (m_buffer.isEmpty() && !m_appendPending)) return dbGeneralDBServer::COMMIT();
  const bool ok = writeLocked([&](xbase::Table& t) {
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it)
      t.put(it.key(), toValue(t.fields()[it.key()], it.value()));
  });
  if (!ok) return false;
  m_buffer.clear();
  if (m_appendPending) {
    // the new record was locked for this server since APPEND
    guarded([&] {
      m_table->unlockRecord(m_table->recNo());
      return true;
    });
    m_appendPending = false;
  }
  return true;
}

bool dbBufferedServer::SAVERECORD() {
  if (COMMIT()) return true;
  if (m_lockRefused) warnLockRefused();
  return false;
}

void dbBufferedServer::warnLockRefused(QWidget* owner) {
  ui::warningBox(owner, QStringLiteral("Änderungen speichern"),
                 QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"));
}

void dbBufferedServer::REFRESH() {
  m_buffer.clear();
  dbGeneralDBServer::REFRESH();
}

void dbBufferedServer::beforeMove() {
  m_buffer.clear();
  if (m_appendPending && m_table) {
    // the appended record stays as it is; its lock goes
    guarded([&] {
      m_table->unlockRecord(m_table->recNo());
      return true;
    });
  }
  m_appendPending = false;
}

void dbBufferedServer::beforeClose() {
  if (CHANGED() || m_appendPending) COMMIT();
}

bool dbBufferedServer::CANCELAPPEND() {
  if (!m_appendPending || !m_table) return false;
  m_buffer.clear();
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

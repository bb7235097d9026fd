/*
 * Keeps a DBF table of the feature classes that have their priority row, next to a set of the same
 * keys in memory. The constructor creates, opens and indexes the table; a failure there is only
 * noted and surfaces as an exception at the first add(). Lookups ask the set alone.
 */
#include "topobase/displaymodel/prioritytable.h"

#include <QFile>

#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/xbase/table.h"
#include "topobase/topobaseerror.h"
#include "platform/errortext/engineerror.h"
#include "platform/errortext/systemerror.h"

PriorityTable::PriorityTable() {
  if (!m_folder.isValid()) {
    m_error = QStringLiteral("kein privater Ordner für TBDSPLP.DBF: ") + errortext::translated(m_folder.errorString());
    return;
  }
  try {
    xbase::Table::create(QFile::encodeName(path()).toStdString(), {{"FEATURECLS", 'C', 100, 0}, {"MODEL_ID", 'N', 5, 0}},
                         "DBFCDX");
  } catch (const std::exception& e) {
    m_error = errortext::exceptionText(e, path());
    return;
  }
  // Nobody else opens the table: it is held exclusively, which spares every
  // append the shared table's locks and re-reads.
  auto table = std::make_unique<MyServer>(path(), false, false, QStringLiteral("DBFCDX"));
  if (!table->USED() ||
      !table->CREATEORDER(QStringLiteral("TBDSPLP"), QString(), QStringLiteral("STR(MODEL_ID)+UPPER(FEATURECLS)"))) {
    m_error = table->lastError();
    return;
  }
  table->SETORDER(QStringLiteral("TBDSPLP"));
  // Handed over only once the order is set, so a non-null m_table means a usable table.
  m_table = std::move(table);
}

PriorityTable::~PriorityTable() = default;

QString PriorityTable::path() const { return m_folder.filePath(QStringLiteral("TBDSPLP.DBF")); }

QString PriorityTable::key(qint64 modelId, const QString& featureClass) {
  // The number is right-aligned to the field's five places: model 7 gives four blanks and "7"
  // before the class.
  return QStringLiteral("%1").arg(modelId, 5) + dbUpper(featureClass);
}

bool PriorityTable::contains(qint64 modelId, const QString& featureClass) {
  return m_keys.contains(key(modelId, featureClass));
}

void PriorityTable::add(qint64 modelId, const QString& featureClass) {
  bool ok = m_table && m_table->APPEND();
  if (ok) {
    m_table->FIELDPUT(QStringLiteral("MODEL_ID"), modelId);
    m_table->FIELDPUT(QStringLiteral("FEATURECLS"), featureClass);
    ok = m_table->COMMIT();
  }
  // The key enters the set only after the commit, so contains() does not report a row that failed.
  if (ok) m_keys.insert(key(modelId, featureClass));
  if (!ok)
    throw TopobaseError(QStringLiteral("TBDSPLP.DBF kann nicht geschrieben werden: ") +
                        (m_table ? m_table->lastError() : m_error));
}

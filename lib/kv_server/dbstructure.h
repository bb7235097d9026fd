#pragma once
// The table dictionary: DATABASE.DBF (one record per table: NR, DBF_NAME),
// STRUCTURE.DBF (its fields: NR, NAME, TYPE, LENGTH, DECS, DEFAULT) and
// INDEX.DBF (its orders: NR, FILENAME, INDEXNAME, INDEXKEY) in the work
// folder. The object is the server of DATABASE with relations "NR" to the
// other two; it lives for one operation.
#include "lib/kv_server/myserver.h"

class DBSTRUCTURE : public MyServer {
  Q_OBJECT
public:
  DBSTRUCTURE();
  ~DBSTRUCTURE() override;

  // {name, type, length, decimals} per field, by upper-cased field name;
  // empty when the dictionary does not list the table.
  QList<QVariantList> GETSTRUCTURE(const QString& tableName);
  // {index file, order name, key expression} per order.
  QList<QVariantList> GETINDEX(const QString& tableName);
  // The field's default text without trailing blanks; "" when not listed.
  QString GETDEFAULTVALUE(const QString& tableName, const QString& fieldName);
  bool CLOSE();

private:
  bool seekTable(const QString& tableName, int& number);
  std::unique_ptr<MyServer> m_structure;
  std::unique_ptr<MyServer> m_index;
};

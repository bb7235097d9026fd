/*
 * Reads the data dictionary: for a table name it gives the fields, the indexes and a field's
 * default value. DATABASE is the server itself, and relations on its number NR make STRUCTURE and
 * INDEX follow it. Each query finds the table through seekTable(), reads the rows of the followers
 * and puts DATABASE back into NR order. The indexes are completed before the tables are opened.
 */
#include "lib/kv_server/dbstructure.h"

#include <QFile>

#include "lib/kv_server/tableorders.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "platform/xbase/value.h"

namespace {

QString dictionaryFile(const QString& name) { return winpath::resolveCase(MyServer::workFolder() + name); }

// Builds the orders the dictionary table's index lacks: the whole index
// when its file is missing (a data reorganisation), cannot be read or lacks
// an order (a build cut short).
void ensureIndex(const QString& table, const QList<std::pair<QString, QString>>& orders) {
  const QString dbf = dictionaryFile(table + QStringLiteral(".DBF"));
  // A missing table is passed over here without a message; its server then stays unopened, which
  // the queries test before reading.
  if (!QFile::exists(dbf)) return;
  QList<TableOrder> wanted;
  for (const auto& [order, key] : orders) wanted.append({order, key, table, {}});
  ensureOrders(dbf, QStringLiteral("DBFCDX"), wanted);
}

// The DATABASE table's path once its indexes are in place; when it is
// missing the user is told and the server stays unopened.
QString prepareDictionary() {
  const QString database = dictionaryFile(QStringLiteral("DATABASE.DBF"));
  if (!QFile::exists(database)) {
    ui::warningBox(nullptr, QStringLiteral("Dateninkonsistenz"),
                   QStringLiteral("Ich konnte die Datenbanken nicht initialisieren!\r\nBitte installieren Sie das Programm neu!"));
    // The path is returned even though the file is missing, because the base constructor needs a
    // name; its open then fails and USED() is false.
    return database;
  }
  ensureIndex(QStringLiteral("DATABASE"), {{QStringLiteral("NR"), QStringLiteral("STR(NR)")},
                                           {QStringLiteral("NAME"), QStringLiteral("UPPER(DBF_NAME)")}});
  // The key begins with the number, so a relation on STR(NR) alone reaches a table's first field,
  // and its fields follow in order of name.
  ensureIndex(QStringLiteral("STRUCTURE"), {{QStringLiteral("NR"), QStringLiteral("STR(NR)+UPPER(NAME)")}});
  ensureIndex(QStringLiteral("INDEX"), {{QStringLiteral("NR"), QStringLiteral("STR(NR)")}});
  return database;
}

} // namespace

// prepareDictionary() runs as an argument, thus before the base class opens DATABASE.
DBSTRUCTURE::DBSTRUCTURE() : MyServer(prepareDictionary(), QVariant(), false, QStringLiteral("DBFCDX")) {
  if (!USED()) return;
  SETORDER(QStringLiteral("NR"));
  m_structure = std::make_unique<MyServer>(dictionaryFile(QStringLiteral("STRUCTURE.DBF")));
  m_index = std::make_unique<MyServer>(dictionaryFile(QStringLiteral("INDEX.DBF")));
  // A relation works on the child's controlling order, so both orders are set before the
  // relations.
  m_structure->SETORDER(QStringLiteral("NR"));
  m_index->SETORDER(QStringLiteral("NR"));
  SETRELATION(*m_structure, QStringLiteral("STR(NR)"));
  SETRELATION(*m_index, QStringLiteral("STR(NR)"));
}

DBSTRUCTURE::~DBSTRUCTURE() { CLOSE(); }

// Leaves DATABASE in NAME order, found or not, so the caller has to set NR again. `number` is
// written only on success. A hit also moves both followers to the table's rows.
bool DBSTRUCTURE::seekTable(const QString& tableName, int& number) {
  if (!USED() || !m_structure || !m_structure->USED()) return false;
  SETORDER(QStringLiteral("NAME"));
  const bool found = SEEKEXACT(dbKey(tableName));
  if (found) number = FIELDGET(QStringLiteral("NR")).toInt();
  return found;
}

QList<QVariantList> DBSTRUCTURE::GETSTRUCTURE(const QString& tableName) {
  QList<QVariantList> out;
  int nr = 0;
  if (seekTable(tableName, nr)) {
    // The relation has already placed STRUCTURE on the first row. With NR 7 and rows numbered 7,
    // 7, 8 the loop gives two entries and stops at the 8.
    while (!m_structure->Eof() && m_structure->FIELDGET(QStringLiteral("NR")).toInt() == nr) {
      out.append({m_structure->FieldGetTrim(QStringLiteral("NAME")), m_structure->FieldGetTrim(QStringLiteral("TYPE")),
                  m_structure->FIELDGET(QStringLiteral("LENGTH")).toInt(),
                  m_structure->FIELDGET(QStringLiteral("DECS")).toInt()});
      m_structure->SKIP(1);
    }
  }
  if (USED()) SETORDER(QStringLiteral("NR"));
  return out;
}

QList<QVariantList> DBSTRUCTURE::GETINDEX(const QString& tableName) {
  QList<QVariantList> out;
  int nr = 0;
  // seekTable() does not test INDEX, so that is done here.
  if (seekTable(tableName, nr) && m_index && m_index->USED()) {
    while (!m_index->Eof() && m_index->FIELDGET(QStringLiteral("NR")).toInt() == nr) {
      out.append({m_index->FieldGetTrim(QStringLiteral("FILENAME")), m_index->FieldGetTrim(QStringLiteral("INDEXNAME")),
                  m_index->FieldGetTrim(QStringLiteral("INDEXKEY"))});
      m_index->SKIP(1);
    }
  }
  if (USED()) SETORDER(QStringLiteral("NR"));
  return out;
}

QString DBSTRUCTURE::GETDEFAULTVALUE(const QString& tableName, const QString& fieldName) {
  int nr = 0;
  QString value;
  if (seekTable(tableName, nr)) {
    // the order's key is STR(NR)+UPPER(NAME); its number part as the engine forms it
    const QString number = QString::fromStdString(table()->evaluate("STR(NR)").asText());
    // The number part is evaluated on the DATABASE record that seekTable() has just found, so the
    // search must come first.
    const QString key = number + dbKey(fieldName);
    if (m_structure->SEEKEXACT(key)) {
      value = m_structure->FIELDGET(QStringLiteral("DEFAULT")).toString();
      while (value.endsWith(QLatin1Char(' '))) value.chop(1);
    }
  }
  if (USED()) SETORDER(QStringLiteral("NR"));
  return value;
}

// Can be called again, as the destructor does after an explicit call: the followers are gone by
// then and the answer is false.
bool DBSTRUCTURE::CLOSE() {
  if (m_index) m_index->CLOSE();
  if (m_structure) m_structure->CLOSE();
  m_index.reset();
  m_structure.reset();
  return USED() ? MyServer::CLOSE() : false;
}

/*
 * Turns a compact table of column specifications into CREATE statements for either dialect and
 * runs them in order. statements() splits each specification and asks typeName() for the dialect's
 * type; ensureTables() executes the result. Since each statement applies only to what is missing,
 * it can run again on a database that has the tables.
 */
#include "platform/topobase/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace topobase {

namespace {

// Column types: I whole number, N exact decimal, T text.
struct Table {
  const char* name;
  const char* columns; // "NAME:type,…", the first column the key
};

const Table kTables[] = {
    {"tb_display_model", "id:I,name:T,scale:I,commentary:T,date_of_creation:T,designer:T"},
    {"tb_display_model_definition",
     "id:I,model_id:I,f_table_name:T,file_name:T,element_name:T,element_color:I,element_size:N,"
     "hatch_pattern_name:T,hatch_pattern_space:N,hatch_pattern_linetype:T,hatch_pattern_color:I,"
     "attribute_1:T,value_1:T,attribute_2:T,value_2:T,layer_name:T"},
    {"tb_display_model_priority", "id:I,model_id:I,f_table_name:T,priority:I,order_by:T,layer_color:I"},
    // the topics and feature classes (featureclasses.h)
    {"tb_topic", "name:T"},
    {"tb_feature_class", "name:T,topic:T,feature_type:I,parent:T,label_select:T,auto_label:I"},
};

QString typeName(QChar type, Dialect dialect) {
  const bool pg = dialect == Dialect::PostgreSQL;
  // SQLite makes a key column an alias of the rowid only when its type is spelt INTEGER; its
  // integers hold 64 bits, as bigint does.
  if (type == QLatin1Char('I')) return pg ? QStringLiteral("bigint") : QStringLiteral("INTEGER");
  if (type == QLatin1Char('N')) return pg ? QStringLiteral("numeric") : QStringLiteral("NUMERIC");
  return pg ? QStringLiteral("varchar") : QStringLiteral("TEXT");
}

QStringList statements(Dialect dialect) {
  QStringList out;
  for (const Table& table : kTables) {
    const QString name = QString::fromLatin1(table.name);
    QStringList columns;
    const QStringList specs = QString::fromLatin1(table.columns).split(QLatin1Char(','));
    for (const QString& spec : specs) {
      const QString column = spec.section(QLatin1Char(':'), 0, 0);
      // The list is still empty only at the first column, which thus becomes the key: "id:I" gives
      // "id INTEGER PRIMARY KEY" in SQLite, and "scale:I" after it just "scale INTEGER".
      columns << column + QLatin1Char(' ') + typeName(spec.section(QLatin1Char(':'), 1).at(0), dialect) +
                     (columns.isEmpty() ? QStringLiteral(" PRIMARY KEY") : QString());
    }
    // A table that exists is left as it is, so a column added to kTables does not reach databases
    // that already have that table.
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, columns.join(QStringLiteral(", ")));
    // the deletions of an older model find its rows by model id
    if (specs.value(1).startsWith(QLatin1String("model_id:")))
      out << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_model ON %1 (model_id)").arg(name);
  }
  return out;
}

} // namespace

bool ensureTables(QSqlDatabase& db, Dialect dialect, QString* error) {
  QSqlQuery query(db);
  for (const QString& statement : statements(dialect)) {
    if (!query.exec(statement)) {
      if (error) *error = query.lastError().text();
      return false;
    }
  }
  return true;
}

} // namespace topobase

#pragma once
// The row writer of the display-model generation (WriteTB): every display
// definition passes through it. It maps the row's class to its unique
// feature class (TBFEATURE.DBF), inserts the definition row, and the first
// time a feature class occurs in the model its priority row, logging each
// step in "CV2TBDM.LOG". After the object rows come the fixed classes
// (house outline, roof lines) and the eight text classes, whose labels
// take their style and height from the text options.
#include <QString>
#include <optional>

#include "lib/kv_server/tableoperation.h"
#include "topobase/common/sqlvalues.h"

class DBAUTOINC;
class KV_LogFile;
class PriorityTable;
class StatementChannel;
class dbFeatureClass;

// The hatch values of a row.
struct Hatch {
  QString name;
  SqlNumber spacing;
  QString linetype;
  qint64 colour = 0;
};

// One display definition.
struct DisplayRow {
  QString className;   // "CV_L_…", "CV_B_…", "CV_T_…" before the mapping
  QString elementName; // line type, block or text style
  qint64 elementColour = 0;
  SqlNumber elementSize;
  Hatch hatch;
  QString blockName;
  QString layerName;
};

class RowWriter {
public:
  // `fileName`: the prototype drawing every row names. From here on the
  // run is one operation (TableOperation): its new feature classes and
  // priority rows are written without waiting for the disk (turbo mode;
  // other workstations read them at once all the same), and the counter
  // hands out the rows' numbers from runs, one wait per run.
  RowWriter(StatementChannel& sql, dbFeatureClass& features, DBAUTOINC& counter, PriorityTable& priorities,
            KV_LogFile& log, const QString& fileName);
  // A writer that was not finished (a run that failed) ends its operation
  // too, waiting for the disk and telling nobody.
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  // The run's rows are written: ends the operation, waiting once until
  // TBFEATURE.DBF, the priority bookkeeping and the counter are on the
  // disk. Throws TopobaseError when the system cannot write them. What is
  // written afterwards waits for the disk as outside a run.
  void finish();

  // The "schluesselnummer" of the rows that follow.
  void setKeyValue(const QString& keyValue) { m_keyValue = keyValue; }
  QString keyValue() const { return m_keyValue; }

  // WriteTB: one definition row of model `modelId`, and its priority row
  // when its feature class has none yet. Throws TopobaseError.
  void write(qint64 modelId, const DisplayRow& row);
  void writeFixedClasses(qint64 modelId);
  void writeTextClasses(qint64 modelId);

  // LAYER_COLOR of a feature class: 7 for block classes, else 0.
  static int layerColour(const QString& featureClass);

private:
  // The next number of the counter `key` (from the run's reservation).
  qint64 drawId(const QString& key);

  std::optional<TableOperation> m_operation{std::in_place};
  StatementChannel& m_sql;
  dbFeatureClass& m_features;
  DBAUTOINC& m_counter;
  PriorityTable& m_priorities;
  KV_LogFile& m_log;
  QString m_fileName;
  QString m_keyValue;
  bool m_finished = false;
};

#pragma once
// The row writer of the display-model generation (WriteTB): every display
// definition passes through it. It maps the row's class to its unique
// feature class (TBFEATURE.DBF), inserts the definition row, and the first
// time a feature class occurs in the model its priority row, logging each
// step in "CV2TBDM.LOG". After the object rows come the fixed classes
// (house outline, roof lines) and the eight text classes, whose labels
// take their style and height from the text options.
#include <QString>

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
  // run's new feature classes and priority rows are written without waiting
  // for the disk (turbo mode; other workstations read them at once all the
  // same).
  RowWriter(StatementChannel& sql, dbFeatureClass& features, DBAUTOINC& counter, PriorityTable& priorities,
            KV_LogFile& log, const QString& fileName);
  // A writer that was not finished (a run that failed) waits for the disk
  // too, telling nobody.
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  // The run's rows are written: waits once until TBFEATURE.DBF and the
  // priority bookkeeping are on the disk. Throws TopobaseError when the
  // system cannot write them.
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
  // Numbers of a counter drawn a block at a time: one locked write of the
  // counter table per block instead of one per row.
  struct Ids {
    QString key;
    qint64 next = 0;
    qint64 end = 0;
  };
  qint64 drawId(Ids& ids);

  StatementChannel& m_sql;
  dbFeatureClass& m_features;
  DBAUTOINC& m_counter;
  PriorityTable& m_priorities;
  KV_LogFile& m_log;
  QString m_fileName;
  QString m_keyValue;
  Ids m_definitionIds{QStringLiteral("TB_DM_DEF")};
  Ids m_priorityIds{QStringLiteral("TB_DM_PRIO")};
  bool m_finished = false;
};

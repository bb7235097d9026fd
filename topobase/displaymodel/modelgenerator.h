#pragma once
// One display-model generation over an object profile: the model header
// (removing the older model of the same name first), then for every
// planning object the rows of its kind, display code and the variants the
// user ticked, then the fixed and text classes. Rows go through the row
// writer, statements through the run's channel.
#include <QList>
#include <QString>
#include <functional>

class MyServer;
class RowWriter;
class StatementChannel;

struct ModelSettings {
  QString name;
  QString description;
  qint64 scale = 1000; // the denominator M of 1:M
  bool neutral = true;
  bool borders = true;   // "Flächengrenzen"
  bool blackWhite = true;
  bool colour = false;
};

class ModelGenerator {
public:
  ModelGenerator(RowWriter& rows, StatementChannel& sql, const ModelSettings& settings);

  // The most rows one object gives: an area with every variant ticked and
  // edge blocks in both versions (the layer rows N, G, S and F, the two
  // legend frames, its symbol block, two edge blocks, the general symbol).
  static constexpr int kMostRowsPerObject = 10;
  // The most rows a run over `objects` objects writes, fixed and text
  // classes included: what it reserves of the counters.
  static qint64 mostRows(qint64 objects);

  // f = (M / 1000) ^ 0.75: the size of blocks and the factor of hatch
  // spacings and polyline widths; 0 for the scale 0.
  static double sizeFactor(qint64 scale);

  // The header of model `modelId`, after removing the models `olderIds`
  // recorded under its name.
  void writeHeader(qint64 modelId, const QList<qint64>& olderIds);
  // The rows of every record of `objects` in record order; `progress`
  // hears the number of records read so far after each key number.
  void writeObjects(qint64 modelId, MyServer& objects, const std::function<void(int)>& progress = {});
  // The rows of the object `objects` stands on.
  void writeObject(qint64 modelId, const MyServer& objects);

private:
  RowWriter& m_rows;
  StatementChannel& m_sql;
  ModelSettings m_settings;
  double m_factor;
};

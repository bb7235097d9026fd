#pragma once
// Which feature classes of which display model already have their priority
// row: TBDSPLP.DBF (FEATURECLS C 100, MODEL_ID N 5; order TBDSPLP on
// STR(MODEL_ID)+UPPER(FEATURECLS)), the dialog's own, in a private folder
// that goes with it. So no other dialog, on this workstation or another,
// empties it in the middle of a run.
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class MyServer;

class PriorityTable {
public:
  PriorityTable();
  ~PriorityTable();

  // The table's file.
  QString path() const;
  bool contains(qint64 modelId, const QString& featureClass);
  // Throws TopobaseError when the table cannot be written. Inside a run (a
  // disk::Operation) the row reaches the disk when the run ends.
  void add(qint64 modelId, const QString& featureClass);

  // "STR(MODEL_ID)+UPPER(FEATURECLS)" of the two.
  static QString key(qint64 modelId, const QString& featureClass);

private:
  QTemporaryDir m_folder;
  std::unique_ptr<MyServer> m_table;
  QString m_error;
  QSet<QString> m_keys; // what the table holds: nobody else writes it
};

#pragma once
// TBDM.DBF: the display models the generation created, one record per
// Topobase user and model name (MODEL_ID, MODEL_NAME, TB_USER; order TBDM
// on UPPER(TB_USER)+UPPER(MODEL_NAME)). A new run of the same name looks
// the older model up here to remove it, and then records its own in its
// place, so the next run finds the model that is in the database.
#include <QList>

#include "lib/kv_server/myserver.h"

class dbTBDM : public MyServer {
  Q_OBJECT
public:
  // Opens the table, creating the file and its index when missing.
  dbTBDM();

  // The ids recorded for `user` and `name` (whole key, without regard to
  // case), oldest first: one, or several in a table an earlier version
  // wrote. Throws TopobaseError when the table is not open with its index.
  QList<qint64> modelIds(const QString& user, const QString& name);
  // Records `id` as the model of `user` and `name`, replacing what was
  // recorded for them, under the table's lock. Throws TopobaseError when
  // the table cannot be locked or written (a record whose append failed
  // is taken back).
  void recordModel(const QString& user, const QString& name, qint64 id);
  // Records exactly `ids` for `user` and `name` (none: no record), in this
  // order: puts back what modelIds() read before a run that is undone.
  void recordModels(const QString& user, const QString& name, const QList<qint64>& ids);
  // Why `id` cannot be recorded (MODEL_ID is four digits wide); empty when
  // it can.
  QString idRefusal(qint64 id) const;

  // Why a model named `name` (trimmed, as it is recorded) of the Topobase
  // user `user` cannot be recorded (MODEL_NAME and TB_USER are 100
  // characters of the tables' code page); empty when it can.
  static QString nameRefusal(const QString& user, const QString& name);
  static int nameWidth();

  Q_INVOKABLE bool CreateDBF();
  Q_INVOKABLE bool CreateIndex();

  // The key of `user` and `name` in the order TBDM; a model's name counts
  // trimmed, as it is recorded.
  static QString modelKey(const QString& user, const QString& name);

private:
  // Whether the current record carries `key`.
  bool atKey(const QString& key) const;
};

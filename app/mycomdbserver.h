#pragma once
// The table object that KRV2000:OPENDB hands to the CAD side: a table server
// worked by name (dbServerByName) whose field values travel as the CAD side
// reads and writes them: dates as "dd.mm.yyyy" texts, logicals as "1"/"0",
// texts and memos on one line (a line break as the two characters \n).
#include "lib/kv_server/dbserverbyname.h"

class MYCOMDBSERVER : public dbServerByName {
  Q_OBJECT
public:
  using dbServerByName::dbServerByName;

  // The text of the empty date.
  static inline const QString kEmptyDate = QStringLiteral("  .  .    ");

protected:
  QVariant clientValue(int position, const QVariant& stored) override;
  QVariant storedValue(int position, const QVariant& value) override;
};

#pragma once
// The project drawing table ZEICHNUNG.DBF of the work folder: one record per
// drawing and modification date, and one general record per drawing (with
// the empty date): P_NR, Z_NAME, D_BEARB, T_BEARB, ZINFO. Its order
// ZEICHNUNG runs by project number (8 characters), upper-cased file name and
// date (DTOS, blanks for the empty date). The constructor creates the table
// and its order from the dictionary when they are missing.
#include "lib/kv_server/myserver.h"

class dbZeichn : public MyServer {
  Q_OBJECT
public:
  explicit dbZeichn(const QVariant& shared = QVariant(), bool readOnly = false);

  // The table's path in the work folder.
  static QString tablePath();
};

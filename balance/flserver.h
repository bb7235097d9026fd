#pragma once
// The table server of one balance table (createobjektdb.h), opened shared
// with its two orders in the table's index: CODE_NR (UPPER(CODE_NR)) and
// OBJ_ID (UPPER(OBJ_ID)), CODE_NR selected.
#include "lib/kv_server/myserver.h"

class FLSERVER : public MyServer {
  Q_OBJECT
public:
  // `path`: the table's path without extension (folder + kind + "_" + name).
  explicit FLSERVER(const QString& path, QObject* parent = nullptr);

  // Goes to the record of the drawing object `handle`, compared as a whole
  // and without case in the form OBJ_ID stores it (leading blanks kept, cut
  // to the field's width); true when there is one, never for a blank handle
  // (that names no drawing object). Works without the OBJ_ID order too (a
  // table another program holds open while it lacks it), and leaves the
  // order CODE_NR selected.
  bool seekHandle(const QString& handle);
};

#pragma once
// The code translation table CV_CODE of the work folder: the key number of
// the current numbering (CODE_KRV) beside the key number it had before the
// key-number change (CODE_14). Opening builds a missing index with the
// orders CODE_KRV (UPPER(CODE_KRV)) and CODE_14 (UPPER(CODE_14)); the
// table is then open shared on the order CODE_14. Without CV_CODE.DBF the
// server stays unused.
#include "lib/kv_server/myserver.h"

class DBCODEUPDATE : public MyServer {
  Q_OBJECT
public:
  // `folder`: where CV_CODE.DBF lies; empty for the work folder.
  explicit DBCODEUPDATE(const QString& folder = QString());

  // The CODE_14 of the entry whose CODE_KRV is `code` (whole key, without
  // regard to case or trailing blanks), trimmed; empty when there is none.
  QString oldCodeOf(const QString& code);
};

#pragma once
// The code translation table "CV_CODE.DBF" in the program folder: each key
// number of the current numbering (CODE_KRV) beside one of a second
// numbering (CODE_14), with the orders CODE_KRV and CODE_14 (both upper
// case). Opening creates the index file when it is missing, telling `log`
// what it did (the designation server's request log; nobody else listens);
// the table is never created: without "CV_CODE.DBF" the object stays unused
// (USED() false). After opening, "CODE_14" is the controlling order.
#include <functional>

#include "lib/kv_server/myserver.h"

class DBCODEUPDATE : public MyServer {
  Q_OBJECT
public:
  using Log = std::function<void(const QString&)>;

  // `programFolder`: a Windows-style or native folder with a closing
  // separator.
  explicit DBCODEUPDATE(const QString& programFolder, const Log& log = {});

  // Seeks the whole `code` (trimmed, upper-cased) in `order`, which stays
  // selected; true when a record's code is `code` itself, not only begins
  // with it.
  bool SEEKCODE(const QString& order, const QString& code);

private:
  static QString prepare(const QString& programFolder, const Log& log);
};

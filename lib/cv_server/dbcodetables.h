#pragma once
// The code tables that translate the foreign codes of other planning systems
// into the product's key numbers (CODE_NR): ArcInfo land-use codes
// (NUTZZORD.DBF), Stadtbau codes (STADTBAU.DBF) and WSLC land-cover codes
// with their description and specification (WSLC.DBF). All lie in the work
// folder and are described by the dictionary; a missing table is created
// empty. Each opens with its foreign code as the controlling order
// (UPPER of the code), so SEEKEXACT takes the trimmed, upper-cased code.
#include "lib/kv_server/myserver.h"

class dbNutzZuOrd : public MyServer {
  Q_OBJECT
public:
  dbNutzZuOrd();
};

class dbStadtbau : public MyServer {
  Q_OBJECT
public:
  dbStadtbau();
};

class dbWSLC : public MyServer {
  Q_OBJECT
public:
  dbWSLC();
};

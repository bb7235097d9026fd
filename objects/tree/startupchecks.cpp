#include "objects/tree/startupchecks.h"

#include "lib/cv_server/dbfestsetz.h"

bool CHKDBFESTSETZ() {
  dbFestsetz table;
  return table.CLOSE();
}

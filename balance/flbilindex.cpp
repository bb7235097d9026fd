#include "balance/flbilindex.h"

#include "frame/globals/services.h"
#include "lib/cv_server/dbflbil.h"
#include "lib/kv_std/stdfunctions.h"

void CHKFLBILINDEX() {
  dbFlBil().CLOSE();
  dbFlBilDef().CLOSE();
  MEMCHECKPOINT();
  FreeMemory(0);
}

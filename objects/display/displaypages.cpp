/*
 * Drops the re-check code 9999 while the owner's current tab is 3; everything else takes the
 * common page path.
 */
#include "objects/display/displaypages.h"

void WDTAOBJVERWDARSTELLUNGLIN::NOTIFY(int code, const QVariant& description) {
  if (code == 9999 && ownerValue("CURRENTTAB").toUInt() == 3) return;
  OBJVERWTABPAGE::NOTIFY(code, description);
}

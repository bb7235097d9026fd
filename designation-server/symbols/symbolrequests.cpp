/*
 * Runs the two symbol dialogs as local objects, so a request returns only after its dialog has
 * ended. The dialogs reach the server through the owner, which must outlive the call.
 */
#include "designation-server/symbols/symbolrequests.h"

#include "designation-server/symbols/symboldialogowner.h"
#include "designation-server/symbols/wdlgdwgchoice.h"
#include "designation-server/symbols/wdlgnewsymbol.h"
#include "lib/kv_server/myserver.h"

namespace symbols {

void CV_USERLIB(SymbolDialogOwner& owner, const QVariant& layerKey, const QVariant& size, const QVariant& divisor,
                const QVariant& groupCaption, const QVariant& captionSuffix) {
  WDLGDWGCHOICE dialog(&owner, layerKey, size, divisor, groupCaption, captionSuffix);
  dialog.run();
}

int NEWCODE(SymbolDialogOwner& owner, const QVariant& startKey) {
  MyServer* table = owner.profileTable();
  // A missing or closed table answers 0 before any dialog is built.
  if (!table || !table->USED()) return 0;
  WDLGNEWSYMBOL dialog(&owner, table, startKey.toString());
  return dialog.SHOW();
}

} // namespace symbols

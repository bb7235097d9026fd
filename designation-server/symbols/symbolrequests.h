#pragma once
// The two requests of the server object that open the symbol dialogs. Both
// run their dialog modally while the server keeps serving other requests,
// and answer when it closes.
#include <QVariant>

class SymbolDialogOwner;

namespace symbols {

// CV_USERLIB: the symbol library on the five values of the CAD side (layer
// key, size, size divisor, size group caption, caption suffix), passed on
// unchanged. Returns once the library has ended.
void CV_USERLIB(SymbolDialogOwner& owner, const QVariant& layerKey, const QVariant& size, const QVariant& divisor,
                const QVariant& groupCaption, const QVariant& captionSuffix);
// NEWCODE: 0 without an open profile table; else the new-symbol dialog on the
// table and `startKey`, and its result (1 OK, 2 Cancel).
int NEWCODE(SymbolDialogOwner& owner, const QVariant& startKey);

} // namespace symbols

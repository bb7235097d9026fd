// The Topobase exchange library libCV_TB26.so. The main program loads it
// from the work folder when first needed; loading it registers its window
// classes, which the main program then builds by name:
//
//   wdlgTBDA (object table's full path, Topobase password): the display-model dialog
//   wdlgTBOptions: the text options
//
// Its table classes (dbFeatureClass, dbTBDM, dbTBAtt) and their operations
// are exported under their names; their members are reachable by name.
#include <QVariantList>

#include "platform/ui/dispatch.h"
#include "topobase/displaymodel/wdlgtbda.h"
#include "topobase/options/wdlgtboptions.h"

namespace {

const bool registered = [] {
  ui::registerWindowClassWithArgs(QStringLiteral("wdlgTBDA"), [](QWidget* owner, const QVariantList& args) -> QWidget* {
    auto* dialog = new wdlgTBDA(owner, args.value(0).toString(), args.value(1).toString());
    // whoever built it by name keeps no hold of it
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
  });
  ui::registerWindowClass(QStringLiteral("wdlgTBOptions"), [](QWidget* owner) -> QWidget* {
    auto* dialog = new wdlgTBOptions(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
  });
  return true;
}();

} // namespace

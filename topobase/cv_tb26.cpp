// The Topobase exchange library libCV_TB26.so. The main program loads it
// from the work folder when first needed; loading it registers its window
// classes, which the main program then builds by name:
//
//   wdlgTBExport (Topobase password, work folder): the drawing export
//   wdlgTBDA (object table's full path, Topobase password): the display-model dialog
//   wdlgTBOptions: the text options
//
// and it exports these functions under their C names:
//
//   void CreateTBDWT(const char* folder)     the prototype drawing's blocks (UTF-8, Windows form)
//   void TB_test()                          the "Civitect_NT" data of the active drawing, traced
//   double GetWinkel(const double* coordinates, int count)   the first segment's direction in degrees
//
// Its table classes (dbFeatureClass, dbTBDM, dbTBAtt) and their operations
// are exported under their names; their members are reachable by name.
#include <QList>
#include <QVariantList>

#include "platform/ui/dispatch.h"
#include "topobase/displaymodel/wdlgtbda.h"
#include "topobase/export/exportrules.h"
#include "topobase/export/wdlgtbexport.h"
#include "topobase/options/wdlgtboptions.h"
#include "topobase/prototype/prototype.h"

namespace {

const bool registered = [] {
  ui::registerWindowClassWithArgs(QStringLiteral("wdlgTBExport"), [](QWidget* owner, const QVariantList& args) -> QWidget* {
    auto* dialog = new wdlgTBExport(owner, args.value(0).toString(), args.value(1).toString());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
  });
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

extern "C" __attribute__((visibility("default"))) void CreateTBDWT(const char* folder) {
  tbprototype::CreateTBDWT(QString::fromUtf8(folder ? folder : ""));
}

extern "C" __attribute__((visibility("default"))) void TB_test() { tbprototype::TB_test(); }

extern "C" __attribute__((visibility("default"))) double GetWinkel(const double* coordinates, int count) {
  QList<double> list;
  for (int i = 0; coordinates && i < count; ++i) list.append(coordinates[i]);
  return tbexport::GetWinkel(list);
}

// A Topobase exchange library for the tests: loading it registers a window
// class wdlgTBDA that keeps the arguments it was given.
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include "platform/ui/dispatch.h"

namespace {
const bool registered = [] {
  ui::registerWindowClassWithArgs(QStringLiteral("wdlgTBDA"), [](QWidget* owner, const QVariantList& arguments) {
    auto* dialog = new QWidget(owner, Qt::Dialog);
    dialog->setObjectName(QStringLiteral("wdlgTBDA"));
    QStringList texts;
    for (const QVariant& v : arguments) texts << v.toString();
    dialog->setProperty("arguments", texts);
    return dialog;
  });
  return true;
}();
} // namespace

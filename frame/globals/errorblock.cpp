#include "frame/globals/errorblock.h"

#include "frame/globals/globals.h"
#include "platform/ui/messagebox.h"

namespace {

ErrorHandler g_handler = &STANDARDERRORHANDLER;

} // namespace

bool STANDARDERRORHANDLER(const ApplicationError& error) {
  const QString text = QStringLiteral("Fehler im Sub-System %1 (Code %2):\r\n%3")
                           .arg(error.subSystem)
                           .arg(error.genCode)
                           .arg(error.description);
  LOGGING(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
  ui::messageBox({nullptr, QStringLiteral("Fehler"), text, ui::BoxIcon::Error, ui::BoxButtons::Ok, ui::IDOK});
  return false;
}

void ERRORBLOCK(ErrorHandler handler) { g_handler = handler ? handler : &STANDARDERRORHANDLER; }

ErrorHandler errorBlock() { return g_handler; }

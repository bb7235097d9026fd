#include "frame/globals/errorblock.h"

#include "frame/globals/globals.h"
#include "lib/kv_std/stdfunctions.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/automation/value.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/error.h"
#include "platform/errortext/engineerror.h"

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

bool handleBySubSystem(const ApplicationError& error, ErrorHandler standard) {
  if (error.subSystem == QLatin1String("OLE Automation Client")) return true;
  if (error.subSystem == QLatin1String("AutoCAD")) {
    ui::warningBox(nullptr, QStringLiteral("Systemmeldung"), error.description);
    return true;
  }
  const QString upper = error.subSystem.toUpper();
  if (upper == QLatin1String("DWGTHU~") || upper == QLatin1String("DWGTHUMBNAIL")) {
    // the drawing, when the error names it, below the text
    QString text = QStringLiteral("Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!");
    if (!error.fileName.isEmpty()) text += QStringLiteral("\r\n\r\n") + error.fileName;
    ui::warningBox(nullptr, QStringLiteral("Systemmeldung"), text);
    return true;
  }
  if (error.subSystem == QLatin1String("BASE") && error.genCode == 21) {
    ui::messageBox({nullptr, QStringLiteral("Fehler"),
                    QStringLiteral("Ich konnte die Datei ") + error.fileName + QStringLiteral(" nicht öffnen!"),
                    ui::BoxIcon::Error, ui::BoxButtons::Ok, ui::IDOK});
    return true;
  }
  MessageBeep(0x10);
  return (standard ? standard : &STANDARDERRORHANDLER)(error);
}

ApplicationError errorObjectOfException(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const automation::Error& e) {
    return {e.subSystem, int(e.code), e.description, {}};
  } catch (const cadwidgets::ControlError& e) {
    return {e.subSystem(), e.code(), e.description(), e.file()};
  } catch (const xbase::Error& e) {
    if (!e.file().empty()) return {QStringLiteral("BASE"), 21, errortext::engineErrorText(e), QString::fromStdString(e.file())};
    return {QStringLiteral("BASE"), 0, errortext::engineErrorText(e), {}};
  } catch (const std::exception& e) {
    return {QStringLiteral("Civitect"), 0, errortext::exceptionText(e), {}};
  } catch (...) {
    return {QStringLiteral("Civitect"), 0, QStringLiteral("Unbekannter Fehler"), {}};
  }
}

void ERRORBLOCK(ErrorHandler handler) { g_handler = handler ? handler : &STANDARDERRORHANDLER; }

ErrorHandler errorBlock() { return g_handler; }

#include "frame/application/errorhandler.h"

#include "acad/acadguard.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_std/stdfunctions.h"
#include "platform/automation/dispatcher.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/error.h"

ApplicationError errorObjectOf(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const AcadError& e) {
    return {e.error.subSystem, int(e.error.code), e.error.description, {}};
  } catch (const cadwidgets::ControlError& e) {
    return {e.subSystem(), e.code(), e.description(), {}};
  } catch (const xbase::Error& e) {
    if (!e.file().empty()) return {QStringLiteral("BASE"), 21, QString::fromStdString(e.what()), QString::fromStdString(e.file())};
    return {QStringLiteral("BASE"), 0, QString::fromStdString(e.what()), {}};
  } catch (const std::exception& e) {
    return {QStringLiteral("Civitect"), 0, QString::fromLocal8Bit(e.what()), {}};
  } catch (...) {
    return {QStringLiteral("Civitect"), 0, QStringLiteral("Unbekannter Fehler"), {}};
  }
}

bool APPLICATIONERRORHANDLER(const ApplicationError& error) {
  if (error.subSystem == QLatin1String("OLE Automation Client")) return true;
  if (error.subSystem == QLatin1String("AutoCAD")) {
    ui::warningBox(nullptr, QStringLiteral("Systemmeldung"), error.description);
    return true;
  }
  const QString upper = error.subSystem.toUpper();
  if (upper == QLatin1String("DWGTHU~") || upper == QLatin1String("DWGTHUMBNAIL")) {
    ui::warningBox(nullptr, QStringLiteral("Systemmeldung"),
                   QStringLiteral("Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!"));
    return true;
  }
  if (error.subSystem == QLatin1String("BASE") && error.genCode == 21) {
    ui::messageBox({nullptr, QStringLiteral("Fehler"),
                    QStringLiteral("Ich konnte die Datei ") + error.fileName + QStringLiteral(" nicht öffnen!"),
                    ui::BoxIcon::Error, ui::BoxButtons::Ok, ui::IDOK});
    return true;
  }
  MessageBeep(0x10);
  const QVariant standard = GetGlobal(QStringLiteral("BSTDERROR"));
  const ErrorHandler handler = standard.canConvert<ErrorHandler>() ? standard.value<ErrorHandler>() : nullptr;
  return (handler ? handler : &STANDARDERRORHANDLER)(error);
}

ApplicationError handleError(std::exception_ptr exception) {
  const ApplicationError error = errorObjectOf(exception);
  errorBlock()(error);
  return error;
}

KorvalisApplication::KorvalisApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // A call of an automation client that raised an error answers the client
  // with it, after the handler in force has seen it.
  automation::setExceptionTranslator([](std::exception_ptr exception) {
    const ApplicationError error = handleError(exception);
    automation::Error answer = automation::Error::make(automation::ErrorKind::Exception, error.description);
    answer.subSystem = error.subSystem;
    if (error.genCode != 0) answer.code = error.genCode;
    return answer;
  });
}

KorvalisApplication::~KorvalisApplication() { automation::setExceptionTranslator({}); }

bool KorvalisApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // the operation ends; a window whose close raised stays open
    event->ignore();
    handleError(std::current_exception());
    return false;
  }
}

#include "acad/acadend.h"

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "acad/acadguard.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/messagebox.h"
#include "platform/errortext/engineerror.h"

namespace {

// What an error while ending AutoCAD says.
QString descriptionOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const AcadError& e) {
    return e.error.description;
  } catch (const std::exception& e) {
    return errortext::exceptionText(e);
  } catch (...) {
    return QStringLiteral("Unbekannter Fehler");
  }
}

} // namespace

void ACADEND(QWidget* owner) {
  const int ask = RegistryReadInt(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("Allgemein-ACADEnde_Bestätigen"));
  const QString question = QStringLiteral("Soll ich auch ") + GETACADVERSION() + QStringLiteral(" beenden?");
  try {
    if (!CHKOLEOPEN()) return;
    const bool end = ask == 0 || ui::yesNoBox(owner, QStringLiteral("Programmende"), question,
                                              ui::BoxIcon::Question, ui::IDNO) == ui::IDYES;
    if (end) {
      ACADUNLOADARX({QStringLiteral("ostrilux"), QStringLiteral("dazizove")});
      ACADSHOW();
      ACADCOMMAND(QStringLiteral("QUIT"));
    } else {
      ACADSETPROP(QStringLiteral("VISIBLE"), true);
    }
  } catch (...) {
    ui::warningBox(owner, QStringLiteral("AutoCAD Map"),
                   QStringLiteral("AutoCAD Map reagiert nicht auf Befehle!\r\n(") + descriptionOf(std::current_exception()) +
                       QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe erwartet\r\n"
                                      "und drücken Sie dann 'OK'"));
  }
}

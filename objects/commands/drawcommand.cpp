#include "objects/commands/drawcommand.h"

#include <exception>

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "acad/acadsendcommand.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_server/dbgeneraldbserver.h"
#include "platform/automation/object.h"
#include "platform/ui/messagebox.h"
#include "platform/errortext/engineerror.h"

QString drawObject(QWidget* owner, const dbGeneralDBServer& table) {
  QString line;
  try {
    if (table.Eof()) return {}; // the root: no object
    const ObjectDrawLine draw = objectDrawLine(table);
    if (!draw.refusal.isEmpty()) {
      ui::warningBox(owner, QStringLiteral("Objekt zeichnen"), draw.refusal);
      return {};
    }
    line = draw.line;
    if (line.isEmpty()) {
      ui::warningBox(owner, QStringLiteral("Objekt zeichnen"),
                     QStringLiteral("Das Objekt ") + table.FieldGetTrim(QStringLiteral("CODE_NR")) +
                         QStringLiteral(" hat weder eine Objektart noch einen eigenen Befehl.\r\n"
                                        "Bitte legen Sie zuerst die Objektart fest!"));
      return {};
    }
    ACADSETPROP(QStringLiteral("VISIBLE"), true);
    ACADSENDCOMMAND(line);
    ACADSHOW();
  } catch (const std::exception& error) {
    ui::warningBox(owner, QStringLiteral("Objekt zeichnen"),
                   QStringLiteral("Beim Zeichnen des Objektes ist ein Fehler aufgetreten.\r\n(") +
                       errortext::exceptionText(error) +
                       QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe erwartet und \r\n"
                                      "starten Sie dann den Befehl erneut!"));
    return {};
  }
  return line;
}

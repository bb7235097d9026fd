#include "objects/commands/drawcommand.h"

#include <exception>

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "acad/acadsendcommand.h"
#include "lib/kv_server/dbgeneraldbserver.h"
#include "platform/automation/object.h"
#include "platform/ui/messagebox.h"
#include "platform/errortext/engineerror.h"

namespace {
QString trimmedRight(QString text) {
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}
} // namespace

QString drawCommandLine(const QString& objbef, const QString& befehl, const QString& codeNr, int flaeche) {
  if (objbef.trimmed() == QLatin1String("1"))
    return QLatin1Char('(') + befehl.trimmed() + QStringLiteral(" \"") + lispEscaped(codeNr.trimmed()) +
           QStringLiteral("\") ");
  switch (flaeche) {
  case 1: return QStringLiteral("cv-fläche ") + trimmedRight(codeNr) + QLatin1Char(' ');
  case 2: return QStringLiteral("cv-markierung ") + trimmedRight(codeNr) + QLatin1Char(' ');
  case 3: return QStringLiteral("cv-punkt ") + trimmedRight(codeNr) + QLatin1Char(' ');
  default: return {};
  }
}

QString drawCommandLine(const dbGeneralDBServer& table) {
  const QString objbef = table.FIELDPOS(QStringLiteral("OBJBEF")) > 0 ? table.FieldGetTrim(QStringLiteral("OBJBEF")) : QString();
  const QString befehl = table.FIELDPOS(QStringLiteral("BEFEHL")) > 0 ? table.FieldGetTrim(QStringLiteral("BEFEHL")) : QString();
  return drawCommandLine(objbef, befehl, table.FIELDGET(QStringLiteral("CODE_NR")).toString(),
                         table.FIELDGET(QStringLiteral("FLAECHE")).toInt());
}

QString drawObject(QWidget* owner, const dbGeneralDBServer& table) {
  QString line;
  try {
    if (table.Eof()) return {}; // the root: no object
    line = drawCommandLine(table);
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

/*
 * Drives AutoCAD through its automation interface. CreateTBDWT asks the user, lists the drawings
 * of a folder, turns all paths into LISP strings and only then binds AutoCAD, sending an insert
 * and an erase command for each file. TB_test instead reads the model space entity by entity and
 * traces their extended data. Both reach objects through boundAcad and objectAt, which turn a
 * failed call into a null object.
 */
#include "topobase/prototype/prototype.h"

#include "lib/cv_acad/cv_acad.h"
#include "lib/kv_std/mydir.h"
#include "lib/kv_std/stdfunctions.h"
#include "platform/automation/object.h"
#include "platform/ui/messagebox.h"

namespace tbprototype {

namespace {

automation::Object boundAcad() {
  const automation::Result bound = automation::createObject(QStringLiteral("AutoCAD.Application"));
  return bound.ok() ? automation::Object::from(bound.value) : automation::Object();
}

// A failed property read gives a null object instead of an error, which lets TB_test chain two
// reads without a check between them.
automation::Object objectAt(const automation::Object& from, const QString& property) {
  const automation::Result r = from.get(property);
  return r.ok() ? automation::Object::from(r.value) : automation::Object();
}

} // namespace

void CreateTBDWT(const QString& folderText) {
  QString folder = folderText;
  // The folder is joined directly with the file pattern and the file names, so it needs its
  // closing backslash: "C:\Blocks" becomes "C:\Blocks\" and then "C:\Blocks\*.DWG".
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  const QString text =
      QStringLiteral("Diese Funktion fügt in die aktuelle AutoCAD-Zeichnung\r\nsämtliche Blöcke aus dem Verzeichnis ") +
      folder + QStringLiteral(" ein!\r\nUm eine Vorlagendatei für Civitect-Topobase zu erstellen, \r\n"
                              "öffnen Sie bitte in AutoCAD eine neue Zeichnung unter Verwendung\r\n"
                              "der KORVALIS.DWT und starten Sie dann diese Funktion.\r\n"
                              "Nach Abschluss der Funktion fügen Sie bitte sämtliche Linientypen \r\n"
                              "aus der Datei 'civitect.lin' sowie alle von Ihnen erstellten Linientypen in Ihre Zeichnung ein!\r\n"
                              "Speichern Sie die neue Datei mit dem Namen CVTOPOBASE.DWG ");
  if (ui::messageBox({nullptr, QStringLiteral("CVTOPOBASE.DWG erzeugen"), text, ui::BoxIcon::Information,
                      ui::BoxButtons::OkCancel}) != ui::IDOK)
    return;
  const QList<QVariantList> drawings = MyDir(folder + QStringLiteral("*.DWG"));
  if (drawings.isEmpty()) return;
  // A drawing whose name no LISP string carries stops the series before
  // anything is sent.
  QStringList files;
  for (const QVariantList& drawing : drawings) files << folder + drawing.value(0).toString();
  QString refused;
  // All names are converted in one call, so one refused name leaves no drawing half filled with
  // the blocks of the files before it.
  const std::optional<QStringList> paths = lispStrings(files, &refused);
  if (!paths) {
    ui::warningBox(nullptr, QStringLiteral("CVTOPOBASE.DWG erzeugen"),
                   QStringLiteral("Ich füge keinen der Blöcke ein:\r\n") + refused);
    return;
  }
  // Bound only after the checks above, so Cancel, an empty folder or a refused name never starts
  // AutoCAD.
  const automation::Object acad = boundAcad();
  if (acad.isNull()) return;
  for (const QString& path : *paths) {
    // the document active now: the user may switch drawings meanwhile
    const automation::Object document = objectAt(acad, QStringLiteral("ACTIVEDOCUMENT"));
    // Nothing here adds quotes or escapes, so the path must already be a complete LISP string, as
    // lispStrings delivers it. The blank at the end acts as Enter and submits the expression.
    document.invoke(QStringLiteral("SENDCOMMAND"),
                    {QStringLiteral("(command \"_insert\" ") + path + QStringLiteral(" '(0,0,0) 1 1 0) ")});
    // Erasing the inserted reference leaves its block definition in the drawing. The first closing
    // blank submits the expression, the second ends the object selection that _erase still waits
    // for.
    document.invoke(QStringLiteral("SENDCOMMAND"), {QStringLiteral("(command \"_erase\" \"_all\")  ")});
  }
}

void TB_test() {
  const automation::Object acad = boundAcad();
  if (acad.isNull()) return;
  const automation::Object space = objectAt(objectAt(acad, QStringLiteral("ACTIVEDOCUMENT")), QStringLiteral("MODELSPACE"));
  const int count = space.get(QStringLiteral("COUNT")).value.toInt();
  debug(count);
  // ITEM counts from 0, so the last index is COUNT less one.
  for (int i = 0; i < count; ++i) {
    const automation::Object entity = automation::Object::from(space.invoke(QStringLiteral("ITEM"), {i}).value);
    const QVariantList data = entity.invoke(QStringLiteral("GETXDATA"), {QStringLiteral("Civitect_NT")}).value.toList();
    // The answer is read as two parallel lists: element 0 gives the number of entries, element 1
    // their values. QList::value yields an empty default for a missing element, so an entity
    // without this data prints nothing.
    const QVariantList values = data.value(1).toList();
    // n counts from 1 for the trace output, hence n - 1 as the index: the first value appears as
    // "1 -- ...".
    for (qsizetype n = 1; n <= data.value(0).toList().size(); ++n)
      debug(QString::number(n) + QStringLiteral(" -- ") + values.value(n - 1).toString());
  }
}

} // namespace tbprototype

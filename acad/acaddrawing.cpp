#include "acad/acaddrawing.h"

#include <QFileInfo>

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "acad/acadguard.h"
#include "acad/acadsendcommand.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

using automation::Object;

namespace {

void startAddOn() {
  ACADSENDCOMMAND(QStringLiteral("(vl-load-all \"start.lsp\") "));
  ACADSENDCOMMAND(QStringLiteral("(F:NEU) "));
}

bool fileExists(const QString& file) {
  const QString native = winpath::toNative(file);
  return !native.isEmpty() && QFileInfo(native).isFile();
}

} // namespace

bool ACADNEW(const QString& templateFile) {
  return AcadGuard().run(false, [&] {
    const Object document = acadObject(goAcad.get(QStringLiteral("ACTIVEDOCUMENT")));
    const QVariant sdi = acadValue(document.invoke(QStringLiteral("GETVARIABLE"), {QStringLiteral("SDI")}));
    if (sdi.toInt() > 0) {
      acadValue(document.invoke(QStringLiteral("NEW"), {templateFile}));
    } else {
      const Object documents = acadObject(goAcad.get(QStringLiteral("DOCUMENTS")));
      acadValue(documents.invoke(QStringLiteral("ADD"), {templateFile}));
    }
    startAddOn();
    ACADSENDCOMMAND(QStringLiteral("(F:STANDARD) "));
    ACADSHOW();
    return true;
  });
}

bool ACADOPEN(const QString& file, const QString& templateFile) {
  ACADSETPROP(QStringLiteral("VISIBLE"), true);
  if (fileExists(file)) {
    ACADCOMMAND(QStringLiteral("OPEN"), {file});
    startAddOn();
    return false;
  }
  if (!ACADNEW(templateFile)) {
    // Saving now would store whatever drawing happens to be active under the new name.
    ui::warningBox(nullptr, QStringLiteral("Neue Zeichnung"),
                   QStringLiteral("Ich konnte die Zeichnung\r\n") + file +
                       QStringLiteral("\r\nin AutoCAD nicht anlegen!"));
    return false;
  }
  ACADCOMMAND(QStringLiteral("SAVEAS"), {file});
  return true;
}

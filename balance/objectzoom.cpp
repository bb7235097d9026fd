#include "balance/objectzoom.h"

#include "acad/acadglobals.h"
#include "acad/acadsendcommand.h"
#include "platform/ui/messagebox.h"

std::optional<QString> objectZoomCommand(const QString& handle, QString* refusal) {
  const std::optional<QString> quoted = lispString(handle.trimmed(), refusal);
  if (!quoted) return std::nullopt;
  return QStringLiteral("(C:OBJZEIG ") + *quoted + QStringLiteral(") ");
}

void ZOOMTOOBJECT(const QString& handle, QWidget* owner) {
  QString why;
  const std::optional<QString> line = objectZoomCommand(handle, &why);
  if (!line) {
    ui::warningBox(owner, QStringLiteral("Objekt zeigen"),
                   QStringLiteral("Ich kann AutoCAD nicht auf das Objekt zoomen:\r\n") + why);
    return;
  }
  ACADSENDCOMMAND(*line);
  ACADSHOW();
}

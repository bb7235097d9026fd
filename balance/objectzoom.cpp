#include "balance/objectzoom.h"

#include "acad/acadglobals.h"
#include "acad/acadsendcommand.h"

QString objectZoomCommand(const QString& handle) {
  return QStringLiteral("(C:OBJZEIG \"") + lispEscaped(handle.trimmed()) + QStringLiteral("\") ");
}

void ZOOMTOOBJECT(const QString& handle) {
  ACADSENDCOMMAND(objectZoomCommand(handle));
  ACADSHOW();
}

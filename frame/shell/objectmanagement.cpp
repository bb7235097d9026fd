// The shell's commands of object management. The object-management library
// installs the entry (objects/tree) and registers the password dialog.
#include "frame/shell/myshellwindow.h"
#include "platform/ui/dispatch.h"

namespace {
MYSHELLWINDOW::ObjectManagementEntry& entry() {
  static MYSHELLWINDOW::ObjectManagementEntry e;
  return e;
}
} // namespace

void MYSHELLWINDOW::setObjectManagementEntry(ObjectManagementEntry e) { entry() = std::move(e); }

void MYSHELLWINDOW::EXTRASOBJEKTVERWALTUNG(const QString& code, const QString& page) {
  if (entry()) entry()(this, code, page);
  else ui::dispatchEvent(this, QStringLiteral("WDTAOBJVERW"));
}

void MYSHELLWINDOW::OBJVERWSECURITY() { ui::dispatchEvent(this, QStringLiteral("WDLGOBJVERWSECURITY")); }

// Opening object management from the shell (menu, tool bar, STARTOBJVW):
// the password gate, the window, the object selected.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "frame/globals/paths.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "objects/tree/wdlgobjverwsecurity.h"
#include "objects/tree/wdtaobjverw.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/errortext/engineerror.h"

namespace {

const QString kSecurity = QStringLiteral("Objektverwaltung - Sicherheit");

// Both passwords are trimmed before they are compared, so outer blanks do not count but case does:
// " Plan" opens a stored "Plan", "plan" does not. With no stored password the question is skipped.
void openObjectManagement(MYSHELLWINDOW* shell, const QString& code, const QString& page) {
  const QString stored = WDLGOBJVERWSECURITY::storedPassword();
  if (!stored.isEmpty()) {
    wdlgEingabe input(shell, QStringLiteral("Bitte geben Sie das Passwort ein!"), true);
    input.SHOW();
    if (input.RESULT() == 2 || input.RESULT() == 0) return; // cancelled
    if (input.EINGABE().trimmed() != stored.trimmed()) {
      ui::errorBox(shell, kSecurity,
                   QStringLiteral("Ich kann die Objektverwaltung nicht starten!\r\nDas von Ihnen eingegebene Passwort "
                                  "ist falsch!\r\n(Achtung, das System unterscheidet Groß- und Kleinschreibung)"));
      return;
    }
  }
  RESTOREWORKPATH();
  // Declared outside the try so that the handler can reach it. It stays null when the constructor
  // throws, and the handler then has nothing to delete.
  WDTAOBJVERW* window = nullptr;
  try {
    window = new WDTAOBJVERW(shell, code.trimmed(), page);
    // Asked before the window joins the shell, while a plain delete is still enough to drop it.
    if (const QString refusal = window->openRefusal(); !refusal.isEmpty()) {
      ui::warningBox(shell, QStringLiteral("Objektverwaltung starten"), refusal);
      delete window;
      return;
    }
    QMdiSubWindow* sub = shell->addChildWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(sub->sizeHint());
    sub->show();
    // The constructor makes no use of the code, so the object is selected here, once the window is
    // shown.
    if (!code.trimmed().isEmpty()) window->SELECTOBJECT(code);
  } catch (const std::exception& e) {
    ui::warningBox(shell, QStringLiteral("Objektverwaltung starten"),
                   QStringLiteral("Beim Start der Objektverwaltung ist ein Fehler aufgetreten.\r\n(") +
                       errortext::exceptionText(e) +
                       QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe erwartet und "
                                      "\r\nversuchen Sie dann den Start der Objektverwaltung erneut!"));
    // A sub-window that is already the parent deletes its child with itself; deleting both would
    // free the window twice.
    if (window) {
      if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) delete sub;
      else delete window;
    }
  }
}

} // namespace

void registerObjectManagement() {
  MYSHELLWINDOW::setObjectManagementEntry(openObjectManagement);
  // The dialog lives on the stack and is gone when the lambda returns, so there is no widget to
  // hand back.
  ui::registerWindowClass(QStringLiteral("WDLGOBJVERWSECURITY"), [](QWidget* owner) -> QWidget* {
    WDLGOBJVERWSECURITY dialog(owner);
    dialog.SHOW();
    return nullptr;
  });
}

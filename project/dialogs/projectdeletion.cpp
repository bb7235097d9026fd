/*
 * Takes one project's record out of an open table in fixed steps: refuse an open project, ask,
 * seek, lock, delete, commit, unlock. An empty name, an unopened table or a declined question ends
 * it silently; the other failures are reported in a box here, so a caller needs only the result.
 */
#include "project/dialogs/projectdeletion.h"

#include "frame/shell/myshellwindow.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/messagebox.h"

namespace {
const QString kCaption = QStringLiteral("Projekt löschen");

MYSHELLWINDOW* shellOf(QWidget* owner) {
  for (QWidget* w = owner; w; w = w->parentWidget())
    if (auto* shell = qobject_cast<MYSHELLWINDOW*>(w)) return shell;
  return nullptr;
}
} // namespace

bool deleteProject(QWidget* owner, MyServer& table, const QString& projectName, DeletionQuestion question) {
  const QString name = projectName.trimmed();
  if (name.isEmpty() || !table.USED()) return false;
  // Without a shell window above the owner no project can be checked as open, and the deletion
  // goes on.
  if (MYSHELLWINDOW* shell = shellOf(owner); shell && shell->ISOPENPROJEKT(name)) {
    ui::warningBox(owner, kCaption, QStringLiteral("Ein geöffnetes Projekt kann nicht gelöscht werden!"));
    return false;
  }
  if (question == DeletionQuestion::Ask &&
      MYWARNING(owner, kCaption, QStringLiteral("Wollen Sie das Projekt ") + name + QStringLiteral(" wirklich löschen?"))
          .Show() != ui::IDYES)
    return false;
  table.SETORDER(QStringLiteral("PROJEKTE"));
  // The order's key is UPPER(P_NAME), so the name is sought upper-cased.
  if (!table.SEEKEXACT(dbUpper(name))) {
    ui::warningBox(owner, kCaption, QStringLiteral("Das Projekt ") + name + QStringLiteral(" wurde nicht gefunden!"));
    return false;
  }
  if (!table.RLOCK()) {
    ui::warningBox(owner, kCaption,
                   QStringLiteral("Das Projekt ") + name +
                       QStringLiteral(" wird an einem anderen Arbeitsplatz bearbeitet und wurde nicht gelöscht!"));
    return false;
  }
  // A failed DELETE skips the COMMIT, but the lock is released either way.
  const bool deleted = table.DELETE() && table.COMMIT();
  table.UNLOCK();
  if (!deleted)
    ui::warningBox(owner, kCaption, QStringLiteral("Das Projekt ") + name + QStringLiteral(" konnte nicht gelöscht werden!"));
  return deleted;
}

#include "objects/commands/keynumber.h"

#include "lib/kv_class/wdlgeingabe.h"
#include "lib/kv_server/myserver.h"
#include "objects/commands/objectwindowhost.h"
#include "platform/ui/messagebox.h"

void changeKeyNumber(ObjectWindowHost& host) {
  MyServer* table = host.objectTable();
  if (!table || !table->USED() || table->Eof()) return; // the root has no key number
  const int recno = table->RECNO();
  if (!host.saveQuestion()) return;

  wdlgEingabe dialog(host.hostWindow(), QStringLiteral("Bitte neue Schlüsselnummer eingeben"), false);
  dialog.SHOW();
  // The key is stored without the blanks around it: a key number stored with
  // a leading blank would never be found again by a search.
  const QString key = dialog.EINGABE().trimmed();
  const QString caption = QStringLiteral("Schlüsselnummer ändern");
  if (key.isEmpty()) {
    ui::warningBox(host.hostWindow(), caption, QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben"));
    return;
  }
  table->SETORDER(QStringLiteral("CODE_NR"));
  if (table->SEEKEXACT(key.toUpper())) {
    ui::warningBox(host.hostWindow(), caption, QStringLiteral("Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!"));
    return;
  }
  table->GOTO(recno);
  host.markTreeRebuild();
  table->FIELDPUT(QStringLiteral("CODE_NR"), key);
  host.showKeyNumber(key);
  host.storeRecord();
  table->GOTO(recno);
  host.focusName();
}

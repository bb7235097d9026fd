/*
 * Moves the object table to another record, through a search dialog or by one step, and then lets
 * the tree follow by key number. Nothing moves when the table is missing or not in use, or when
 * saveQuestion returns false.
 */
#include "objects/navigation/objectnavigation.h"

#include "lib/kv_class/wdlgauswahl.h"
#include "lib/kv_server/myserver.h"
#include "objects/commands/objectwindowhost.h"

namespace {

void selectCurrent(ObjectWindowHost& host, MyServer& table) {
  const QString code = table.FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
  if (!code.isEmpty()) host.selectTreeItem(code);
}

void search(ObjectWindowHost& host, const QStringList& columns, const QString& language) {
  MyServer* table = host.objectTable();
  if (!table || !table->USED()) return;
  // Kept because the dialog works on this same table; NRECNO 0 means no choice and leads back to
  // this record.
  const int recno = table->RECNO();
  if (!host.saveQuestion()) return;
  table->SUSPENDNOTIFICATION();
  int chosen = 0;
  {
    wdlgAuswahl dialog(host.hostWindow(), QStringLiteral("Suche Civitect Objekt"), table, columns, language);
    dialog.Show();
    chosen = dialog.NRECNO();
  }
  // Resumed before GOTO, so the final move happens with notifications on.
  table->RESETNOTIFICATION();
  table->GOTO(chosen != 0 ? chosen : recno);
  selectCurrent(host, *table);
}

} // namespace

void searchObject(ObjectWindowHost& host) {
  search(host, {QStringLiteral("CODE_NR"), QStringLiteral("TYPUS")}, QString());
}

void searchObjectByName(ObjectWindowHost& host, const QString& language) {
  search(host, {QStringLiteral("TYPUS"), QStringLiteral("CODE_NR")}, language);
}

void stepObject(ObjectWindowHost& host, bool forward) {
  MyServer* table = host.objectTable();
  if (!table || !table->USED()) return;
  if (!host.saveQuestion()) return;
  if (forward) {
    table->SKIP(1);
    if (table->Eof()) table->GOTOP();
  } else {
    table->SKIP(-1);
    if (table->Bof()) table->GOBOTTOM();
  }
  selectCurrent(host, *table);
}

#include "objects/commands/keynumber.h"

#include <QLineEdit>
#include <QList>

#include "lib/cv_server/drawline.h"
#include "lib/kv_class/fieldedit.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/tableoperation.h"
#include "lib/kv_server/valueconvert.h"
#include "objects/commands/objectwindowhost.h"
#include "platform/ui/messagebox.h"

namespace {

// Locks the object's record and every record whose parent link names `code`
// (the whole key, trimmed, without case, as the tree matches it) and returns
// the children's record numbers. A lock another workstation holds gives
// back every lock taken here and returns false. Leaves the table anywhere.
bool lockFamily(MyServer& table, int recno, const QString& code, QList<int>& children) {
  auto isChild = [&] {
    const QString parent = table.FieldGetTrim(QStringLiteral("PARENT_ID")).trimmed();
    return table.RECNO() != recno && parent.compare(code, Qt::CaseInsensitive) == 0;
  };
  table.GOTO(recno);
  if (!table.RLOCK()) return false;
  for (table.GOTOP(); !table.Eof(); table.SKIP()) {
    if (!isChild()) continue;
    if (!table.RLOCK()) {
      table.UNLOCK();
      return false;
    }
    if (isChild()) children.append(table.RECNO()); // the lock has read the record again
  }
  return true;
}

} // namespace

void changeKeyNumber(ObjectWindowHost& host) {
  MyServer* table = host.objectTable();
  if (!table || !table->USED() || table->Eof()) return; // the root has no key number
  const int recno = table->RECNO();
  if (!host.saveQuestion()) return;

  wdlgEingabe dialog(host.hostWindow(), QStringLiteral("Bitte neue Schlüsselnummer eingeben"), false);
  limitToField(dialog.edit(), QStringLiteral("CODE_NR"), 0);
  dialog.SHOW();
  // The key is stored without the blanks around it: a key number stored with
  // a leading blank would never be found again by a search.
  const QString key = dialog.EINGABE().trimmed();
  const QString caption = QStringLiteral("Schlüsselnummer ändern");
  if (key.isEmpty()) {
    ui::warningBox(host.hostWindow(), caption, QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben"));
    return;
  }
  // one no key number may be, or one the table cannot store (too long, a
  // letter its code page lacks), moves nothing
  if (const QString refusal = keyNumberRefusal(key); !refusal.isEmpty()) {
    ui::warningBox(host.hostWindow(), caption, refusal);
    return;
  }
  for (const char* field : {"CODE_NR", "PARENT_ID"})
    if (const QString refusal = table->valueRefusal(QLatin1String(field), key); !refusal.isEmpty()) {
      ui::warningBox(host.hostWindow(), caption, refusal);
      return;
    }
  table->SETORDER(QStringLiteral("CODE_NR"));
  if (table->SEEKEXACT(dbKey(key))) {
    ui::warningBox(host.hostWindow(), caption, QStringLiteral("Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!"));
    return;
  }
  table->GOTO(recno);
  const QString oldKey = table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();

  // The children's links move with the key number, or the tree would lose
  // them. The object and its children are locked first, so the family moves
  // whole or not at all: a link that cannot be written, or an object that
  // cannot be stored, puts back the links already moved.
  QList<int> children;
  table->SUSPENDNOTIFICATION();
  const bool locked = lockFamily(*table, recno, oldKey, children);
  // The links move as one operation: they wait for the disk once, before
  // the object is stored with its new key. Links the disk did not take are
  // a failure too: they are put back.
  QList<int> moved;
  QString failure;
  if (locked) {
    TableOperation moving;
    for (int child : std::as_const(children)) {
      table->GOTO(child);
      table->FIELDPUT(QStringLiteral("PARENT_ID"), key);
      if (!table->COMMIT()) {
        failure = table->lastError();
        table->REFRESH();
        break;
      }
      moved.append(child);
    }
    if (const QString notOnDisk = moving.finish(); failure.isEmpty()) failure = notOnDisk;
  }
  // Puts the moved links back, as one operation too; the key numbers of
  // those it cannot (of all of them when the disk does not take them).
  const auto moveBack = [&] {
    QStringList stranded, back;
    TableOperation movingBack;
    for (int child : std::as_const(moved)) {
      table->GOTO(child);
      table->FIELDPUT(QStringLiteral("PARENT_ID"), oldKey);
      const bool stored = table->COMMIT();
      if (!stored) table->REFRESH();
      (stored ? back : stranded) << table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
    }
    if (!movingBack.finish().isEmpty()) stranded << back;
    return stranded;
  };
  const auto tell = [&](const QString& reason, const QStringList& stranded) {
    QString text = QStringLiteral("Die Schlüsselnummer %1 wurde nicht geändert.").arg(oldKey);
    if (!reason.isEmpty()) text += QStringLiteral("\r\n") + reason;
    if (!stranded.isEmpty())
      text += QStringLiteral("\r\nDiese untergeordneten Objekte verweisen noch auf %1: %2")
                  .arg(key, stranded.join(QStringLiteral(", ")));
    ui::warningBox(host.hostWindow(), caption, text);
  };
  const QStringList strandedByLink = failure.isEmpty() ? QStringList() : moveBack();
  table->RESETNOTIFICATION();
  table->GOTO(recno);
  if (!locked) {
    MyServer::warnLockRefused(host.hostWindow());
    return;
  }
  if (!failure.isEmpty()) {
    table->UNLOCK();
    tell(failure, strandedByLink);
    return;
  }

  host.markTreeRebuild();
  table->FIELDPUT(QStringLiteral("CODE_NR"), key);
  host.showKeyNumber(key);
  if (!host.storeRecord()) {
    // The store said why; the object keeps its key, and so do its children.
    table->REFRESH();
    table->SUSPENDNOTIFICATION();
    const QStringList stranded = moveBack();
    table->RESETNOTIFICATION();
    table->UNLOCK();
    table->GOTO(recno);
    host.showKeyNumber(oldKey);
    if (!stranded.isEmpty()) tell(QString(), stranded);
    return;
  }
  table->UNLOCK();
  table->GOTO(recno);
  host.focusName();
}

#include "objects/commands/keynumber.h"

#include <QLineEdit>
#include <QList>

#include "lib/cv_server/drawline.h"
#include "lib/cv_server/keychange.h"
#include "lib/kv_class/fieldedit.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "objects/commands/objectwindowhost.h"
#include "platform/disk/disk.h"
#include "platform/ui/messagebox.h"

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
  const QString taken = QStringLiteral("Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!");
  if (table->SEEKEXACT(dbKey(key))) {
    ui::warningBox(host.hostWindow(), caption, taken);
    return;
  }
  table->GOTO(recno);
  const QString oldKey = table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();

  // Puts the moved links back; the key numbers of those it cannot.
  QList<int> moved;
  const auto moveBack = [&] {
    QStringList stranded;
    for (int child : std::as_const(moved)) {
      table->GOTO(child);
      table->FIELDPUT(QStringLiteral("PARENT_ID"), oldKey);
      if (!table->COMMIT()) {
        table->REFRESH();
        stranded << table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
      }
    }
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

  // The change runs under the table's lock: the key number is looked up
  // again there, since another workstation may have given it to an object
  // since it was checked, and every workstation stores a new key number
  // (a new object, another change) under the same lock. The children's
  // links move with the key number, or the tree would lose them; the
  // object and its children are locked with the table, so the family moves
  // whole or not at all: a link that cannot be written, or an object that
  // cannot be stored, puts back the links already moved. A mark beside the
  // table tells the next opening to finish a change that was killed
  // half-way (keychange.h); all records wait for the disk once, at the end.
  enum class Outcome { Ran, Taken, LockRefused, MarkRefused } outcome = Outcome::Ran;
  QString failure;
  QStringList stranded;
  bool stored = false;
  // the tree is rebuilt and the designation server told once the records
  // are on the disk and the lock is gone, outside the operation
  host.holdRebuild();
  const bool locked = table->underFileLock([&] {
    if (table->SEEKEXACT(dbKey(key))) {
      outcome = Outcome::Taken;
      return false;
    }
    table->SUSPENDNOTIFICATION();
    // (the table's lock holds every record: the family is locked with it)
    const std::optional<QList<int>> children = keychange::lockFamily(*table, recno, oldKey);
    if (!children) {
      table->RESETNOTIFICATION();
      outcome = Outcome::LockRefused;
      return false;
    }
    auto [mark, marked] = keychange::mark(table->FILESPEC().FULLPATH, recno, oldKey, key);
    if (!marked) {
      table->RESETNOTIFICATION();
      failure = marked.error;
      outcome = Outcome::MarkRefused;
      return false;
    }
    disk::Operation operation;
    for (int child : std::as_const(*children)) {
      table->GOTO(child);
      table->FIELDPUT(QStringLiteral("PARENT_ID"), key);
      if (!table->COMMIT()) {
        failure = table->lastError();
        table->REFRESH();
        break;
      }
      moved.append(child);
    }
    if (!failure.isEmpty()) stranded = moveBack();
    table->RESETNOTIFICATION();
    table->GOTO(recno);
    if (failure.isEmpty()) {
      host.markTreeRebuild();
      table->FIELDPUT(QStringLiteral("CODE_NR"), key);
      host.showKeyNumber(key);
      stored = host.storeRecord();
      if (!stored) {
        // The store said why; the object keeps its key, and so do its children.
        table->REFRESH();
        table->SUSPENDNOTIFICATION();
        stranded = moveBack();
        table->RESETNOTIFICATION();
        table->GOTO(recno);
        host.showKeyNumber(oldKey);
      }
    }
    // This run has told what stands: the next opening has nothing to finish.
    mark.remove();
    try {
      operation.finish();
    } catch (const disk::Error& e) {
      if (stored) failure = QString::fromLocal8Bit(e.what());
    }
    return true;
  });
  host.releaseRebuild();
  if (outcome == Outcome::Taken) {
    // the table stays on the object that holds it, and the window shows it
    ui::warningBox(host.hostWindow(), caption, taken);
    return;
  }
  table->GOTO(recno);
  if (outcome == Outcome::LockRefused || (!locked && outcome == Outcome::Ran))
    // another workstation holds the table or one of the family's records
    MyServer::warnLockRefused(host.hostWindow());
  else if (!failure.isEmpty() && stored)
    // written, but the system could not say it is on the disk
    ui::warningBox(host.hostWindow(), caption,
                   QStringLiteral("Ich habe die Schlüsselnummer %1 in %2 geändert, konnte sie aber nicht sicher auf den "
                                  "Datenträger schreiben:\r\n%3")
                       .arg(oldKey, key, failure));
  else if (!failure.isEmpty()) tell(failure, stranded);
  else if (!stored && !stranded.isEmpty()) tell(QString(), stranded);
  if (stored) host.focusName();
}

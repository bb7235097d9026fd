// The record commands of object management: new, copy, delete and store,
// the question that protects unsaved changes, the save button's check and
// the message of a stored change to the designation server and the CAD side.
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <utility>

#include "acad/acadsendcommand.h"
#include "lib/cv_server/dbobjverw.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_class/fieldedit.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "objects/tree/wdtaobjverw.h"
#include "platform/automation/object.h"
#include "platform/ui/messagebox.h"
#include "ui_WDTAOBJVERW_VO.h"

namespace {
const QString kNewCaption = QStringLiteral("Neues Civitect - Objekt");
const QString kRetry = QStringLiteral("\r\nWollen Sie die Eingabe wiederholen?");
} // namespace

void WDTAOBJVERW::SETDEFAULTS() {
  if (m_table) m_table->putNewRecordDefaults();
}

QString WDTAOBJVERW::askNewCode(QString code) {
  // Asks until the user gives a key number that no object has, or gives up
  // (empty result). A key number is a whole key without surrounding blanks.
  // A key no key number may be (keyNumberRefusal), or one the table cannot
  // store (too long, a letter its code page lacks), is asked for again too.
  const auto refusal = [this](const QString& key) {
    const QString code = dbObjVerw::normalizedCode(key);
    const QString why = keyNumberRefusal(code);
    return why.isEmpty() ? m_table->valueRefusal(QStringLiteral("CODE_NR"), code) : why;
  };
  while (code.trimmed().isEmpty() || !refusal(code).isEmpty() || m_table->SEEKCODE(code)) {
    wdlgEingabe input(this, QStringLiteral("Bitte neue Schlüsselnummer eingeben"), false);
    limitToField(input.edit(), QStringLiteral("CODE_NR"), 0);
    input.SHOW();
    code = input.EINGABE();
    QString text;
    if (code.trimmed().isEmpty()) text = QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben!") + kRetry;
    else if (const QString why = refusal(code); !why.isEmpty()) text = why + kRetry;
    else if (!m_table->SEEKCODE(code)) break;
    else
      text = QStringLiteral("Ein Objekt mit der Schlüsselnummer ") + code.trimmed() +
             QStringLiteral(" ist bereits vorhanden!") + kRetry;
    const int answer = ui::messageBox({this, kNewCaption, text, ui::BoxIcon::Warning, ui::BoxButtons::YesNo});
    if (answer != ui::IDYES) return QString();
    code.clear();
  }
  return code;
}

WDTAOBJVERW::NewObject WDTAOBJVERW::appendObject(const QString& code, const QString& parent) {
  // The key number is tested again under the table's lock, with the append
  // it guards: another workstation may have stored it since it was asked
  // for, and appends its own under the same lock.
  NewObject outcome = NewObject::Failed;
  m_table->underFileLock([&] {
    if (m_table->SEEKCODE(code)) {
      outcome = NewObject::Taken;
      return false;
    }
    if (!m_table->APPEND()) return false;
    m_table->SUSPENDNOTIFICATION();
    m_table->FIELDPUT(QStringLiteral("CODE_NR"), code);
    if (!m_copy.isEmpty() && m_copy.size() == m_table->FCOUNT()) {
      const int codePos = m_table->FIELDPOS(QStringLiteral("CODE_NR"));
      for (int pos = 1; pos <= m_copy.size(); ++pos)
        if (pos != codePos && m_copy[pos - 1].isValid()) m_table->FIELDPUT(pos, m_copy[pos - 1]);
    } else {
      SETDEFAULTS();
      m_table->FIELDPUT(QStringLiteral("PARENT_ID"), parent.isEmpty() ? QStringLiteral("0000000000") : parent);
    }
    // stored by the user, as every store of object management marks it
    m_table->FIELDPUT(QStringLiteral("USERMOD"), true);
    m_table->RESETNOTIFICATION();
    if (!m_table->COMMITAPPEND()) return false;
    outcome = NewObject::Stored;
    return true;
  });
  if (outcome == NewObject::Failed)
    ui::warningBox(this, kNewCaption,
                   QStringLiteral("Ich konnte das Objekt ") + code + QStringLiteral(" nicht anlegen!\r\n") +
                       m_table->lastError());
  return outcome;
}

void WDTAOBJVERW::PBNEU(const QString& givenCode) {
  if (!m_table || !m_table->USED()) return;
  if (!SAVERECORD()) {
    m_copy.clear();
    return;
  }
  const QString parent = m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
  QString code = givenCode;
  bool made = false;
  for (;;) {
    code = dbObjVerw::normalizedCode(askNewCode(code));
    if (code.isEmpty()) break;
    const NewObject outcome = appendObject(code, parent);
    made = outcome == NewObject::Stored;
    if (outcome != NewObject::Taken) break;
    // stored at another workstation since it was asked for
    const QString text = QStringLiteral("Ein Objekt mit der Schlüsselnummer ") + code +
                         QStringLiteral(" ist bereits vorhanden!") + kRetry;
    if (ui::messageBox({this, kNewCaption, text, ui::BoxIcon::Warning, ui::BoxButtons::YesNo}) != ui::IDYES) break;
    code.clear();
  }
  if (made) {
    // stored: the tree is built anew with it, the designation server told
    m_rebuildTree = true;
    refreshControls();
    PBSAVE();
    m_table->GOTO(m_table->RECNO());
    m_ui->TYPUS->setFocus();
  }
  m_copy.clear();
  m_ui->TABOBJVERW->SELECTTAB(QStringLiteral("ART"));
  NOTIFYCURRENTPAGE();
  m_currentTab = 1;
}

void WDTAOBJVERW::PBCOPY() {
  if (!m_table || !m_table->USED() || m_table->Eof()) return;
  QVariantList values;
  for (int pos = 1; pos <= m_table->FCOUNT(); ++pos) values << m_table->FIELDGET(pos);
  m_copy = values;
  PBNEU();
}

void WDTAOBJVERW::PBLOESCHEN() {
  if (!m_table || !m_table->USED()) return;
  if (!SAVERECORD()) return;
  if (m_table->Eof()) return;
  const QString code = m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
  const QString name = m_table->FieldGetTrim(QStringLiteral("TYPUS")).trimmed();
  const int answer = ui::messageBox(
      {this, QStringLiteral("Civitect Objekt löschen"),
       QStringLiteral("Wollen Sie das Objekt \r\n") + code + QStringLiteral("\r\n") + name +
           QStringLiteral("\r\nwirklich löschen?\r\nDas Löschen kann nicht rückgängig gemacht werden und hat "
                          "\r\nunter Umständen Auswirkungen auf bestehende Zeichnungen!"),
       ui::BoxIcon::Error, ui::BoxButtons::YesNo, ui::IDNO});
  if (answer != ui::IDYES) return;
  if (!m_table->FLOCK()) {
    ui::messageBox({this, QStringLiteral("Civitect Objekt löschen"),
                    QStringLiteral("Ich kann das Objekt ") + code +
                        QStringLiteral(" nicht löschen!\r\nDie Objekttabelle wird an einem anderen Arbeitsplatz "
                                       "bearbeitet. Bitte versuchen Sie es später noch einmal."),
                    ui::BoxIcon::Warning});
    return;
  }
  if (!m_table->DELETE()) {
    // the object stays, and the window on it
    const QString reason = m_table->lastError();
    m_table->UNLOCK();
    ui::messageBox({this, QStringLiteral("Civitect Objekt löschen"),
                    QStringLiteral("Ich konnte das Objekt ") + code + QStringLiteral(" nicht löschen!\r\n") + reason,
                    ui::BoxIcon::Warning});
    return;
  }
  m_table->COMMIT();
  m_table->UNLOCK();
  m_table->GOTOP();
  INITDATA();
  CHKCVFSSERV(ServerRequest::RefreshList);
}

bool WDTAOBJVERW::storeRecord() {
  // An object that has a name keeps one: a name cleared is refused, and the
  // edits stay for the user to complete. (A new object is stored without
  // one, and gets it afterwards.)
  const auto blank = [](const QVariant& name) { return name.toString().trimmed().isEmpty(); };
  if (blank(m_table->FIELDGET(QStringLiteral("TYPUS"))) && !blank(m_table->storedValue(QStringLiteral("TYPUS")))) {
    ui::warningBox(this, QStringLiteral("Objektverwaltung"), QStringLiteral("Bitte geben Sie einen Namen für das Objekt ein!"));
    return false;
  }
  return m_table->SAVERECORD();
}

void WDTAOBJVERW::asStore(const std::function<void()>& work) {
  m_busy = true;
  const int ntopo = m_ntopo;
  UNLINKALLTABS();
  work();
  LINKCURRENTTAB();
  m_busy = false;
  m_ntopo = ntopo;
}

void WDTAOBJVERW::rebuildTreeOn(const QStringList& stored) {
  m_ntopo = 99;
  INITDATA();
  selectItem(stored.last());
  m_rebuildTree = false;
  // the CAD side hears of every object stored, the last by the name the
  // tree gives it
  QStringList changed = stored.first(stored.size() - 1);
  changed << m_lastSelected;
  CHKCVFSSERV(ServerRequest::RefreshList, changed);
}

bool WDTAOBJVERW::PBSAVE() {
  if (!m_table || !m_table->USED()) return false;
  bool stored = false;
  asStore([&] {
    if (m_table->CHANGED()) m_table->FIELDPUT(QStringLiteral("USERMOD"), true);
    // A store that fails stores nothing (the table server has said why):
    // the changes, the flags and the record stay.
    stored = storeRecord();
    if (!stored) return;
    m_recordChanged = false;
    const QString code = m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
    if (!m_rebuildTree) {
      CHKCVFSSERV(ServerRequest::RecordChange);
    } else if (m_deferRebuild) {
      m_deferredObjects << code;
      m_rebuildTree = false;
    } else {
      rebuildTreeOn({code});
    }
  });
  m_ui->PBSAVE->setEnabled(m_recordChanged);
  return stored;
}

void WDTAOBJVERW::endDeferredRebuild() {
  m_deferRebuild = false;
  const QStringList stored = std::exchange(m_deferredObjects, {});
  if (!stored.isEmpty() && m_table && m_table->USED()) asStore([&] { rebuildTreeOn(stored); });
}

bool WDTAOBJVERW::SAVERECORD() {
  CHKPBSAVE();
  if (!m_recordChanged) return true;
  const int answer = ui::messageBox({this, QStringLiteral("Objektverwaltung"),
                                     QStringLiteral("Soll ich die geänderten Daten speichern?"),
                                     ui::BoxIcon::Question, ui::BoxButtons::YesNoCancel});
  if (!m_table || !m_table->USED()) {
    // A window ended while the question waited has asked its own on the
    // way out: this one is moot.
    if (!m_closing) cannotEdit();
    return false;
  }
  bool result = true;
  bool gone = false;
  if (answer == ui::IDYES) {
    m_table->FIELDPUT(QStringLiteral("USERMOD"), true);
    result = storeRecord();
    // A record deleted at another workstation takes the edits no more (the
    // table server's box has said so): the window leaves it, and the tree
    // loses its item.
    gone = !result && m_table->deletedElsewhere();
    if (result || gone) {
      m_recordChanged = false;
      result = true;
    }
  } else if (answer == ui::IDNO) {
    m_recordChanged = false;
  } else {
    // "Abbrechen" ends the command; the edits and their state stay.
    result = false;
  }
  if (result) m_table->REFRESH(); // what was not stored is dropped
  m_ui->PBSAVE->setEnabled(m_recordChanged);
  if (gone) QMetaObject::invokeMethod(this, [this] { dropGoneObjects(); }, Qt::QueuedConnection);
  return result;
}

void WDTAOBJVERW::CHKPBSAVE() {
  if (m_table && m_table->USED()) m_recordChanged = m_recordChanged || m_table->CHANGED();
  m_ui->PBSAVE->setEnabled(m_recordChanged);
  CHKIMAGES();
}

void WDTAOBJVERW::EDITCHANGE(QWidget* control) {
  MyDataWindow::EDITCHANGE(control);
  if (control && control->objectName() == QLatin1String("TYPUS")) m_rebuildTree = true;
}

void WDTAOBJVERW::CHKCVFSSERV(ServerRequest request, const QStringList& objects) {
  const QStringList names = objects.isEmpty() ? QStringList{m_lastSelected} : objects;
  const QString progId = QStringLiteral("CVFSServ.Application");
  automation::Result bound = automation::getActiveObject(progId);
  if (!bound.ok()) bound = automation::createObject(progId);
  if (!bound.ok()) return;
  const automation::Object server = automation::Object::from(bound.value);
  if (request == ServerRequest::RefreshList) server.invoke(QStringLiteral("REFRESHOBJLIST"));
  else server.invoke(QStringLiteral("NOTIFY"), {10});
  // one line for them all: AutoCAD is waited for once
  QString lines;
  for (const QString& name : names) {
    QString why;
    if (const std::optional<QString> line = symbolUpdateLine(name, &why)) lines += *line;
    else
      ui::warningBox(this, QStringLiteral("Objektverwaltung"),
                     QStringLiteral("Ich kann AutoCAD die Änderung des Objekts nicht mitteilen:\r\n") + why);
  }
  if (!lines.isEmpty()) ACADSENDCOMMAND(lines);
}

std::optional<QString> WDTAOBJVERW::symbolUpdateLine(const QString& code, QString* refusal) {
  const std::optional<QString> quoted = lispString(code, refusal);
  if (!quoted) return std::nullopt;
  return QStringLiteral("(34:SYMB_UPDATE ") + *quoted + QStringLiteral(") ");
}

void WDTAOBJVERW::PBABBRUCH() { ENDWINDOW(); }

/*
 * Copies object records from one profile table into another and runs the dialog that starts this.
 * joinProfileTables() opens both tables, pairs their fields by name, then walks the source and
 * seeks each key number in the target to append, overwrite or leave the record. The dialog fills
 * two lists from the profile server, keeps the table name on each list item and enables PBOK once
 * two different profile names are selected. PBOK() hands both table names to the join and picks
 * its message box from the returned ProfileJoinOutcome.
 */
#include "objects/profiles/profilejoin.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "lib/cv_acad/cv_acad.h"
#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_class/mydatawindow.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/messagebox.h"
#include "ui_WDLGOBJPROFJOIN_VO.h"

namespace {

// Cuts white space at the end and keeps it at the front: " AB  " counts n down from 5 to 3 and
// gives " AB". Text of blanks alone gives an empty string.
QString trimRight(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && text.at(n - 1).isSpace()) --n;
  return text.left(n);
}

} // namespace

ProfileJoinOutcome joinProfileTables(const QString& folder, const QString& sourceBase, const QString& targetBase,
                                     bool takeUserChanges, const std::function<void(int)>& progress) {
  ProfileJoinOutcome outcome;
  MyServer source(folder + sourceBase, true, false, QStringLiteral("DBFCDX"));
  // the target's table class builds a missing key-number order
  dbFestsetz target(folder + targetBase, true, false, QStringLiteral("DBFCDX"));
  // When both tables fail to open, the source's error is the one reported.
  if (!source.USED() || !target.USED()) {
    outcome.error = !source.USED() ? source.lastError() : target.lastError();
    return outcome;
  }
  // SEEKEXACT below looks keys up in the active order, so under another order the key numbers
  // would be compared with the wrong values.
  if (target.ORDERNAME().compare(QLatin1String("CODE_NR"), Qt::CaseInsensitive) != 0) {
    outcome.error = QStringLiteral("Die Tabelle %1 hat keine Sortierung CODE_NR.").arg(targetBase);
    return outcome;
  }
  outcome.opened = true;
  source.TURBOEIN();
  target.TURBOEIN();
  int n = 0;
  // Counts by the same walk as the join below, so that the percentage is measured against the
  // records it will visit.
  for (source.GOTOP(); !source.Eof(); source.SKIP(1)) ++n;

  // the target's fields, in its order, that the source has too
  QList<std::pair<int, int>> fields;
  // Field positions start at 1 and FIELDPOS gives 0 for a missing field. Each pair holds the
  // source position first, then the target position, so the two tables may order their fields
  // differently.
  for (int pos = 1; pos <= target.FCOUNT(); ++pos)
    if (const int from = source.FIELDPOS(target.FIELDNAME(pos))) fields.append({from, pos});
  const int code = source.FIELDPOS(QStringLiteral("CODE_NR"));
  const int marked = source.FIELDPOS(QStringLiteral("USERMODD"));

  // Collects every refused key number but keeps just the first reason.
  const auto notStored = [&](const QString& reason) {
    outcome.notStored << visibleText(trimRight(source.FIELDGET(code).toString()).trimmed());
    if (outcome.notStoredReason.isEmpty()) outcome.notStoredReason = reason;
  };
  // Writes into whichever record the target stands on, so a seek or an append must have placed it
  // first.
  const auto fill = [&] {
    for (const auto& [from, to] : std::as_const(fields)) target.FIELDPUT(to, source.FIELDGET(from));
  };
  for (source.GOTOP(); !source.Eof(); source.SKIP(1)) {
    const QString key = dbUpper(trimRight(source.FIELDGET(code).toString()));
    bool found = target.SEEKEXACT(key);
    if (!found) {
      // A new object: its key number is looked up again under the table's
      // lock, with the append, since another workstation may have given it
      // meanwhile (and gives one under the same lock). An object the target
      // cannot take is counted as not stored, and no record is left.
      const bool appended = target.underFileLock([&] {
        // Sets the outer `found`: the lambda returns false both for a key that has turned up
        // meanwhile and for a refusal, and `found` tells them apart. A record found here still
        // goes through the overwrite check below.
        if ((found = target.SEEKEXACT(key))) return false;
        if (!target.APPEND()) return false;
        fill();
        return target.COMMITAPPEND();
      });
      if (appended) ++outcome.appended;
      else if (!found) notStored(target.lastError());
    }
    // One the target has takes the source's values only as asked; when it
    // cannot, it keeps what it had.
    if (found && takeUserChanges && marked && source.FIELDGET(marked).toBool()) {
      fill();
      if (target.COMMIT()) {
        ++outcome.overwritten;
      } else {
        notStored(target.lastError());
        target.REFRESH();
      }
    }
    ++outcome.visited;
    // Whole percentages: three source records report 33, 66 and 100.
    if (progress) progress(n ? outcome.visited * 100 / n : 0);
  }
  source.TURBOAUS();
  target.TURBOAUS();
  source.CLOSE();
  // what the loop wrote reaches the disk as the table closes
  if (!target.CLOSE() && outcome.notStoredReason.isEmpty()) outcome.notStoredReason = target.lastError();
  return outcome;
}

WDLGOBJPROFJOIN::WDLGOBJPROFJOIN(QWidget* owner, DataSource* profiles)
    : MyDialogWindow(owner, QStringLiteral("wdlgObjProfJoin_VO"), true), m_ui(new Ui::WDLGOBJPROFJOIN_VO),
      m_profiles(profiles ? profiles : MyDataWindow::serverOfOwner(owner)) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("WDLGOBJPROFJOIN"));
  prepareForm();
  m_ui->PROGBJOIN->setRange(0, 100);
  m_ui->PROGBJOIN->setValue(0);
  m_ui->PBOK->setEnabled(false);
  // Both lists are sorted, so a row number says nothing about the record's place in the profile
  // table.
  for (QListWidget* list : {m_ui->LSTQUELLPROFIL, m_ui->LSTZIELPROFIL}) {
    list->setSortingEnabled(true);
    connect(list, &QListWidget::itemSelectionChanged, this, &WDLGOBJPROFJOIN::LISTBOXSELECT);
  }
  INITLISTBOX();
}

WDLGOBJPROFJOIN::~WDLGOBJPROFJOIN() { delete m_ui; }

QListWidget* WDLGOBJPROFJOIN::LSTQUELLPROFIL() const { return m_ui->LSTQUELLPROFIL; }
QListWidget* WDLGOBJPROFJOIN::LSTZIELPROFIL() const { return m_ui->LSTZIELPROFIL; }
QProgressBar* WDLGOBJPROFJOIN::PROGBJOIN() const { return m_ui->PROGBJOIN; }

// Can be called again, since each list is cleared first. It moves the profile server's record
// pointer and leaves it on the first record, not where the caller had it.
void WDLGOBJPROFJOIN::INITLISTBOX() {
  if (!m_profiles) return;
  for (QListWidget* list : {m_ui->LSTQUELLPROFIL, m_ui->LSTZIELPROFIL}) {
    list->clear();
    for (m_profiles->GOTOP(); !m_profiles->Eof(); m_profiles->SKIP(1)) {
      auto* item = new QListWidgetItem(trimRight(m_profiles->FIELDGET(QStringLiteral("PNAME")).toString()));
      // The table name travels with the item; PBOK() reads it back from this role.
      item->setData(Qt::UserRole, m_profiles->FieldGetTrim(QStringLiteral("DATEI")).trimmed());
      list->addItem(item);
    }
  }
  m_profiles->GOTOP();
}

// A current item can stay set after its selection is cleared, hence the extra isSelected() checks.
void WDLGOBJPROFJOIN::LISTBOXSELECT() {
  const QListWidgetItem* source = m_ui->LSTQUELLPROFIL->currentItem();
  const QListWidgetItem* target = m_ui->LSTZIELPROFIL->currentItem();
  const bool both = source && target && source->isSelected() && target->isSelected();
  m_ui->PBOK->setEnabled(both && source->text() != target->text());
}

// Can be invoked without a click, so it checks the button's state itself. A refused table name
// returns with the dialog still open.
void WDLGOBJPROFJOIN::PBOK() {
  const QListWidgetItem* source = m_ui->LSTQUELLPROFIL->currentItem();
  const QListWidgetItem* target = m_ui->LSTZIELPROFIL->currentItem();
  if (!m_ui->PBOK->isEnabled() || !source || !target) return;
  // both tables lie in the work folder, or the join reads and writes nothing
  for (const QListWidgetItem* profile : {source, target})
    if (const QString refusal = profileTableRefusal(profile->text(), profile->data(Qt::UserRole).toString());
        !refusal.isEmpty())
      return ui::warningBox(this, QStringLiteral("Objektprofile abgleichen"),
                            refusal + QStringLiteral("\r\nIch habe die Objektprofile nicht abgeglichen."));
  // Both buttons stay off during the join, because the progress callback runs the event loop in
  // the middle of it.
  m_ui->PBOK->setEnabled(false);
  m_ui->PBCANCEL->setEnabled(false);
  const ProfileJoinOutcome outcome = joinProfileTables(
      MyServer::workFolder(), source->data(Qt::UserRole).toString(), target->data(Qt::UserRole).toString(),
      m_ui->CHKUSERMOD->isChecked(), [this](int percent) {
        m_ui->PROGBJOIN->setValue(percent);
        m_ui->PROGBJOIN->show();
        // Lets the bar repaint while the join occupies this thread; user input is held back so
        // that it cannot reach the dialog halfway through.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      });
  if (!outcome.opened) {
    ui::warningBox(this, QStringLiteral("Objektprofile abgleichen"),
                   QStringLiteral("Ich konnte die Objektprofile nicht abgleichen:\r\n") + outcome.error);
  } else if (!outcome.notStoredReason.isEmpty()) {
    QString text = QStringLiteral("Ich konnte nicht alle Objekte in das Profil %1 übernehmen!\r\n").arg(target->text()) +
                   outcome.notStoredReason;
    // The list can be empty although a reason is set, namely when closing the target was what
    // failed.
    if (!outcome.notStored.isEmpty())
      text += QStringLiteral("\r\nNicht übernommen: ") + ui::listedForBox(outcome.notStored, QStringLiteral(", "));
    ui::warningBox(this, QStringLiteral("Objektprofile abgleichen"), text);
  }
  // Clearing the selection triggers LISTBOXSELECT(), which keeps PBOK disabled.
  m_ui->LSTQUELLPROFIL->clearSelection();
  m_ui->LSTZIELPROFIL->clearSelection();
  m_ui->PBCANCEL->setEnabled(true);
  // Result 1 means the join was attempted, also after one of the warnings above; PBCANCEL() ends
  // with 2.
  ENDDIALOG(1);
}

void WDLGOBJPROFJOIN::PBCANCEL() { ENDDIALOG(2); }

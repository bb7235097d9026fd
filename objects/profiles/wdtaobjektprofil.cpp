/*
 * The window that manages the object profiles: it lists them, creates one by copying the selected
 * one's table, renames, deletes and makes one current. The profile list m_profiles and its record
 * pointer are shared by nearly all methods: a handler first puts the pointer on the selected name
 * with positionOn(), then reads or writes fields there. Which profile is current is kept in the
 * registry; m_current is what this window last showed. A new profile is made in steps,
 * APPENDPROFILE(), copyRecords() and storePending(), with dropPending() for the way out. The small
 * dialog for name and description only collects and checks its two texts.
 */
#include "objects/profiles/wdtaobjektprofil.h"

#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStatusBar>

#include "acad/acadsendcommand.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/newprofile.h"
#include "lib/kv_class/fieldedit.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/slestandard.h"
#include "lib/kv_server/dbautoinc.h"
#include "objects/profiles/profilejoin.h"
#include "objects/profiles/wdlgupdateobjektdbs.h"
#include "platform/automation/automation.h"
#include "platform/disk/disk.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "ui_WDLGNEUESPROFIL_VO.h"
#include "ui_WDTAOBJEKTPROFIL_VO.h"
#include "platform/errortext/engineerror.h"

namespace {

const QString kStandard = QStringLiteral("Standard");
const QString kCurrentProfile = QStringLiteral("CurrentProfile");

// Cuts the blanks at the end only: " Haus  " becomes " Haus". Text of blanks alone becomes empty.
QString trimRight(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && text.at(n - 1).isSpace()) --n;
  return text.left(n);
}

QString readCurrentProfile() { return RegistryReadString(HKEY_CURRENT_USER, kProductKey, kCurrentProfile); }
// False when the registry refused it (RegistryLastError() says why).
bool writeCurrentProfile(const QString& name) { return Class_HKCU().WRITESTRING(kProductKey, kCurrentProfile, name); }

// The next number of a counter: the program's counter table, or the work
// folder's when the program has none open.
qlonglong newId(const QString& key) {
  if (goZaehler) return goZaehler->NEWID(key);
  DBAUTOINC counter;
  return counter.NEWID(key);
}

} // namespace

// WDLGNEUESPROFIL

WDLGNEUESPROFIL::WDLGNEUESPROFIL(QWidget* owner, int mode)
    : MyDialogWindow(owner, QStringLiteral("wdlgNeuesProfil_VO"), true), m_ui(new Ui::WDLGNEUESPROFIL_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("WDLGNEUESPROFIL"));
  prepareForm();
  m_ui->SLENAME->setFocus();
  if (mode == 1) setWindowTitle(QStringLiteral("Profil erstellen"));
  else if (mode == 2) setWindowTitle(QStringLiteral("Profil ändern"));
}

WDLGNEUESPROFIL::~WDLGNEUESPROFIL() { delete m_ui; }

QString WDLGNEUESPROFIL::PROFILNAME() const { return m_ui->SLENAME->text(); }

void WDLGNEUESPROFIL::setPROFILNAME(const QString& name) {
  m_ui->SLENAME->setText(name);
  // The standard profile keeps its name, because the fallbacks of the manager window look its
  // record up by exactly this name.
  m_ui->SLENAME->setEnabled(trimRight(name) != kStandard);
}

void WDLGNEUESPROFIL::limitFields(int nameWidth) {
  // Kept because PBOK() checks the finished text against the same width once more.
  m_nameWidth = nameWidth;
  limitToField(m_ui->SLENAME, QStringLiteral("PNAME"), nameWidth);
  limitToField(m_ui->MLEINFO, QStringLiteral("INFO"), 0);
}

// The name is checked trimmed, as the manager window will store it, and the description only when
// the name has passed. A refusal returns before ENDDIALOG(), so the dialog stays open with what
// was typed. The 1 is the answer the callers of SHOW() take as consent.
void WDLGNEUESPROFIL::PBOK() {
  QString refusal = textRefusal(QStringLiteral("PNAME"), m_nameWidth, PROFILNAME().trimmed());
  if (refusal.isEmpty()) refusal = textRefusal(QStringLiteral("INFO"), 0, PROFILINFO());
  if (!refusal.isEmpty()) return DataSource::warnValueRefused(refusal, this);
  ENDDIALOG(1);
}

QString WDLGNEUESPROFIL::PROFILINFO() const { return m_ui->MLEINFO->toPlainText(); }
void WDLGNEUESPROFIL::setPROFILINFO(const QString& info) { m_ui->MLEINFO->setPlainText(info); }

// WDTAOBJEKTPROFIL

WDTAOBJEKTPROFIL::WDTAOBJEKTPROFIL(QWidget* owner, MyServer* profiles)
    : MyDataWindow(owner), m_ui(new Ui::WDTAOBJEKTPROFIL_VO), m_profiles(profiles ? profiles : new dbObjProf()) {
  // a window of its own beside the shell, as the other dialogs of the profiles
  setWindowFlags(Qt::Window);
  setObjectName(QStringLiteral("WDTAOBJEKTPROFIL"));
  m_ui->setupUi(form());
  ui::applyDialogUnits(form());
  // resizeEvent() measures every later size against this one, so it has to be the size of the form
  // as laid out, after the dialog units are applied.
  setDesignSize(form()->size());
  resize(form()->size());
  setWindowTitle(QStringLiteral("Objektprofile verwalten"));
  // These three take up added width while the buttons move right. Added height goes to the list,
  // and the description and PBOK below it move down.
  for (QWidget* w : {static_cast<QWidget*>(m_ui->FTAKTPROFIL), static_cast<QWidget*>(m_ui->LSTPROFILE),
                     static_cast<QWidget*>(m_ui->FTINFO)})
    REGISTERDYNCONTROL(w, WIDTH);
  REGISTERDYNCONTROL(m_ui->LSTPROFILE, HEIGHT);
  REGISTERDYNCONTROL(m_ui->FTINFO, Y);
  for (QPushButton* b : {m_ui->PBNEU, m_ui->PBAKTUELL, m_ui->PBEINSTELL, m_ui->PBLOESCHEN, m_ui->PBEXPORT,
                         m_ui->PBIMPORT, m_ui->PBOK, m_ui->PBJOIN})
    REGISTERDYNCONTROL(b, X);
  REGISTERDYNCONTROL(m_ui->PBOK, Y);
  // The window owns the list from here on, also one that the caller handed in: it is closed in the
  // destructor and deleted as a child of the window.
  m_profiles->setParent(this);
  Use(m_profiles);
  m_ui->LSTPROFILE->setSortingEnabled(true);
  // Filling and selecting by code raise this signal too. Without m_filling, LISTBOXSELECT() would
  // then move the record pointer while fillList() is still walking the table.
  connect(m_ui->LSTPROFILE, &QListWidget::itemSelectionChanged, this, [this] {
    if (!m_filling) LISTBOXSELECT();
  });
  connect(m_ui->LSTPROFILE, &QListWidget::itemDoubleClicked, this, [this] { LISTBOXCLICK(); });

  fillList();
  // Three cases end on the standard profile: nothing stored, a stored name that is not in the
  // list, and a profile whose table is refused. Only the first writes to the registry; in the
  // other two the user is warned and the stored name stays.
  const QString stored = readCurrentProfile();
  if (stored.isEmpty()) {
    // Unwritten, the empty value means the standard profile all the same.
    writeCurrentProfile(kStandard);
    positionOn(kStandard);
  } else if (!positionOn(stored)) {
    ui::warningBox(this, QStringLiteral("Objektprofil"),
                   QStringLiteral("Ich habe das Profil ") + stored +
                       QStringLiteral(" nicht gefunden! Ich setze das Standardprofil"));
    positionOn(kStandard);
  } else if (const QString refusal = tableRefusal(); !refusal.isEmpty()) {
    // every program uses the standard profile for it (GetCurrentProfile)
    ui::warningBox(this, QStringLiteral("Objektprofil"), refusal + QStringLiteral("\r\nIch setze das Standardprofil"));
    positionOn(kStandard);
  }
  // Read from the record and not from `stored`, since one of the fallbacks may have moved the
  // pointer to the standard profile.
  m_current = fieldTrimmed(QStringLiteral("PNAME"));
  selectEntry(m_current);
  CHKPBLOESCHEN();
  REFRESHINFOS();
}

// The pending profile is dropped while the profile list is still open.
WDTAOBJEKTPROFIL::~WDTAOBJEKTPROFIL() {
  dropPending();
  if (m_profiles) m_profiles->CLOSE();
  delete m_ui;
}

QListWidget* WDTAOBJEKTPROFIL::list() const { return m_ui->LSTPROFILE; }

// Behind the last record the answer is empty, so after a failed positionOn() the labels are
// cleared.
QString WDTAOBJEKTPROFIL::fieldTrimmed(const QString& field) const {
  return m_profiles->Eof() ? QString() : trimRight(m_profiles->FIELDGET(field).toString());
}

QString WDTAOBJEKTPROFIL::tableName() const {
  return m_profiles->Eof() ? QString() : profileTableName(m_profiles->FieldGetTrim(QStringLiteral("DATEI")));
}

// Empty means that the table can be used, but also that the pointer stands on no record. A caller
// that has to know the profile exists must check the answer of positionOn() as well.
QString WDTAOBJEKTPROFIL::tableRefusal() const {
  return m_profiles->Eof() ? QString()
                           : profileTableRefusal(fieldTrimmed(QStringLiteral("PNAME")),
                                                 m_profiles->FieldGetTrim(QStringLiteral("DATEI")));
}

int WDTAOBJEKTPROFIL::nameWidth() const { return m_profiles->FIELDSPEC(QStringLiteral("PNAME")).length; }

// Stored without the blanks around it: the registry's CurrentProfile holds
// it trimmed, and GetCurrentProfile finds it so.
QString WDTAOBJEKTPROFIL::storedName(const QString& name) { return name.trimmed(); }

// Walks the whole list from the top and compares exact, case-sensitive names, trimmed on both
// sides. The first match leaves the pointer on its record; without a match it stands at the end of
// the file. A caller that still needs its old record must note RECNO() before and return with
// GOTO().
bool WDTAOBJEKTPROFIL::positionOn(const QString& name) {
  const QString wanted = name.trimmed();
  for (m_profiles->GOTOP(); !m_profiles->Eof(); m_profiles->SKIP(1))
    if (m_profiles->FIELDGET(QStringLiteral("PNAME")).toString().trimmed() == wanted) return true;
  return false;
}

// Reads the registry anew on each call. A stored name that the list no longer holds counts as the
// standard profile: with "Haus" stored and its record gone the answer is "Standard". The record
// pointer is put back, so handlers can ask in the middle of their work.
QString WDTAOBJEKTPROFIL::storedCurrentProfile() {
  const QString stored = trimRight(readCurrentProfile());
  if (stored.isEmpty()) return kStandard;
  const int recno = m_profiles->RECNO();
  const bool exists = positionOn(stored);
  m_profiles->GOTO(recno);
  return exists ? stored : kStandard;
}

// Each entry shows the name and carries its DATEI as user data, which LSTPROFILE() and
// setLSTPROFILE() work with. The walk leaves the pointer at the end of the file and clearing the
// list loses the selection, so callers have to restore both.
void WDTAOBJEKTPROFIL::fillList() {
  m_filling = true;
  m_ui->LSTPROFILE->clear();
  for (m_profiles->GOTOP(); !m_profiles->Eof(); m_profiles->SKIP(1)) {
    auto* item = new QListWidgetItem(trimRight(m_profiles->FIELDGET(QStringLiteral("PNAME")).toString()));
    item->setData(Qt::UserRole, m_profiles->FieldGetTrim(QStringLiteral("DATEI")).trimmed());
    m_ui->LSTPROFILE->addItem(item);
  }
  m_filling = false;
}

// Only marks the entry; the record pointer and the description are left to the caller, because
// m_filling holds LISTBOXSELECT() back. A name not in the list removes the selection.
void WDTAOBJEKTPROFIL::selectEntry(const QString& name) {
  m_filling = true;
  const auto found = m_ui->LSTPROFILE->findItems(trimRight(name), Qt::MatchExactly);
  if (!found.isEmpty()) m_ui->LSTPROFILE->setCurrentItem(found.first());
  else m_ui->LSTPROFILE->clearSelection();
  m_filling = false;
}

// The list keeps its current item after clearSelection(), so isSelected() decides whether anything
// is chosen at all.
QString WDTAOBJEKTPROFIL::selectedName() const {
  const QListWidgetItem* item = m_ui->LSTPROFILE->currentItem();
  return item && item->isSelected() ? item->text() : QString();
}

QString WDTAOBJEKTPROFIL::LSTPROFILE() const {
  const QListWidgetItem* item = m_ui->LSTPROFILE->currentItem();
  return item && item->isSelected() ? item->data(Qt::UserRole).toString() : QString();
}

// Selects the first entry with this DATEI. m_filling is not set here, so a changed selection runs
// LISTBOXSELECT() and the record pointer follows. An unknown DATEI leaves the selection as it was.
void WDTAOBJEKTPROFIL::setLSTPROFILE(const QString& datei) {
  for (int i = 0; i < m_ui->LSTPROFILE->count(); ++i)
    if (m_ui->LSTPROFILE->item(i)->data(Qt::UserRole).toString() == datei) {
      m_ui->LSTPROFILE->setCurrentRow(i);
      return;
    }
}

void WDTAOBJEKTPROFIL::statusMessage(const QString& text) {
  if (auto* bar = qobject_cast<QStatusBar*>(GetGlobal(QStringLiteral("OSTATUSBAR")).value<QObject*>()))
    bar->showMessage(text);
}

// Takes the record under the pointer for the current profile and does not ask the registry. It may
// therefore be called only when the pointer stands on the current profile, as at the end of the
// constructor and in PBAKTUELL().
void WDTAOBJEKTPROFIL::REFRESHINFOS() {
  m_current = fieldTrimmed(QStringLiteral("PNAME"));
  m_ui->FTAKTPROFIL->setText(QStringLiteral("Aktuelles Profil:\r\n") + m_current);
  m_ui->FTINFO->setText(m_profiles->Eof() ? QString() : m_profiles->FIELDGET(QStringLiteral("INFO")).toString());
}

// Moves the record pointer along with the selection, but leaves m_current alone: selecting a
// profile does not make it current.
void WDTAOBJEKTPROFIL::LISTBOXSELECT() {
  CHKPBLOESCHEN();
  positionOn(selectedName());
  m_ui->FTINFO->setText(fieldTrimmed(QStringLiteral("INFO")));
}

void WDTAOBJEKTPROFIL::LISTBOXCLICK() { PBAKTUELL(); }

// The current profile as stored now counts, not as the window last knew it:
// another manager window may have made another one current.
void WDTAOBJEKTPROFIL::CHKPBLOESCHEN() {
  const QString name = selectedName();
  // The button is off without a selection, for the current profile and for the standard profile,
  // whose name is compared here without regard to case.
  const bool locked = name.trimmed().isEmpty() || name == storedCurrentProfile() ||
                      name.compare(QLatin1String("STANDARD"), Qt::CaseInsensitive) == 0;
  m_ui->PBLOESCHEN->setEnabled(!locked);
}

// The record number is noted first because fillList() runs to the end of the table. The profile
// under the pointer, not the one marked before, is selected afterwards.
void WDTAOBJEKTPROFIL::REFRESHVIEW() {
  const int recno = m_profiles->RECNO();
  fillList();
  m_profiles->GOTO(recno);
  m_ui->FTINFO->setText(fieldTrimmed(QStringLiteral("INFO")));
  selectEntry(fieldTrimmed(QStringLiteral("PNAME")));
  CHKPBLOESCHEN();
}

// Begins a new profile and answers the base name of its table, or an empty text when no number
// could be drawn or begin() failed. The entry is added to the list only by storePending(), once
// the table has been copied.
QString WDTAOBJEKTPROFIL::APPENDPROFILE(const QString& name, const QString& info) {
  dropPending();
  const int width = nameWidth();
  QString unique = storedName(name);
  // Each round works on the name of the round before. With "Haus" and "Haus1" taken, the first
  // round gives "Haus1" and the second "Haus12". In a field 5 wide the second round first cuts
  // "Haus1" to "Haus" and gives "Haus2". The user is told of each change.
  for (int n = 1; positionOn(unique); ++n) {
    // the digits go on the name; a name at the field's width makes room for them
    const QString digits = QString::number(n);
    if (width > 0 && unique.size() + digits.size() > width) unique.truncate(std::max(width - int(digits.size()), 0));
    unique += digits;
    ui::infoBox(this, QStringLiteral("Neues Objektprofil"),
                QStringLiteral("Der von Ihnen eingegebene Name ist bereits vorhanden!\r\nIch ändere den Namen zu ") +
                    unique);
  }
  const qlonglong nr = newId(QStringLiteral("OBJPROF"));
  if (nr <= 0) return {};
  // Padded to at least four digits: number 7 gives CVNT0007, while 12345 is not cut and gives
  // CVNT12345.
  const QString datei = QStringLiteral("CVNT") + QStringLiteral("%1").arg(nr, 4, 10, QLatin1Char('0'));
  // Kept in the member also when begin() fails, so that pendingError() can still give the reason.
  m_pending = std::make_unique<NewProfile>();
  if (!m_pending->begin(nr, datei, unique, info)) return {};
  return datei;
}

QString WDTAOBJEKTPROFIL::pendingTable() const { return m_pending ? m_pending->besideTable() : QString(); }

QString WDTAOBJEKTPROFIL::pendingError() const { return m_pending ? m_pending->error() : QString(); }

// False when no profile was begun or complete() failed; the caller then has to drop the pending
// one.
bool WDTAOBJEKTPROFIL::storePending() {
  if (!m_pending) return false;
  const QString asked = m_pending->name();
  if (!m_pending->complete(*m_profiles)) return false;
  // Another workstation stored a profile of this name meanwhile: the name
  // was made unique anew under the list's lock, as for a name taken before.
  if (m_pending->name() != asked)
    ui::infoBox(this, QStringLiteral("Neues Objektprofil"),
                QStringLiteral("Der von Ihnen eingegebene Name ist bereits vorhanden!\r\nIch ändere den Namen zu ") +
                    m_pending->name());
  return true;
}

// Counts as copied only when COPYDB() reports success and the file is really there. Otherwise
// whatever was written is erased, so no partial table stays under the target name.
bool WDTAOBJEKTPROFIL::copyRecords(MyServer& from, const QString& target) {
  if (from.COPYDB(target) && QFile::exists(target)) return true;
  eraseMadeTable(target);
  return false;
}

// An erase that fails is passed over, because copyRecords() already reports the failure to its
// caller.
void WDTAOBJEKTPROFIL::eraseMadeTable(const QString& path) {
  if (!QFile::exists(path)) return;
  try {
    xbase::Table::erase(QFile::encodeName(path).toStdString());
  } catch (const xbase::Error&) {
  }
}

// m_pending is not reset here, nor after a successful store; the next APPENDPROFILE() replaces it.
// drop() can therefore be called several times on the same profile, for instance after a failed
// copy and again in the destructor, and has to bear that.
void WDTAOBJEKTPROFIL::dropPending() {
  if (m_pending) m_pending->drop();
}

void WDTAOBJEKTPROFIL::PBNEU() {
  if (!positionOn(selectedName())) return;
  if (const QString refusal = tableRefusal(); !refusal.isEmpty())
    return ui::warningBox(this, QStringLiteral("Neues Objektprofil"),
                          refusal + QStringLiteral("\r\nIch habe das Profil nicht kopiert."));
  // Read before APPENDPROFILE(), whose search for a free name moves the record pointer away from
  // the selected profile.
  const QString source = tableName();
  WDLGNEUESPROFIL dialog(this, 1);
  dialog.limitFields(nameWidth());
  dialog.setPROFILNAME(QString());
  dialog.setPROFILINFO(QString());
  if (dialog.SHOW() != 1) return;
  if (storedName(dialog.PROFILNAME()).isEmpty()) {
    ui::warningBox(this, QStringLiteral("Neues Objektprofil"),
                   QStringLiteral("Bitte geben Sie einen Namen für das Profil ein!"));
    return;
  }
  const QString target = APPENDPROFILE(dialog.PROFILNAME(), dialog.PROFILINFO());
  if (target.isEmpty()) {
    statusMessage(QStringLiteral("Profil nicht erzeugt!"));
    dropPending();
    REFRESHVIEW();
    return;
  }
  // the copy is written beside its name and put in place whole, then listed;
  // its records wait for the disk once
  bool made = false;
  {
    disk::Operation operation;
    MyServer from(MyServer::workFolder() + source, true, false, QStringLiteral("DBFCDX"));
    // Each step runs only if the one before it succeeded, and the source is closed before the new
    // profile is stored. A failed copy so never gets an entry in the list.
    made = from.USED() && copyRecords(from, pendingTable());
    from.CLOSE();
    made = made && storePending();
    try {
      operation.finish();
    } catch (const disk::Error&) {
      // written; the system could not say it is on the disk
    }
  }
  if (made) {
    statusMessage(target + QStringLiteral(" wurde aus ") + source + QStringLiteral(" erzeugt!"));
  } else {
    dropPending();
    statusMessage(target + QStringLiteral(" nicht erzeugt!"));
    // The list still shows the old selection here. Going back to its record makes REFRESHVIEW()
    // select that profile again.
    positionOn(selectedName());
  }
  REFRESHVIEW();
}

void WDTAOBJEKTPROFIL::PBEINSTELL() {
  if (!positionOn(selectedName())) return;
  // The record number identifies the profile through the whole change, as the name may be
  // different afterwards.
  const int recno = m_profiles->RECNO();
  const QString oldName = fieldTrimmed(QStringLiteral("PNAME"));
  WDLGNEUESPROFIL dialog(this, 2);
  dialog.limitFields(nameWidth());
  dialog.setPROFILNAME(oldName);
  dialog.setPROFILINFO(m_profiles->FIELDGET(QStringLiteral("INFO")).toString());
  if (dialog.SHOW() != 1) return;
  // the name as the record keeps it: the duplicate check, the record and
  // CurrentProfile all see the same one
  const QString name = storedName(dialog.PROFILNAME());
  if (name.trimmed().isEmpty()) {
    ui::warningBox(this, QStringLiteral("Objektprofil-Eigenschaften"),
                   QStringLiteral("Bitte geben Sie einen Namen für das Profil ein!"));
    return;
  }
  // Finding the name in the profile's own record is no clash, so the description alone can be
  // changed. Without any match the pointer is now at the end of the file.
  if (positionOn(name) && m_profiles->RECNO() != recno) {
    ui::warningBox(this, QStringLiteral("Objektprofil-Eigenschaften"),
                   QStringLiteral("Der Name '") + name.trimmed() + QStringLiteral("' ist bereits vergeben!"));
    m_profiles->GOTO(recno);
    return;
  }
  // Must be settled before the new name is saved. If the current "Haus" were already renamed to
  // "Villa", storedCurrentProfile() would no longer find "Haus" and answer "Standard", and the
  // registry would not follow.
  const bool wasCurrent = oldName == storedCurrentProfile();
  // The duplicate check may have left the pointer at the end of the file, and the fields have to
  // go into the edited record.
  m_profiles->GOTO(recno);
  m_profiles->FIELDPUT(QStringLiteral("PNAME"), name);
  m_profiles->FIELDPUT(QStringLiteral("INFO"), dialog.PROFILINFO());
  if (m_profiles->SAVERECORD() && wasCurrent && name != oldName) {
    // The stored current profile follows its new name; when it cannot, the
    // profile keeps its old one, or every program would fall back to the
    // standard profile without a word.
    if (!writeCurrentProfile(name)) {
      // Fetched before the record is saved again, so that the text belongs to the failed registry
      // write.
      const QString reason = RegistryLastError();
      m_profiles->FIELDPUT(QStringLiteral("PNAME"), oldName);
      if (m_profiles->SAVERECORD())
        ui::warningBox(this, QStringLiteral("Objektprofil-Eigenschaften"),
                       QStringLiteral("Ich konnte den neuen Namen des aktuellen Profils nicht speichern! Das Profil "
                                      "heißt weiter ") +
                           oldName + QStringLiteral(".\r\n") + reason);
    } else if (m_current == oldName) {
      // The label follows only if this window was showing the renamed profile as the current one.
      m_current = name;
      m_ui->FTAKTPROFIL->setText(QStringLiteral("Aktuelles Profil:\r\n") + m_current);
    }
  }
  fillList();
  m_profiles->GOTO(recno);
  m_ui->FTINFO->setText(fieldTrimmed(QStringLiteral("INFO")));
  // The name comes from the record and not from the dialog, since the rename may have been taken
  // back.
  selectEntry(fieldTrimmed(QStringLiteral("PNAME")));
  CHKPBLOESCHEN();
}

// The order is: check, ask, lock the entry, delete it, erase the table, then remove its index and
// memo files. If the table cannot be erased, the entry is recalled under the same lock. Whatever
// the outcome after the question is answered with yes, the list is filled again and the standard
// profile selected.
void WDTAOBJEKTPROFIL::PBLOESCHEN() {
  const QString name = selectedName();
  if (name.trimmed().isEmpty()) return;
  // checked again now: another window may have made it current meanwhile
  if (name == storedCurrentProfile() || name.compare(QLatin1String("STANDARD"), Qt::CaseInsensitive) == 0) {
    ui::warningBox(this, QStringLiteral("Profil löschen"),
                   QStringLiteral("Das Profil ") + name +
                       QStringLiteral(" ist das aktuelle oder das Standardprofil und kann nicht gelöscht werden!"));
    CHKPBLOESCHEN();
    return;
  }
  // No is the preset answer, so a hasty Enter deletes nothing.
  if (ui::messageBox({this, QStringLiteral("Profil löschen"),
                      QStringLiteral("Wollen Sie das Profil ") + name.trimmed() + QStringLiteral("\r\nwirklich löschen?"),
                      ui::BoxIcon::Warning, ui::BoxButtons::YesNo, ui::IDNO}) != ui::IDYES)
    return;
  // If the entry has gone since the list was filled, nothing is deleted and the view is only
  // refreshed.
  if (positionOn(name)) {
    // a DATEI that names no table of the work folder: the entry goes, no file
    const QString base = tableName();
    const QString refusal = tableRefusal();
    // The lock is held from here until the table is gone or the entry recalled, and each path that
    // got it releases it.
    if (!m_profiles->RLOCK()) {
      ui::warningBox(this, QStringLiteral("Profil löschen"),
                     QStringLiteral("Der Eintrag des Profils ") + name +
                         QStringLiteral(" ist von einem anderen Arbeitsplatz gesperrt. Ich habe nichts gelöscht."));
    } else if (!m_profiles->DELETE()) {
      // The entry goes first: a profile whose entry stays never loses its table.
      ui::warningBox(this, QStringLiteral("Profil löschen"),
                     QStringLiteral("Ich kann das Profil ") + name + QStringLiteral(" nicht löschen: ") +
                         m_profiles->lastError());
      m_profiles->UNLOCK();
    } else if (!refusal.isEmpty()) {
      m_profiles->UNLOCK();
      ui::warningBox(this, QStringLiteral("Profil löschen"),
                     refusal + QStringLiteral("\r\nIch habe nur den Eintrag des Profils gelöscht und keine Datei "
                                              "angerührt."));
    } else {
      const QString folder = MyServer::workFolder();
      const QString table = winpath::resolveCase(folder + base + QStringLiteral(".DBF"));
      // With a blank base the path would be the folder followed by a bare ".DBF", so neither the
      // table nor the side files are touched. A named table whose file is missing keeps `erased`
      // true, and its leftover side files are still removed.
      bool erased = !base.isEmpty(); // blank: a profile without a table
      if (erased && QFile::exists(table)) {
        try {
          // refused while a window, process or workstation has the table open
          xbase::Table::erase(QFile::encodeName(table).toStdString());
        } catch (const xbase::Error& e) {
          // Also keeps the index and memo files below, which the table still needs when it stays.
          erased = false;
          QString text = QStringLiteral("Ich kann das Profil ") + name + QStringLiteral(" nicht löschen: ") +
                         (e.kind() == xbase::Error::Kind::Locked
                              ? QStringLiteral("seine Tabelle %1 ist in einem Fenster, einem anderen Programm "
                                               "oder an einem anderen Arbeitsplatz geöffnet.")
                                    .arg(base)
                              : errortext::engineErrorText(e, table));
          // the profile stays as it was, entry and table
          if (!m_profiles->RECALL())
            text += QStringLiteral("\r\nSein Eintrag bleibt gelöscht (") + m_profiles->lastError() +
                    QStringLiteral("); die Tabelle %1 liegt unverändert im Arbeitsverzeichnis.").arg(base);
          ui::warningBox(this, QStringLiteral("Profil löschen"), text);
        }
      }
      // For CVNT0007 these are CVNT0007.NTX, CVNT0007.CDX and CVNT0007.FPT. A table need not have
      // all of them, so the answer of remove() is not looked at.
      if (erased)
        for (const char* ext : {".NTX", ".CDX", ".FPT"})
          QFile::remove(winpath::resolveCase(folder + base + QLatin1String(ext)));
      m_profiles->UNLOCK();
    }
  }
  m_profiles->COMMIT();
  fillList();
  positionOn(kStandard);
  m_ui->FTINFO->setText(fieldTrimmed(QStringLiteral("INFO")));
  selectEntry(kStandard);
  CHKPBLOESCHEN();
}

// The registry is written first, and only when that succeeds do the window, the designation server
// and AutoCAD follow. A refused table or a failed write leaves them all on the profile they had.
void WDTAOBJEKTPROFIL::PBAKTUELL() {
  const QString name = selectedName();
  if (name.isEmpty()) return;
  positionOn(name);
  // every program would use the standard profile in its place
  if (const QString refusal = tableRefusal(); !refusal.isEmpty())
    return ui::warningBox(this, QStringLiteral("Objektprofil"),
                          refusal + QStringLiteral("\r\nAktuell bleibt das Profil ") + m_current + QLatin1Char('.'));
  if (!writeCurrentProfile(fieldTrimmed(QStringLiteral("PNAME")))) {
    // Nothing changes: the registry, this window and the programs that
    // read the current profile keep the one they had.
    ui::warningBox(this, QStringLiteral("Objektprofil"),
                   QStringLiteral("Ich konnte das Profil ") + name +
                       QStringLiteral(" nicht als aktuelles Profil speichern! Aktuell bleibt das Profil ") + m_current +
                       QStringLiteral(".\r\n") + RegistryLastError());
    return;
  }
  // Off while the other programs are called, so the window cannot be closed with this button in
  // the meantime.
  m_ui->PBOK->setEnabled(false);
  m_current = name;
  CHKPBLOESCHEN();
  REFRESHINFOS();
  // The profile's table is asked for after the registry write, so that the new choice counts.
  // AutoCAD gets its command only when the server could be reached; the blank at the end completes
  // the input on its command line.
  if (reopenDesignationServer(GetCurrentProfile(true))) ACADSENDCOMMAND(QStringLiteral("(34:SYMB_UPDATE NIL) "));
  m_ui->PBOK->setEnabled(true);
}

void WDTAOBJEKTPROFIL::PBOK() { ENDWINDOW(); }

void WDTAOBJEKTPROFIL::PBJOIN() {
  // The join dialog works on this window's own open list, so it shares its record pointer.
  WDLGOBJPROFJOIN dialog(this, m_profiles);
  dialog.SHOW();
}

// The growth is measured from the design size and not from the last size, so repeated resizing
// adds up no error. A form designed at 400 x 300 and now 460 x 320 passes on 60 and 20.
void WDTAOBJEKTPROFIL::resizeEvent(QResizeEvent* event) {
  MyDataWindow::resizeEvent(event);
  const QSize design = designSize();
  const QSize now = form()->size();
  APPLYDYNLAYOUT(now.width() - design.width(), now.height() - design.height());
}

// Uses a running server if there is one and starts one otherwise. True says that the server was
// reached; the result of OPENSERVER itself is not examined.
bool reopenDesignationServer(const QString& tableFile) {
  automation::Result bound = automation::getActiveObject(QStringLiteral("CVFSServ.Application"));
  if (!bound.ok()) bound = automation::createObject(QStringLiteral("CVFSServ.Application"));
  if (!bound.ok()) return false;
  automation::Object::from(bound.value).invoke(QStringLiteral("OPENSERVER"), {tableFile});
  return true;
}

void registerProfileWindows() {
  ui::registerWindowClass(QStringLiteral("WDTAOBJEKTPROFIL"), [](QWidget* owner) -> QWidget* {
    auto* window = new WDTAOBJEKTPROFIL(owner);
    // Nobody keeps the pointer for deletion: closing the window deletes it, and its destructor
    // then closes the profile list.
    window->setAttribute(Qt::WA_DeleteOnClose);
    ui::centreOver(window, owner);
    window->show();
    return window;
  });
  // Each call of the factory makes a fresh dialog, which belongs to the upgrade that asked for it.
  setStructureUpgradeProgressFactory([] { return std::make_unique<UpgradeProgressDialog>(); });
}

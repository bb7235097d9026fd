#include "project/window/tab_info.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>

#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/wdlgauswahl.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_server/valueconvert.h"
#include "lib/kv_server/dbbufferedserver.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "project/database/projectnames.h"
#include "project/wizard/choosefolder.h"
#include "ui_TAB_INFO.h"

namespace {

// The directory fields in the order the drive and base-directory commands
// take them, with the labels the page shows them under.
const QList<QPair<QString, QString>> kDirectories = {
    {QStringLiteral("Z_PFAD"), QStringLiteral("Zeichnungen")}, {QStringLiteral("R_PFAD"), QStringLiteral("Rasterdaten")},
    {QStringLiteral("S_PFAD"), QStringLiteral("Sachdaten")},   {QStringLiteral("T_PFAD"), QStringLiteral("Texte")},
    {QStringLiteral("M_PFAD"), QStringLiteral("Multimedia")},  {QStringLiteral("K_PFAD"), QStringLiteral("Tabellen")}};

const QString kCaption = QStringLiteral("Projektänderungen");
const QString kFolderTitle = QStringLiteral("Bitte Verzeichnis wählen");

TAB_INFO::FolderChooser& folderChooser() {
  static TAB_INFO::FolderChooser chooser = CHOOSEFOLDER;
  return chooser;
}

QString chooseFolder(const QString& title, const QString& current) {
  return folderChooser() ? folderChooser()(title, current) : QString();
}

} // namespace

TAB_INFO::FolderChooser TAB_INFO::setFolderChooser(FolderChooser chooser) {
  FolderChooser previous = folderChooser();
  folderChooser() = chooser ? std::move(chooser) : FolderChooser(CHOOSEFOLDER);
  return previous;
}

QStringList ALLDRIVES() {
  // C: is the file system's root; the other letters exist where the drive
  // table maps them to a folder that is there.
  QStringList mapped;
  for (auto hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    for (const QString& name : registry::valueNames(hive, QString::fromLatin1(winpath::kDriveTableKey)))
      if (name.size() == 2 && name[1] == QLatin1Char(':') && name[0].isLetter()) mapped << name.toUpper();
  QStringList drives;
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const QString drive = QChar::fromLatin1(letter) + QStringLiteral(":");
    if (letter == 'C' && !mapped.contains(drive)) {
      drives << drive;
      continue;
    }
    if (mapped.contains(drive) && QFileInfo(winpath::toNative(drive + QLatin1Char('\\'))).isDir()) drives << drive;
  }
  return drives;
}

TAB_INFO::TAB_INFO(QWidget* owner, DataSource* server, const QString& library)
    : MYDATATABWINDOW(owner, server), m_ui(new Ui::TAB_INFO), m_library(library) {
  m_ui->setupUi(form());
  ui::applyDialogUnits(form());
  form()->setMinimumSize(form()->size());
  setWindowTitle(QStringLiteral("Tabseite_Info"));
  setDesignSize(form()->size());
  // The description grows with the page; its button keeps to the corner.
  REGISTERDYNCONTROL(m_ui->GB_INFO, WIDTH);
  REGISTERDYNCONTROL(m_ui->GB_INFO, HEIGHT);
  REGISTERDYNCONTROL(m_ui->INFO, WIDTH);
  REGISTERDYNCONTROL(m_ui->INFO, HEIGHT);
  REGISTERDYNCONTROL(m_ui->PB_CHANGEINFO, X);
  REGISTERDYNCONTROL(m_ui->PB_CHANGEINFO, Y);
  bindControls();
  POSTINIT();
}

TAB_INFO::~TAB_INFO() { delete m_ui; }

void TAB_INFO::POSTINIT() {
  m_ui->PB_CHANGE->setEnabled(false);
  m_ui->PB_CHANGEINFO->setEnabled(false);
}

QVariant TAB_INFO::fieldGet(const QString& field) const { return SERVER() ? SERVER()->FIELDGET(field) : QVariant(); }

void TAB_INFO::fieldPut(const QString& field, const QVariant& value) { FIELDPUT(field, value); }

void TAB_INFO::EDITCHANGE(QWidget* control) {
  if (SERVER()) {
    if (control == m_ui->INFO) m_ui->PB_CHANGEINFO->setEnabled(true);
    else m_ui->PB_CHANGE->setEnabled(true);
  }
  MYDATATABWINDOW::EDITCHANGE(control);
}

void TAB_INFO::chooseDirectory(const QString& field) {
  auto* edit = form()->findChild<QLineEdit*>(field);
  const QString chosen = chooseFolder(kFolderTitle, edit ? edit->text() : QString());
  if (chosen.isEmpty()) return;
  QString stored = chosen;
  if (!stored.endsWith(QLatin1Char('\\'))) stored += QLatin1Char('\\');
  // A folder its field cannot hold is refused (told by the box), and
  // nothing changes.
  if (!SERVER() || !FIELDPUT(field, stored)) return;
  // The control shows the folder as the dialog gave it; its change counts
  // as an edit of the control.
  if (edit) edit->setText(chosen);
  EDITCHANGE(edit);
}

void TAB_INFO::changeAllDirectories(const std::function<QString(const QString&)>& change, const QString& caption) {
  if (!SERVER()) return;
  // The record is saved whole, with the name as typed: one the page's save
  // would refuse stops the command before anything changes.
  if (!nameAcceptable()) return;
  QStringList left;
  for (const auto& [field, label] : kDirectories) {
    const QString stored = SERVER()->FieldGetTrim(field);
    const QString changed = change(stored);
    if (changed.isEmpty()) {
      left << label + QStringLiteral(": ") + (stored.isEmpty() ? QStringLiteral("(leer)") : stored);
      continue;
    }
    SERVER()->FIELDPUT(field, changed);
  }
  // Saved at once, without the warning and without the stamp.
  saveRecord();
  refreshControls();
  if (!left.isEmpty())
    ui::infoBox(this, caption,
                QStringLiteral("Diese Verzeichnisse habe ich nicht geändert, weil sie kein Laufwerk und kein "
                               "Basisverzeichnis nennen (Netzwerkpfad oder leer):\r\n") +
                    left.join(QStringLiteral("\r\n")));
}

void TAB_INFO::PBCHANGEDRIVE() {
  const QStringList drives = ALLDRIVES();
  if (drives.isEmpty()) return;
  wdlgAuswahl choice(this, QStringLiteral("Neues Laufwerk wählen"), drives);
  if (choice.Show() != 1) return;
  const QString drive = choice.Auswahl().left(2);
  if (drive.size() != 2) return;
  changeAllDirectories(
      [&drive](const QString& path) {
        // Only a path that begins with a drive letter has one to replace.
        if (path.size() < 2 || path[1] != QLatin1Char(':') || winpath::isUnc(path)) return QString();
        return drive + path.mid(2);
      },
      QStringLiteral("Neues Laufwerk wählen"));
}

void TAB_INFO::PBCHANGEDIR() {
  const QString chosen = chooseFolder(kFolderTitle, QString());
  if (chosen.isEmpty()) return;
  QString base = chosen;
  if (base.endsWith(QLatin1Char('\\'))) base.chop(1);
  changeAllDirectories(
      [&base](const QString& path) {
        if (path.isEmpty() || winpath::isUnc(path)) return QString();
        // The top directory below the drive gives way to the chosen folder.
        const qsizetype slash = path.indexOf(QLatin1Char('\\'), 4);
        return slash < 0 ? path : base + path.mid(slash);
      },
      QStringLiteral("Basisverzeichnis ändern"));
}

void TAB_INFO::CHANGEDATETIMEUSER() {
  if (!SERVER()) return;
  // The stamp tells who saved last: it goes over another workstation's
  // stamp without a question (the edits themselves are compared).
  const QList<std::pair<QString, QVariant>> stamp{
      {QStringLiteral("LASTWRITE"), QDate::currentDate()},
      {QStringLiteral("LASTTIME"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))},
      {QStringLiteral("BEARBEITER"), ComputerName().left(20)},
      {QStringLiteral("BEARB_NAME"), GetWinUser().left(20)}};
  auto* buffered = qobject_cast<dbBufferedServer*>(SERVER());
  for (const auto& [field, value] : stamp)
    if (buffered) buffered->FIELDSTAMP(field, value);
    else SERVER()->FIELDPUT(field, value);
}

bool TAB_INFO::saveRecord() {
  // The name is stored trimmed, as the new-project wizard stores it: the
  // project is opened by its trimmed name, and only a stored name without
  // blanks around it is found so.
  const QString typed = SERVER()->FIELDGET(QStringLiteral("P_NAME")).toString();
  QString kept = typed;
  while (kept.endsWith(QLatin1Char(' '))) kept.chop(1); // the field's padding
  if (kept != typed.trimmed()) SERVER()->FIELDPUT(QStringLiteral("P_NAME"), typed.trimmed());
  if (!SERVER()->SAVERECORD()) return false;
  // The project explorer shows the project as stored: its name, its time.
  if (auto* shell = qobject_cast<MYSHELLWINDOW*>(window())) shell->setPROJEKTCHANGED(true);
  return true;
}

bool TAB_INFO::nameAcceptable() {
  const QString name = SERVER()->FieldGetTrim(QStringLiteral("P_NAME"));
  // Only a rename is checked. The name as stored never stops an edit of the
  // other fields: an earlier version or an older project table may have
  // allowed it, and the project's folders were made long ago.
  if (const auto* buffered = qobject_cast<const dbBufferedServer*>(SERVER());
      buffered && !buffered->APPENDPENDING() &&
      name.trimmed() == buffered->storedValue(QStringLiteral("P_NAME")).toString().trimmed())
    return true;
  if (name.trimmed().isEmpty()) {
    ui::warningBox(this, kCaption, QStringLiteral("Bitte geben Sie einen Projektnamen ein!"));
    return false;
  }
  // A name the new-project wizard refuses is refused here too.
  if (const QString refusal = projectNameRefusal(name.trimmed()); !refusal.isEmpty()) {
    ui::warningBox(this, kCaption, refusal);
    return false;
  }
  // Projects are opened by their upper-cased, trimmed name: a second
  // project of that name could never be opened again.
  auto* table = qobject_cast<dbGeneralDBServer*>(SERVER());
  if (!table) return true;
  const QString key = dbUpper(name.trimmed());
  const int here = table->RECNO();
  bool taken = false;
  for (int recno : table->recordNumbers()) {
    if (recno == here) continue;
    const QString other = table->valueAt(recno, table->FIELDPOS(QStringLiteral("P_NAME"))).toString();
    if (dbUpper(other.trimmed()) == key) {
      taken = true;
      break;
    }
  }
  if (taken)
    ui::warningBox(this, QStringLiteral("Neues Projekt"),
                   QStringLiteral("Das Projekt >") + name +
                       QStringLiteral("< existiert bereits! Wählen Sie im Menü 'Projekt öffnen' oder geben "
                                      "Sie einen anderen Projektnamen ein!"));
  return !taken;
}

void TAB_INFO::PB_CHANGE() {
  if (!SERVER()) return;
  const int answer = ui::yesNoBox(
      this, kCaption,
      QStringLiteral("Eine Änderung der Projektverzeichnisse führt möglicherweise dazu, daß Ihre bisher erzeugten "
                     "Daten nicht mehr gefunden werden!\r\nWollen Sie die Änderungen trotzdem speichern?"));
  if (answer != ui::IDYES) {
    SERVER()->REFRESH();
    refreshControls();
    m_ui->PB_CHANGE->setEnabled(false);
    return;
  }
  // A refused name or a refused lock keeps the edits and the button.
  if (!nameAcceptable()) return;
  CHANGEDATETIMEUSER();
  if (!saveRecord()) {
    refreshControls();
    return;
  }
  refreshControls();
  m_ui->PB_CHANGE->setEnabled(false);
  const int close = ui::yesNoBox(this, kCaption,
                                 QStringLiteral("Die Änderungen in der Projektverzeichnis-Struktur werden erst beim "
                                                "nächsten Öffnen des Projektes wirksam!\r\nSoll ich das Projekt jetzt "
                                                "schliessen?"));
  // The shell window holds the project window in its work area.
  if (close == ui::IDYES)
    if (auto* shell = qobject_cast<MYSHELLWINDOW*>(window())) shell->CLOSEPROJEKT();
}

bool TAB_INFO::STORE() {
  if (!SERVER()) return false;
  if (!nameAcceptable()) return false;
  CHANGEDATETIMEUSER();
  const bool saved = saveRecord();
  refreshControls();
  return saved;
}

void TAB_INFO::PB_CHANGEINFO() {
  if (STORE()) m_ui->PB_CHANGEINFO->setEnabled(false);
}

void TAB_INFO::showEvent(QShowEvent* event) {
  MYDATATABWINDOW::showEvent(event);
  applyButtonPictures();
}

void TAB_INFO::applyButtonPictures() {
  const QString native = winpath::toNative(gcDBKPath + QStringLiteral("DIRSEL.BMP"));
  const QPixmap picture = QFileInfo(native).isFile() ? QPixmap(native) : QPixmap();
  for (QPushButton* b : {m_ui->PBSUCHEZ_PFAD, m_ui->PBSUCHER_PFAD, m_ui->PBSUCHES_PFAD, m_ui->PBSUCHET_PFAD,
                         m_ui->PBSUCHEK_PFAD, m_ui->PBSUCHEM_PFAD}) {
    if (picture.isNull()) {
      b->setIcon(QIcon());
      b->setText(QStringLiteral("..."));
      continue;
    }
    b->setText(QString());
    b->setIcon(QIcon(picture.scaled(b->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    b->setIconSize(b->size());
  }
}

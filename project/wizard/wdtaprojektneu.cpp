/*
 * Runs an eight-step wizard that collects a project's name, six folders and an information text,
 * writes them as one record and creates the folders. The step in m_page drives it: PB_WEITER
 * checks the line edit, stores its text and proposes the next value, and PB_BACK shows the stored
 * one again. One line edit serves steps 1 to 7, so accepted values live in members. Nothing is
 * written to the table before PB_FERTIG, which appends the record under the file lock, makes the
 * folders from it and hands the name to the shell.
 */
#include "project/wizard/wdtaprojektneu.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QTime>

#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/fieldedit.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "project/database/pm_db.h"
#include "project/database/projectnames.h"
#include "project/wizard/choosefolder.h"
#include "resources/resourceimages.h"
#include "ui_WDTAPROJEKTNEU_VO.h"

namespace {

const QString kCaption = QStringLiteral("Neues Projekt");

struct Page {
  const char* title;
  const char* text;
};
// Indexed by m_page - 1: entry 0 is the name, 1 to 6 the folders, 7 the information text. The
// field names in pageField and the values in PB_BACK follow the same order, so a page moved here
// has to move there too.
const Page kPages[] = {
    {"Projektname", "Bitte geben Sie im Eingabefeld den Namen für Ihr neues Civitect Projekt ein!"},
    {"Verzeichnis für Zeichnungen",
     "Bitte geben Sie im Eingabefeld das Verzeichnis an, in dem die Zeichnungen für dieses Projekt gespeichert "
     "werden sollen.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auf Ihrem PC auswählen!"},
    {"Verzeichnis für Rasterdaten",
     "Bitte geben Sie im Eingabefeld das Verzeichnis an, in dem Rasterdaten für dieses Projekt gespeichert werden "
     "sollen.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auf Ihrem PC auswählen!"},
    {"Verzeichnis für Sachdaten",
     "Bitte geben Sie im Eingabefeld das Verzeichnis an, in dem Sachdaten für dieses Projekt gespeichert werden "
     "sollen.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auf Ihrem PC auswählen!"},
    {"Verzeichnis für Texte und Schriftverkehr",
     "Bitte geben Sie das Verzeichnis an, in dem Texte für dieses Projekt gespeichert werden.Sie können das "
     "Verzeichnis auch mit dem Button 'Suchen...' auswählen!\r\nCivitect wird die Daten aus diesem Verzeichns im "
     "Projektmanager anzeigen. Sie können bequem Ihr Textvearbeitungsprogramm direkt aus Civitect heraus starten "
     "und diese Daten bearbeiten!"},
    {"Verzeichnis für Tabellen",
     "Bitte geben Sie das Verzeichnis an, in dem Tabellen für dieses Projekt gespeichert werden.Sie können das "
     "Verzeichnis auch mit dem Button 'Suchen...' auswählen!\r\nCivitect wird die Daten aus diesem Verzeichns im "
     "Projektmanager anzeigen. Sie können bequem Ihr Tabellenkalkulationsprogramm direkt aus Civitect heraus "
     "starten und diese Daten bearbeiten!"},
    {"Verzeichnis für Multimedia-Daten",
     "Bitte geben Sie das Verzeichnis an, in dem Multimedia-Daten (z.B. Animationen, Videofilme) gespeichert "
     "werden.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auswählen!"},
    {"Projektinformationen", ""},
};

} // namespace

WDTAPROJEKTNEU::WDTAPROJEKTNEU(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdtaProjektNeu_VO"), false), m_ui(new Ui::WDTAPROJEKTNEU_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdtaProjektNeu_VO"));
  prepareForm();
  CENTER();
  BUTTONSHOW();
  REFRESHINFOTEXT();
  m_ui->PB_WEITER->setEnabled(false);
  // the project table of the work folder, whatever the process's current folder
  m_table = new PM_DB;
  m_table->setParent(this);
  m_table->SETORDER(QStringLiteral("PROJEKTE"));
  m_ui->FT_PROJEKTNAME->setText(QStringLiteral("Namenlos"));
  setWindowIcon(ResourceIcon(QStringLiteral("ICONEU_VO")));
  m_ui->MLE_INFO->hide();
  // textChanged also fires for setText, so proposals and chosen folders switch the button just as
  // typing does.
  connect(m_ui->SLE_NEU, &QLineEdit::textChanged, this, &WDTAPROJEKTNEU::EDITCHANGE);
  // the edits take no letter the project table cannot store (the line's
  // field follows the page, REFRESHINFOTEXT); the widths are checked when a
  // page is left
  limitToField(m_ui->MLE_INFO, QStringLiteral("INFO"), 0);
  m_ui->SLE_NEU->setFocus();
}

WDTAPROJEKTNEU::~WDTAPROJEKTNEU() {
  closeTable();
  delete m_ui;
}

QString WDTAPROJEKTNEU::SLE_NEU() const { return m_ui->SLE_NEU->text(); }

void WDTAPROJEKTNEU::typeText(const QString& text) {
  m_ui->SLE_NEU->setText(text);
}

void WDTAPROJEKTNEU::EDITCHANGE() { m_ui->PB_WEITER->setEnabled(!m_ui->SLE_NEU->text().isEmpty()); }

// Reads m_page, so it must run after the step has changed. Steps 2 to 7 offer the folder choice;
// step 8 swaps the next button for the finish button, which also becomes the default.
void WDTAPROJEKTNEU::BUTTONSHOW() {
  m_ui->PB_WEITER->setVisible(m_page < 8);
  m_ui->PB_FERTIG->setVisible(m_page == 8);
  m_ui->PB_BACK->setEnabled(m_page > 1);
  m_ui->PB_SUCHEN->setVisible(m_page >= 2 && m_page <= 7);
  (m_page == 8 ? m_ui->PB_FERTIG : m_ui->PB_WEITER)->setDefault(true);
}

// Ties the line edit to the field of the current step. Step 8 is left out because its text goes
// into MLE_INFO, which the constructor ties to INFO.
void WDTAPROJEKTNEU::REFRESHINFOTEXT() {
  if (m_page >= 1 && m_page <= 7) limitToField(m_ui->SLE_NEU, pageField(), 0);
  if (m_page >= 1 && m_page <= 8) {
    m_ui->GB_PROJEKTNEU->setTitle(QString::fromUtf8(kPages[m_page - 1].title));
    m_ui->FT_INFO->setText(QString::fromUtf8(kPages[m_page - 1].text));
  } else {
    m_ui->GB_PROJEKTNEU->setTitle(QStringLiteral("x"));
    m_ui->FT_INFO->setText(QStringLiteral("Diese Seite existiert nicht!"));
  }
}

void WDTAPROJEKTNEU::showEditPage(bool edit) {
  m_ui->FT_INFO->setVisible(edit);
  m_ui->SLE_NEU->setVisible(edit);
  m_ui->PB_SUCHEN->setVisible(edit && m_page >= 2 && m_page <= 7);
  m_ui->MLE_INFO->setVisible(!edit);
}

// Swaps the last folder name only when it equals `from` exactly, case included: C:\Bau\Nord\CAD
// with CAD and SACHDAT gives C:\Bau\Nord\SACHDAT, while D:\Plan, C:\Bau\cad or a path ending in a
// backslash comes back unchanged.
QString WDTAPROJEKTNEU::replaceLastPart(const QString& folder, const QString& from, const QString& to) {
  const qsizetype at = folder.lastIndexOf(QLatin1Char('\\'));
  if (at >= 0 && folder.mid(at + 1) == from) return folder.left(at) + QLatin1Char('\\') + to;
  return folder;
}

// Turns the typed text into the form the record keeps. The members hold the text as typed;
// folderFits checks this result and PB_FERTIG writes it, so both have to go through here or the
// check would not cover what is stored.
QString WDTAPROJEKTNEU::storedFolder(const QString& text) {
  QString folder = text.trimmed();
  if (folder.startsWith(QLatin1Char('/'))) folder = winpath::toWindows(folder); // typed the native way
  return MAKEABSOLUTEPATH(folder);
}

// The bound keeps the index inside the eight names whatever m_page holds: 0 would give P_NAME and
// 9 would give INFO.
QString WDTAPROJEKTNEU::pageField() const {
  static const char* const fields[] = {"P_NAME", "Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD", "INFO"};
  return QString::fromLatin1(fields[qBound(1, m_page, 8) - 1]);
}

bool WDTAPROJEKTNEU::lettersFit(const QString& text) {
  const QString refusal = textRefusal(pageField(), 0, text);
  if (refusal.isEmpty()) return true;
  ui::warningBox(this, kCaption, refusal);
  return false;
}

bool WDTAPROJEKTNEU::folderFits(const QString& text) {
  const QString refusal = projectFolderRefusal(pageField(), storedFolder(text));
  if (refusal.isEmpty()) return true;
  ui::warningBox(this, kCaption, refusal);
  return false;
}

bool WDTAPROJEKTNEU::nameAcceptable(const QString& name) {
  if (name.isEmpty()) {
    ui::warningBox(this, kCaption, QStringLiteral("Bitte geben Sie einen Projektnamen ein!"));
    return false;
  }
  if (const QString refusal = projectNameRefusal(name); !refusal.isEmpty()) {
    ui::warningBox(this, kCaption, refusal);
    return false;
  }
  if (nameTaken(name)) {
    warnNameTaken(name);
    return false;
  }
  return true;
}

void WDTAPROJEKTNEU::warnNameTaken(const QString& name) {
  ui::warningBox(this, kCaption,
                 QStringLiteral("Das Projekt >") + name +
                     QStringLiteral("< existiert bereits! Wählen Sie im Menü 'Projekt öffnen' oder geben ") +
                     QStringLiteral("Sie einen anderen Projektnamen ein!"));
}

// Without an open table the answer is false, so step 1 lets the name pass; PB_FERTIG then stops at
// its own table check. The key is trimmed and upper-cased: " nord " is sought as NORD.
bool WDTAPROJEKTNEU::nameTaken(const QString& name) {
  if (!m_table || !m_table->USED()) return false;
  m_table->SETORDER(QStringLiteral("PROJEKTE"));
  return m_table->SEEKEXACT(dbUpper(name.trimmed()));
}

void WDTAPROJEKTNEU::PB_WEITER() {
  const QString text = m_ui->SLE_NEU->text();
  if (text.isEmpty() || m_page >= 8) return;
  // A refused check returns before the member is set and before ++m_page, so the step stays as it
  // was and the user can correct the line.
  switch (m_page) {
  case 1: {
    const QString name = text.trimmed();
    if (!nameAcceptable(name)) return;
    m_name = name;
    m_proposal = name;
    m_ui->FT_PROJEKTNAME->setText(name);
    if (m_drawings.isEmpty()) {
      const QString base = Class_HKCU().GETSTRING(kExtrasKey, QStringLiteral("PROJEKT_PFAD"));
      m_proposal = (base.isEmpty() ? gcStartDrive : base) + name + QStringLiteral("\\CAD");
    } else {
      m_proposal = m_drawings;
    }
    m_ui->SLE_NEU->setText(m_proposal);
    break;
  }
  case 2:
    if (!folderFits(text)) return;
    m_drawings = text;
    // The raster data is offered the drawings folder itself, so two fields may hold the same
    // folder; MAKEPROJEKTPATHS allows for that.
    m_ui->SLE_NEU->setText(m_raster.isEmpty() ? m_drawings : m_raster);
    break;
  case 3:
    if (!folderFits(text)) return;
    m_raster = text;
    // From here each folder is derived from the one before: C:\Bau\Nord\CAD leads to SACHDAT, then
    // TEXTE, TABELLEN and MULTIMEDIA beside it. A folder accepted earlier takes precedence over
    // the derived one.
    m_proposal = m_attributes.isEmpty() ? replaceLastPart(m_raster, QStringLiteral("CAD"), QStringLiteral("SACHDAT"))
                                        : m_attributes;
    m_ui->SLE_NEU->setText(m_proposal);
    break;
  case 4:
    if (!folderFits(text)) return;
    m_attributes = text;
    m_proposal = m_texts.isEmpty() ? replaceLastPart(m_attributes, QStringLiteral("SACHDAT"), QStringLiteral("TEXTE"))
                                   : m_texts;
    m_ui->SLE_NEU->setText(m_proposal);
    break;
  case 5:
    if (!folderFits(text)) return;
    m_texts = text;
    m_proposal = m_tables.isEmpty() ? replaceLastPart(m_texts, QStringLiteral("TEXTE"), QStringLiteral("TABELLEN"))
                                    : m_tables;
    m_ui->SLE_NEU->setText(m_proposal);
    break;
  case 6:
    if (!folderFits(text)) return;
    m_tables = text;
    m_proposal = m_media.isEmpty() ? replaceLastPart(m_tables, QStringLiteral("TABELLEN"), QStringLiteral("MULTIMEDIA"))
                                   : m_media;
    m_ui->SLE_NEU->setText(m_proposal);
    break;
  case 7:
    if (!folderFits(text)) return;
    m_media = text;
    break;
  }
  ++m_page;
  BUTTONSHOW();
  REFRESHINFOTEXT();
  if (m_page == 8) {
    showEditPage(false);
    m_ui->MLE_INFO->setFocus();
  } else {
    m_ui->SLE_NEU->setFocus();
    m_ui->SLE_NEU->selectAll();
  }
}

void WDTAPROJEKTNEU::PB_BACK() {
  if (m_page <= 1) return;
  const int left = m_page;
  --m_page;
  BUTTONSHOW();
  REFRESHINFOTEXT();
  // Only the information text is taken over when going back; what stands in the line edit on steps
  // 2 to 7 is replaced by the stored value of the step before.
  if (left == 8) {
    m_info = m_ui->MLE_INFO->toPlainText();
    showEditPage(true);
  }
  const QString values[] = {m_name, m_drawings, m_raster, m_attributes, m_texts, m_tables, m_media};
  m_ui->SLE_NEU->setText(values[m_page - 1]);
  m_ui->SLE_NEU->setFocus();
}

void WDTAPROJEKTNEU::PB_SUCHEN() {
  const QString folder = CHOOSEFOLDER(QStringLiteral("Bitte Verzeichnis wählen"), m_ui->SLE_NEU->text());
  if (!folder.isEmpty()) m_ui->SLE_NEU->setText(folder);
}

void WDTAPROJEKTNEU::PB_FERTIG() {
  if (m_page != 8 || !m_table || !m_table->USED()) return;
  m_info = m_ui->MLE_INFO->toPlainText();
  if (!lettersFit(m_info)) return;
  // Another workstation may have taken the name since page 1: it is looked
  // at again under the table's lock, with the append, which another
  // workstation's wizard takes for its own.
  bool taken = false;
  const bool created = m_table->underFileLock([&] {
    // Both a taken name and a failed append return false, so `taken` tells them apart. The project
    // number is drawn after the append has succeeded, so neither case uses one up.
    if ((taken = nameTaken(m_name))) return false;
    if (!m_table->APPEND()) return false;
    m_table->FIELDPUT(QStringLiteral("P_NAME"), m_name);
    m_table->FIELDPUT(QStringLiteral("P_NR"), goZaehler ? goZaehler->NEWID(QStringLiteral("P_NR")) : 0);
    m_table->FIELDPUT(QStringLiteral("Z_PFAD"), storedFolder(m_drawings));
    m_table->FIELDPUT(QStringLiteral("T_PFAD"), storedFolder(m_texts));
    m_table->FIELDPUT(QStringLiteral("S_PFAD"), storedFolder(m_attributes));
    m_table->FIELDPUT(QStringLiteral("R_PFAD"), storedFolder(m_raster));
    m_table->FIELDPUT(QStringLiteral("K_PFAD"), storedFolder(m_tables));
    m_table->FIELDPUT(QStringLiteral("M_PFAD"), storedFolder(m_media));
    const QString computer = ComputerName();
    const QString user = GetWinUser();
    m_table->FIELDPUT(QStringLiteral("ERZEUGER"), computer);
    m_table->FIELDPUT(QStringLiteral("ERZ_NAME"), user);
    m_table->FIELDPUT(QStringLiteral("BEARBEITER"), computer);
    m_table->FIELDPUT(QStringLiteral("BEARB_NAME"), user);
    m_table->FIELDPUT(QStringLiteral("INFO"), m_info);
    m_table->FIELDPUT(QStringLiteral("FIRSTTIME"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    m_table->FIELDPUT(QStringLiteral("FIRSTWRITE"), QDate::currentDate());
    m_table->FIELDPUT(QStringLiteral("LASTTIME"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    m_table->FIELDPUT(QStringLiteral("LASTWRITE"), QDate::currentDate());
    // the record the table did not take is not left behind blank
    return m_table->COMMITAPPEND();
  });
  if (taken) return warnNameTaken(m_name);
  // the box names the project and the reason
  if (!created) return reportNotCreated(m_table->lastError());
  // Runs before closeTable because it reads the folders from the record just appended. Its result
  // is not used: the project exists by now, and a folder that could not be made has already been
  // reported.
  MAKEPROJEKTPATHS();
  closeTable();
  auto* shell = qobject_cast<MYSHELLWINDOW*>(parentWidget());
  if (shell) shell->setPROJEKTCHANGED(true);
  // Copied before close(): the wizard is registered with WA_DeleteOnClose, so its deletion is due
  // from then on, and the last step uses only the local name and shell.
  const QString name = m_name;
  ENDDIALOG(1);
  close();
  if (shell) shell->DATEIPROJEKTBEARBEITEN(name);
}

void WDTAPROJEKTNEU::reportNotCreated(const QString& reason) {
  ui::warningBox(this, kCaption,
                 QStringLiteral("Das Projekt ") + m_name + QStringLiteral(" konnte nicht angelegt werden!") +
                     (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
}

// Works on the record the table stands on. It goes on after a failure, so one unreachable folder
// does not keep the others from being made.
bool WDTAPROJEKTNEU::MAKEPROJEKTPATHS() {
  if (!m_table || !m_table->USED() || m_table->Eof()) return false;
  bool all = true;
  QStringList done;
  for (const char* field : {"Z_PFAD", "T_PFAD", "R_PFAD", "S_PFAD", "K_PFAD", "M_PFAD"}) {
    const QString folder = m_table->FieldGetTrim(QLatin1String(field));
    // Empty fields and folders already handled are skipped, without regard to case: with Z_PFAD
    // and R_PFAD both C:\Bau\Nord\CAD, the folder is made, or complained about, once.
    if (folder.isEmpty() || done.contains(folder, Qt::CaseInsensitive)) continue;
    done << folder;
    const QString native = winpath::toNative(folder);
    // mkpath creates missing parents and also succeeds for a folder that already exists, so
    // neither leads to the warning.
    if (!native.isEmpty() && QDir().mkpath(native)) continue;
    all = false;
    ui::warningBox(this, kCaption,
                   QStringLiteral("Das Verzeichnis ") + folder +
                       QStringLiteral(" konnte nicht angelegt werden!\r\nBitte legen Sie es selbst an oder ändern Sie "
                                      "es in den Projektinformationen."));
  }
  return all;
}

void WDTAPROJEKTNEU::PB_ABBRUCH() {
  closeTable();
  ENDDIALOG(0);
  close();
}

// Reached on finish, cancel, close and destruction, so more than once for one wizard; the USED
// test lets the later calls pass without effect.
void WDTAPROJEKTNEU::closeTable() {
  if (m_table && m_table->USED()) m_table->CLOSE();
}

void WDTAPROJEKTNEU::closeEvent(QCloseEvent* event) {
  closeTable();
  MyDialogWindow::closeEvent(event);
}

void registerProjectWizard() {
  ui::registerWindowClass(QStringLiteral("WDTAPROJEKTNEU"), [](QWidget* owner) -> QWidget* {
    auto* wizard = new WDTAPROJEKTNEU(owner);
    // Without this a closed wizard would stay in memory. The owner becomes the parent widget, and
    // PB_FERTIG opens the new project only if that is the shell window.
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->setWindowTitle(QStringLiteral("Civitect Projekt-Assistent"));
    wizard->SHOW();
    return wizard;
  });
}

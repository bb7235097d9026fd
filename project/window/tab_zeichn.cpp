/*
 * Lists the drawing files of a project folder and pairs them with records in a table that holds
 * their notes. Selecting a file narrows the table's scope to that drawing's records; the history
 * list is built from them, and the record the table stands on is the note shown. State shared by
 * the handlers is the selected name, the general note's record number and the table position. A
 * changed note therefore has to be saved before anything moves the table. Showing the page or a
 * change in the folder runs resync, which refills the list first and then adds missing records.
 * View, mask, sort order and note mode are kept in the registry.
 */
#include "project/window/tab_zeichn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "frame/globals/services.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbzeichn.h"
#include "lib/kv_class/mylistview.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/valueconvert.h"
#include "lib/kv_std/mydir.h"
#include "lib/kv_std/resstrings.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/radiogroup.h"
#include "platform/winpath/winpath.h"
#include "project/window/projectfilelist.h"
#include "resources/resourceimages.h"
#include "ui_TAB_ZEICHNUNGEN.h"

using namespace projectfiles;

namespace {

const QString kPageName = QStringLiteral("Zeichnungen");
// Used as both scope ends to make the table appear empty. Keys from tableKey begin with a
// right-aligned number, so none of them starts with X.
const QString kNoRecord = QStringLiteral("XXXXXXXXXXXXXXXXXX");
// tableKey pads or cuts the name to this width, so it has to agree with the name part of the
// table's index key.
constexpr int kNameWidth = 100; // Z_NAME
enum { TopScope = 0, BottomScope = 1 };

} // namespace

// ---------------------------------------------------------------- the form

TAB_ZEICHNUNGEN::TAB_ZEICHNUNGEN(QWidget* owner, DataSource* server)
    : MYDATATABWINDOW(owner, nullptr), m_ui(new Ui::TAB_ZEICHNUNGEN) {
  if (!server) {
    // Created only when no server is passed in, otherwise m_table stays null. Being a child of the
    // page, the table is deleted by Qt along with it.
    m_table = new dbZeichn();
    m_table->setParent(this);
    server = m_table;
  }
  m_ui->setupUi(form());
  ui::applyDialogUnits(form());
  // A drop-down list's dialog height counts its open list; closed it is as
  // high as one line.
  m_ui->CB_TYP->resize(m_ui->CB_TYP->width(), m_ui->CB_TYP->sizeHint().height());
  // Taken after the dialog units are applied and the combo box is shrunk, so the minimum and
  // design sizes describe the final layout.
  form()->setMinimumSize(form()->size());
  setDesignSize(form()->size());
  setWindowTitle(QStringLiteral("DataWindow Caption"));
  setWindowIcon(ResourceIcon(QStringLiteral("ICOPM_TEXTE")));
  // How the controls follow the page's size.
  REGISTERDYNCONTROL(m_ui->LV_DATEIEN, WIDTH);
  REGISTERDYNCONTROL(m_ui->LV_DATEIEN, HEIGHT);
  REGISTERDYNCONTROL(m_ui->GRB1, X);
  REGISTERDYNCONTROL(m_ui->GRB1, HEIGHT);
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->FTNAME, m_ui->CHKVORANSICHT, m_ui->LVDATUM, m_ui->RBGDETAIL,
                                                    m_ui->PB_NEU, m_ui->PB_BEARBEITEN, m_ui->PBFLAECHE, m_ui->OCXPREVIEW,
                                                    m_ui->PBZUORDNEN})
    REGISTERDYNCONTROL(w, X);
  REGISTERDYNCONTROL(m_ui->ZINFO, X);
  REGISTERDYNCONTROL(m_ui->ZINFO, HEIGHT);
  // These sit out of the way of vertical growth by following the page's height as well as its
  // width.
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->GB_TYP, m_ui->CB_TYP, m_ui->RBG_ANSICHT}) {
    REGISTERDYNCONTROL(w, X);
    REGISTERDYNCONTROL(w, Y);
  }
  Use(server);
}

// The Ui object is a plain struct and not a Qt child, so it needs its own delete. The derived
// destructor has already run by then and could still use it.
TAB_ZEICHNUNGEN::~TAB_ZEICHNUNGEN() { delete m_ui; }

QVariant TAB_ZEICHNUNGEN::CB_TYP() const { return m_ui->CB_TYP->currentText(); }
// Setting the text from code does not emit activated, so no new listing is started from here.
void TAB_ZEICHNUNGEN::setCB_TYP(const QVariant& v) { m_ui->CB_TYP->setCurrentText(v.toString()); }
QVariant TAB_ZEICHNUNGEN::RBG_ANSICHT() const { return m_ui->RBG_ANSICHT->value(); }
void TAB_ZEICHNUNGEN::setRBG_ANSICHT(const QVariant& v) { m_ui->RBG_ANSICHT->setValue(v.toString()); }
QVariant TAB_ZEICHNUNGEN::ZINFO() const { return m_ui->ZINFO->toPlainText(); }
void TAB_ZEICHNUNGEN::setZINFO(const QVariant& v) { m_ui->ZINFO->setPlainText(v.toString()); }
QVariant TAB_ZEICHNUNGEN::CHKVORANSICHT() const { return m_ui->CHKVORANSICHT->isChecked(); }
// setChecked does not emit clicked, so only the box changes here; m_previewOn, the registry value
// and the thumbnail follow a click on it.
void TAB_ZEICHNUNGEN::setCHKVORANSICHT(const QVariant& v) { m_ui->CHKVORANSICHT->setChecked(v.toBool()); }
QVariant TAB_ZEICHNUNGEN::RBGDETAIL() const { return m_ui->RBGDETAIL->value(); }
void TAB_ZEICHNUNGEN::setRBGDETAIL(const QVariant& v) { m_ui->RBGDETAIL->setValue(v.toString()); }

// ---------------------------------------------------------------- the page

TAB_ZEICHN::TAB_ZEICHN(QWidget* owner, const QString& library)
    : TAB_ZEICHNUNGEN(owner), m_files(new ProjectFileList(m_ui->LV_DATEIEN, this, true)), m_library(library) {
  SETPATHS();
  // The thumbnail control, registered once more when it is missing.
  m_preview = CREATEDWGTHUMBNAIL(m_ui->OCXPREVIEW, this);
  // Remembers whether the control could be created at all. m_preview is a QPointer and turns null
  // if the control is destroyed later, which is why SHOWVORANSICHT tests both.
  m_previewAvailable = m_preview;
  if (m_preview) {
    m_preview->setBackColor(0);
    m_preview->setBitmapBackColor(0);
    connect(m_preview, &cadwidgets::DwgThumbnail::DblClick, this, [this] { PB_BEARBEITEN(); });
  }
  m_ui->CB_TYP->addItems({QStringLiteral("*.*"), QStringLiteral("*.DWG"), QStringLiteral("*.DXF"), QStringLiteral("*.TCD")});
  m_ui->RBG_ANSICHT->setValue(QStringLiteral("1"));
  m_ui->PB_BEARBEITEN->setEnabled(false);
  m_ui->PBZUORDNEN->setEnabled(false);
  m_ui->PBFLAECHE->setEnabled(false);
  // Keeps the form's own label text, so CREATELISTVIEWITEMS can put it back when the selected
  // drawing disappears from the list.
  m_noDrawingText = m_ui->FTNAME->text();
  // Until a file is selected the table must show no record, or the note field would offer some
  // other drawing's note for editing.
  setNoScope();
  m_ui->LV_DATEIEN->ADDEXSTYLE(MyListView::FullRowSelect);
  m_ui->LVDATUM->setViewMode(MyListView::ReportView);
  m_ui->LVDATUM->reportView()->setRootIsDecorated(false);
  m_ui->LV_DATEIEN->reportView()->setRootIsDecorated(false);
  m_previewOn = RegistryReadInt(HKEY_CURRENT_USER, kTabZeichnungKey, QStringLiteral("Voransicht")) == 1;
  m_ui->CHKVORANSICHT->setChecked(m_previewOn);
  // Mode 1 shows the note of the date chosen in the history, mode 2 the drawing's general note.
  m_noteMode = RegistryReadInt(HKEY_CURRENT_USER, kTabZeichnungKey, QStringLiteral("Detailinfo"));
  m_ui->RBGDETAIL->setValue(QString::number(m_noteMode));
  m_startFile.clear();

  connect(m_files, &ProjectFileList::pressed, this, &TAB_ZEICHN::LISTVIEWMOUSEBUTTONDOWN);
  connect(m_files, &ProjectFileList::doubleClicked, this, &TAB_ZEICHN::LISTVIEWMOUSEBUTTONDOUBLECLICK);
  connect(m_files, &ProjectFileList::columnClicked, this, &TAB_ZEICHN::LISTVIEWCOLUMNCLICK);
  // A Qt item view receives its mouse events on the viewport, so a filter on the view itself would
  // miss the clicks.
  m_ui->LVDATUM->reportView()->viewport()->installEventFilter(this);
  m_ui->ZINFO->installEventFilter(this);
  // activated reports the user's choice only. The setCurrentText calls in setTYP and showEvent
  // therefore do not run LISTBOXSELECT.
  connect(m_ui->CB_TYP, &QComboBox::activated, this, [this] { LISTBOXSELECT(); });
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_ui->RB_GROSS, m_ui->RB_KLEIN, m_ui->RB_LISTE, m_ui->RB_DETAIL,
                                                                   m_ui->CHKVORANSICHT, m_ui->RDBDETAIL, m_ui->RDBGESAMT})
    connect(b, &QAbstractButton::clicked, this, [this, b] { buttonClicked(b); });
  connect(m_files, &ProjectFileList::directoryChanged, this, [this] {
    // A hidden page skips the work, since showEvent resynchronises anyway.
    if (isVisible()) resync();
  });
  connect(m_files, &ProjectFileList::dropped, this, &TAB_ZEICHN::DROP);
}

TAB_ZEICHN::~TAB_ZEICHN() {
  // The table is a child of this page and is deleted only in Qt's base destructor, so a pending
  // note can still be written here.
  saveNote();
  if (m_preview) delete m_preview;
}

// Without a project server the number is 0. tableKey uses it as the leading part of each key.
double TAB_ZEICHN::projectNumber() const {
  DataSource* project = serverOfOwner(OWNER());
  return project ? project->FIELDGET(QStringLiteral("P_NR")).toDouble() : 0;
}

void TAB_ZEICHN::SETPATHS() {
  DataSource* project = serverOfOwner(OWNER());
  const auto field = [project](const char* name) {
    return project ? project->FieldGetTrim(QString::fromLatin1(name)) : QString();
  };
  // The drawings directory is the listed folder (PFAD), not the record's
  // Z_PFAD, which may hold an unsaved choice of the information page.
  m_sPfad = field("S_PFAD");
  m_tPfad = field("T_PFAD");
  m_mPfad = field("M_PFAD");
}

// The folder has to end with a separator: file names and masks are appended to it directly, and
// only surrounding blanks are removed here.
void TAB_ZEICHN::setPFAD(const QString& folder) {
  m_pfad = folder.trimmed();
  m_files->watch(m_pfad);
}

// Changes the mask and the box but not the list, which follows at the next CREATELISTVIEWITEMS.
void TAB_ZEICHN::setTYP(const QString& mask) {
  m_typ = mask;
  m_ui->CB_TYP->setCurrentText(mask);
}

void TAB_ZEICHN::setIMAGELIST(const QList<QIcon>& icons) {
  m_images = icons;
  m_ui->LV_DATEIEN->setImageList(icons);
}

void TAB_ZEICHN::CREATELISTVIEWCOLUMNS() {
  m_files->createColumns(15, 6, 8, 8, Qt::AlignRight);
  m_ui->LVDATUM->AddColumn(QStringLiteral("Z_DATUM"), GetResString(QStringLiteral("Änderung vom"), 61009), 9);
  // Carries the table's record number for each entry, at width 0 and without a caption.
  // LVDATUMMOUSEBUTTONDOWN reads it back to find the record.
  m_ui->LVDATUM->AddColumn(QStringLiteral("Z_SATZ"), QString(), 0, Qt::AlignLeft, true);
  // REFRESHLVDATUM passes 1 for an entry that has note text and 2 for one that has none.
  m_ui->LVDATUM->setImageList({ResourceIcon(QStringLiteral("ICOINFO")), ResourceIcon(QStringLiteral("ICOQUESTION"))});
  m_ui->LVDATUM->SAVECAPTION();
}

void TAB_ZEICHN::CREATELISTVIEWITEMS() {
  const QString sort = RegistryReadString(HKEY_CURRENT_USER, kAnsichtKey, kPageName + QStringLiteral("_Sort"));
  m_files->fill(m_pfad + m_typ.trimmed(), m_iconIndex, sort);
  // The selection stays on the drawing it was on; a drawing no longer
  // listed (deleted, or not of the mask) is no longer selected.
  if (m_hasSelection) {
    const int row = m_files->rowOf(m_selectedName);
    if (row >= 0) {
      // Only the row is set again. The table keeps its scope and position, so a note being edited
      // is not disturbed by a refill.
      m_ui->LV_DATEIEN->setCurrentRow(row);
    } else {
      // clearSelection leaves the name label and the thumbnail alone, so both are reset here; with
      // no selection the path is empty and the preview goes blank.
      clearSelection();
      m_ui->FTNAME->setText(m_noDrawingText);
      SHOWVORANSICHT();
    }
  }
}

void TAB_ZEICHN::clearSelection() {
  m_hasSelection = false;
  m_selectedName.clear();
  m_noteRefusal.clear();
  m_ui->ZINFO->setReadOnly(false);
  m_ui->LV_DATEIEN->setCurrentRow(-1);
  m_ui->PB_BEARBEITEN->setEnabled(false);
  m_ui->PBZUORDNEN->setEnabled(false);
  m_ui->PBFLAECHE->setEnabled(false);
  // Saves a pending note first, then leaves the table at an empty scope, so the REFRESHLVDATUM
  // below only empties the history.
  setNoScope();
  // A number left over from the previous drawing would let goToGeneralNote jump to that drawing's
  // note.
  m_generalRecord = 0;
  REFRESHLVDATUM();
}

QString TAB_ZEICHN::tableKey(const QString& name, const QDate& date, bool withDate) const {
  // Project 42 with plan.dwg on 5 March 2024 gives six blanks and 42, then PLAN.DWG with 92
  // blanks, then 20240305: 8 + 100 + 8 = 116 characters. Without the date part it is 108, the
  // common start of all keys of that drawing.
  QString key = QStringLiteral("%1").arg(qint64(projectNumber()), 8) + dbUpper(name).leftJustified(kNameWidth, QLatin1Char(' '), true);
  if (withDate) key += date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("        ");
  return key;
}

QString TAB_ZEICHN::noteRefusal(const QString& name) const {
  return m_table ? m_table->valueRefusal(QStringLiteral("Z_NAME"), name) : QString();
}

// The note field is read-only for such a drawing and would swallow typing without a word, so the
// keys are caught here to give the reason.
bool TAB_ZEICHN::refuseNote(QEvent* event) {
  if (m_noteRefusal.isEmpty()) return false;
  bool edit = false;
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys carry no text, and Tab or Ctrl+C carry a control character that is not printable,
    // so moving and copying still work. Backspace, Delete and Return are named because their text
    // is not printable either.
    edit = key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) ||
           (!key->text().isEmpty() && (key->text().at(0).isPrint() || key->key() == Qt::Key_Backspace ||
                                       key->key() == Qt::Key_Delete || key->key() == Qt::Key_Return ||
                                       key->key() == Qt::Key_Enter));
  }
  if (!edit) return false;
  ui::warningBox(this, QStringLiteral("Notizen zur Zeichnung"),
                 QStringLiteral("Zur Zeichnung ") + m_selectedName +
                     QStringLiteral(" kann ich keine Notizen speichern: die Zeichnungstabelle kann ihren Namen nicht "
                                    "aufnehmen.\r\n") +
                     m_noteRefusal + QStringLiteral("\r\nBitte geben Sie der Datei einen anderen Namen."));
  return true;
}

void TAB_ZEICHN::setNoScope() {
  if (!m_table) return;
  // Has to come before the scope changes, because GOTOP leaves the record that holds the edited
  // note.
  saveNote();
  m_table->ORDERSCOPE(TopScope, kNoRecord);
  m_table->ORDERSCOPE(BottomScope, kNoRecord);
  m_table->GOTOP();
}

void TAB_ZEICHN::saveNote() {
  if (m_table && m_table->USED() && m_table->isChanged()) m_table->SAVERECORD();
}

void TAB_ZEICHN::REFRESHDWGINFO() {
  // m_syncing stops a nested call, for instance one set off by the notification at the end, from
  // starting a second pass.
  if (!m_table || !m_table->USED() || m_syncing) return;
  // Takes the DWG files whatever mask the list shows, so records are added for them even while
  // another type is listed.
  const QList<QVariantList> files = MyDir(m_pfad + QStringLiteral("*.DWG"));
  if (files.isEmpty()) {
    m_ui->LV_DATEIEN->setFocus();
    return;
  }
  m_syncing = true;
  saveNote();
  // The record the note field shows; the sync only appends, so its number
  // stays good.
  const int shown = m_table->Eof() ? 0 : m_table->RECNO();
  DataSource* project = serverOfOwner(OWNER());
  auto* projectTable = qobject_cast<dbGeneralDBServer*>(project);
  // Seeks and appends move the table many times; with notifications held back, the bound controls
  // do not follow each step.
  if (project) project->SUSPENDNOTIFICATION();
  if (projectTable) projectTable->TURBOEIN();
  m_table->SUSPENDNOTIFICATION();
  m_table->TURBOEIN();
  // The scope is lifted because the seeks below must reach the records of every drawing, not just
  // the selected one. The old limits are kept and set again after the loop.
  const QVariant top = m_table->ORDERSCOPE(TopScope, QVariant());
  const QVariant bottom = m_table->ORDERSCOPE(BottomScope, QVariant());
  const double number = projectNumber();
  for (const QVariantList& file : files) {
    const QString name = file.value(0).toString();
    // a name the table cannot store gets no records: its notes say so
    if (!noteRefusal(name).isEmpty()) continue;
    // An unreadable date gives an invalid QDate, whose key has a blank date part. Both add calls
    // then look for the same record, and only the general one is created.
    const QDate date = QDate::fromString(file.value(2).toString(), QStringLiteral("dd.MM.yyyy"));
    const QString time = file.value(3).toString();
    const auto add = [&](const QDate& d) {
      const QString key = tableKey(name, d);
      // Most files already have their records, so this first look spares them the file lock.
      if (m_table->SEEKEXACT(key)) return;
      // Looked up again under the table's lock, with the append: another
      // workstation on the same project adds its record under the same lock.
      bool found = false;
      if (!m_table->underFileLock([&] {
            if ((found = m_table->SEEKEXACT(key))) return true;
            if (!m_table->APPEND()) return false;
            m_table->FIELDPUT(QStringLiteral("P_NR"), number);
            m_table->FIELDPUT(QStringLiteral("Z_NAME"), name);
            m_table->FIELDPUT(QStringLiteral("D_BEARB"), d);
            m_table->FIELDPUT(QStringLiteral("T_BEARB"), time);
            return m_table->COMMITAPPEND();
          }))
        dbBufferedServer::warnNotStored(m_table->lastError());
    };
    // One record stands for the file's current date and one, with no date, for the general note. A
    // drawing saved on 5 March and again on 9 March gets a second history entry if a sync ran in
    // between; the older entry stays.
    add(date);
    add(QDate());
  }
  m_table->ORDERSCOPE(TopScope, top);
  m_table->ORDERSCOPE(BottomScope, bottom);
  // REFRESHLVDATUM reads from the current record onwards, so the table has to stand at the top of
  // the restored scope.
  m_table->GOTOP();
  REFRESHLVDATUM();
  // The history walked to the end of the table: back to the record shown,
  // else (the drawing had none yet) to its general note in overview mode.
  if (shown > 0) m_table->GOTO(shown);
  else if (m_hasSelection && m_noteMode == 2 && m_generalRecord > 0) m_table->GOTO(m_generalRecord);
  if (project) project->RESETNOTIFICATION();
  if (projectTable) projectTable->TURBOAUS();
  m_table->RESETNOTIFICATION();
  m_table->TURBOAUS();
  // Sent once the table stands on its final record and notifications are on again, so the controls
  // read the note that should be shown.
  m_table->NOTIFY(DataSource::NOTIFYRECORDCHANGE);
  m_syncing = false;
  m_ui->LV_DATEIEN->setFocus();
}

// Walks from the current record to the end and leaves the table there. Callers go to the top first
// and choose a record afterwards. It also sets m_generalRecord from the undated record but never
// resets it, so a caller that changes drawings must zero it beforehand.
void TAB_ZEICHN::REFRESHLVDATUM() {
  m_ui->LVDATUM->DeleteAll();
  if (!m_table || !m_table->USED()) return;
  const double number = projectNumber();
  while (!m_table->Eof()) {
    if (m_table->FIELDGET(QStringLiteral("P_NR")).toDouble() == number &&
        m_table->FieldGetTrim(QStringLiteral("Z_NAME")) == m_selectedName && m_hasSelection) {
      const QDate date = m_table->FIELDGET(QStringLiteral("D_BEARB")).toDate();
      if (date.isValid()) {
        const bool noted = !m_table->FIELDGET(QStringLiteral("ZINFO")).toString().trimmed().isEmpty();
        m_ui->LVDATUM->AddItem({{QStringLiteral("Z_DATUM"), date}, {QStringLiteral("Z_SATZ"), QString::number(m_table->RECNO())}},
                               noted ? 1 : 2);
      } else {
        m_generalRecord = m_table->RECNO();
      }
    }
    m_table->SKIP(1);
  }
  m_ui->LVDATUM->reportView()->resizeColumnToContents(0);
}

void TAB_ZEICHN::goToGeneralNote() {
  if (!m_table) return;
  saveNote();
  // With no general record the table stays where it is; after REFRESHLVDATUM that is the end, so
  // no note is shown.
  if (m_generalRecord > 0) m_table->GOTO(m_generalRecord);
}

QString TAB_ZEICHN::selectedPath() const {
  return m_hasSelection ? m_pfad + m_selectedName.trimmed() : QString();
}

void TAB_ZEICHN::SHOWVORANSICHT() {
  if (!m_previewAvailable || !m_preview) return;
  const QString path = selectedPath().toUpper();
  const QString native = path.isEmpty() ? QString() : winpath::toNative(path);
  try {
    // A preview needs an existing file and a mask containing DWG, so under *.* the thumbnail is
    // blank even for a drawing. The converted path serves the file check, while the control gets
    // the unconverted one.
    if (!native.isEmpty() && QFileInfo(native).isFile() && m_typ.toUpper().contains(QLatin1String("DWG"))) {
      if (m_previewOn) {
        m_preview->setDwgFileName(path);
        m_ui->LV_DATEIEN->setFocus();
      } else {
        m_preview->setDwgFileName(QString());
      }
    } else {
      m_preview->setDwgFileName(QString());
    }
  } catch (const cadwidgets::ControlError&) {
    // A drawing without a preview shows none (the control would keep the
    // previous drawing's), and the list raises no box.
    m_preview->setDwgFileName(QString());
  }
}

void TAB_ZEICHN::MODIFYVIEW() { m_files->setView(m_ui->RBG_ANSICHT->value().toInt()); }

void TAB_ZEICHN::setView(int view) {
  // Set first, because MODIFYVIEW takes the view from this group.
  m_ui->RBG_ANSICHT->setValue(QString::number(view));
  MODIFYVIEW();
  RegistryWrite(HKEY_CURRENT_USER, kAnsichtKey, kPageName, nameOfView(view));
}

void TAB_ZEICHN::LISTVIEWMOUSEBUTTONDOWN(int row) {
  if (row < 0 || row >= m_ui->LV_DATEIEN->ItemCount()) {
    // Empty space: nothing is selected, no command takes the drawing
    // selected before. The preview and its name keep what they showed.
    clearSelection();
    return;
  } else {
    m_hasSelection = true;
    m_ui->PB_BEARBEITEN->setEnabled(true);
    m_ui->PBZUORDNEN->setEnabled(m_typ.toUpper().contains(QLatin1String("DWG")));
    m_selectedName = m_files->nameAt(row);
    // Written while the table still stands on the previous drawing's record; the scope change
    // below moves it away.
    saveNote();
    m_noteRefusal = noteRefusal(m_selectedName);
    // a drawing whose name the table cannot store has no notes to show
    const QString scope = m_noteRefusal.isEmpty() ? tableKey(m_selectedName, QDate(), false) : kNoRecord;
    m_table->ORDERSCOPE(TopScope, scope);
    // The top limit is the key without a date, and the bottom limit adds a character that sorts
    // after blanks and digits. The scope so takes in the undated record as well as all dated ones
    // of this drawing.
    m_table->ORDERSCOPE(BottomScope, m_noteRefusal.isEmpty() ? scope + QChar(0xFF) : scope);
    m_table->GOTOP();
    m_ui->ZINFO->setReadOnly(!m_noteRefusal.isEmpty());
    m_ui->FTNAME->setText(m_selectedName);
    // The balance table of the drawing: FL_ and the name with its extension
    // .DWG made .DBF.
    QString balance = dbUpper(m_selectedName);
    if (balance.endsWith(QLatin1String(".DWG"))) balance.replace(balance.size() - 4, 4, QStringLiteral(".DBF"));
    m_ui->PBFLAECHE->setEnabled(QFileInfo(winpath::toNative(m_sPfad + QStringLiteral("FL_") + balance)).isFile());
  }
  // Cleared before REFRESHLVDATUM looks for the new drawing's general record, so that the old
  // number cannot survive if there is none.
  m_generalRecord = 0;
  SHOWVORANSICHT();
  REFRESHLVDATUM();
  // The history walk ended past the last record. Mode 2 moves on to the general note, while mode 1
  // stays there until a date is clicked.
  if (m_noteMode == 2) goToGeneralNote();
}

void TAB_ZEICHN::LVDATUMMOUSEBUTTONDOWN(int row) {
  if (row < 0 || row >= m_ui->LVDATUM->ItemCount() || !m_table) return;
  saveNote();
  // Dates lead to their own note in mode 1 only; otherwise a click on the history keeps the
  // general note in view.
  if (m_noteMode == 1) m_table->GOTO(m_ui->LVDATUM->value(row, QStringLiteral("Z_SATZ")).toString().toInt());
  else goToGeneralNote();
}

void TAB_ZEICHN::LISTVIEWMOUSEBUTTONDOUBLECLICK(int row) {
  if (row >= 0 && row < m_ui->LV_DATEIEN->ItemCount()) PB_BEARBEITEN();
}

void TAB_ZEICHN::LISTVIEWCOLUMNCLICK(const QString& symbol) {
  // The symbol is only stored here; CREATELISTVIEWITEMS reads it and passes it to the next fill.
  RegistryWrite(HKEY_CURRENT_USER, kAnsichtKey, kPageName + QStringLiteral("_Sort"), symbol.toUpper());
}

void TAB_ZEICHN::enableForMask() {
  const QString mask = m_typ.toUpper();
  if (mask.contains(QLatin1String("DXF"))) {
    m_ui->PB_NEU->setEnabled(false);
    m_ui->PBZUORDNEN->setEnabled(false);
  } else {
    m_ui->PB_NEU->setEnabled(true);
  }
}

void TAB_ZEICHN::LISTBOXSELECT() {
  // Comes first because the button states, the listing and the preview below all work from m_typ.
  m_typ = m_ui->CB_TYP->currentText();
  enableForMask();
  const bool dwg = m_typ.toUpper().contains(QLatin1String("DWG"));
  m_ui->CHKVORANSICHT->setEnabled(dwg);
  m_ui->PBZUORDNEN->setEnabled(dwg);
  RegistryWrite(HKEY_CURRENT_USER, kDateitypKey, kPageName, m_typ);
  CREATELISTVIEWITEMS();
  SHOWVORANSICHT();
}

void TAB_ZEICHN::buttonClicked(QObject* control) {
  if (control == m_ui->RB_GROSS) VIEWICONS();
  else if (control == m_ui->RB_KLEIN) VIEWSMALLICONS();
  else if (control == m_ui->RB_LISTE) VIEWLIST();
  else if (control == m_ui->RB_DETAIL) VIEWDETAIL();
  else if (control == m_ui->CHKVORANSICHT) {
    m_previewOn = m_ui->CHKVORANSICHT->isChecked();
    RegistryWrite(HKEY_CURRENT_USER, kTabZeichnungKey, QStringLiteral("Voransicht"), m_previewOn ? 1 : 0);
    SHOWVORANSICHT();
  } else if (control == m_ui->RDBDETAIL) {
    m_noteMode = m_ui->RBGDETAIL->value().toInt();
    RegistryWrite(HKEY_CURRENT_USER, kTabZeichnungKey, QStringLiteral("Detailinfo"), m_noteMode);
    // At the end of the table: no note until a date is chosen.
    saveNote();
    if (m_table) {
      m_table->GOBOTTOM();
      m_table->SKIP(1);
    }
  } else if (control == m_ui->RDBGESAMT) {
    m_noteMode = m_ui->RBGDETAIL->value().toInt();
    RegistryWrite(HKEY_CURRENT_USER, kTabZeichnungKey, QStringLiteral("Detailinfo"), m_noteMode);
    goToGeneralNote();
  }
}

// The order matters: refilling the list may drop a selection whose file is gone, and
// REFRESHDWGINFO then rebuilds the history for what is still selected.
void TAB_ZEICHN::resync() {
  SETPATHS();
  CREATELISTVIEWITEMS();
  REFRESHDWGINFO();
}

void TAB_ZEICHN::showEvent(QShowEvent* event) {
  TAB_ZEICHNUNGEN::showEvent(event);
  const int view = viewOfName(RegistryReadString(HKEY_CURRENT_USER, kAnsichtKey, kPageName));
  // 0 means no known view name was stored, and the page then opens in the detail view.
  setView(view == 0 ? 4 : view);
  const QString mask = RegistryReadString(HKEY_CURRENT_USER, kDateitypKey, kPageName);
  if (mask.trimmed().isEmpty()) {
    m_typ = QStringLiteral("*.DWG");
  } else {
    m_typ = mask;
    if (mask.toUpper().contains(QLatin1String("DXF"))) {
      m_ui->PB_NEU->setEnabled(false);
      m_ui->PBZUORDNEN->setEnabled(false);
    } else {
      m_ui->PB_NEU->setEnabled(true);
      m_ui->PBZUORDNEN->setEnabled(!mask.toUpper().contains(QLatin1String("TCD")));
    }
  }
  // The mask is settled before resync at the end, which lists the files by it.
  m_ui->CB_TYP->setCurrentText(m_typ);
  m_ui->CHKVORANSICHT->setEnabled(m_typ.toUpper().contains(QLatin1String("DWG")));
  m_files->watch(m_pfad);
  resync();
}

void TAB_ZEICHN::hideEvent(QHideEvent* event) {
  // Covers leaving the page while a note is still unsaved, in addition to the save when the field
  // loses focus.
  saveNote();
  TAB_ZEICHNUNGEN::hideEvent(event);
}

bool TAB_ZEICHN::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_ui->LVDATUM->reportView()->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QModelIndex index =
        m_ui->LVDATUM->reportView()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // A click on empty space arrives as -1 and is ignored there. The event is still passed on, so
    // the list handles the click as usual.
    LVDATUMMOUSEBUTTONDOWN(index.isValid() ? index.row() : -1);
  } else if (watched == m_ui->ZINFO && event->type() == QEvent::FocusOut) {
    saveNote();
  } else if (watched == m_ui->ZINFO && refuseNote(event)) {
    // Returning true consumes the key after the message box has been shown.
    return true;
  }
  return TAB_ZEICHNUNGEN::eventFilter(watched, event);
}


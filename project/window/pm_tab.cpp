/*
 * Runs a file page on one piece of shared state, the selected file's name: a mouse press sets it,
 * opening and deleting read it, and rebuilding the list checks it against the files now there.
 * Folder and mask together decide what is listed. The page's name must be set before the page is
 * shown, because showEvent uses it to read the stored view and mask from the registry. Commands
 * that change files end by rebuilding the list, and a change on disk does the same while the page
 * is visible.
 */
#include "project/window/pm_tab.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>

#include "acad/acadstart.h"
#include "frame/globals/paths.h"
#include "frame/globals/services.h"
#include "lib/kv_class/mylistview.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/resstrings.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/radiogroup.h"
#include "platform/winpath/winpath.h"
#include "project/window/projectfilecopy.h"
#include "project/window/projectfilelist.h"
#include "ui_TAB_PROJEKTE_DATEIEN.h"
#include "platform/errortext/systemerror.h"

using namespace projectfiles;

TAB_PROJEKTE_DATEIEN::TAB_PROJEKTE_DATEIEN(QWidget* owner, DataSource* server)
    : MYDATATABWINDOW(owner, nullptr), m_ui(new Ui::TAB_PROJEKTE_DATEIEN) {
  m_ui->setupUi(form());
  // Captions by number, German when the language has none.
  m_ui->PB_NEU->setText(GetResString(m_ui->PB_NEU->text(), 61010));
  m_ui->PB_BEARBEITEN->setText(GetResString(m_ui->PB_BEARBEITEN->text(), 61011));
  m_ui->GB_TYP->setTitle(GetResString(m_ui->GB_TYP->title(), 61012));
  m_ui->RBG_ANSICHT->setTitle(GetResString(m_ui->RBG_ANSICHT->title(), 61013));
  m_ui->RB_GROSS->setText(GetResString(m_ui->RB_GROSS->text(), 61014));
  m_ui->RB_KLEIN->setText(GetResString(m_ui->RB_KLEIN->text(), 61015));
  m_ui->RB_DETAIL->setText(GetResString(m_ui->RB_DETAIL->text(), 61016));
  m_ui->RB_LISTE->setText(GetResString(m_ui->RB_LISTE->text(), 61017));
  ui::applyDialogUnits(form());
  // A drop-down list's dialog height counts its open list; closed it is as
  // high as one line.
  m_ui->CB_TYP->resize(m_ui->CB_TYP->width(), m_ui->CB_TYP->sizeHint().height());
  // Taken after applyDialogUnits, so that the converted size becomes both the minimum and the
  // design size.
  form()->setMinimumSize(form()->size());
  setDesignSize(form()->size());
  setWindowTitle(QStringLiteral("DataWindow Caption"));
  REGISTERDYNCONTROL(m_ui->LV_DATEIEN, WIDTH);
  REGISTERDYNCONTROL(m_ui->LV_DATEIEN, HEIGHT);
  REGISTERDYNCONTROL(m_ui->PB_NEU, X);
  REGISTERDYNCONTROL(m_ui->PB_BEARBEITEN, X);
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->GB_TYP, m_ui->CB_TYP, m_ui->RBG_ANSICHT}) {
    REGISTERDYNCONTROL(w, X);
    REGISTERDYNCONTROL(w, Y);
  }
  Use(server);
}

// Frees only the struct of pointers; the widgets themselves belong to their Qt parents.
TAB_PROJEKTE_DATEIEN::~TAB_PROJEKTE_DATEIEN() { delete m_ui; }

PM_TAB::PM_TAB(QWidget* owner, const QString& library)
    : TAB_PROJEKTE_DATEIEN(owner), m_files(new ProjectFileList(m_ui->LV_DATEIEN, this, false)), m_library(library) {
  QStringList types = GETFILETYPES();
  types.sort(Qt::CaseInsensitive); // a sorted list
  m_ui->CB_TYP->addItems(types);
  m_ui->RBG_ANSICHT->setValue(QStringLiteral("1"));
  m_files->setView(1);
  m_ui->PB_BEARBEITEN->setEnabled(false);
  m_startFile.clear();
  connect(m_files, &ProjectFileList::pressed, this, &PM_TAB::LISTVIEWMOUSEBUTTONDOWN);
  connect(m_files, &ProjectFileList::doubleClicked, this, &PM_TAB::LISTVIEWMOUSEBUTTONDOUBLECLICK);
  connect(m_files, &ProjectFileList::columnClicked, this, &PM_TAB::LISTVIEWCOLUMNCLICK);
  // activated fires only on the user's choice, so setCurrentText in setTYP and showEvent does not
  // write the registry.
  connect(m_ui->CB_TYP, &QComboBox::activated, this, [this] { LISTBOXSELECT(); });
  const QList<QPair<QRadioButton*, int>> views = {
      {m_ui->RB_GROSS, 1}, {m_ui->RB_KLEIN, 2}, {m_ui->RB_LISTE, 3}, {m_ui->RB_DETAIL, 4}};
  for (const auto& [button, view] : views)
    connect(button, &QRadioButton::clicked, this, [this, button, view] {
      // setView stores nameOfView(view) for a named page, then the button's object name replaces
      // it under the same value. showEvent reads that back through viewOfName, so the object names
      // on the form matter.
      setView(view);
      RegistryWrite(HKEY_CURRENT_USER, kAnsichtKey, m_name, button->objectName());
    });
  connect(m_files, &ProjectFileList::directoryChanged, this, [this] {
    // A hidden page skips the rebuild, since showEvent fills the list anyway.
    if (isVisible()) CREATELISTVIEWITEMS();
  });
  connect(m_files, &ProjectFileList::dropped, this, &PM_TAB::DROP);
}

PM_TAB::~PM_TAB() = default;

// The folder needs its trailing backslash, because mask and file names are appended directly:
// "C:\P\" and "*.TXT" give "C:\P\*.TXT". The list is not refilled here.
void PM_TAB::setPFAD(const QString& folder) {
  m_pfad = folder;
  m_files->watch(m_pfad);
}

// Does not refill the list, and holds only until the next showEvent, which puts the stored mask or
// "*.*" in its place.
void PM_TAB::setTYP(const QString& mask) {
  m_typ = mask;
  m_ui->CB_TYP->setCurrentText(mask);
}

void PM_TAB::setIMAGELIST(const QList<QIcon>& icons) {
  m_images = icons;
  m_ui->LV_DATEIEN->setImageList(icons);
}

void PM_TAB::CREATELISTVIEWCOLUMNS() { m_files->createColumns(25, 10, 10, 10, Qt::AlignLeft); }

void PM_TAB::CREATELISTVIEWITEMS() {
  const QString sort = m_name.isEmpty() ? QString()
                                        : RegistryReadString(HKEY_CURRENT_USER, kAnsichtKey, m_name + QStringLiteral("_Sort"));
  m_files->fill(m_pfad.trimmed() + m_typ.trimmed(), m_iconIndex, sort);
  // A file no longer listed (deleted, or not of the mask) is no longer selected.
  if (m_selected.isEmpty()) return;
  // Looked up by name because rows move: when an earlier file goes, the selected one slides from
  // row 4 to row 3 and stays selected.
  const int row = m_files->rowOf(m_selected);
  if (row >= 0) m_ui->LV_DATEIEN->setCurrentRow(row);
  else clearSelection();
}

// The name must be emptied as well as the button disabled, since the context menu calls
// PB_BEARBEITEN and PB_LOESCHEN without the button.
void PM_TAB::clearSelection() {
  m_selected.clear();
  m_ui->LV_DATEIEN->setCurrentRow(-1);
  m_ui->PB_BEARBEITEN->setEnabled(false);
}

void PM_TAB::MODIFYVIEW() { m_files->setView(m_ui->RBG_ANSICHT->value().toInt()); }

void PM_TAB::setView(int view) {
  // The group's value comes first because MODIFYVIEW reads the view number back from it.
  m_ui->RBG_ANSICHT->setValue(QString::number(view));
  MODIFYVIEW();
  if (!m_name.isEmpty()) RegistryWrite(HKEY_CURRENT_USER, kAnsichtKey, m_name, nameOfView(view));
}

void PM_TAB::showEvent(QShowEvent* event) {
  TAB_PROJEKTE_DATEIEN::showEvent(event);
  const int view = viewOfName(RegistryReadString(HKEY_CURRENT_USER, kAnsichtKey, m_name));
  // With no usable stored view the page keeps its present one.
  if (view > 0) setView(view);
  const QString mask = RegistryReadString(HKEY_CURRENT_USER, kDateitypKey, m_name);
  m_typ = mask.trimmed().isEmpty() ? QStringLiteral("*.*") : mask;
  // A stored mask may be missing from the known types; a list that cannot be edited selects only
  // entries it has, so it is added first.
  if (m_ui->CB_TYP->findText(m_typ) < 0) m_ui->CB_TYP->addItem(m_typ);
  m_ui->CB_TYP->setCurrentText(m_typ);
  m_files->watch(m_pfad);
  CREATELISTVIEWITEMS();
}

void PM_TAB::LISTBOXSELECT() {
  m_typ = m_ui->CB_TYP->currentText();
  RegistryWrite(HKEY_CURRENT_USER, kDateitypKey, m_name, m_typ);
  CREATELISTVIEWITEMS();
}

void PM_TAB::LISTVIEWCOLUMNCLICK(const QString& symbol) {
  // Only stores the column; the next CREATELISTVIEWITEMS passes it to fill.
  RegistryWrite(HKEY_CURRENT_USER, kAnsichtKey, m_name + QStringLiteral("_Sort"), symbol.toUpper());
}

void PM_TAB::LISTVIEWMOUSEBUTTONDOWN(int row) {
  // With three files, rows 0 to 2 select; -1 or 3 counts as empty space.
  if (row >= 0 && row < m_ui->LV_DATEIEN->ItemCount()) {
    m_selected = m_files->nameAt(row);
    m_ui->PB_BEARBEITEN->setEnabled(true);
  } else {
    // Empty space: the menu's commands act on no file.
    clearSelection();
  }
}

void PM_TAB::LISTVIEWMOUSEBUTTONDOUBLECLICK(int row) {
  // The row is only checked. What opens is a waiting start file or m_selected, so the press
  // handler must have run before.
  if (row >= 0 && row < m_ui->LV_DATEIEN->ItemCount()) PB_BEARBEITEN();
}

void PM_TAB::PB_BEARBEITEN() {
  QString file;
  if (!m_startFile.isEmpty()) {
    file = m_startFile;
    // A start file is used once: cleared before opening, it leaves the next call to the selection.
    m_startFile.clear();
  } else {
    file = m_selected.trimmed();
  }
  // Returns before CHANGEWORKPATH, so that each change of the work path keeps its matching
  // RESTOREWORKPATH.
  if (file.isEmpty()) return;
  CHANGEWORKPATH(m_pfad);
  // A start file may name its own folder; every other name lies in the page's.
  const bool absolute = (file.size() > 1 && file[1] == QLatin1Char(':')) || file.startsWith(QLatin1Char('\\'));
  shell::openPath(absolute ? file : m_pfad.trimmed() + file);
  RESTOREWORKPATH();
}

void PM_TAB::PB_NEU() {
  // The desktop's program for the page's kind of file: the type of the
  // first listed file, else the mask's.
  QString extension;
  if (m_ui->LV_DATEIEN->ItemCount() > 0) extension = QFileInfo(m_files->nameAt(0).trimmed()).suffix();
  // Takes all after the first dot: "*.DXF" gives "DXF", "*.*" gives "*". This also serves when the
  // first file has no suffix.
  if (extension.isEmpty()) extension = m_ui->CB_TYP->currentText().section(QLatin1Char('.'), 1);
  const QString type = shell::mimeTypeOfExtension(extension);
  const QString program = shell::defaultApplication(type);
  // A missing program and a failed start end in the same message.
  if (program.isEmpty() || !shell::startApplication(program, m_pfad.trimmed())) {
    ui::infoBox(this, QStringLiteral("Neue Datei"),
                QStringLiteral("Für Dateien vom Typ ") + m_ui->CB_TYP->currentText() +
                    QStringLiteral(" ist auf diesem Rechner kein Programm eingetragen."));
  }
}

void PM_TAB::PB_LOESCHEN() {
  if (m_selected.isEmpty()) return;
  const QString file = m_pfad.trimmed() + m_selected;
  const int answer = ui::yesNoBox(this, QStringLiteral("Datei löschen"),
                                  QStringLiteral("Wollen Sie die Datei\r\n") + file + QStringLiteral("\r\nwirklich löschen?"));
  if (answer != ui::IDYES) return;
  QFile target(winpath::toNative(file));
  if (!target.remove())
    ui::warningBox(this, QStringLiteral("Datei löschen"),
                   QStringLiteral("Ich konnte die Datei ") + file + QStringLiteral(" nicht löschen!\r\n(") +
                       errortext::fileErrorText(target) + QStringLiteral(")"));
  // Runs after a failure too. A deleted file is no longer found, which clears the selection; one
  // that could not be deleted stays selected.
  CREATELISTVIEWITEMS();
}

void PM_TAB::DROP(const QStringList& files) {
  copyIntoProjectDirectory(this, files, m_pfad.trimmed());
  CREATELISTVIEWITEMS();
}

void PM_TAB::CLOSE() {
  // With the name emptied, the rebuild on the next show returns before it looks for a row to
  // select.
  m_selected.clear();
  close();
}


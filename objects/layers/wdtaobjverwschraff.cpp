/*
 * Hosts two sub-pages, shows one of them at a time, and supplies both with the version, the picked
 * pattern and the pattern files. FILLFILELIST collects the files along AutoCAD's support path,
 * selecting one lists its patterns, and a double click hands a pattern name to both sub-pages.
 * CHKCONTROLS derives from the owner's flags what can be used. Its two "shown" flags remember
 * which sub-page it chose, so that a repeated check does not undo what a version button has shown
 * since.
 */
#include "objects/layers/wdtaobjverwschraff.h"

#include <QRadioButton>

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "acad/acadsendcommand.h"
#include "frame/globals/errorblock.h"
#include "frame/globals/paths.h"
#include "objects/layers/wdtaobjverwschraff_ra.h"
#include "objects/layers/wdtaobjverwschraff_sw.h"
#include "objects/pickers/blockfiles.h"
#include "platform/cadwidgets/hatchpatternctrl.h"
#include "platform/ui/messagebox.h"
#include "ui_WDTAOBJVERWSCHRAFF_VO.h"

namespace {
// The controlId values of the placeholders that HATCHSUBPAGE looks for in this page's form.
constexpr int kHatchPlace = 108, kEdgeHatchPlace = 110;
} // namespace

WDTAOBJVERWSCHRAFF::WDTAOBJVERWSCHRAFF(QWidget* owner, int id)
    : OBJVERWTABPAGE(owner, id), m_ui(new Ui::WDTAOBJVERWSCHRAFF_VO) {
  OwnerWaitCursor wait(owner);
  m_ui->setupUi(form());
  prepareForm();
  // The form has to exist before this, since the sub-pages search it for their placeholders. The
  // sub-pages in turn must exist before FILLFILELIST and setVersion, which use both pointers
  // unchecked.
  m_hatch = new WDTAOBJVERWSCHRAFF_SW(this, kHatchPlace);
  m_edgeHatch = new WDTAOBJVERWSCHRAFF_RA(this, kEdgeHatchPlace);
  // Giving a widget a new parent hides it, and HATCHSUBPAGE does that when it finds its
  // placeholder, so both are shown explicitly.
  m_hatch->show();
  m_edgeHatch->show();
  for (QRadioButton* version : {m_ui->RDBSW, m_ui->RDBFARBE})
    connect(version, &QAbstractButton::clicked, this, [this, version] { BUTTONCLICK(version); });
  connect(m_ui->LSTFILES, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) { LISTBOXSELECT(item); });
  connect(m_ui->LSTMUSTER, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { LISTBOXCLICK(item); });
  FILLFILELIST();
  setVersion(QStringLiteral("SW"));
}

WDTAOBJVERWSCHRAFF::~WDTAOBJVERWSCHRAFF() { delete m_ui; }

void WDTAOBJVERWSCHRAFF::showEvent(QShowEvent* event) {
  OBJVERWTABPAGE::showEvent(event);
  checkControls();
}

void WDTAOBJVERWSCHRAFF::NOTIFY(int code, const QVariant& description) {
  // A record notice chooses the sub-page afresh: a version button's choice
  // lasts only while the record stays.
  if (code == DataSource::NOTIFYRECORDCHANGE) m_edgeHatchShown = m_hatchShown = false;
  OBJVERWTABPAGE::NOTIFY(code, description);
}

void WDTAOBJVERWSCHRAFF::FILLFILELIST() {
  const QStringList folders = ACADGETPROP(QStringLiteral("SUPPORTPATH")).toString().split(QLatin1Char(';'));
  // Clearing and filling the list can move its current item; while this flag is set, LISTBOXSELECT
  // ignores that and reads no pattern file.
  m_filling = true;
  m_ui->LSTFILES->clear();
  m_pathFiles.clear();
  for (const FoundFile& found : FILESINPATH(folders, QStringLiteral("*.PAT"))) {
    const QString folder = MAKEABSOLUTEPATH(found.folder);
    auto* item = new QListWidgetItem(found.file);
    // LISTBOXSELECT joins this folder and the item's text without a separator, so the folder has
    // to end with one.
    item->setData(Qt::UserRole, folder);
    m_ui->LSTFILES->addItem(item);
    m_pathFiles << folder + found.file;
  }
  m_filling = false;
  // the previews look for their patterns in the files now listed
  m_hatch->showNamedPattern();
  m_edgeHatch->showNamedPattern();
}

QString WDTAOBJVERWSCHRAFF::patternFileOf(const QString& name) const {
  // If two files define the same pattern, the one earlier in the support path wins unless the user
  // has chosen the other. The chosen file may then stand in the list twice, which does not change
  // the result.
  QStringList files = m_pathFiles;
  if (!m_patternFile.isEmpty()) files.prepend(m_patternFile); // the chosen file first
  return cadwidgets::firstFileDefining(files, name);
}

void WDTAOBJVERWSCHRAFF::READSCHRAFFMUSTER(const QString& path) {
  m_ui->LSTMUSTER->clear();
  // read only: a write-protected pattern file lists its patterns too
  const auto patterns = cadwidgets::patternFilePatterns(path);
  // The list was cleared above, so a file that yields no patterns leaves it empty instead of
  // showing those of the file before.
  if (!patterns) return;
  for (const cadwidgets::HatchPattern& pattern : *patterns) {
    const QString shown = pattern.description.isEmpty() ? pattern.name : pattern.name + QStringLiteral(" (") + pattern.description + QLatin1Char(')');
    auto* item = new QListWidgetItem(shown);
    // The bare name is kept beside the shown text, because the text may carry a description in
    // brackets that must not reach the name field.
    item->setData(Qt::UserRole, pattern.name);
    m_ui->LSTMUSTER->addItem(item);
  }
}

void WDTAOBJVERWSCHRAFF::PBLISTE() { FILLFILELIST(); }

void WDTAOBJVERWSCHRAFF::LISTBOXSELECT(QListWidgetItem* item) {
  // The item is null when the list has no current entry; the chosen file and its patterns then
  // stay as they were.
  if (m_filling || !item) return;
  const QString path = item->data(Qt::UserRole).toString() + item->text();
  READSCHRAFFMUSTER(path);
  // From now on patternFileOf looks into this file first. The previews are not renewed here; they
  // use it at their next lookup.
  m_patternFile = path;
}

void WDTAOBJVERWSCHRAFF::LISTBOXCLICK(QListWidgetItem* item) {
  if (!item) return;
  const QString name = item->data(Qt::UserRole).toString();
  m_hatch->SETSCHRAFFURNAME(name);
  m_edgeHatch->SETSCHRAFFURNAME(name);
}

void WDTAOBJVERWSCHRAFF::setVersion(const QString& mode) {
  m_hatch->setCMODE(mode);
  m_edgeHatch->setCMODE(mode);
}

void WDTAOBJVERWSCHRAFF::showSubPage(bool edgeHatch) {
  m_hatch->setVisible(!edgeHatch);
  m_edgeHatch->setVisible(edgeHatch);
}

// Sets the buttons without running BUTTONCLICK, as setChecked does not emit clicked. Callers
// therefore set the version themselves with setVersion.
void WDTAOBJVERWSCHRAFF::pressVersion(bool blackWhite, bool colour) {
  // auto-exclusive buttons release only while they are not
  for (QRadioButton* b : {m_ui->RDBSW, m_ui->RDBFARBE}) b->setAutoExclusive(false);
  m_ui->RDBSW->setChecked(blackWhite);
  m_ui->RDBFARBE->setChecked(colour);
  for (QRadioButton* b : {m_ui->RDBSW, m_ui->RDBFARBE}) b->setAutoExclusive(true);
}

void WDTAOBJVERWSCHRAFF::CHKCONTROLS() {
  const bool blackWhite = ownerFlag("LSWSCHRAFF"), colour = ownerFlag("LFARBSCHRAFF");
  if (ownerKind() != 1 || (!blackWhite && !colour)) {
    DisableControls();
    m_hatch->hide();
    m_edgeHatch->hide();
    // With both flags cleared, the next check that finds a usable hatch shows a sub-page again.
    m_edgeHatchShown = m_hatchShown = false;
    return;
  }
  // Everything is enabled first, then the button of a version without a hatch is disabled again
  // below.
  EnableControls();
  // One version with an edge hatch is enough to open that sub-page. If LSWRA is set and LFARBRA is
  // not, the edge hatch appears first; a click on RDBFARBE then shows the other sub-page, and
  // later checks leave it there because m_edgeHatchShown is still true.
  const bool edgeHatch = ownerFlag("LSWRA") || ownerFlag("LFARBRA");
  if (edgeHatch && !m_edgeHatchShown) {
    showSubPage(true);
    m_edgeHatchShown = true;
    m_hatchShown = false;
  } else if (!edgeHatch && !m_hatchShown) {
    showSubPage(false);
    m_edgeHatchShown = false;
    m_hatchShown = true;
  }
  // At least one version has a hatch at this point. If just one has, its button is pressed and its
  // controls are shown; if both have, the user's current version is left alone.
  if (!blackWhite) {
    m_ui->RDBSW->setEnabled(false);
  } else if (!colour) {
    setVersion(QStringLiteral("SW"));
    pressVersion(true, false);
  }
  if (!colour) {
    m_ui->RDBFARBE->setEnabled(false);
  } else if (!blackWhite) {
    setVersion(QStringLiteral("F"));
    pressVersion(false, true);
  }
}

void WDTAOBJVERWSCHRAFF::BUTTONCLICK(QAbstractButton* button) {
  OBJVERWTABPAGE::BUTTONCLICK(button);
  if (button == m_ui->RDBSW) {
    // Here the clicked version's own flag decides, unlike in CHKCONTROLS, and the "shown" flags
    // are left untouched so that the next check keeps this choice.
    showSubPage(ownerFlag("LSWRA"));
    setVersion(QStringLiteral("SW"));
  } else if (button == m_ui->RDBFARBE) {
    showSubPage(ownerFlag("LFARBRA"));
    setVersion(QStringLiteral("F"));
  }
}

void WDTAOBJVERWSCHRAFF::PBSCGEN() {
  try {
    ACADSETPROP(QStringLiteral("VISIBLE"), true);
    ACADSHOW();
    // The trailing blank acts as the Enter key on AutoCAD's command line and starts the command.
    ACADSENDCOMMAND(QStringLiteral("schraffgen "));
  } catch (...) {
    // Whatever was thrown is turned into an error object, so a failed start ends in a box with its
    // description and does not reach the caller.
    const ApplicationError error = errorObjectOfException(std::current_exception());
    ui::warningBox(this, QStringLiteral("Schraffurgeneratorvorschau"),
                   QStringList{QStringLiteral("Beim Start des Schraffurgenerators ist ein Fehler aufgetreten."),
                               QLatin1Char('(') + error.description + QLatin1Char(')'),
                               QStringLiteral("Bitte überprüfen Sie, ob AutoCAD Map"),
                               QStringLiteral("noch eine Eingabe erwartet und "),
                               QStringLiteral("starten Sie dann den Schraffurgenerator erneut!")}
                       .join(QStringLiteral("\r\n")));
  }
}

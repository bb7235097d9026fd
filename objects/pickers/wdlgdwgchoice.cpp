/*
 * Shows drawings in a list and in a grid of nine thumbnails, and keeps one choice common to both.
 * The constructor collects and sorts the files, fills the list, creates the thumbnails and only
 * then connects the list and the scroll bar. Entries count from 1 in m_chosen, in the NUMMER
 * column and in the scroll bar, whose value is the entry at the first grid position; m_files
 * counts from 0. A thumbnail click selects the row without scrolling the grid, while a row choice
 * scrolls its drawing to the first position. m_syncing marks moves made by the program, so that
 * the handlers do not take them for the user's.
 */
#include "objects/pickers/wdlgdwgchoice.h"

#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>

#include "frame/globals/services.h"
#include "lib/kv_class/mylistview.h"
#include "objects/pickers/blockfiles.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "ui_WDLGDWGCHOICE_VO.h"

WDLGDWGCHOICE::WDLGDWGCHOICE(QWidget* owner, const QStringList& folders, const QString& current)
    : MyDialogWindow(owner, QStringLiteral("wdlgdwgChoice_VO"), true), m_ui(new Ui::WDLGDWGCHOICE_VO) {
  // Lives until the constructor returns, so the pointer also covers the loading of the thumbnails.
  OwnerWaitCursor wait(owner);
  m_ui->setupUi(this);
  prepareForm();

  // Every drawing of every folder, a folder given twice listed twice; an
  // empty entry is no folder (it would list the root's drawings).
  QList<std::pair<QString, Entry>> found; // by the upper-cased name
  for (const FoundFile& file : FILESINPATH(folders, QStringLiteral("*.DWG")))
    found.append({file.file.toUpper(), {file.file, file.folder}});
  // The sort must be stable: files of the same name keep the order of their folders, and the
  // search for the current block below takes the first of them.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  m_files.reserve(found.size());
  for (const auto& [key, entry] : std::as_const(found)) m_files.append(entry);

  for (QWidget* hidden : {static_cast<QWidget*>(m_ui->FTVAL), static_cast<QWidget*>(m_ui->FTMAX)}) hidden->hide();
  for (QLabel* caption : {m_ui->FTDWG1, m_ui->FTDWG2, m_ui->FTDWG3, m_ui->FTDWG4, m_ui->FTDWG5, m_ui->FTDWG6,
                          m_ui->FTDWG7, m_ui->FTDWG8, m_ui->FTDWG9})
    caption->hide();
  BUILDLISTVIEWCOLUMNS();
  BUILDLISTVIEWITEMS();

  m_syncing = true;
  // The range runs to the last entry, not to the last full grid, so that every entry can stand
  // first: with 20 files the value 20 shows one drawing and eight empty positions. An empty list
  // still gets the range 1 to 1.
  m_ui->VSCDWG->setRange(1, std::max(1, int(m_files.size())));
  m_ui->VSCDWG->setPageStep(9);
  m_ui->VSCDWG->setSingleStep(1);
  m_ui->VSCDWG->setValue(1);
  m_syncing = false;

  // The thumbnails; without the control (the first, tried twice) the
  // dialog ends with no choice.
  for (QWidget* container : {m_ui->OCXDWG1, m_ui->OCXDWG2, m_ui->OCXDWG3, m_ui->OCXDWG4, m_ui->OCXDWG5,
                             m_ui->OCXDWG6, m_ui->OCXDWG7, m_ui->OCXDWG8, m_ui->OCXDWG9}) {
    auto* control = m_thumbnails.isEmpty()
                        ? CREATEDWGTHUMBNAIL(container, this)
                        : qobject_cast<cadwidgets::DwgThumbnail*>(
                              cadwidgets::createControl(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), container));
    if (m_thumbnails.isEmpty() && !control) {
      m_endedWhileBuilt = true;
      m_cdwg.clear();
      ENDDIALOG(0);
      return;
    }
    const int k = int(m_thumbnails.size()) + 1;
    if (control) {
      connect(control, &cadwidgets::DwgThumbnail::Click, this, [this, k] { OCXDWGCLICK(k); });
      connect(control, &cadwidgets::DwgThumbnail::DblClick, this, [this, k] { OCXDWGDBLCLICK(k); });
    }
    // A later control that could not be created is stored as null, which keeps position k at index
    // k - 1; users of thumbnail() must therefore test for null.
    m_thumbnails << control;
  }
  SHOWPREVIEW();
  for (int k = 1; k <= 3; ++k)
    if (thumbnail(k)) thumbnail(k)->setNoMagnify(false);

  // The frame stands out as a selection does.
  for (int k = 1; k <= 9; ++k)
    frame(k)->setStyleSheet(QStringLiteral("QGroupBox { border: 2px solid palette(highlight); margin: 0px; }"));
  HIDEGROUPBOX();
  // The first drawing is the default choice; with no files this leaves nothing chosen.
  OCXDWGCLICK(1);
  // the object's block, the first of its name (the one the preview finds)
  const QString block = current.trimmed().toUpper();
  for (int i = 0; !block.isEmpty() && i < m_files.size(); ++i) {
    if (blockOfFile(m_files[i].file) != block) continue;
    LISTVIEWMOUSEBUTTONDOWN(i);
    SELECTINLISTVIEW();
    break;
  }

  // Connected last, so that filling and preselecting above do not run these handlers.
  connect(m_ui->VSCDWG, &QScrollBar::valueChanged, this, [this] {
    if (!m_syncing) VERTICALSCROLL();
  });
  // A row chosen by the keyboard or the mouse; a press on the row that is
  // current already chooses it again (it moves back to the first position).
  connect(m_ui->LVDWG, &MyListView::currentRowChanged, this, [this](int row) {
    if (!m_syncing && row >= 0 && m_ui->LVDWG->value(row, QStringLiteral("NUMMER")).toInt() != m_chosen)
      LISTVIEWMOUSEBUTTONDOWN(row);
  });
  m_ui->LVDWG->reportView()->viewport()->installEventFilter(this);
  CENTER();
}

WDLGDWGCHOICE::~WDLGDWGCHOICE() { delete m_ui; }

bool WDLGDWGCHOICE::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched == m_ui->LVDWG->reportView()->viewport()) {
    const QModelIndex at = m_ui->LVDWG->reportView()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The filter sees the press before the view does, so currentRow() is still the old row. A
    // press on another row is left to currentRowChanged, and no press is handled twice.
    if (at.isValid() && at.row() == m_ui->LVDWG->currentRow()) LISTVIEWMOUSEBUTTONDOWN(at.row());
  }
  return MyDialogWindow::eventFilter(watched, event);
}

int WDLGDWGCHOICE::SHOW() { return m_endedWhileBuilt ? RESULT() : MyDialogWindow::SHOW(); }

void WDLGDWGCHOICE::BUILDLISTVIEWCOLUMNS() {
  MyListView* list = m_ui->LVDWG;
  list->AddColumn(QStringLiteral("NAME"), QStringLiteral("Name"), 25);
  list->AddColumn(QStringLiteral("PFAD"), QStringLiteral("Pfad"), 25);
  // NUMMER ties a row to its entry in m_files; the handlers read it rather than the name, which
  // can occur more than once.
  list->AddColumn(QStringLiteral("NUMMER"), QString(), 0, Qt::AlignLeft, true);
  list->AddColumn(QStringLiteral("DUMMY"), QStringLiteral("Dummy"), 2);
  QTreeView* rows = list->reportView();
  rows->setSelectionMode(QAbstractItemView::SingleSelection);
  rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rows->header()->setSectionsClickable(false);
}

void WDLGDWGCHOICE::BUILDLISTVIEWITEMS() {
  m_syncing = true;
  m_ui->LVDWG->DeleteAll();
  for (int i = 0; i < m_files.size(); ++i)
    m_ui->LVDWG->AddItem({{QStringLiteral("NAME"), m_files[i].file},
                          {QStringLiteral("PFAD"), m_files[i].folder},
                          {QStringLiteral("NUMMER"), i + 1}});
  m_syncing = false;
}

cadwidgets::DwgThumbnail* WDLGDWGCHOICE::thumbnail(int k) const {
  return k >= 1 && k <= m_thumbnails.size() ? m_thumbnails[k - 1] : nullptr;
}

QGroupBox* WDLGDWGCHOICE::frame(int k) const {
  QGroupBox* frames[] = {m_ui->GRB1, m_ui->GRB2, m_ui->GRB3, m_ui->GRB4, m_ui->GRB5,
                         m_ui->GRB6, m_ui->GRB7, m_ui->GRB8, m_ui->GRB9};
  return k >= 1 && k <= 9 ? frames[k - 1] : nullptr;
}

QString WDLGDWGCHOICE::thumbnailPath(int k) const { return k >= 1 && k <= m_paths.size() ? m_paths[k - 1] : QString(); }

void WDLGDWGCHOICE::setThumbnail(int k, const QString& path) {
  cadwidgets::DwgThumbnail* control = thumbnail(k);
  if (!control) return;
  try {
    control->setDwgFileName(path);
  } catch (const cadwidgets::ControlError&) {
    // A drawing without a preview (or a damaged one) stays in the list with
    // an empty thumbnail: the list raises no box for any file.
    control->setDwgFileName(QString());
  }
}

void WDLGDWGCHOICE::SHOWPREVIEW() {
  const int v = m_ui->VSCDWG->value();
  QLabel* captions[] = {m_ui->FTDWG1, m_ui->FTDWG2, m_ui->FTDWG3, m_ui->FTDWG4, m_ui->FTDWG5,
                        m_ui->FTDWG6, m_ui->FTDWG7, m_ui->FTDWG8, m_ui->FTDWG9};
  m_paths.clear();
  for (int k = 1; k <= 9; ++k) {
    // With the bar at 5, position 3 shows entry 7, which is m_files[6]. Positions past the end get
    // an empty path, which clears the drawing they showed before.
    const int entry = v + k - 1;
    const QString path = entry >= 1 && entry <= m_files.size()
                             ? m_files[entry - 1].folder + QLatin1Char('\\') + m_files[entry - 1].file
                             : QString();
    m_paths << path;
    setThumbnail(k, path);
    captions[k - 1]->setText(path);
  }
  markChoice();
}

void WDLGDWGCHOICE::HIDEGROUPBOX() {
  for (int k = 1; k <= 9; ++k) frame(k)->hide();
}

void WDLGDWGCHOICE::markChoice() {
  HIDEGROUPBOX();
  // Entry 12 with the bar at 10 is framed at position 3. With the bar at 13, k is 0 and no frame
  // shows, but the choice itself stays.
  const int k = m_chosen - m_ui->VSCDWG->value() + 1;
  if (m_chosen >= 1 && k >= 1 && k <= 9) frame(k)->show();
}

void WDLGDWGCHOICE::SELECTINLISTVIEW() {
  m_syncing = true;
  QTreeView* rows = m_ui->LVDWG->reportView();
  if (m_chosen >= 1) {
    m_ui->LVDWG->setCurrentRow(m_chosen - 1);
    rows->scrollTo(rows->model()->index(m_chosen - 1, 0));
  } else {
    rows->clearSelection();
    rows->setCurrentIndex(QModelIndex());
  }
  m_syncing = false;
}

void WDLGDWGCHOICE::choose(int entry, const QString& cdwg) {
  // A click on an empty grid position lies past the last entry and drops the choice; number and
  // path are reset together, so DWG then gives an empty name.
  m_chosen = entry >= 1 && entry <= m_files.size() ? entry : 0;
  m_cdwg = m_chosen ? cdwg : QString();
  markChoice();
}

void WDLGDWGCHOICE::OCXDWGCLICK(int k) {
  choose(m_ui->VSCDWG->value() + k - 1, thumbnailPath(k));
  SELECTINLISTVIEW();
}

void WDLGDWGCHOICE::OCXDWGDBLCLICK(int k) {
  OCXDWGCLICK(k);
  PBOK();
}

void WDLGDWGCHOICE::LISTVIEWMOUSEBUTTONDOWN(int row) {
  const int entry = m_ui->LVDWG->value(row, QStringLiteral("NUMMER")).toInt();
  if (entry < 1 || entry > m_files.size()) return;
  m_chosen = entry;
  m_cdwg = m_ui->LVDWG->value(row, QStringLiteral("NAME")).toString();
  // the chosen drawing moves to the first position
  m_syncing = true;
  // The bar moves silently and VERTICALSCROLL is called by hand: setValue emits nothing when the
  // value is already right, yet the frame may still have to move to the new choice.
  m_ui->VSCDWG->setValue(entry);
  m_syncing = false;
  VERTICALSCROLL();
}

void WDLGDWGCHOICE::VERTICALSCROLL() {
  m_ui->FTVAL->setText(QStringLiteral("Wert: %1").arg(m_ui->VSCDWG->value()));
  m_ui->FTMAX->setText(QStringLiteral("Max: %1").arg(m_ui->VSCDWG->maximum()));
  SHOWPREVIEW();
}

QString WDLGDWGCHOICE::blockOfFile(const QString& file) {
  // Only the ending goes: Tor.dwg.dwg is the block TOR.DWG.
  QString name = file.toUpper();
  if (name.endsWith(QLatin1String(".DWG"))) name.chop(4);
  return name;
}

QString WDLGDWGCHOICE::DWG() {
  // A thumbnail click stored a path, a row choice the bare file name; both end as the same block
  // name: "C:\Bloecke\Tor.dwg" and "Tor.dwg" give "TOR". The folder is cut from m_cdwg itself, so
  // after this call CDWG returns the file name alone.
  const qsizetype slash = m_cdwg.lastIndexOf(QLatin1Char('\\'));
  if (slash >= 0) m_cdwg = m_cdwg.mid(slash + 1);
  return blockOfFile(m_cdwg);
}

void WDLGDWGCHOICE::PBOK() { ENDDIALOG(1); }

void WDLGDWGCHOICE::PBABBRUCH() {
  // Cleared because callers may read DWG whatever the result; the default choice would otherwise
  // still be there.
  m_cdwg.clear();
  m_chosen = 0;
  ENDDIALOG(0);
}

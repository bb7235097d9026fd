/*
 * Shows the project table as a tree of projects with their file categories, and beside it a list
 * of the projects or of one category's files. One PM_DB feeds both panes: choosing a project or
 * category sets m_current and seeks its record, from which the list then reads the folder. The
 * menu's commands and the double clicks work on m_current through the shell, the deletion and the
 * archive functions. A timer watches the shell's PROJEKTCHANGED, reopens the table and rebuilds
 * the tree, but waits while a command of this window runs.
 */
#include "project/explorer/projektexplorer.h"

#include <QCloseEvent>
#include <QDate>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QTimerEvent>
#include <QTreeView>
#include <QTreeWidgetItemIterator>
#include <QListView>
#include <QStandardItemModel>

#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "lib/kv_std/mydir.h"
#include "platform/automation/dispatcher.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "project/archives/projectarchives.h"
#include "project/database/pm_db.h"
#include "project/dialogs/projectdeletion.h"
#include "project/explorer/mnuprojektexplorer.h"
#include "project/icons/projecticons.h"

namespace {

// Also the root item's ValueRole, by which kindOf() recognises it; both uses must keep the same
// text.
const QString kRootText = QStringLiteral("Civitect-Projekte");
const QString kFileTypeKey = kProductKey + QStringLiteral("\\Projektmanager\\Dateityp");
// The category texts a double click opens as a tab.
const QString kTabTexts = QStringLiteral("ZeichnungenRasterdatenTexteTabellenSachdatenMultimedia");

// One row describes a category in the tree and the source of its files. The tree image numbers
// count from 1, while the image list counts from 0: the drawings' 4 and 3 pick the entries 3 and
// 2.
struct Category {
  const char* text;     // the tree item's text
  const char* symbol;   // the name symbol's start
  const char* field;    // the folder field
  const char* mask;     // the registry value of the file mask; null: *.DWG
  int image, selected;  // tree images
  int listImage;        // image of its files in the list
};
// In the order of the tree.
const Category kCategories[] = {
    {"Zeichnungen", "Zeichnungen", "Z_PFAD", nullptr, 4, 3, 1},
    {"Rasterdaten", "Raster", "R_PFAD", "Rasterdaten", 6, 5, 2},
    {"Sachdaten", "Sachdaten", "S_PFAD", "Sachdaten", 12, 11, 5},
    {"Texte", "Texte", "T_PFAD", "Texte", 8, 7, 3},
    {"Tabellen", "Tabellen", "K_PFAD", "Tabellen", 10, 9, 4},
    {"Multimedia", "Multimedia", "M_PFAD", "Multimedia", 14, 13, 6},
};

const Category* categoryByText(const QString& text) {
  for (const Category& c : kCategories)
    if (text.compare(QLatin1String(c.text), Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

// The tab of the project window a category text opens.
QString tabOf(const QString& text) {
  // Only the raster category has a tab whose name differs from its tree text.
  return text.toUpper() == QLatin1String("RASTERDATEN") ? QStringLiteral("Raster") : text;
}

} // namespace

PROJEKTEXPLORER::PROJEKTEXPLORER(QWidget* owner)
    : MyExplorer(owner, true, new PROJTREEVIEW, new PROJLISTVIEW), m_tree(static_cast<PROJTREEVIEW*>(TreeView())),
      m_list(static_cast<PROJLISTVIEW*>(ListView())) {
  setObjectName(QStringLiteral("PROJEKTEXPLORER"));
  // One tick a second; timerEvent() uses it to notice a changed project table.
  m_timer = startTimer(1000);
  setWindowIcon(ICOPM_EXPLORER());
  setWindowTitle(QStringLiteral("Projekt-Explorer"));
  resize(780, 460);
  m_tree->setHeaderHidden(true);
  m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_tree->header()->setStretchLastSection(false);
  m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
  m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_tree->setIconSize({32, 32});
  m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // The one context menu: its commands run inside its own key and mouse
  // handling, so it lives as long as the explorer and a rebuild only
  // switches its items.
  m_menu = new MNUPROJEKTEXPLORER(this);
  connect(m_menu, &MNUPROJEKTEXPLORER::eventChosen, this, &PROJEKTEXPLORER::runMenuEvent);
  m_list->reportView()->setDragEnabled(false);
  m_list->iconView()->setDragEnabled(false);
  m_treeImages = projectTreeImages();
  m_list->setImageList(projectListImages());
  m_list->reportView()->setIconSize({16, 16});

  connect(m_tree, &QTreeWidget::currentItemChanged, this, &PROJEKTEXPLORER::TREEVIEWSELECTIONCHANGED);
  connect(m_tree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) { TREEVIEWMOUSEBUTTONDOWN(item); });
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { TREEVIEWMOUSEBUTTONDOUBLECLICK(item); });
  connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // the open menu and the command chosen in it are one command
    const automation::MemberRun command(this);
    m_menu->exec(m_tree->viewport()->mapToGlobal(at));
  });
  // The report and the icon view show the same rows, so both lead to the same handlers, and the
  // list reacts alike in either view.
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_list->reportView()),
                                  static_cast<QAbstractItemView*>(m_list->iconView())}) {
    connect(view, &QAbstractItemView::pressed, this, [this](const QModelIndex& i) { LISTVIEWMOUSEBUTTONDOWN(i.row()); });
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { LISTVIEWMOUSEBUTTONDOUBLECLICK(i.isValid() ? i.row() : -1); });
  }
  connect(m_list, &MyListView::columnClicked, this, &PROJEKTEXPLORER::LISTVIEWCOLUMNCLICK);

  // The order matters: the tree is read from the table, and the list needs its columns before the
  // root becomes current.
  OPENSERVER();
  BUILDTREEVIEWITEMS();
  BUILDLISTVIEWCOLUMNS();
  m_list->ADDEXSTYLE(MyListView::FullRowSelect | MyListView::HeaderDragDrop);
  m_list->setViewMode(MyListView::ReportView);
  // Making the root current runs TREEVIEWSELECTIONCHANGED, which fills the list with the projects
  // for the first time.
  if (m_root) m_tree->setCurrentItem(m_root);
  AUTOSIZE();
}

MNUPROJEKTEXPLORER* PROJEKTEXPLORER::contextMenu() const { return m_menu; }

PROJEKTEXPLORER::~PROJEKTEXPLORER() {
  if (m_timer) killTimer(m_timer);
  // NPROJEKTLADEN may hold the explorer or the window around it, so both are compared. Another
  // window that has taken the place meanwhile, such as an open dialog, is left alone.
  if (MYSHELLWINDOW* s = shell(); s && (s->NPROJEKTLADEN() == this || s->NPROJEKTLADEN() == parentWidget()))
    s->setNPROJEKTLADEN(nullptr);
}

MYSHELLWINDOW* PROJEKTEXPLORER::shell() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* s = qobject_cast<MYSHELLWINDOW*>(w)) return s;
  return nullptr;
}

void PROJEKTEXPLORER::showEvent(QShowEvent* event) {
  MyExplorer::showEvent(event);
  // Only the first showing sets the panes, so a division the user has dragged survives hiding and
  // showing. A width of 780 gives the tree 260.
  if (!m_sized) {
    m_sized = true;
    SETPANESIZE(qRound(width() / 3.0)); // the tree takes a third
  }
}

void PROJEKTEXPLORER::OPENSERVER() {
  // A command of this window that holds the table (across a dialog, say)
  // keeps it until it has returned.
  if (m_table) automation::deleteWhenNoHandlerRuns(std::exchange(m_table, nullptr), this);
  // the project table of the work folder, whatever the process's current folder
  m_table = new PM_DB;
  // m_table is set even when the file could not be opened, so the methods that read records test
  // USED() and not just the pointer.
  m_table->setParent(this);
  if (m_table->USED()) m_table->SETORDER(QStringLiteral("PROJEKTE"));
  else reportProjectTableNotOpened(this, m_table->lastError());
}

// Compares without case and returns the first match in tree order, null when none has the symbol.
QTreeWidgetItem* PROJEKTEXPLORER::itemBySymbol(const QString& symbol) const {
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if ((*it)->data(0, SymbolRole).toString().compare(symbol, Qt::CaseInsensitive) == 0) return *it;
  return nullptr;
}

// Rebuilds the whole tree from the table in name order. The old items are gone afterwards, so a
// caller that wants the list to match makes the new root current again.
void PROJEKTEXPLORER::BUILDTREEVIEWITEMS() {
  // The question about a missing folder lets events through, and a nested rebuild would clear the
  // tree under the running loop.
  if (m_building) return;
  const QScopedValueRollback building(m_building, true);
  // its questions let events through, and a "Ja" deletes through the table
  const automation::MemberRun command(this);
  m_tree->setUpdatesEnabled(false);
  {
    // Clearing would otherwise report a changed current item and start filling the list while the
    // tree is half gone.
    const QSignalBlocker quiet(m_tree);
    m_tree->clear();
  }
  // clear() has deleted the root item, so the pointer must not outlive it.
  m_root = nullptr;

  m_root = new QTreeWidgetItem(m_tree, {kRootText});
  m_root->setData(0, SymbolRole, QStringLiteral("PROJEKT"));
  m_root->setData(0, ValueRole, kRootText);
  QFont bold = m_root->font(0);
  bold.setBold(true);
  m_root->setFont(0, bold);

  // Stores both image numbers with the item, so that a change of selection can swap the icon
  // without knowing what kind of item it is. The numbers count from 1, hence the minus 1.
  const auto image = [this](QTreeWidgetItem* item, int normal, int selected) {
    item->setData(0, ImageRole, normal);
    item->setData(0, SelectedImageRole, selected);
    item->setIcon(0, m_treeImages.value(normal - 1));
  };
  int shown = 0;
  const QString computer = ComputerName();
  if (m_table && m_table->USED()) {
    m_table->SETORDER(QStringLiteral("PROJEKTE"));
    QList<QTreeWidgetItem*> projects;
    for (m_table->GOTOP(); !m_table->Eof(); m_table->SKIP()) {
      const QString name = m_table->FieldGetTrim(QStringLiteral("P_NAME"));
      const QString drawings = m_table->FieldGetTrim(QStringLiteral("Z_PFAD"));
      // A missing drawings folder is asked about only on the computer named in ERZEUGER; on any
      // other the project is left out without a word. After "Nein" it is shown like the rest.
      if (!DIREXISTS(drawings)) {
        if (computer.compare(m_table->FieldGetTrim(QStringLiteral("ERZEUGER")), Qt::CaseInsensitive) != 0) continue;
        const int answer =
            MYWARNING(this, QStringLiteral("Projektinformation"),
                      QStringLiteral("Die Verzeichnisstruktur für das Projekt ") + name +
                          QStringLiteral(" ist nicht mehr gültig!\r\nDas Verzeichnis für Zeichnungen (") + drawings +
                          QStringLiteral(") existiert nicht mehr!\r\nWenn Sie das Projekt löschen wollen, wählen Sie "
                                         "bitte die Schaltfläche 'Ja', wenn Sie das Projekt trotzdem in der Liste "
                                         "sehen wollen, wählen Sie bitte die Schaltflächen 'Nein'"))
                .Show();
        if (answer == ui::IDYES) {
          // The explorer's own deletion, its refusals and reports included;
          // a project it did not delete stays in the tree.
          const int recno = m_table->RECNO();
          const bool deleted = deleteProject(this, *m_table, name, DeletionQuestion::Confirmed);
          m_table->GOTO(recno);
          if (deleted) continue;
        }
      }
      // Category symbols end in the record number, while the project's symbol uses P_NR: a project
      // with number 12 in record 5 gets "P_12" and "Zeichnungen5".
      const QString recno = QString::number(m_table->RECNO());
      auto* project = new QTreeWidgetItem(QStringList{name});
      project->setData(0, SymbolRole, QStringLiteral("P_") + m_table->FieldGetTrim(QStringLiteral("P_NR")));
      project->setData(0, ValueRole, name);
      image(project, 2, 1);
      for (const Category& c : kCategories) {
        auto* category = new QTreeWidgetItem(project, {QString::fromLatin1(c.text)});
        category->setData(0, SymbolRole, QString::fromLatin1(c.symbol) + recno);
        // A category's value is its project's name and not its own text.
        category->setData(0, ValueRole, name);
        image(category, c.image, c.selected);
      }
      projects << project;
      ++shown;
    }
    // The projects are gathered first and hung below the root in one step, so the visible tree
    // does not change with every record.
    m_root->addChildren(projects);
  }
  m_root->setExpanded(true);
  // the menu and the current project follow the new tree's current item
  followTreeChoice(m_tree->currentItem());
  m_menu->enableEvent(QStringLiteral("EXPORTALLPROJECTS"), shown > 0);
  // With no project shown, nothing can be marked, whatever the current item says.
  if (shown == 0) setMarkedCommandsEnabled(false);
  m_tree->setUpdatesEnabled(true);
}

void PROJEKTEXPLORER::BUILDLISTVIEWCOLUMNS() {
  m_list->AddColumn(QStringLiteral("P_NAME"), QStringLiteral("Name"), 25);
  m_list->AddColumn(QStringLiteral("GROESSE"), QStringLiteral("Größe"), 10, Qt::AlignRight);
  m_list->AddColumn(QStringLiteral("DATUM"), QStringLiteral("Geändert am"), 10, Qt::AlignRight);
  m_list->AddColumn(QStringLiteral("UHRZEIT"), QStringLiteral("Geändert um"), 10, Qt::AlignRight);
  m_list->AddColumn(QStringLiteral("DUMMY"), QString(), 1, Qt::AlignLeft);
  m_list->SAVECAPTION();
}

void PROJEKTEXPLORER::DELETELISTVIEWITEMS() {
  m_list->DeleteAll();
  // The remembered row belongs to the rows just deleted.
  m_lastListRow = -1;
}

// "ROOT" lists the projects and "SUBITEM" the files of one category of the chosen project. Any
// other mode, such as "PROJEKT", only leaves the list empty.
void PROJEKTEXPLORER::BUILDLISTVIEWITEMS(const QString& mode, const QString& categoryText) {
  DELETELISTVIEWITEMS();
  m_list->RESTORECAPTION();
  const QString m = mode.toUpper();
  // Projects have no size, so the column shows only in the other modes.
  m_list->setColumnHidden(QStringLiteral("GROESSE"), m == QLatin1String("ROOT"));
  if (m == QLatin1String("ROOT")) {
    if (!m_table || !m_table->USED()) return;
    // The loop runs through the whole table; the noted record is restored below, so the chosen
    // project's record is not lost.
    const int recno = m_table->RECNO();
    for (m_table->GOTOP(); !m_table->Eof(); m_table->SKIP()) {
      // Stricter than the tree: a project kept there by "Nein" although its drawings folder is
      // missing does not appear in this list.
      if (m_table->DELETED() || !DIREXISTS(m_table->FieldGetTrim(QStringLiteral("Z_PFAD")))) continue;
      m_list->AddItem({{QStringLiteral("P_NAME"), m_table->FieldGetTrim(QStringLiteral("P_NAME"))},
                       {QStringLiteral("GROESSE"), QString()},
                       {QStringLiteral("DATUM"), m_table->FIELDGET(QStringLiteral("LASTWRITE"))},
                       {QStringLiteral("UHRZEIT"), m_table->FieldGetTrim(QStringLiteral("LASTTIME"))}},
                      7);
    }
    m_table->GOTO(recno);
  } else if (m == QLatin1String("SUBITEM")) {
    const Category* c = categoryByText(categoryText);
    // The files come from the table's current record, so the project must have been sought before;
    // at the end of the table there is no folder to read.
    if (!c || !m_table || !m_table->USED() || m_table->Eof()) return;
    // Drawings have a fixed mask; the other categories take theirs from the user's registry
    // settings under the category's name.
    const QString pattern = c->mask ? Class_HKCU().GETSTRING(kFileTypeKey, QLatin1String(c->mask)) : QStringLiteral("*.DWG");
    for (const QVariantList& file : MyDir(m_table->FieldGetTrim(QLatin1String(c->field)) + pattern))
      m_list->AddItem({{QStringLiteral("P_NAME"), file.value(0)},
                       {QStringLiteral("GROESSE"), file.value(1)},
                       {QStringLiteral("DATUM"), QDate::fromString(file.value(2).toString(), QStringLiteral("dd.MM.yyyy"))},
                       {QStringLiteral("UHRZEIT"), file.value(3)}},
                      c->listImage);
  }
}

void PROJEKTEXPLORER::AUTOSIZE() {
  QTreeView* view = m_list->reportView();
  // Hidden columns are passed over, as GROESSE is while projects are listed.
  for (int c = 0; c < m_list->columnSymbols().size(); ++c)
    if (!view->isColumnHidden(c)) view->resizeColumnToContents(c);
}

// Tells the items apart by their stored roles, and the order of the tests counts. A category
// symbol containing "P_" would pass for a project, so none may be given one. The missing parent is
// needed for the root: the categories of a project named like the root text carry the same value.
PROJEKTEXPLORER::Kind PROJEKTEXPLORER::kindOf(const QTreeWidgetItem* item) {
  if (!item) return Kind::None;
  if (item->data(0, SymbolRole).toString().toUpper().contains(QLatin1String("P_"))) return Kind::Project;
  if (item->data(0, ValueRole).toString() == kRootText && !item->parent()) return Kind::Root;
  return Kind::Category;
}

// m_current and the table's record are moved together, because the commands use the name and the
// file list reads the record.
void PROJEKTEXPLORER::chooseProject(const QString& name) {
  m_current = name;
  if (m_table && m_table->USED()) {
    m_table->SETORDER(QStringLiteral("PROJEKTE"));
    m_table->SEEKEXACT(dbUpper(name));
  }
}

void PROJEKTEXPLORER::setMarkedCommandsEnabled(bool on) {
  // These three need a chosen project; creating, importing and exporting all projects do not
  // depend on one.
  for (const char* event : {"PROJEKTOEFFNEN", "PROJEKTLOESCHEN", "EXPORTCURRENTPROJECT"})
    m_menu->enableEvent(QLatin1String(event), on);
}

// A category stands for the project above it, so the commands work there too. The root and an
// empty choice stand for no project and switch the three commands off.
void PROJEKTEXPLORER::followTreeChoice(QTreeWidgetItem* item) {
  switch (kindOf(item)) {
  case Kind::Project: chooseProject(item->text(0)); break;
  case Kind::Category: chooseProject(item->parent()->text(0)); break;
  case Kind::Root:
  case Kind::None: m_current.clear(); break;
  }
  setMarkedCommandsEnabled(!m_current.isEmpty());
}

void PROJEKTEXPLORER::TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  // the open image while chosen, the closed one otherwise
  if (previous && previous->data(0, ImageRole).isValid())
    previous->setIcon(0, m_treeImages.value(previous->data(0, ImageRole).toInt() - 1));
  if (current && current->data(0, SelectedImageRole).isValid())
    current->setIcon(0, m_treeImages.value(current->data(0, SelectedImageRole).toInt() - 1));
  // Must come before the list is filled, since "SUBITEM" reads the folder from the record sought
  // here.
  followTreeChoice(current);
  switch (kindOf(current)) {
  // Matches neither filled mode, so choosing a project empties the list; its files appear below
  // the categories.
  case Kind::Project: BUILDLISTVIEWITEMS(QStringLiteral("PROJEKT")); break;
  case Kind::Root: BUILDLISTVIEWITEMS(QStringLiteral("ROOT")); break;
  case Kind::Category: BUILDLISTVIEWITEMS(QStringLiteral("SUBITEM"), current->text(0)); break;
  case Kind::None: break;
  }
  AUTOSIZE();
}

void PROJEKTEXPLORER::TREEVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* item) {
  // The press follows the selection change, which has listed the item; a
  // press on the item that is current already chooses it again.
  if (kindOf(item) == Kind::None) return;
  if (m_tree->currentItem() != item) m_tree->setCurrentItem(item);
  // A click in the project list sets m_current while the root stays current. Pressing the root
  // then brings no selection change, and only this call clears m_current again.
  followTreeChoice(item);
}

void PROJEKTEXPLORER::TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item) {
  // Projects and the root keep the tree's own double click, which opens or closes the branch.
  if (kindOf(item) != Kind::Category || !kTabTexts.contains(item->text(0))) return;
  chooseProject(item->parent()->text(0));
  PROJEKTOEFFNEN(tabOf(item->text(0)));
}

void PROJEKTEXPLORER::LISTVIEWMOUSEBUTTONDOWN(int row) {
  // A press beside the rows arrives as row -1 and changes nothing.
  if (row < 0 || row >= m_list->ItemCount() || !m_table || !m_table->USED()) return;
  m_lastListRow = row;
  const int recno = m_table->RECNO();
  const QString name = m_list->value(row, QStringLiteral("P_NAME")).toString().trimmed();
  m_table->SETORDER(QStringLiteral("PROJEKTE"));
  // The name is sought only while the root is current. Below a category the rows are files, and a
  // file named like a project must not change the choice.
  if (kindOf(m_tree->currentItem()) == Kind::Root && m_table->SEEKEXACT(dbUpper(name))) {
    // the project's item is marked in the tree; the list of projects stays
    m_current = name;
    if (QTreeWidgetItem* project = itemBySymbol(QStringLiteral("P_") + m_table->FieldGetTrim(QStringLiteral("P_NR")))) {
      // The signals stay off and the root stays the current item, so marking the project does not
      // replace the list being clicked in.
      const QSignalBlocker quiet(m_tree);
      m_tree->clearSelection();
      project->setSelected(true);
      m_tree->scrollToItem(project);
      project->setExpanded(true);
    }
  } else {
    // A failed seek has moved the table, so the record from before the click is restored.
    m_table->GOTO(recno);
  }
}

void PROJEKTEXPLORER::LISTVIEWMOUSEBUTTONDOUBLECLICK(int row) {
  // Without a valid row the file name stays empty, and a category then opens its tab without
  // naming a file.
  const QString file = row >= 0 && row < m_list->ItemCount() ? m_list->value(row, QStringLiteral("P_NAME")).toString()
                                                             : QString();
  QTreeWidgetItem* chosen = m_tree->currentItem();
  if (kindOf(chosen) == Kind::Category && kTabTexts.contains(chosen->text(0)))
    PROJEKTOEFFNEN(tabOf(chosen->text(0)), file);
  else
    PROJEKTOEFFNEN();
}

void PROJEKTEXPLORER::LISTVIEWCOLUMNCLICK(const QString& symbol) {
  // The list sorts by the column after this: a new column ascending, the
  // same one again in the direction the list turned to. The marker shows it.
  const bool ascending =
      symbol.compare(m_columnClicked, Qt::CaseInsensitive) != 0 || m_list->sortOrder() == Qt::AscendingOrder;
  // Stored only after the comparison above, which needs the column clicked before.
  m_columnClicked = symbol;
  m_list->symLVClicked = symbol;
  const QString marker = ascending ? QStringLiteral(" >") : QStringLiteral(" <");
  // Takes the marker off the column that had it, so one column at a time shows the direction:
  // "Name" becomes "Name >" when ascending and "Name <" when descending.
  m_list->RESTORECAPTION();
  const int c = m_list->columnIndex(symbol);
  if (c >= 0) m_list->model()->horizontalHeaderItem(c)->setText(m_list->caption(symbol) + marker);
}

// The commands below let events through (boxes, dialogs, the project
// window's start), so each is a run of the explorer's: its timer rebuilds
// nothing meanwhile. Each works on the project chosen when it began.

void PROJEKTEXPLORER::PROJEKTOEFFNEN(const QString& tab, const QString& file) {
  const automation::MemberRun command(this);
  // A copy, as m_current may change while the project window starts.
  const QString project = m_current;
  if (project.trimmed().isEmpty()) return;
  if (MYSHELLWINDOW* s = shell()) s->DATEIPROJEKTBEARBEITEN(project, tab, file);
}

void PROJEKTEXPLORER::PROJEKTLOESCHEN() {
  const automation::MemberRun command(this);
  const QString project = m_current;
  if (!m_table || project.trimmed().isEmpty()) return;
  if (deleteProject(this, *m_table, project)) {
    // The deleted project must not stay the target of a command. The new root is made current
    // last, which fills the list anew.
    m_current.clear();
    BUILDTREEVIEWITEMS();
    m_tree->setCurrentItem(m_root);
  }
}

void PROJEKTEXPLORER::EXPORTALLPROJECTS() {
  const automation::MemberRun command(this);
  if (m_table) projectarchives::exportAllProjects(this, *m_table);
}

void PROJEKTEXPLORER::EXPORTCURRENTPROJECT() {
  const automation::MemberRun command(this);
  // The name is passed on even when it is empty; the export function gets the table and the name
  // as they are.
  const QString project = m_current;
  if (m_table) projectarchives::exportCurrentProject(this, *m_table, project);
}

void PROJEKTEXPLORER::IMPORTPROJECTS() {
  const automation::MemberRun command(this);
  if (m_table) projectarchives::importProjects(this, *m_table);
  // Runs whatever the import did, so the tree shows the table as it stands now.
  BUILDTREEVIEWITEMS();
  m_tree->setCurrentItem(m_root);
}

void PROJEKTEXPLORER::runMenuEvent(const QString& event) {
  const automation::MemberRun command(this);
  // A method of the explorer comes first, and other names go to the shell: "DATEIPROJEKTNEU" is no
  // method here and becomes the shell's command. Without a shell such an event does nothing.
  if (ui::hasMethod(this, event)) ui::invokeMethod(this, event);
  else if (MYSHELLWINDOW* s = shell()) ui::dispatchEvent(s, event);
}

void PROJEKTEXPLORER::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timer) return MyExplorer::timerEvent(event);
  // While a command of this window runs (its menu, a box or dialog of it, a
  // question of the rebuild itself) the table and the tree stay: the change
  // is taken up at the first tick after it has returned. The flag goes
  // first, as the rebuild's questions let this timer fire again.
  MYSHELLWINDOW* s = shell();
  // Leaving the flag set while a command runs is what postpones the rebuild instead of losing it.
  if (!s || !s->PROJEKTCHANGED() || automation::memberRuns(this)) return;
  s->setPROJEKTCHANGED(false);
  // The table is opened anew before the tree is read from it, and the root is made current last so
  // that the list follows.
  OPENSERVER();
  BUILDTREEVIEWITEMS();
  m_tree->setCurrentItem(m_root);
}

void PROJEKTEXPLORER::closeEvent(QCloseEvent* event) {
  // Closed here already, as the explorer object may outlive its closing for a while.
  if (m_table && m_table->USED()) m_table->CLOSE();
  if (MYSHELLWINDOW* s = shell(); s && (s->NPROJEKTLADEN() == this || s->NPROJEKTLADEN() == parentWidget()))
    s->setNPROJEKTLADEN(nullptr);
  MyExplorer::closeEvent(event);
}

// Makes the explorer available by its class name. Inside a shell frame it becomes a child window
// of the MDI area; with any other owner it is returned without being shown.
void registerProjectExplorer() {
  ui::registerWindowClass(QStringLiteral("PROJEKTEXPLORER"), [](QWidget* owner) -> QWidget* {
    auto* explorer = new PROJEKTEXPLORER(owner);
    if (auto* frame = qobject_cast<STANDARDSHELLWINDOW*>(owner)) {
      QMdiSubWindow* sub = frame->addChildWindow(explorer);
      // Closing the child window deletes it together with the explorer inside it.
      sub->setAttribute(Qt::WA_DeleteOnClose);
      sub->setWindowIcon(explorer->windowIcon());
      // as large as the frame allows (a frame not laid out yet allows all),
      // up to the explorer's own size
      QSize size(860, 540);
      // Width and height are limited separately: a room of 1000 by 500 gives 860 by 500. A hidden
      // frame or a room at most 320 wide is not taken as a measure, and 860 by 540 stays.
      if (const QSize room = frame->mdiArea()->viewport()->size(); frame->isVisible() && room.width() > 320)
        size = size.boundedTo(room);
      sub->resize(size);
      sub->show();
    } else {
      explorer->setAttribute(Qt::WA_DeleteOnClose);
    }
    return explorer;
  });
}

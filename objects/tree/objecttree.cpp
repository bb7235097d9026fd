// The object tree: every object of the table under the root item, built from
// the parent links (or, for a table without links, from the structure of the
// key numbers, writing the links), its selection, and the tab images.
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "frame/shell/myshellwindow.h"
#include "frame/shell/mytabcontrol.h"
#include "lib/cv_server/dbobjverw.h"
#include "lib/kv_server/valueconvert.h"
#include "objects/tree/wdtaobjverw.h"
#include "platform/ui/messagebox.h"
#include "resources/resourceimages.h"
#include "ui_WDTAOBJVERW_VO.h"

namespace {

// The root item's name, by which selection handlers tell it from an object; as a PARENT_ID it also
// means "directly under the root".
const QString kRoot = QStringLiteral("CVNTROOT");
// The PARENT_ID written for an object directly under the root. It is not blank, so a table whose
// links were written once is read by its links the next time.
const QString kNoParent = QStringLiteral("0000000000");
constexpr int kNameRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

// The tree's pictures in the order of their numbers (from 1).
const QList<QIcon>& treeImages() {
  // Built at the first call and then kept. The numbers follow from the order of the names: 1 is
  // the root's picture, 2 to 16 are ICOPLANZV01 to ICOPLANZV15, 17 is ICOKORVA and 26 is
  // ICOPLANZVUDEF, so inserting a name shifts what imageOfCode returns.
  static const QList<QIcon> images = [] {
    QStringList names{QStringLiteral("ICOOBJVERW")};
    for (int i = 1; i <= 15; ++i) names << QStringLiteral("ICOPLANZV%1").arg(i, 2, 10, QLatin1Char('0'));
    names << QStringLiteral("ICOKORVA") << QStringLiteral("ICOHAUS") << QStringLiteral("ICOBAUM")
          << QStringLiteral("ICOAUTO") << QStringLiteral("ICOLEUCHTE") << QStringLiteral("ICOMOEBEL")
          << QStringLiteral("ICOMENSCH") << QStringLiteral("ICOSCHLEPPKURVE") << QStringLiteral("ICOWENDEANLAGE")
          << QStringLiteral("ICOPLANZVUDEF");
    QList<QIcon> icons;
    for (const QString& n : names) icons << ResourceIcon(n);
    return icons;
  }();
  return images;
}

// Counts back from the end to the first other character: "01100" gives 2, an empty code 0, a code
// of zeros only its whole length.
int trailingZeros(const QString& code) {
  int n = 0;
  for (qsizetype i = code.size() - 1; i >= 0 && code[i] == QLatin1Char('0'); --i) ++n;
  return n;
}

} // namespace

// Looks at the third to fifth characters only, so "01000" and also "010001" are group codes; a
// code shorter than five characters is none.
bool WDTAOBJVERW::isGroupCode(const QString& code) { return code.trimmed().mid(2, 3) == QLatin1String("000"); }

// Maps the first two digits to a number of treeImages: section 1 gives 2, section 15 gives 16,
// section 40 gives 19 and section 47 gives 26, the last picture. From 48 on the result is 0, which
// makeItem takes as no icon. Sections between these ranges, and codes that do not begin with a
// number, get 25.
int WDTAOBJVERW::imageOfCode(const QString& code) {
  bool ok = false;
  const int s = code.trimmed().left(2).toInt(&ok);
  const int section = ok ? s : 0;
  if (section >= 1 && section <= 15) return section + 1;
  if (section == 20) return 17;
  if (section == 30) return 18;
  if (section >= 40) return section - 21 <= 26 ? section - 21 : 0;
  return 25;
}

// Returns the code kept in the item's data, not its label, which also carries the description. A
// null item gives an empty name, so callers may pass a missing selection.
QString WDTAOBJVERW::itemName(const QTreeWidgetItem* item) {
  return item ? item->data(0, kNameRole).toString() : QString();
}

// Null when no item has the name. The keys of m_items went through dbKey when makeItem stored
// them, so a lookup must do the same.
QTreeWidgetItem* WDTAOBJVERW::itemNamed(const QString& name) const { return m_items.value(dbKey(name)); }

bool WDTAOBJVERW::selectItem(const QString& name) {
  QTreeWidgetItem* item = itemNamed(name);
  if (!item) return false;
  m_ui->TVFESTSETZ->setCurrentItem(item);
  m_ui->TVFESTSETZ->scrollToItem(item);
  return true;
}

// The item comes back without a parent but already registered in m_items: the caller must hang it
// into the tree, or take it out of the map and delete it. Callers test m_items for the code first,
// because a second insert would replace the first item's entry.
QTreeWidgetItem* WDTAOBJVERW::makeItem(const QString& code, const QString& name) {
  auto* item = new QTreeWidgetItem(QStringList{code + QLatin1Char(' ') + name});
  item->setData(0, kNameRole, code);
  const int image = imageOfCode(code);
  item->setData(0, kImageRole, image);
  if (image >= 1 && image <= treeImages().size()) item->setIcon(0, treeImages()[image - 1]);
  m_items.insert(dbKey(code), item);
  return item;
}

void WDTAOBJVERW::INITTREEVIEW() {
  // A double click is handled by itemDoubleClicked and must not open an editor on the label.
  m_ui->TVFESTSETZ->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_ui->TVFESTSETZ->setIconSize(QSize(16, 16));
  m_ui->TVFESTSETZ->setRootIsDecorated(true);
  m_ui->TVFESTSETZ->setUniformRowHeights(true);
}

void WDTAOBJVERW::INITDATA() {
  QTreeWidget* tv = m_ui->TVFESTSETZ;
  // Clearing and filling the tree would otherwise report selection changes, and selectionChanged
  // would save records and move the table in the middle of the build. m_building guards the same
  // handler.
  const QSignalBlocker quiet(tv);
  m_building = true;
  // Clearing deletes the items, so the map of pointers to them has to be emptied along with it.
  tv->clear();
  m_items.clear();
  m_root = new QTreeWidgetItem(QStringList{QStringLiteral("Civitect-Objekte")});
  m_root->setData(0, kNameRole, kRoot);
  m_root->setData(0, kImageRole, 1);
  m_root->setIcon(0, treeImages().value(0));
  QFont bold = m_root->font(0);
  bold.setBold(true);
  m_root->setFont(0, bold);
  m_items.insert(kRoot, m_root);
  if (!m_table || !m_table->USED()) {
    tv->addTopLevelItem(m_root);
    m_root->setExpanded(true);
    m_building = false;
    return;
  }
  // The build runs through the whole table; the record is remembered here so that the window
  // stands on it again afterwards.
  const int recno = m_table->RECNO();
  m_table->SUSPENDNOTIFICATION();
  m_table->GOTOP();
  statusText(QStringLiteral("Ich lade die Objekte"));
  MYSHELLWINDOW* s = shell();
  QProgressBar* bar = s ? s->SHELLPROGBAR() : nullptr;
  if (bar) bar->show();
  const int count = m_table->RECCOUNT();
  m_table->TURBOEIN();
  m_table->GOTOP();
  UNLINKALLTABS();

  // A first record with any parent link ("0000000000", "CVNTROOT" or a key)
  // means the links are kept: they hold the user's moves.
  if (!m_table->Eof() && !m_table->FieldGetTrim(QStringLiteral("PARENT_ID")).trimmed().isEmpty())
    buildFromLinks(count);
  else
    buildFromCodes(count);

  if (bar) bar->hide();
  m_table->GOTOP();
  m_table->TURBOAUS();
  m_table->RESETNOTIFICATION();
  // The root was kept out of the widget until now, so the finished tree goes in as one insertion.
  tv->addTopLevelItem(m_root);
  m_table->GOTO(recno);
  m_root->setExpanded(true);
  m_building = false;
  // The page on display is attached again and follows the selection from
  // here on; a store (BUSY) attaches it itself once it is done.
  if (!m_busy) LINKCURRENTTAB();
}

// Works in three steps, because a child may be read before its parent: make an item for each
// usable record, settle each record's parent as an index into the list, then attach the items.
void WDTAOBJVERW::buildFromLinks(int count) {
  struct Record {
    QTreeWidgetItem* item;
    QString parent; // upper-cased name of the parent item, empty for the root
  };
  const QString order = m_table->ORDERNAME();
  m_table->SETORDER(QStringLiteral("PARENTID"));
  m_table->GOTOP();
  QList<Record> records;
  records.reserve(count);
  int i = 0;
  // Limits the progress display to roughly a hundred updates: 1000 records give a step of 10. The
  // lower bound of 1 keeps the modulo below from dividing by zero in tables of fewer than 100
  // records.
  const int step = qMax(1, count / 100);
  for (; !m_table->Eof(); m_table->SKIP(1)) {
    if (++i % step == 0) showProgress(i, qMax(1, count));
    const QString code = m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
    // Of several records with the same code the first one read gets the item; the others do not
    // appear in the tree.
    if (code.isEmpty() || m_items.contains(dbKey(code))) continue;
    QString parent = dbKey(m_table->FieldGetTrim(QStringLiteral("PARENT_ID")));
    if (parent == kNoParent || parent == kRoot) parent.clear();
    records.append({makeItem(code, m_table->FieldGetTrim(QStringLiteral("TYPUS")).trimmed()), parent});
  }
  m_table->SETORDER(order);

  // The parent of each record: its parent's item, or the root when the
  // parent is missing or the record stands in a cycle of links.
  QHash<QTreeWidgetItem*, int> index;
  index.reserve(records.size());
  for (int r = 0; r < records.size(); ++r) index.insert(records[r].item, r);
  // Gives -1, meaning the root, for an empty link, an unknown parent and a record naming itself as
  // its parent.
  auto parentIndex = [&](int r) -> int {
    const QString& p = records[r].parent;
    if (p.isEmpty()) return -1;
    QTreeWidgetItem* item = m_items.value(p);
    if (!item || item == m_root) return -1;
    const int at = index.value(item, -1);
    return at == r ? -1 : at;
  };
  // OnPath marks the records of the walk in progress, Done those of finished walks. Meeting OnPath
  // again therefore proves a cycle, while meeting Done just ends the walk, so each record is
  // walked once.
  enum : char { Unvisited, OnPath, Done };
  QList<char> state(records.size(), Unvisited);
  QList<int> parentOf(records.size(), -1);
  QList<int> path;
  for (int r = 0; r < records.size(); ++r) {
    path.clear();
    int cur = r;
    while (cur >= 0 && state[cur] == Unvisited) {
      state[cur] = OnPath;
      path.append(cur);
      const int p = parentIndex(cur);
      parentOf[cur] = p;
      cur = p;
    }
    // Only the cycle is cut, not what leads into it. With links 0 to 1, 1 to 2 and 2 to 1, the
    // path is 0, 1, 2 and the walk returns to 1: records 1 and 2 go under the root, and 0 stays
    // below 1.
    if (cur >= 0 && state[cur] == OnPath) // a cycle: its members stand under the root
      for (qsizetype k = path.indexOf(cur); k < path.size(); ++k) parentOf[path[k]] = -1;
    for (int v : std::as_const(path)) state[v] = Done;
  }
  // Children are gathered per parent and added in one call each; siblings keep the order in which
  // the records were read.
  QHash<QTreeWidgetItem*, QList<QTreeWidgetItem*>> children;
  for (int r = 0; r < records.size(); ++r)
    children[parentOf[r] < 0 ? m_root : records[parentOf[r]].item].append(records[r].item);
  for (auto it = children.begin(); it != children.end(); ++it) it.key()->addChildren(it.value());
}

// Relies on the table's order bringing a group before its members: a parent is looked up only
// among items already made. levels[c] holds the latest code with group rank c, and an object goes
// under the nearest filled level above its own.
void WDTAOBJVERW::buildFromCodes(int count) {
  // first pass: the largest number of trailing zeros
  int a = 0, i = 0;
  for (m_table->GOTOP(); !m_table->Eof(); m_table->SKIP(1)) {
    showProgress(++i, qMax(1, count));
    const QString code = m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
    if (!code.isEmpty()) a = qMax(a, trailingZeros(code));
  }
  QStringList levels(a + 2); // levels 1 … a+1; index 0 unused
  // The root fills the top slot, which no code can overwrite as ranks end at a, so the search
  // upwards ends there at the latest.
  levels[a + 1] = kRoot;
  i = 0;
  auto writeLink = [&](QTreeWidgetItem* parent) {
    if (!m_table->RLOCK()) return; // a record that cannot be locked keeps its link
    m_table->FIELDPUT(QStringLiteral("PARENT_ID"), parent == m_root ? kNoParent : itemName(parent));
    m_table->COMMIT();
    m_table->UNLOCK();
  };
  for (m_table->GOTOP(); !m_table->Eof(); m_table->SKIP(1)) {
    showProgress(++i, qMax(1, count));
    // Lets the window repaint during a long build, while clicks and keys wait until the tree is
    // complete.
    if (i % 200 == 0) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString code = m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
    if (code.isEmpty() || m_items.contains(dbKey(code))) continue;
    int c = 0;
    // Five-character codes know two group ranks only: "01000" has 2, "01100" has 1, and "01110"
    // counts as a plain object in spite of its zero.
    if (code.size() >= 6) c = trailingZeros(code);
    else if (code.size() == 5 && code.mid(2, 3) == QLatin1String("000")) c = 2;
    else if (code.size() == 5 && code.mid(3, 2) == QLatin1String("00")) c = 1;
    QTreeWidgetItem* item = makeItem(code, m_table->FieldGetTrim(QStringLiteral("TYPUS")).trimmed());
    // A six-character code goes under its longest prefix that has an item: "011105" tries "01110",
    // then "0111" and so on, and falls back to the root. It never becomes a level for later
    // records.
    if (code.size() == 6) {
      QTreeWidgetItem* parent = m_root;
      for (int len = 5; len >= 1; --len)
        if (QTreeWidgetItem* p = itemNamed(code.left(len)); p && p != item) {
          parent = p;
          break;
        }
      parent->addChild(item);
      writeLink(parent);
      continue;
    }
    QTreeWidgetItem* parent = nullptr;
    // With "01000" and "01100" read before it, "01110" finds "01100" in level 1; "01100" itself
    // began at level 2 and found "01000".
    for (int k = c + 1; k <= a + 1 && !parent; ++k)
      if (!levels[k].isEmpty()) parent = itemNamed(levels[k]);
    if (!parent) {
      // An item without a parent belongs to no tree, so it is deleted here, after its map entry is
      // gone; otherwise itemNamed would return a dangling pointer.
      m_items.remove(dbKey(code));
      delete item;
      continue;
    }
    parent->addChild(item);
    writeLink(parent);
    if (c > 0 && c <= a) levels[c] = code;
    // A new main group ends the subgroup before it. After "01100", the code "02000" empties level
    // 1, so that "02010" goes under "02000" and not under "01100".
    if (c == 2 && a >= 1) levels[1].clear();
  }
}

// Saves the record being left before the table moves to the new one. The queued call for a deleted
// object carries names instead of items, since rebuilding the tree deletes the items.
void WDTAOBJVERW::selectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (m_building) return;
  if (!SAVERECORD()) {
    // The user stays on the record: the previous item is selected again,
    // without a second question.
    const QSignalBlocker quiet(m_ui->TVFESTSETZ);
    if (previous) m_ui->TVFESTSETZ->setCurrentItem(previous);
    return;
  }
  if (current) m_lastSelected = itemName(current);
  const QString name = itemName(current);
  const bool root = name == kRoot;
  m_ui->PBCOPY->setEnabled(!root);
  m_ui->PBLOESCHEN->setEnabled(!root);
  if (m_table && m_table->USED()) {
    m_table->SETORDER(QStringLiteral("CODE_NR"));
    // An object another workstation deleted has no record any more: the
    // window says so and does not stand on it. (The tree changes once this
    // handler has returned.)
    if (!m_table->SEEKEXACT(dbKey(name)) && current && !root)
      QMetaObject::invokeMethod(
          this, [this, name, fallback = itemName(previous)] { goneObjectChosen(name, fallback); },
          Qt::QueuedConnection);
  } else {
    cannotEdit();
  }
}

void WDTAOBJVERW::goneObjectChosen(const QString& gone, const QString& fallback) {
  ui::messageBox({this, QStringLiteral("Objektverwaltung"),
                  QStringLiteral("Das Objekt ") + gone +
                      QStringLiteral(" gibt es nicht mehr: es wurde inzwischen an einem anderen Arbeitsplatz "
                                     "gelöscht.\r\nIch nehme es aus der Liste der Objekte."),
                  ui::BoxIcon::Information});
  // Tested after the box, since the table may have been closed while it was open.
  if (!m_table || !m_table->USED()) return;
  INITDATA();
  // The previous object may be gone as well; the root is always there to select.
  if (fallback.isEmpty() || !selectItem(fallback)) selectItem(kRoot);
}

void WDTAOBJVERW::dropGoneObjects() {
  if (!m_table || !m_table->USED()) return;
  INITDATA();
  // INITDATA has put the table back on its record, so this reads the object the window stood on
  // before the rebuild.
  const QString code = m_table->Eof() ? QString() : m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
  if (code.isEmpty() || !selectItem(code)) selectItem(kRoot);
}

void WDTAOBJVERW::cannotEdit() {
  ui::messageBox({nullptr, QStringLiteral("Objektverwaltung"),
                  QStringLiteral("Ich kann die Daten des Objektprofils nicht bearbeiten!\r\n"
                                 "Bitte laden Sie die Objektverwaltung neu!"),
                  ui::BoxIcon::Information});
  // Queued, so that the handler that called this finishes before the window ends.
  QMetaObject::invokeMethod(this, &MyDataWindow::ENDWINDOW, Qt::QueuedConnection);
}

void WDTAOBJVERW::SELECTOBJECT(const QString& code) {
  if (code.trimmed().isEmpty()) return;
  m_openedOnObject = true;
  if (!m_table || !m_table->USED()) return;
  m_table->GOTOP();
  if (m_table->SEEKCODE(code)) {
    // Recomputes the object kind and the display flags for the record found; this comes before the
    // page is notified, because the pages read them.
    NOTIFY(3);
    NOTIFYCURRENTPAGE();
    selectItem(dbObjVerw::normalizedCode(code));
    return;
  }
  // a key stored otherwise than the order finds it (with blanks in front)
  const QString wanted = dbObjVerw::normalizedCode(code);
  for (m_table->GOTOP(); !m_table->Eof(); m_table->SKIP(1))
    if (m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed() == wanted) break;
}

void WDTAOBJVERW::itemDoubleClicked(QTreeWidgetItem* item) {
  const QString name = itemName(item);
  if (!item || name == kRoot || !m_table || !m_table->USED()) return;
  // Groups are not drawn; NOTIFY disables PBDRAW for them in the same way.
  if (isGroupCode(m_table->FieldGetTrim(QStringLiteral("CODE_NR")))) return;
  m_table->SEEKCODE(name);
  RUNCOMMAND(QStringLiteral("PBDRAW"));
}

void WDTAOBJVERW::CHKIMAGES() {
  MYTABCONTROL* tabs = m_ui->TABOBJVERW;
  for (int i = 1; i <= m_pages.size(); ++i) {
    // The page updates its controls first, since the image below depends on whether they are all
    // disabled. Pages count from 1, the tab lists from 0.
    if (auto* p = qobject_cast<MyDataWindow*>(tabs->ATABS().value(i - 1))) p->NOTIFY(9999);
    auto* p = qobject_cast<MyDataWindow*>(page(i));
    if (p && i <= tabs->ANAMESYM().size()) SETIMAGE(tabs->ANAMESYM()[i - 1], p->AllControlsDisabled() ? 1 : 2);
  }
}

void WDTAOBJVERW::SETIMAGE(const QString& tab, int image) {
  m_ui->TABOBJVERW->setTabImage(tab, image);
}

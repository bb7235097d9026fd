/*
 * Builds a small object table on disk and a widget that plays the object management window for the
 * tests. Tree and table are tied together by the key number, which each tree item carries as user
 * data: selecting by name moves both, and a rebuild reads the tree anew from the table. Saving
 * triggers a rebuild when one was requested, unless it is held back, in which case releasing it
 * catches up. Counters and logs record what the code under test called, and preset answers let a
 * test refuse a save.
 */
#include "tests/objects/objecthost.h"

#include <QDir>
#include <QFile>
#include <QVBoxLayout>

#include "platform/disk/disk.h"
#include "platform/xbase/table.h"

namespace objecttest {

QString createObjectTable(const QString& folder, const QList<Row>& rows, const QString& name, int codeWidth) {
  const QString path = QDir(folder).filePath(name + QStringLiteral(".DBF"));
  xbase::Table::create(QFile::encodeName(path).toStdString(),
                       {{"CODE_NR", 'C', codeWidth, 0},
                        {"PARENT_ID", 'C', 10, 0},
                        {"TYPUS", 'C', 60, 0},
                        {"FLAECHE", 'N', 2, 0}, // as the dictionary has it: groups hold 99
                        {"OBJBEF", 'C', 1, 0},
                        {"BEFEHL", 'C', 40, 0},
                        {"BESCHR", 'M', 10, 0},
                        {"SYMB", 'C', 40, 0},
                        {"MITSYMB", 'C', 1, 0},
                        {"USERMOD", 'L', 1, 0}});
  // Both orders exist before the first row is appended. PARENTID puts the parent in front of the
  // code, so the children of one parent lie together, sorted by their own code.
  MyServer table(path, false);
  table.CREATEORDER(QStringLiteral("CODE_NR"), QString(), QStringLiteral("UPPER(CODE_NR)"));
  table.CREATEORDER(QStringLiteral("PARENTID"), QString(), QStringLiteral("UPPER(PARENT_ID)+UPPER(CODE_NR)"));
  for (const Row& row : rows) {
    table.APPEND();
    table.FIELDPUT(QStringLiteral("CODE_NR"), row.code);
    table.FIELDPUT(QStringLiteral("PARENT_ID"), row.parent);
    table.FIELDPUT(QStringLiteral("TYPUS"), row.name);
    table.FIELDPUT(QStringLiteral("FLAECHE"), row.kind);
    table.FIELDPUT(QStringLiteral("OBJBEF"), row.objbef);
    table.FIELDPUT(QStringLiteral("BEFEHL"), row.befehl);
    table.FIELDPUT(QStringLiteral("BESCHR"), row.memo);
    table.SAVERECORD();
  }
  // Closed before the path is handed out, since the host opens the same file itself.
  table.CLOSE();
  return path;
}

Host::Host(const QString& tablePath) : m_table(std::make_unique<MyServer>(tablePath, true)), m_tree(new QTreeWidget(this)) {
  setWindowTitle(QStringLiteral("Objektverwaltung"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tree);
  m_tree->setHeaderHidden(true);
  m_tree->setObjectName(QStringLiteral("TVFESTSETZ"));
  resize(320, 240);
  // The order comes before the rebuild, which walks the table in it, so siblings appear in the
  // tree by key number.
  m_table->SETORDER(QStringLiteral("CODE_NR"));
  rebuildTree();
  m_table->GOTOP();
}

Host::~Host() = default;

bool Host::saveQuestion() {
  ++saveQuestions;
  return saveAnswer;
}

// Counts refused calls as well. A refusal or a failed save returns before the rebuild and leaves
// the request for it standing.
bool Host::storeRecord() {
  ++stores;
  if (!storeAnswer) return false;
  // as the window marks a record the user changed
  if (m_table->CHANGED()) m_table->FIELDPUT(QStringLiteral("USERMOD"), true);
  if (!m_table->SAVERECORD()) return false;
  if (treeRebuild && !held) {
    rebuildTree();
    // The rebuild has deleted the old items, so the current object is selected afresh. This also
    // adds an entry to `selected`.
    selectTreeItem(currentCode());
    treeRebuild = false;
  }
  return true;
}

void Host::newObject(const QString& key, const QVariantList& values) { newCalls.append({key, values}); }

QString Host::itemName(const QTreeWidgetItem* item) const {
  return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// Ignores case and returns the first hit in tree order, or null. The pointer is valid only until
// the next rebuild, which clears the tree.
QTreeWidgetItem* Host::itemByName(const QString& name) const {
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if (itemName(*it).compare(name, Qt::CaseInsensitive) == 0) return *it;
  return nullptr;
}

// Parents before children: placed in rounds until nothing more finds its
// parent (enough for the small tables of the tests).
void Host::releaseRebuild() {
  held = false;
  if (!treeRebuild) return;
  rebuildTree();
  selectTreeItem(currentCode());
  treeRebuild = false;
}

void Host::rebuildTree() {
  ++rebuilds;
  if (disk::underOperation()) rebuiltUnderOperation = true;
  m_tree->clear();
  auto* root = new QTreeWidgetItem(m_tree, {QStringLiteral("Civitect-Objekte")});
  root->setData(0, Qt::UserRole, QStringLiteral("CVNTROOT"));
  // The walk below moves the table's position, so it is put back afterwards; callers go on with
  // the current record.
  const int recno = m_table->RECNO();
  QList<QPair<QString, QString>> pending; // code, parent
  QMap<QString, QString> names;
  for (m_table->GOTOP(); !m_table->Eof(); m_table->SKIP()) {
    const QString code = m_table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
    if (code.isEmpty()) continue;
    pending.append({code, m_table->FieldGetTrim(QStringLiteral("PARENT_ID")).trimmed()});
    names[code] = m_table->FieldGetTrim(QStringLiteral("TYPUS"));
  }
  m_table->GOTO(recno);
  // A round without a placement ends the loop, so a record whose parent does not exist is left out
  // instead of looping forever. If 0101000002 lies under 0200000000, it comes up before its parent
  // in key order, waits, and is placed in the second round.
  for (bool placed = true; placed && !pending.isEmpty();) {
    placed = false;
    for (int i = 0; i < pending.size(); ++i) {
      const auto [code, parent] = pending[i];
      QTreeWidgetItem* under = (parent == QLatin1String("0000000000") || parent.isEmpty()) ? root : itemByName(parent);
      if (!under) continue;
      auto* item = new QTreeWidgetItem(under, {code + QLatin1Char(' ') + names[code]});
      item->setData(0, Qt::UserRole, code);
      // The next entry has moved to this index, so the counter steps back to avoid skipping it.
      pending.removeAt(i--);
      placed = true;
    }
  }
  m_tree->expandAll();
}

// The call is logged even if the tree has no such item; tree and table then stay where they are.
void Host::selectTreeItem(const QString& name) {
  selected << name;
  if (QTreeWidgetItem* item = itemByName(name)) {
    m_tree->setCurrentItem(item);
    // SEEKEXACT searches the active order, and that one is keyed on UPPER(CODE_NR), hence the
    // upper-case name.
    m_table->SETORDER(QStringLiteral("CODE_NR"));
    m_table->SEEKEXACT(name.toUpper());
  }
}

// Looks through a second server on the same file, so the host's own order and record stay put. An
// unknown code gives the same empty string as an empty field.
QString Host::fieldOf(const QString& code, const QString& field) {
  MyServer look(m_table->FILESPEC().FULLPATH, true, true);
  look.SETORDER(QStringLiteral("CODE_NR"));
  if (!look.SEEKEXACT(code.toUpper())) return {};
  return look.FieldGetTrim(field).trimmed();
}

} // namespace objecttest

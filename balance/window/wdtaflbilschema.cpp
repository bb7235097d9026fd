#include "balance/window/wdtaflbilschema.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "balance/flbilschema.h"
#include "balance/objectzoom.h"
#include "balance/window/balanceexcel.h"
#include "balance/window/balancepageowner.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbflbil.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/report/report.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "ui_WDTAFLBILSCHEMA_VO.h"
#include "platform/errortext/engineerror.h"
#include "platform/errortext/systemerror.h"

namespace {

const QString kRoot = QStringLiteral("ROOT");
constexpr int kMaxSchemas = 800;

// Writes one record per outline line (level - 1 tabs, then the text) into
// the new, empty print table `path`: "" when every line is in it, else why
// not. A line that cannot be written ends the table: the print would lack
// it. The table is the print's own: it lies in a folder of this print's
// own, only the print reads it, and it goes with that folder when the print
// ends. So it is written without any wait for the disk: a crash of the
// machine takes the print with it, and a wait would keep nothing of use.
QString writePrintTable(const QString& path, const QList<SchemaLine>& outline) {
  try {
    xbase::Table print(QFile::encodeName(path).toStdString(), {false, false, "DBFCDX"});
    const xbase::FieldDef field = print.fields().at(0);
    for (const SchemaLine& line : outline) {
      const QString text = QString(line.level - 1, QLatin1Char('\t')) + line.text;
      if (const QString refusal = fieldRefusal(field, text); !refusal.isEmpty()) return refusal;
      print.append();
      print.put(0, toValue(field, text));
      print.commit();
    }
    print.close();
  } catch (const std::exception& e) {
    return errortext::exceptionText(e, path);
  }
  return {};
}

class WaitCursor {
public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// ---------------------------------------------------------------- the form

WDTAFLBILSCHEMA_VO::WDTAFLBILSCHEMA_VO(QWidget* owner, DataSource* server)
    : MYDATATABWINDOW(owner, server), m_ui(new Ui::WDTAFLBILSCHEMA_VO) {
  m_ui->setupUi(form());
  ui::applyDialogUnits(form());
  form()->setMinimumSize(form()->size() / 2);
  setDesignSize(form()->size());
  REGISTERDYNCONTROL(m_ui->TRVSCHEMA, WIDTH);
  REGISTERDYNCONTROL(m_ui->TRVSCHEMA, HEIGHT);
  REGISTERDYNCONTROL(m_ui->FT_FEHLER, Y);
  REGISTERDYNCONTROL(m_ui->PBDRUCKEN, X);
  REGISTERDYNCONTROL(m_ui->PBDRUCKEN, Y);
}

WDTAFLBILSCHEMA_VO::~WDTAFLBILSCHEMA_VO() { delete m_ui; }

QComboBox* WDTAFLBILSCHEMA_VO::CMBSCHEMA() const { return m_ui->CMBSCHEMA; }
QTreeWidget* WDTAFLBILSCHEMA_VO::TRVSCHEMA() const { return m_ui->TRVSCHEMA; }
QLabel* WDTAFLBILSCHEMA_VO::FT_FEHLER() const { return m_ui->FT_FEHLER; }
QPushButton* WDTAFLBILSCHEMA_VO::PBDRUCKENBUTTON() const { return m_ui->PBDRUCKEN; }

// ---------------------------------------------------------------- the page

WDTAFLBILSCHEMA::WDTAFLBILSCHEMA(QWidget* owner, int /*id*/, const BalanceRecords* records)
    : WDTAFLBILSCHEMA_VO(owner, nullptr) {
  WaitCursor wait;
  if (records) {
    m_records = *records;
    m_recordsRead = true;
  }
  m_schemas = std::make_unique<dbFlBil>();
  m_schemas->SETORDER(QStringLiteral("FlBiln"));
  m_elements = std::make_unique<dbFlBilDef>();
  FT_FEHLER()->clear();
  FILLSCHEMATA();
  QTreeWidget* tree = TRVSCHEMA();
  tree->setIconSize(QSize(16, 16));
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { TREEVIEWSELECTIONCHANGED(item); });
  connect(CMBSCHEMA(), &QComboBox::activated, this, [this] { LISTBOXSELECT(CMBSCHEMA()); });
  BUILDTREEVIEWITEMS();
}

WDTAFLBILSCHEMA::~WDTAFLBILSCHEMA() {
  if (m_elements) m_elements->CLOSE();
  if (m_schemas) m_schemas->CLOSE();
}

BalancePageOwner* WDTAFLBILSCHEMA::owner() const { return dynamic_cast<BalancePageOwner*>(OWNER()); }

MyServer* WDTAFLBILSCHEMA::areaTable() const { return qobject_cast<MyServer*>(SERVER()); }

QString WDTAFLBILSCHEMA::infoText() const { return FT_FEHLER()->text(); }

void WDTAFLBILSCHEMA::FILLSCHEMATA() { fillSchemaBox(*m_schemas, CMBSCHEMA(), kMaxSchemas); }

void WDTAFLBILSCHEMA::LISTBOXSELECT(QWidget* control) {
  if (control != CMBSCHEMA()) return;
  m_schemas->SEEKEXACT(dbKey(CMBSCHEMA()->currentText()));
  TRVSCHEMA()->clear();
  BUILDTREEVIEWITEMS();
}

QString WDTAFLBILSCHEMA::displayText(const SchemaEntry& entry) const {
  return entry.name.trimmed() + QStringLiteral("    (") + QString::number(entry.area, 'f', m_decimals) +
         QStringLiteral(" m²)");
}

void WDTAFLBILSCHEMA::BUILDTREEVIEWITEMS() {
  WaitCursor wait;
  QTreeWidget* tree = TRVSCHEMA();
  tree->clear();
  m_entries.clear();
  MyServer* table = areaTable();
  const bool haveSchema = !m_schemas->Eof();
  const qlonglong schema = haveSchema ? m_schemas->FIELDGET(QStringLiteral("BIL_NR")).toLongLong() : 0;
  const QString nnn = schemaKey(schema);
  m_elements->SETORDER(QStringLiteral("CODE"));
  m_elements->GOTOP();

  // The rows: every record whose whole key number is an area of the
  // schema. One seek per key number, however many records share it.
  struct Area {
    bool found = false;
    int art = 0;
    QString parent;
  };
  QHash<QString, Area> areas;
  int count = 0, outside = 0;
  // The records are read once, with the table's notifications held back;
  // the table does not change while its window is open.
  if (table && !m_recordsRead) {
    m_records = readBalance(*table, true);
    m_recordsRead = true;
  }
  m_decimals = m_records.valueDecimals;
  for (const BalanceRecord& r : m_records.records) {
    ++count;
    const QString key = dbKey(r.code);
    auto it = areas.find(key);
    if (it == areas.end()) {
      Area a;
      // Only an area element: a record without a key number does not land
      // on a group, whose CODE_NR is empty.
      if (haveSchema && !key.isEmpty() && m_elements->SEEK(areaKey(schema, key)) &&
          m_elements->FIELDGET(QStringLiteral("ART")).toInt() == 1) {
        a.found = true;
        a.art = 1;
        a.parent = m_elements->FieldGetTrim(QStringLiteral("PARENTNAME"));
      }
      it = areas.insert(key, a);
    }
    if (!it->found) {
      ++outside;
      continue;
    }
    m_entries.append({r.designation, key, it->art, it->parent, r.value, r.objectId});
  }
  // The groups on the way up from every row, each created once; the
  // parent of the top groups and rows is the sum element.
  m_elements->SETORDER(QStringLiteral("NAME"));
  QHash<QString, int> groups; // tree key -> entry
  QSet<QString> missing;      // parents the schema lacks
  QString sumKey;
  const int rows = int(m_entries.size());
  for (int i = 0; i < m_entries.size(); ++i) {
    const QString parent = m_entries[i].parentKey;
    if (groups.contains(parent) || parent == sumKey || missing.contains(parent)) continue;
    if (m_elements->SEEKEXACT(nnn + parent)) {
      const QString above = m_elements->FieldGetTrim(QStringLiteral("PARENTNAME"));
      if (above == kRoot) {
        sumKey = parent;
      } else {
        groups.insert(parent, int(m_entries.size()));
        m_entries.append({parent, QString(), 0, above, 0, QString()});
      }
    } else {
      missing.insert(parent);
    }
  }
  // Every row counts once towards each group above it and the sum; rows
  // whose way up does not reach the sum element (its parent is gone) stay
  // out of the view and are counted as not in the schema.
  double total = 0;
  QList<bool> placed(m_entries.size(), false);
  for (int i = 0; i < rows; ++i) {
    QList<int> way;
    QString parent = m_entries[i].parentKey;
    while (groups.contains(parent) && !way.contains(groups.value(parent))) {
      way << groups.value(parent);
      parent = m_entries[way.last()].parentKey;
    }
    if (sumKey.isEmpty() || parent != sumKey) {
      ++outside;
      continue;
    }
    placed[i] = true;
    total += m_entries[i].area;
    for (int g : way) {
      m_entries[g].area += m_entries[i].area;
      placed[g] = true;
    }
  }
  QString info = QString::number(count) + QStringLiteral(" Flächen vorhanden");
  if (outside > 0) info += QStringLiteral(", ") + QString::number(outside) + QStringLiteral(" Flächen nicht im Schema enthalten!");
  FT_FEHLER()->setText(info);

  QList<SchemaEntry> shown;
  for (int i = 0; i < m_entries.size(); ++i)
    if (placed[i]) shown << m_entries[i];
  m_entries = shown;
  if (!m_entries.isEmpty()) m_entries.append({sumKey, QString(), 0, kRoot, total, QString()});

  // The tree: the sum first, every group before what hangs under it, the
  // entries of one parent in the reverse order of the list.
  if (!m_entries.isEmpty()) {
    QHash<QString, QList<int>> children;
    for (int i = 0; i + 1 < m_entries.size(); ++i) children[m_entries[i].parentKey.trimmed()].prepend(i);
    const QIcon images[] = {ICOFLBILGRUPPE(), ICOFLBILFLAECHE()};
    const auto makeItem = [&](const SchemaEntry& e) {
      auto* item = new QTreeWidgetItem(QStringList{displayText(e)});
      const bool row = e.kind != 0 || !e.code.isEmpty();
      item->setData(0, KeyRole, row ? e.name.trimmed() + e.object.trimmed() : e.name.trimmed());
      item->setData(0, ValueRole, row ? e.object : QString());
      item->setIcon(0, images[row ? 1 : 0]);
      return item;
    };
    const SchemaEntry& sum = m_entries.last();
    QTreeWidgetItem* top = makeItem(sum);
    QFont bold = top->font(0);
    bold.setBold(true);
    top->setFont(0, bold);
    // Built apart and handed to the tree whole: one insertion for the view.
    QList<QPair<QTreeWidgetItem*, QString>> todo{{top, sum.name.trimmed()}};
    while (!todo.isEmpty()) {
      const auto [item, key] = todo.takeFirst();
      QList<QTreeWidgetItem*> items;
      for (int i : children.value(key)) {
        items << makeItem(m_entries[i]);
        if (m_entries[i].code.isEmpty()) todo.append({items.last(), m_entries[i].name.trimmed()});
      }
      item->addChildren(items);
    }
    tree->addTopLevelItem(top);
    tree->expandAll();
  }
  if (table) table->GOTOP();
  m_elements->GOTOP();
}

QTreeWidgetItem* WDTAFLBILSCHEMA::itemOfKey(const QString& key) const {
  for (QTreeWidgetItemIterator it(TRVSCHEMA()); *it; ++it)
    if ((*it)->data(0, KeyRole).toString() == key) return *it;
  return nullptr;
}

void WDTAFLBILSCHEMA::TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) {
  BalancePageOwner* o = owner();
  if (!item || !o || !o->ONTOP() || !o->QUICKZOOM()) return;
  const QString object = item->data(0, ValueRole).toString().trimmed();
  if (!object.isEmpty()) ZOOMTOOBJECT(object, this);
}

QList<SchemaLine> WDTAFLBILSCHEMA::GETPRINTARRAY() const {
  QList<SchemaLine> outline;
  if (m_entries.isEmpty()) return outline;
  // The entries under each parent key (trimmed, upper case), in the order
  // of the list; the sum is the last entry.
  const qsizetype sum = m_entries.size() - 1;
  QHash<QString, QList<qsizetype>> children;
  for (qsizetype i = 0; i < sum; ++i) children[dbKey(m_entries[i].parentKey)].append(i);
  // Depth first from the sum: below a line its children in the reverse
  // order of the list, each followed by what hangs under it. Only the sum
  // and groups have children, so a row named like a group is never taken
  // for it; the entries of a key go below the first line of that key, once.
  // Entries whose parent is never placed are left out.
  struct Pending {
    qsizetype entry;
    int level;
  };
  QList<Pending> pending{{sum, 1}};
  while (!pending.isEmpty()) {
    const auto [entry, level] = pending.takeLast();
    const SchemaEntry& e = m_entries[entry];
    outline.append({displayText(e), e.name, level});
    if (entry != sum && !e.code.isEmpty()) continue;
    for (qsizetype child : children.take(dbKey(e.name))) pending.append({child, level + 1});
  }
  return outline;
}

void WDTAFLBILSCHEMA::PBDRUCKEN() {
  const QString caption = QStringLiteral("Flächenbilanz");
  // The print table lies in a folder of this print's own: workstations
  // sharing the work folder print at the same time.
  // (QDir::tempPath() is empty when the folder TMPDIR names is not there.)
  const QString temp = QDir::tempPath();
  QTemporaryDir folder(temp.isEmpty() ? QStringLiteral("/nonexistent/civitect-druck-XXXXXX")
                                      : temp + QStringLiteral("/civitect-druck-XXXXXX"));
  const QString path = folder.path() + QStringLiteral("/FLPR.DBF");
  m_lastPrintFolder = folder.isValid() ? folder.path() : QString();
  QString failure;
  if (!folder.isValid()) {
    failure = errortext::translated(folder.errorString());
  } else {
    try {
      xbase::Table::create(QFile::encodeName(path).toStdString(), {{"F", 'C', 250, 0}});
    } catch (const std::exception& e) {
      failure = errortext::exceptionText(e, path);
    }
  }
  if (failure.isEmpty()) failure = writePrintTable(path, GETPRINTARRAY());
  if (!failure.isEmpty()) {
    ui::warningBox(this, caption, QStringLiteral("Ich kann die Drucktabelle FLPR.DBF nicht anlegen!\r\n") + failure);
    return;
  }
  const QString work = winpath::toNative(gcDBKPath);
  report::Report printout(this, winpath::resolveCase(work + QStringLiteral("/FlBilSch.rpt")), folder.path(),
                          {{QStringLiteral("flpr"), QStringLiteral("FLPR.DBF"), QString()}});
  if (printout.isValid())
    printout.print(caption, QStringLiteral("Flächenbilanz.prn"), QStringLiteral("Drucken"),
                   QStringLiteral("Drucke Flächenbilanz..."));
  else
    LOGGING(caption + QStringLiteral(": ") + printout.errorString());
  printout.close();
}

void WDTAFLBILSCHEMA::PBEXCEL() {
  const QList<SchemaLine> outline = GETPRINTARRAY();
  BalancePageOwner* o = owner();
  if (outline.isEmpty() || !o) return;
  std::shared_ptr<spreadsheet::Application> excel = exportApplication(*o);
  if (!excel) return;
  const QString sheetName = QStringLiteral("Flächenbilanzschema");
  writeSheetOrTell(this, sheetName, [&] {
    spreadsheet::Workbook& book = excel->worksheets();
    while (book.count() < 4) book.add();
    spreadsheet::Worksheet& sheet = book.item(4);
    sheet.setName(sheetName);
    QString name = o->DATEINAME();
    name.remove(QStringLiteral("FL_")).remove(QStringLiteral(".DBF"));
    sheet.cells(1, 1).setValue(QStringLiteral("Flächenbilanzschema für ") + name);
    int row = 5;
    for (const SchemaLine& line : outline) sheet.cells(row++, line.level).setValue(line.text);
  });
}

#include "balance/objectlist/wexplobjtop.h"

#include <QFile>
#include <QSplitter>
#include <QTreeWidget>

#include "balance/objectzoom.h"
#include "lib/kv_class/mylistview.h"
#include "lib/kv_server/myserver.h"
#include "platform/ui/dispatch.h"
#include "platform/winpath/winpath.h"
#include "resources/resourceimages.h"

namespace {

constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kHandleRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;

// A kind of balance table: its file prefix, its group and the unit behind
// an object's value (none for quantities).
struct Kind {
  const char* prefix;
  const char* group;
  const char* text;
  const char* unit;
  int image;
};
const Kind kKinds[] = {{"FL_", "FLAECHEN", "Flächen", "m²", 2},
                       {"LI_", "LINIEN", "Linien", "m", 3},
                       {"ME_", "PUNKTE", "Punkte", nullptr, 4}};
const char* const kImages[] = {"ICOFLPULI", "ICOFLAECHE", "ICOLINIE", "ICOPUNKT"};

QTreeWidgetItem* newItem(QTreeWidgetItem* parent, const QString& name, const QString& text, int image, bool bold,
                         const QString& handle = {}) {
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, text);
  item->setData(0, kNameRole, name);
  item->setData(0, kHandleRole, handle);
  item->setData(0, kImageRole, image);
  item->setIcon(0, ResourceIcon(QString::fromLatin1(kImages[image - 1])));
  if (bold) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
  }
  return item;
}

} // namespace

WEXPLOBJTOP::WEXPLOBJTOP(QWidget* owner, const QString& folder, const QString& name) : MyExplorer(owner, false) {
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose);
  move(m_origin);
  resize(300, 500);
  setWindowTitle(QStringLiteral("Civitect-Objekte"));
  // Only the tree pane is used.
  ListView()->hide();
  INITTREEVIEW();
  INITDATA(folder, name);
  connect(TreeView(), &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { TREEVIEWSELECTIONCHANGED(item); });
}

WEXPLOBJTOP::~WEXPLOBJTOP() {
  setWindowTitle(QString());
  m_selected = nullptr;
}

void WEXPLOBJTOP::INITTREEVIEW() {
  TreeView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView()->setHeaderHidden(true);
  TreeView()->setIconSize(QSize(16, 16));
}

void WEXPLOBJTOP::INITDATA(const QString& folder, const QString& name) {
  m_selected = nullptr;
  TreeView()->clear();
  auto* root = newItem(TreeView()->invisibleRootItem(), kRootName, QStringLiteral("Civitect-Objekte"), 1, true);
  for (const Kind& kind : kKinds) {
    const QString path = folder + QString::fromLatin1(kind.prefix) + name + QStringLiteral(".DBF");
    if (!QFile::exists(winpath::toNative(path))) continue;
    MyServer table(path);
    if (!table.USED() || table.RECCOUNT() == 0) continue;
    auto* group = newItem(root, QString::fromLatin1(kind.group), QString::fromUtf8(kind.text), kind.image, true);
    const int decimals = table.FIELDSPEC(QStringLiteral("FLAECHE")).decimals;
    // In the order the records were written (the drawing's), whatever
    // orders the index holds.
    table.SETORDER(0);
    table.SUSPENDNOTIFICATION();
    table.TURBOEIN();
    for (table.GOTOP(); !table.Eof(); table.SKIP()) {
      const QString code = table.FieldGetTrim(QStringLiteral("CODE_NR"));
      if (code.isEmpty()) continue;
      const QString handle = table.FieldGetTrim(QStringLiteral("OBJ_ID"));
      QString text = code + QLatin1Char(' ') + table.FieldGetTrim(QStringLiteral("BEZEICHN"));
      if (kind.unit)
        text += QStringLiteral(" (") +
                QString::number(table.FIELDGET(QStringLiteral("FLAECHE")).toDouble(), 'f', decimals) +
                QString::fromUtf8(kind.unit) + QLatin1Char(')');
      newItem(group, code + handle, text, kind.image, false, handle);
    }
    table.TURBOAUS();
    table.RESETNOTIFICATION();
    table.CLOSE();
  }
  root->setExpanded(true);
}

void WEXPLOBJTOP::SHOW() {
  show();
  m_visible = true;
  move(m_origin);
  splitter()->setSizes({width(), 0});
  raise();
  activateWindow();
}

void WEXPLOBJTOP::HIDE() {
  m_origin = pos();
  hide();
}

void WEXPLOBJTOP::AUSBLENDEN() {
  HIDE();
  m_visible = false;
}

QString WEXPLOBJTOP::nameOf(const QTreeWidgetItem* item) { return item ? item->data(0, kNameRole).toString() : QString(); }
QString WEXPLOBJTOP::handleOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kHandleRole).toString() : QString();
}

QTreeWidgetItem* WEXPLOBJTOP::itemNamed(const QString& name) const {
  QList<QTreeWidgetItem*> pending{TreeView()->invisibleRootItem()};
  while (!pending.isEmpty()) {
    QTreeWidgetItem* item = pending.takeFirst();
    if (nameOf(item).compare(name, Qt::CaseInsensitive) == 0 && item != TreeView()->invisibleRootItem()) return item;
    for (int i = 0; i < item->childCount(); ++i) pending << item->child(i);
  }
  return nullptr;
}

QString WEXPLOBJTOP::ITEMTEXT(const QString& name) const {
  const QTreeWidgetItem* item = itemNamed(name);
  return item ? item->text(0) : QString();
}

void WEXPLOBJTOP::TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) {
  if (!item) return;
  m_selected = item;
  // The root and the groups stand for no drawing object.
  if (const QString handle = handleOf(item); !handle.isEmpty()) ZOOMTOOBJECT(handle, this);
}

void registerObjectList() {
  ui::registerWindowClassWithArgs(QStringLiteral("WEXPLOBJTOP"), [](QWidget*, const QVariantList& args) -> QWidget* {
    return new WEXPLOBJTOP(nullptr, args.value(0).toString(), args.value(1).toString());
  });
}

/*
 * Builds a tree of the records in a database table and sends the draw command of a chosen one to
 * AutoCAD through automation. INITDATA empties the tree and picks one of two builds from the
 * table's first record, and both hand their items to addItem, which also enters them in the name
 * lookup that later records use to find their parents. A selection or double-click sets the
 * selected item, and ACADCMD turns its key into a fresh record lookup, so no record position is
 * kept between calls. The table is shared with the owner's clients, which is why their requests
 * are held during construction and during the key-number build.
 */
#include "designation-server/wexplfstop.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include "lib/cv_server/drawline.h"
#include "lib/kv_class/mylistview.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/automation/automation.h"
#include "platform/ui/messagebox.h"
#include "resources/resourceimages.h"

namespace {

const QString kProductKey = QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6");
const QString kTopParent = QStringLiteral("0000000000");
constexpr int kNameRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
// How long a draw command is tried again while its record cannot be read.
constexpr qint64 kDrawRetryMs = 15000;

// Returned by reference so that setDrawRetryWindow can swap the value in place. The function-local
// static is initialised on first use.
qint64& drawRetryMs() {
  static qint64 ms = kDrawRetryMs;
  return ms;
}

std::function<void(int)>& buildStepHook() {
  static std::function<void(int)> hook;
  return hook;
}

// The 25 images of the tree in their order.
QStringList imageNames() {
  // The position in this list is the image number less one: ICOFS2 is image 1, ICOPLANZV01 to
  // ICOPLANZV15 are 2 to 16, ICOKORVA is 17 and ICOWENDEANLAGE is 25. A change of order shifts the
  // numbers commonImage returns, and the length must stay equal to kImageCount, since addItem
  // indexes m_images up to it.
  QStringList names{QStringLiteral("ICOFS2")};
  for (int n = 1; n <= 15; ++n) names << QStringLiteral("ICOPLANZV%1").arg(n, 2, 10, QLatin1Char('0'));
  names << QStringLiteral("ICOKORVA") << QStringLiteral("ICOHAUS") << QStringLiteral("ICOBAUM") << QStringLiteral("ICOAUTO")
        << QStringLiteral("ICOLEUCHTE") << QStringLiteral("ICOMOEBEL") << QStringLiteral("ICOMENSCH")
        << QStringLiteral("ICOSCHLEPPKURVE") << QStringLiteral("ICOWENDEANLAGE");
  return names;
}

// The section a key number begins with: its first two characters read as
// a number (non-numeric text reads as 0).
int sectionOf(const QString& code) {
  bool ok = false;
  const int n = code.left(2).toInt(&ok);
  // A text such as "-1" does parse as a number, so the sign is tested too. "12345" gives 12,
  // "A1000" gives 0.
  return ok && n >= 0 ? n : 0;
}

// Images 16 to 19, 21 to 29 and 31 to 39 have no picture of their own; 20
// and 30 take the library's first two; from 40 on they follow the library.
int commonImage(int n) {
  if (n >= 1 && n <= 15) return n + 1;
  if (n == 20) return 17;
  if (n == 30) return 18;
  // Section 40 gives image 19 and section 46 gives 25, the last one. From 47 on the result would
  // pass kImageCount, so it becomes 0, no image.
  if (n >= 40) return n - 21 <= WEXPLFSTOP::kImageCount ? n - 21 : 0;
  return -1; // the builds differ
}

// "12300" gives 2, "12345" gives 0, and a key of zeros only gives its whole length.
int trailingZeros(const QString& code) {
  int count = 0;
  for (int i = code.size() - 1; i >= 0 && code[i] == QLatin1Char('0'); --i) ++count;
  return count;
}

QString trimmedField(MyServer& table, const char* field) { return table.FieldGetTrim(QString::fromLatin1(field)).trimmed(); }

} // namespace

void WEXPLFSTOP::setBuildStepHook(std::function<void(int)> hook) { buildStepHook() = std::move(hook); }

qint64 WEXPLFSTOP::setDrawRetryWindow(qint64 ms) { return std::exchange(drawRetryMs(), ms > 0 ? ms : kDrawRetryMs); }

int WEXPLFSTOP::parentTreeImage(const QString& code) {
  const int n = sectionOf(code);
  const int image = commonImage(n);
  // Section 0 also lands here, since commonImage has no case for it. It gets image 25 in this
  // build but image 1 in keyTreeImage.
  return image >= 0 ? image : 25;
}

int WEXPLFSTOP::keyTreeImage(const QString& code) {
  const int n = sectionOf(code);
  if (n == 0) return 1;
  const int image = commonImage(n);
  return image >= 0 ? image : 0;
}

WEXPLFSTOP::WEXPLFSTOP(PopupOwner& owner, MyServer* table) : MyExplorer(nullptr, false), m_owner(owner), m_table(table) {
  // Binding AutoCAD may wait for its start and lets events through: a
  // client's request waits until the popup is built (a second SHOWPOPUP
  // then finds it instead of building another).
  m_owner.holdRequests();
  // The guard releases the requests on each way out of the constructor, including the early return
  // without AutoCAD. Holds nest, so the release at the end of the key-number build does not yet
  // let clients in.
  const auto built = qScopeGuard([this] { m_owner.releaseRequests(); });
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setGeometry(QRect(m_origin, m_size));
  setWindowTitle(kRootText);
  // Only the tree pane is ever shown.
  ListView()->hide();
  // The icons must be loaded before INITDATA runs, because the root and addItem index m_images
  // directly.
  for (const QString& name : imageNames()) m_images << ResourceIcon(name);

  automation::Result acad = automation::getActiveObject(QStringLiteral("autocad.application"));
  if (!acad.ok()) acad = automation::createObject(QStringLiteral("autocad.application"));
  if (acad.ok()) m_acad = automation::Object::from(acad.value);
  if (m_acad.isNull()) {
    ui::messageBox({nullptr, QStringLiteral("Systemfehler"), QStringLiteral("Ich konnte AutoCAD Map nicht initialisieren")});
    return;
  }
  INITTREEVIEW();
  INITDATA(table);
  m_menu = new QMenu(this); // MNUEXPLFSTOP_KRV5: the popup "X"
  m_menu->setObjectName(QStringLiteral("MNUEXPLFSTOP_KRV5"));
  m_menu->setTitle(QStringLiteral("X"));
  m_menu->addAction(QStringLiteral("&Ausblenden"), this, &WEXPLFSTOP::AUSBLENDEN);
  m_menu->addSeparator();
  m_menu->addAction(QStringLiteral("&Zeichnen"), this, &WEXPLFSTOP::ACADCMD);
  m_menu->addSeparator();
  m_menu->addAction(QStringLiteral("&Objektverwaltung"), this, &WEXPLFSTOP::STARTOBJVERW);
  TreeView()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TreeView(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { m_menu->popup(TreeView()->viewport()->mapToGlobal(at)); });
  // Connected after the first INITDATA, so filling the tree for the first time selects nothing
  // through this handler.
  connect(TreeView(), &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { TREEVIEWSELECTIONCHANGED(item); });
  connect(TreeView(), &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { TREEVIEWMOUSEBUTTONDOUBLECLICK(item); });
}

WEXPLFSTOP::~WEXPLFSTOP() {
  setWindowTitle(QString());
  m_selected = nullptr;
  m_acad = automation::Object();
  m_owner.popupDestroyed();
}

void WEXPLFSTOP::INITTREEVIEW() {
  TreeView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView()->setHeaderHidden(true);
  TreeView()->setIconSize(QSize(16, 16));
}

QString WEXPLFSTOP::nameOf(const QTreeWidgetItem* item) { return item ? item->data(0, kNameRole).toString() : QString(); }

int WEXPLFSTOP::imageNumberOf(const QTreeWidgetItem* item) { return item ? item->data(0, kImageRole).toInt() : 0; }

// Lookup and insertion both pass the name through dbKey, so the two must stay in step or parents
// would no longer be found.
QTreeWidgetItem* WEXPLFSTOP::itemNamed(const QString& name) const { return m_items.value(dbKey(name)); }

// A null parent puts the item at the top level. When two records share a key, both items stand in
// the tree but the lookup keeps the later one, and children added afterwards go under that.
QTreeWidgetItem* WEXPLFSTOP::addItem(QTreeWidgetItem* parent, const QString& code, const QString& typus, int image) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView());
  item->setText(0, code + QLatin1Char(' ') + typus);
  item->setData(0, kNameRole, code);
  item->setData(0, kImageRole, image);
  if (image >= 1 && image <= kImageCount) item->setIcon(0, m_images[image - 1]);
  m_items.insert(dbKey(code), item);
  return item;
}

void WEXPLFSTOP::INITDATA(MyServer* table) {
  const QString profile = RegistryReadString(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile"));
  setWindowTitle(kRootText + QStringLiteral(" [") + (profile.isEmpty() ? QStringLiteral("Civitect6") : profile) +
                 QLatin1Char(']'));
  // The items go with the tree; a command waits for the next selection.
  m_selected = nullptr;
  TreeView()->clear();
  m_items.clear();
  auto* root = new QTreeWidgetItem(TreeView());
  root->setText(0, kRootText);
  root->setData(0, kNameRole, kRootName);
  root->setData(0, kImageRole, 1);
  root->setIcon(0, m_images[0]);
  QFont bold = root->font(0);
  bold.setBold(true);
  root->setFont(0, bold);
  m_items.insert(kRootName, root);

  if (!m_table || !m_table->USED()) m_table = table;
  if (m_table && m_table->USED()) {
    MyServer& t = *m_table;
    t.GOTOP();
    // Notifications are suspended and turbo mode is on for the whole walk. Both are undone in
    // reverse order below, after the record pointer is back on the first record.
    t.SUSPENDNOTIFICATION();
    t.TURBOEIN();
    t.GOTOP();
    if (t.FIELDPOS(QStringLiteral("PARENT_ID")) > 0 && trimmedField(t, "PARENT_ID") == kTopParent)
      buildFromParents(t);
    else
      buildFromKeyNumbers(t);
    t.GOTOP();
    t.TURBOAUS();
    t.RESETNOTIFICATION();
  }
  root->setExpanded(true);
}

void WEXPLFSTOP::buildFromParents(MyServer& t) {
  // The caller's order is remembered here and set again after the walk, since the table is shared.
  const QString order = t.ORDERNAME();
  t.SETORDER(QStringLiteral("PARENTID"));
  for (t.GOTOP(); !t.Eof(); t.SKIP()) {
    const QString code = trimmedField(t, "CODE_NR");
    if (code.isEmpty()) continue;
    const QString parentId = trimmedField(t, "PARENT_ID");
    QTreeWidgetItem* parent = parentId == kTopParent ? itemNamed(kRootName) : itemNamed(parentId);
    // A record listed before its parent gets no item.
    if (parent) addItem(parent, code, trimmedField(t, "TYPUS"), parentTreeImage(code));
  }
  t.SETORDER(order);
}

void WEXPLFSTOP::buildFromKeyNumbers(MyServer& t) {
  // Clients wait while the build lets window messages through.
  m_owner.holdRequests();
  // While this is set, ACADCMD returns at once, so a draw request arriving through processEvents
  // cannot move the record pointer in mid-walk.
  m_building = true;
  // A first pass finds the largest number of trailing zeros, which fixes how many levels can
  // occur. Keys 12000, 12300 and 12345 give 3.
  int top = 0;
  for (t.GOTOP(); !t.Eof(); t.SKIP()) {
    const QString code = trimmedField(t, "CODE_NR");
    if (!code.isEmpty()) top = std::max(top, trailingZeros(code));
  }
  QVector<QString> levelSlots(top + 2); // levelSlots[1] .. levelSlots[top + 1]
  // The root sits one slot above the highest level, so the upward search for a parent ends there
  // at the latest.
  levelSlots[top + 1] = kRootName;
  int record = 0;
  for (t.GOTOP(); !t.Eof(); t.SKIP()) {
    ++record;
    const QString code = trimmedField(t, "CODE_NR");
    if (!code.isEmpty()) {
      // Five-character keys have fixed levels: 12000 is level 2, 12300 is level 1, 12345 is level
      // 0. Longer keys use their count of trailing zeros, and shorter ones stay at level 0.
      int level = 0;
      if (code.size() > 5) {
        level = trailingZeros(code);
      } else if (code.size() == 5 && code.mid(2, 3) == QLatin1String("000")) {
        level = 2;
      } else if (code.size() == 5 && code.mid(3, 2) == QLatin1String("00")) {
        level = 1;
      }
      const QString typus = trimmedField(t, "TYPUS");
      const int image = keyTreeImage(code);
      if (code.size() == 6) {
        QTreeWidgetItem* parent = nullptr;
        // A six-character key ignores the levels and goes under the longest prefix that already
        // has an item: 123451 tries 12345, then 1234, down to 1. The prefix record must therefore
        // come earlier in the table's order.
        for (int length = 5; length >= 1 && !parent; --length) parent = itemNamed(code.left(length));
        addItem(parent, code, typus, image); // none: at the top, beside the root
      } else {
        QTreeWidgetItem* parent = nullptr;
        // The nearest filled slot above the key's own level wins. With 12000, 12300 and 12345 in
        // that order, 12000 finds only the root, 12300 finds 12000 in slot 2, and 12345 finds
        // 12300 in slot 1.
        for (int slot = level + 1; slot <= top + 1 && !parent; ++slot)
          if (!levelSlots[slot].isEmpty()) parent = itemNamed(levelSlots[slot]);
        if (parent) {
          addItem(parent, code, typus, image);
          if (level > 0 && level <= top) levelSlots[level] = code;
          // A new level 2 key ends the previous group. Without this, 13005 following 12300 and
          // 13000 would hang under 12300 instead of 13000.
          if (level == 2) levelSlots[1].clear();
        }
      }
    }
    if (buildStepHook()) buildStepHook()(record);
    // User input is left out, so clicks and keys wait in the queue until a later event loop
    // handles them.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  m_building = false;
  m_owner.releaseRequests();
}

void WEXPLFSTOP::SHOW() {
  show();
  m_shown = true;
  move(m_origin);
  splitter()->setSizes({width(), 0});
  raise();
  activateWindow();
}

void WEXPLFSTOP::HIDE() {
  // The position is taken before hiding, and SHOW moves the window back to it.
  m_origin = pos();
  m_size = size();
  m_owner.popupHidden();
  hide();
}

void WEXPLFSTOP::AUSBLENDEN() {
  HIDE();
  m_shown = false;
}

void WEXPLFSTOP::closeEvent(QCloseEvent* event) {
  HIDE();
  // Ignoring the event keeps Qt from closing the window itself; the popup is only hidden and keeps
  // its tree.
  event->ignore();
}

void WEXPLFSTOP::TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) {
  // A change to no current item is ignored, so the last selected item stays the one to draw until
  // INITDATA resets it.
  if (item) m_selected = item;
}

void WEXPLFSTOP::TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item) {
  if (!item) return;
  m_selected = item;
  ACADCMD();
}

ObjectDrawLine WEXPLFSTOP::drawCommand(MyServer& t, const QString& key, bool* readFailed) {
  *readFailed = !t.USED();
  if (*readFailed || key.isEmpty()) return {};
  // The record of the whole key number: the root item and a deleted object
  // have none, and nothing is drawn for them.
  const QString upper = dbKey(key);
  t.SEEKEXACT(upper);
  // The key is compared again after the seek, so only a record with the very same key counts. An
  // error text from the table marks the miss as a failed read, which ACADCMD retries; without one
  // the record simply does not exist and the empty result is final.
  if (t.Eof() || dbKey(trimmedField(t, "CODE_NR")) != upper) {
    *readFailed = !t.lastError().isEmpty();
    return {};
  }
  return objectDrawLine(t);
}

void WEXPLFSTOP::ACADCMD() {
  if (m_acad.isNull() || m_building || !m_selected) return;
  QElapsedTimer clock;
  clock.start();
  // The key is copied before the loop, because events handled during a pause may rebuild the tree
  // and delete the item.
  const QString key = nameOf(m_selected);
  ObjectDrawLine draw;
  for (;;) {
    bool readFailed = false;
    draw = m_table ? drawCommand(*m_table, key, &readFailed) : ObjectDrawLine();
    if (!m_table) readFailed = true;
    // The time is checked after an attempt, so at least one is made however short the window is.
    // With 250 ms pauses, 15 seconds allow about 60 attempts.
    if (!readFailed || clock.elapsed() > drawRetryMs()) break;
    // The record could not be read (the table is closed): try again while
    // the server goes on serving, until 15 seconds have passed. A program
    // that is ending runs no more event loops: then it stops here.
    QEventLoop pause;
    QTimer::singleShot(250, &pause, &QEventLoop::quit);
    if (pause.exec() != 0) return;
  }
  if (!draw.refusal.isEmpty()) {
    ui::warningBox(this, QStringLiteral("Objekt zeichnen"), draw.refusal);
    return;
  }
  const QString command = draw.line;
  // The line is empty when the key has no record and also when the retries ran out; both end
  // without a message.
  if (command.isEmpty()) return;
  // A failure while sending ends silently; the command is not repeated.
  const automation::Result document = m_acad.get(QStringLiteral("ActiveDocument"));
  if (!document.ok()) return;
  const automation::Object active = automation::Object::from(document.value);
  // The draw command follows only when this first send succeeded. The trailing space acts as Enter
  // on AutoCAD's command line and completes the expression.
  if (!active.invoke(QStringLiteral("SendCommand"), {QStringLiteral("(Odcl_SetCmdBarFocus) ")}).ok()) return;
  active.invoke(QStringLiteral("SendCommand"), {command});
}

void WEXPLFSTOP::STARTOBJVERW() {
  // Without a selected item there is nothing to open.
  QTreeWidgetItem* item = TreeView()->currentItem();
  if (!item) return;
  automation::Result bound = automation::getActiveObject(QStringLiteral("Korvalis2000.Application"));
  if (!bound.ok()) bound = automation::createObject(QStringLiteral("Korvalis2000.Application"));
  if (!bound.ok()) return;
  const automation::Object korvalis = automation::Object::from(bound.value);
  korvalis.invoke(QStringLiteral("STARTOBJVW"), {nameOf(item)});
  // The popup stays on top of other windows, so it is hidden before the application's window is
  // shown.
  AUSBLENDEN();
  const automation::Result window = korvalis.get(QStringLiteral("APPLICATIONWINDOW"));
  if (window.ok()) automation::Object::from(window.value).invoke(QStringLiteral("show"));
}

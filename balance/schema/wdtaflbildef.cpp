#include "balance/schema/wdtaflbildef.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

#include "balance/flbilschema.h"
#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "frame/shell/myshellwindow.h"
#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbflbil.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_class/fieldedit.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/lockretry.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "ui_WDTAFLBILDEF_VO.h"

namespace {

const QString kCaption = QStringLiteral("Flächenbilanz");
const QString kRoot = QStringLiteral("ROOT");
const QString kGroupValue = QStringLiteral("GRUP");
constexpr int kNewGroup = 39403;
constexpr int kDelete = 39405;
int g_lockRetryMs = 5000;

class WaitCursor {
public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString keyOf(const QTreeWidgetItem* item) { return item->data(0, WDTAFLBILDEF::KeyRole).toString(); }
QString valueOf(const QTreeWidgetItem* item) { return item->data(0, WDTAFLBILDEF::ValueRole).toString(); }
int imageOf(const QTreeWidgetItem* item) { return item->data(0, WDTAFLBILDEF::ImageRole).toInt(); }

QTreeWidgetItem* makeItem(const QString& key, const QString& text, const QString& value, int image, bool bold) {
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setData(0, WDTAFLBILDEF::KeyRole, key);
  item->setData(0, WDTAFLBILDEF::ValueRole, value);
  item->setData(0, WDTAFLBILDEF::ImageRole, image);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setIcon(0, image == 2 ? ICOFLBILFLAECHE() : ICOFLBILGRUPPE());
  if (bold) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
  }
  return item;
}

// The text the user typed into the input dialog, empty when cancelled; the
// edit takes what the element table's NAME (`width` characters) stores.
QString ask(QWidget* owner, const QString& prompt, int width) {
  wdlgEingabe dialog(owner, prompt, false);
  limitToField(dialog.edit(), QStringLiteral("NAME"), width);
  dialog.SHOW();
  return dialog.EINGABE();
}

} // namespace

// ---------------------------------------------------------------- the form

WDTAFLBILDEF_VO::WDTAFLBILDEF_VO(QWidget* owner) : MyDataWindow(owner), m_ui(new Ui::WDTAFLBILDEF_VO) {
  m_ui->setupUi(form());
  ui::applyDialogUnits(form());
  setDesignSize(form()->size());
  setWindowTitle(form()->windowTitle());
  REGISTERDYNCONTROL(m_ui->TRVSCHEMA, WIDTH);
  REGISTERDYNCONTROL(m_ui->TRVSCHEMA, HEIGHT);
  for (QWidget* w : {static_cast<QWidget*>(m_ui->GRBFLAECHEN), static_cast<QWidget*>(m_ui->LSTFLAECHEN),
                     static_cast<QWidget*>(m_ui->PBAPPEND), static_cast<QWidget*>(m_ui->PBDELETE)})
    REGISTERDYNCONTROL(w, X);
  REGISTERDYNCONTROL(m_ui->GRBFLAECHEN, HEIGHT);
  REGISTERDYNCONTROL(m_ui->LSTFLAECHEN, HEIGHT);
  REGISTERDYNCONTROL(m_ui->PBABBRUCH, X);
  REGISTERDYNCONTROL(m_ui->PBABBRUCH, Y);
  form()->installEventFilter(this);
  setMinimumSize(form()->size() / 2);
  resize(form()->size());
}

WDTAFLBILDEF_VO::~WDTAFLBILDEF_VO() { delete m_ui; }

QComboBox* WDTAFLBILDEF_VO::CMBSCHEMA() const { return m_ui->CMBSCHEMA; }
QTreeWidget* WDTAFLBILDEF_VO::TRVSCHEMA() const { return m_ui->TRVSCHEMA; }
QListWidget* WDTAFLBILDEF_VO::LSTFLAECHEN() const { return m_ui->LSTFLAECHEN; }
QPushButton* WDTAFLBILDEF_VO::PBNEUBUTTON() const { return m_ui->PBNEU; }
QPushButton* WDTAFLBILDEF_VO::PBKOPIERENBUTTON() const { return m_ui->PBKOPIEREN; }
QPushButton* WDTAFLBILDEF_VO::PBLOESCHENBUTTON() const { return m_ui->PBLOESCHEN; }
QPushButton* WDTAFLBILDEF_VO::PBAPPENDBUTTON() const { return m_ui->PBAPPEND; }
QPushButton* WDTAFLBILDEF_VO::PBDELETEBUTTON() const { return m_ui->PBDELETE; }

QSize WDTAFLBILDEF_VO::sizeHint() const { return designSize().expandedTo(MyDataWindow::sizeHint()); }

bool WDTAFLBILDEF_VO::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form() && event->type() == QEvent::Resize) {
    const QSize change = form()->size() - designSize();
    APPLYDYNLAYOUT(change.width(), change.height());
  }
  return MyDataWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the context menu

MNUFLBILDEF::MNUFLBILDEF(QWidget* owner) : QMenu(owner) {
  const auto add = [this](int id, const QString& text, const QString& event) {
    QAction* a = addAction(text);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, event] { emit eventChosen(event); });
  };
  add(kNewGroup, QStringLiteral("&Neue Gruppe"), QStringLiteral("NEUEGRUPPE"));
  addSeparator();
  add(kDelete, QStringLiteral("&Löschen"), QStringLiteral("DELETEELEM"));
}

QAction* MNUFLBILDEF::action(int id) const {
  for (QAction* a : actions())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

// ---------------------------------------------------------------- the window

WDTAFLBILDEF::WDTAFLBILDEF(QWidget* owner) : WDTAFLBILDEF_VO(owner) {
  WaitCursor wait;
  setAttribute(Qt::WA_DeleteOnClose);
  m_schemas = std::make_unique<dbFlBil>();
  m_schemas->SETORDER(QStringLiteral("FlBilN"));
  m_elements = std::make_unique<dbFlBilDef>();
  m_designations = std::make_unique<dbFestsetz>(GetCurrentProfile(true), true);
  m_designations->SETFILTER(QStringLiteral("FLAECHE=1"));
  m_level = 1;

  PBAPPENDBUTTON()->hide();
  PBDELETEBUTTON()->hide();
  fillAreaList();
  FILLSCHEMATA();
  PBNEUBUTTON()->setEnabled(false);
  PBKOPIERENBUTTON()->hide();
  PBAPPENDBUTTON()->setEnabled(false);
  PBDELETEBUTTON()->setEnabled(false);

  ui::connectButtonsByName(form(), this);
  QTreeWidget* tree = TRVSCHEMA();
  m_menu = new MNUFLBILDEF(this);
  connect(m_menu, &MNUFLBILDEF::eventChosen, this, [this](const QString& event) { ui::invokeMethod(this, event); });
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree, &QWidget::customContextMenuRequested, this, &WDTAFLBILDEF::showContextMenu);
  tree->setIconSize(QSize(16, 16));
  connect(tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { TREEVIEWSELECTIONCHANGED(item); });
  connect(tree, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { TREEVIEWMOUSEBUTTONDOUBLECLICK(item); });
  limitToField(CMBSCHEMA(), QStringLiteral("NAME"), m_schemas->FIELDSPEC(QStringLiteral("NAME")).length);
  connect(CMBSCHEMA()->lineEdit(), &QLineEdit::textEdited, this, [this] { EDITCHANGE(CMBSCHEMA()); });
  connect(CMBSCHEMA(), &QComboBox::activated, this, [this] { LISTBOXSELECT(CMBSCHEMA()); });
  connect(LSTFLAECHEN(), &QListWidget::itemSelectionChanged, this, [this] { LISTBOXSELECT(LSTFLAECHEN()); });
  connect(LSTFLAECHEN(), &QListWidget::itemDoubleClicked, this, [this] { LISTBOXCLICK(LSTFLAECHEN()); });

  if (tree->topLevelItemCount() > 0) {
    EXPANDCOLLAPSEALLCHILDS(true);
    tree->setCurrentItem(tree->topLevelItem(0));
  }
}

WDTAFLBILDEF::~WDTAFLBILDEF() { QUERYCLOSE(); }

qlonglong WDTAFLBILDEF::schemaNumber() const {
  return m_schemas->Eof() ? 0 : m_schemas->FIELDGET(QStringLiteral("BIL_NR")).toLongLong();
}

void WDTAFLBILDEF::fillAreaList() {
  QListWidget* list = LSTFLAECHEN();
  list->clear();
  for (m_designations->GOTOP(); !m_designations->Eof(); m_designations->SKIP(1)) {
    const QString code = m_designations->FieldGetTrim(QStringLiteral("CODE_NR"));
    putBackArea(code + QLatin1Char(' ') + m_designations->FieldGetTrim(QStringLiteral("TYPUS")), code);
  }
  m_designations->GOTOP();
}

void WDTAFLBILDEF::putBackArea(const QString& text, const QString& code) {
  auto* entry = new QListWidgetItem(text);
  entry->setData(Qt::UserRole, code);
  LSTFLAECHEN()->addItem(entry);
}

void WDTAFLBILDEF::FILLSCHEMATA() {
  const int noted = m_schemas->RECNO();
  fillSchemaBox(*m_schemas, CMBSCHEMA());
  if (noted > 0 && !m_schemas->Eof()) BUILDTREEVIEWITEMS();
}

void WDTAFLBILDEF::BUILDTREEVIEWITEMS() {
  QTreeWidget* tree = TRVSCHEMA();
  tree->clear();
  m_current = nullptr;
  const qlonglong schema = schemaNumber();
  if (schema <= 0) return;
  const QString order = m_elements->ORDERNAME();
  m_elements->SETORDER(QStringLiteral("EBENE"));
  m_elements->GOTOP();
  if (m_elements->SEEK(schemaKey(schema))) {
    SHOWFLBILDEF(schema);
    tree->show();
  } else {
    // A reserved name is refused and asked for again; nothing typed leaves
    // the schema without elements.
    QString name;
    do name = ask(this, QStringLiteral("Bitte geben Sie die Bezeichnung für die Flächenbilanz-Summe ein"), nameWidth());
    while (!name.trimmed().isEmpty() && (nameRefused(name) || nameReserved(name)));
    if (!name.trimmed().isEmpty()) {
      const Appended appended = appendElement(0, name, QString(), QString(), kRoot, m_level);
      if (appended == Appended::Stored) {
        QTreeWidgetItem* item = itemFromRecord();
        item->setData(0, ValueRole, QStringLiteral("0"));
        tree->addTopLevelItem(item);
      } else if (appended == Appended::SumThere) {
        // another workstation made it meanwhile: the schema as it is stored
        tellNotAppended(appended, name);
        m_elements->SETORDER(QStringLiteral("EBENE"));
        if (m_elements->SEEK(schemaKey(schema))) SHOWFLBILDEF(schema);
      }
    }
  }
  m_elements->SETORDER(order);
  m_elements->GOTOP();
}

QTreeWidgetItem* WDTAFLBILDEF::itemFromRecord() const {
  const QString name = m_elements->FieldGetTrim(QStringLiteral("NAME"));
  const bool sum = m_elements->FieldGetTrim(QStringLiteral("PARENTNAME")) == kRoot;
  const int art = m_elements->FIELDGET(QStringLiteral("ART")).toInt();
  return makeItem(dbKey(name), name, m_elements->FieldGetTrim(QStringLiteral("CODE_NR")), sum ? 1 : art + 1, sum);
}

void WDTAFLBILDEF::SHOWFLBILDEF(qlonglong schema) {
  WaitCursor wait;
  // The rows of the area list by key number, each key's from the last row
  // to the first: an area of the schema takes the first row of its key that
  // is still there. Found by the key number, so a group whose name begins
  // an entry's text takes nothing out.
  QListWidget* list = LSTFLAECHEN();
  QHash<QString, QList<int>> rowsOfKey;
  for (int row = list->count() - 1; row >= 0; --row)
    rowsOfKey[dbKey(list->item(row)->data(Qt::UserRole).toString())].append(row);
  QList<bool> inSchema(list->count(), false);
  bool anyInSchema = false;
  // The items by key, kept as they are added: an element hangs under the
  // first item added with its parent's key, at the top when there is none
  // yet. (A group is added before an area of its name: a group may not take
  // a name an element of the schema has.)
  QHash<QString, QTreeWidgetItem*> items;
  for (; !m_elements->Eof() && m_elements->FIELDGET(QStringLiteral("BIL_NR")).toLongLong() == schema;
       m_elements->SKIP(1)) {
    QTreeWidgetItem* item = itemFromRecord();
    const QString parentName = m_elements->FieldGetTrim(QStringLiteral("PARENTNAME"));
    const QString parent = dbKey(parentName);
    if (parentName != kRoot && m_elements->FIELDGET(QStringLiteral("ART")).toInt() == 1) {
      auto rows = rowsOfKey.find(dbKey(m_elements->FieldGetTrim(QStringLiteral("CODE_NR"))));
      if (rows != rowsOfKey.end() && !rows->isEmpty()) {
        inSchema[rows->takeLast()] = true;
        anyInSchema = true;
      }
    }
    addItem(item, parent == kRoot ? nullptr : items.value(parent));
    if (!items.contains(keyOf(item))) items.insert(keyOf(item), item);
  }
  // The list keeps the areas not yet in the schema, in its order: made
  // anew in one pass, the current entry staying current.
  if (!anyInSchema) return;
  QList<std::pair<QString, QString>> kept;
  const int currentRow = list->currentRow();
  int current = -1;
  for (int row = 0; row < list->count(); ++row) {
    if (inSchema[row]) continue;
    if (row == currentRow) current = int(kept.size());
    kept.append({list->item(row)->text(), list->item(row)->data(Qt::UserRole).toString()});
  }
  list->clear();
  for (const auto& [text, code] : kept) putBackArea(text, code);
  if (current >= 0) list->setCurrentRow(current);
}

QTreeWidgetItem* WDTAFLBILDEF::itemOfKey(const QString& key) const {
  for (QTreeWidgetItemIterator it(TRVSCHEMA()); *it; ++it)
    if (keyOf(*it) == key) return *it;
  return nullptr;
}

void WDTAFLBILDEF::addItem(QTreeWidgetItem* item, QTreeWidgetItem* parent) {
  if (parent) parent->addChild(item);
  else TRVSCHEMA()->addTopLevelItem(item);
}

WDTAFLBILDEF::Appended WDTAFLBILDEF::appendElement(int art, const QString& name, const QString& code,
                                                   const QString& parentCode, const QString& parentName, int level) {
  const qlonglong schema = schemaNumber();
  const QString order = m_elements->ORDERNAME();
  Appended appended = Appended::Failed;
  // What the window showed is looked at again under the table's lock, with
  // the append: another workstation may have changed the schema since, and
  // appends its own elements under the same lock.
  const auto seekIn = [&](const QString& tag, const QString& key, bool whole) {
    m_elements->SETORDER(tag);
    return whole ? m_elements->SEEKEXACT(key) : m_elements->SEEK(key);
  };
  const auto refused = [&] {
    if (dbKey(parentName) == kRoot) {
      if (seekIn(QStringLiteral("EBENE"), schemaKey(schema), false)) return Appended::SumThere;
    } else if (!seekIn(QStringLiteral("NAME"), schemaKey(schema) + dbKey(parentName), true)) {
      return Appended::ParentGone;
    }
    if (art == 0 && seekIn(QStringLiteral("NAME"), schemaKey(schema) + dbKey(name), true)) return Appended::NameTaken;
    if (art == 1 && seekIn(QStringLiteral("CODE"), areaKey(schema, code), false)) return Appended::AreaThere;
    return Appended::Stored;
  };
  m_elements->underFileLock([&] {
    if (const Appended refusal = refused(); refusal != Appended::Stored) {
      appended = refusal;
      return false;
    }
    if (!m_elements->APPEND()) return false;
    m_elements->FIELDPUT(QStringLiteral("ART"), art);
    m_elements->FIELDPUT(QStringLiteral("BIL_NR"), schema);
    // The name stored trimmed (the order NAME would keep a leading blank in
    // its key), an area's key number as the order CODE (no UPPER) is sought.
    m_elements->FIELDPUT(QStringLiteral("NAME"), name.trimmed());
    m_elements->FIELDPUT(QStringLiteral("EBENE"), level);
    m_elements->FIELDPUT(QStringLiteral("CODE_NR"), dbKey(code));
    m_elements->FIELDPUT(QStringLiteral("PARENTCODE"), parentCode);
    m_elements->FIELDPUT(QStringLiteral("PARENTNAME"), parentName);
    if (!m_elements->COMMITAPPEND()) return false;
    appended = Appended::Stored;
    return true;
  });
  const QString why = m_elements->lastError();
  const int recno = m_elements->RECNO();
  m_elements->SETORDER(order);
  m_elements->GOTO(recno);
  if (appended == Appended::Failed) ui::warningBox(this, kCaption, why);
  return appended;
}

void WDTAFLBILDEF::tellNotAppended(Appended appended, const QString& name) {
  QString text;
  switch (appended) {
  case Appended::ParentGone:
    text = QStringLiteral("Ich kann unter \"%1\" nichts anfügen: das Element wurde inzwischen an einem anderen "
                          "Arbeitsplatz gelöscht.\r\nIch zeige das Flächenbilanzschema, wie es gespeichert ist.")
               .arg(name.trimmed());
    break;
  case Appended::NameTaken: return warnNameTaken(name);
  case Appended::AreaThere:
    text = QStringLiteral("Die Fläche %1 wurde inzwischen an einem anderen Arbeitsplatz in dieses "
                          "Flächenbilanzschema aufgenommen.\r\nIch zeige das Flächenbilanzschema, wie es gespeichert ist.")
               .arg(name.trimmed());
    break;
  case Appended::SumThere:
    text = QStringLiteral("Das Flächenbilanzschema hat inzwischen an einem anderen Arbeitsplatz seine "
                          "Flächenbilanz-Summe erhalten; ich lege keine zweite an.\r\nIch zeige das "
                          "Flächenbilanzschema, wie es gespeichert ist.");
    break;
  default: return;
  }
  ui::warningBox(this, kCaption, text);
}

void WDTAFLBILDEF::reloadSchema() {
  QTreeWidget* tree = TRVSCHEMA();
  tree->clear();
  m_current = nullptr;
  fillAreaList();
  const qlonglong schema = schemaNumber();
  m_elements->SETORDER(QStringLiteral("EBENE"));
  m_elements->GOTOP();
  if (schema > 0 && m_elements->SEEK(schemaKey(schema))) SHOWFLBILDEF(schema);
  if (tree->topLevelItemCount() > 0) {
    EXPANDCOLLAPSEALLCHILDS(true);
    tree->setCurrentItem(tree->topLevelItem(0));
  }
}

bool WDTAFLBILDEF::nameTaken(const QString& name) {
  const QString order = m_elements->ORDERNAME();
  const int noted = m_elements->RECNO();
  m_elements->SETORDER(QStringLiteral("NAME"));
  const QString wanted = dbKey(name);
  const bool taken = m_elements->SEEKEXACT(schemaKey(schemaNumber()) + wanted);
  m_elements->SETORDER(order);
  m_elements->GOTO(noted);
  if (taken) warnNameTaken(name);
  return taken;
}

void WDTAFLBILDEF::warnNameTaken(const QString& name) {
  ui::warningBox(this, kCaption,
                 QStringLiteral("Ein Element mit dem Namen \"%1\" gibt es in diesem Flächenbilanzschema schon!\r\n"
                                "Bitte wählen Sie einen anderen Namen.")
                     .arg(name.trimmed()));
}

int WDTAFLBILDEF::nameWidth() const { return m_elements->FIELDSPEC(QStringLiteral("NAME")).length; }

bool WDTAFLBILDEF::nameRefused(const QString& name) {
  const QString refusal = m_elements->valueRefusal(QStringLiteral("NAME"), name.trimmed());
  if (!refusal.isEmpty()) ui::warningBox(this, kCaption, refusal);
  return !refusal.isEmpty();
}

bool WDTAFLBILDEF::nameReserved(const QString& name) {
  if (dbKey(name) != kRoot) return false;
  ui::warningBox(this, kCaption,
                 QStringLiteral("Der Name \"%1\" ist im Flächenbilanzschema reserviert!\r\n"
                                "Bitte wählen Sie einen anderen Namen.")
                     .arg(name.trimmed()));
  return true;
}

void WDTAFLBILDEF::EDITCHANGE(QWidget* control) {
  if (control == CMBSCHEMA()) {
    // The schema shown stays the current one while a name is typed.
    const QString text = CMBSCHEMA()->currentText();
    const int noted = m_schemas->RECNO();
    const bool found = m_schemas->SEEKEXACT(dbKey(text));
    m_schemas->GOTO(noted);
    PBNEUBUTTON()->setEnabled(!found && !text.trimmed().isEmpty());
  }
  WDTAFLBILDEF_VO::EDITCHANGE(control);
}

void WDTAFLBILDEF::PBNEU() {
  const QString name = CMBSCHEMA()->currentText();
  if (name.trimmed().isEmpty()) {
    ui::warningBox(this, kCaption, QStringLiteral("Bitte geben Sie einen Namen für das neue Flächenbilanzschema ein!"));
    return;
  }
  // a name the schema table cannot store takes no number and makes nothing
  if (const QString refusal = m_schemas->valueRefusal(QStringLiteral("NAME"), name.trimmed()); !refusal.isEmpty()) {
    ui::warningBox(this, kCaption, refusal);
    return;
  }
  // The name is looked at again under the schema table's lock, with the
  // append: another workstation may have made a schema of that name since
  // it was typed. Every key of the element table holds the number in three
  // places: a larger one would collide with the keys of other schemas.
  bool taken = false;
  QString why; // what kept the schema from being made
  const bool made = m_schemas->underFileLock([&] {
    if ((taken = m_schemas->SEEKEXACT(dbKey(name)))) return false;
    const qlonglong number = goZaehler ? goZaehler->NEWID(QStringLiteral("BIL_NR")) : 0;
    if (number < 1 || number > kLastSchemaNumber) {
      why = number > kLastSchemaNumber
                ? QStringLiteral("Ich kann kein weiteres Flächenbilanzschema anlegen:\r\n"
                                 "die Schemanummer %1 ist größer als 999.")
                      .arg(number)
                : QStringLiteral("Ich kann kein weiteres Flächenbilanzschema anlegen:\r\n"
                                 "der Zähler BIL_NR ist nicht verfügbar.");
      return false;
    }
    if (!m_schemas->APPEND()) return false;
    m_schemas->FIELDPUT(QStringLiteral("NAME"), name.trimmed());
    m_schemas->FIELDPUT(QStringLiteral("BIL_NR"), number);
    return m_schemas->COMMITAPPEND();
  });
  if (taken) {
    ui::warningBox(this, kCaption,
                   QStringLiteral("Ein Flächenbilanzschema mit dem Namen \"%1\" gibt es schon!\r\n"
                                  "Bitte wählen Sie einen anderen Namen.")
                       .arg(name.trimmed()));
    // the schema of that name, as stored
    PBNEUBUTTON()->setEnabled(false);
    fillSchemaBox(*m_schemas, CMBSCHEMA());
    reloadSchema();
    return;
  }
  if (!made) {
    ui::warningBox(this, kCaption, why.isEmpty() ? m_schemas->lastError() : why);
    return;
  }
  PBNEUBUTTON()->setEnabled(false);
  FILLSCHEMATA();
  fillAreaList();
  // The list now holds every area; those of a schema that already had
  // elements are not in a new one.
}

void WDTAFLBILDEF::LISTBOXSELECT(QWidget* control) {
  if (control == CMBSCHEMA()) {
    m_schemas->SEEKEXACT(dbKey(CMBSCHEMA()->currentText()));
    TRVSCHEMA()->clear();
    m_current = nullptr;
    fillAreaList();
    m_elements->SETORDER(QStringLiteral("EBENE"));
    m_elements->GOTOP();
    if (m_elements->SEEK(schemaKey(schemaNumber()))) SHOWFLBILDEF(schemaNumber());
  } else if (control == LSTFLAECHEN()) {
    PBAPPENDBUTTON()->setEnabled(true);
  }
}

void WDTAFLBILDEF::LISTBOXCLICK(QWidget* control) {
  if (control == LSTFLAECHEN()) PBAPPEND();
}

void WDTAFLBILDEF::TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) {
  if (!item) return;
  m_current = item;
  m_elements->SETORDER(QStringLiteral("NAME"));
  const int noted = m_elements->RECNO();
  if (!m_elements->SEEKEXACT(schemaKey(schemaNumber()) + keyOf(item))) m_elements->GOTO(noted);
  m_menu->action(kNewGroup)->setEnabled(imageOf(item) == 1);
}

void WDTAFLBILDEF::PBAPPEND() {
  QListWidgetItem* entry = LSTFLAECHEN()->currentItem();
  if (m_current && entry && imageOf(m_current) == 1) {
    const QString code = entry->data(Qt::UserRole).toString();
    const Appended appended =
        appendElement(1, entry->text(), code, valueOf(m_current), keyOf(m_current), m_level + 1);
    if (appended == Appended::Stored) {
      ADDTVITEM(keyOf(m_current));
      delete LSTFLAECHEN()->takeItem(LSTFLAECHEN()->row(entry));
    } else if (appended != Appended::Failed) {
      tellNotAppended(appended, appended == Appended::AreaThere ? entry->text() : m_current->text(0));
      // the list and the tree are made anew once the double click is handled
      QMetaObject::invokeMethod(this, [this] { reloadSchema(); }, Qt::QueuedConnection);
    }
  } else if (m_current && imageOf(m_current) != 1) {
    ui::warningBox(this, kCaption, QStringLiteral("Sie müssen eine Gruppe markieren, um Flächen anzufügen!"));
  }
  LSTFLAECHEN()->setFocus();
}

void WDTAFLBILDEF::NEUEGRUPPE() {
  if (m_current && imageOf(m_current) == 1) {
    const QString name = ask(this, QStringLiteral("Bitte geben Sie die Bezeichnung für die neue Gruppe ein"), nameWidth());
    if (!name.trimmed().isEmpty() && !nameRefused(name) && !nameReserved(name) && !nameTaken(name)) {
      const Appended appended = appendElement(0, name, QString(), QString(), keyOf(m_current), m_level + 1);
      if (appended == Appended::Stored) {
        ADDTVITEM(keyOf(m_current));
      } else if (appended != Appended::Failed) {
        tellNotAppended(appended, appended == Appended::NameTaken ? name : m_current->text(0));
        if (appended == Appended::ParentGone) QMetaObject::invokeMethod(this, [this] { reloadSchema(); }, Qt::QueuedConnection);
      }
    }
  } else if (m_current) {
    ui::warningBox(this, kCaption, QStringLiteral("Eine Fläche kann keine Untergruppe besitzen!"));
  }
  TRVSCHEMA()->setFocus();
}

void WDTAFLBILDEF::ADDTVITEM(const QString& parentKey) {
  if (!m_current || imageOf(m_current) != 1) return;
  const QString name = m_elements->FieldGetTrim(QStringLiteral("NAME"));
  const QString code = m_elements->FieldGetTrim(QStringLiteral("CODE_NR"));
  const QString key = dbKey(parentKey);
  addItem(makeItem(dbKey(name), name, code.isEmpty() ? kGroupValue : code,
                   m_elements->FIELDGET(QStringLiteral("ART")).toInt() + 1, false),
          key == kRoot ? nullptr : itemOfKey(key));
  m_current->setExpanded(true);
  TRVSCHEMA()->show();
}

bool WDTAFLBILDEF::removeAreaItem(QTreeWidgetItem* item) {
  QTreeWidget* tree = TRVSCHEMA();
  QTreeWidgetItem* previous = tree->itemAbove(item);
  if (!previous) return false;
  const QString text = m_elements->FieldGetTrim(QStringLiteral("NAME"));
  const QString code = m_elements->FieldGetTrim(QStringLiteral("CODE_NR"));
  if (!dropElementRecord(*m_elements)) return false; // another workstation holds it: it stays
  putBackArea(text, code);
  m_current = nullptr;
  delete item; // the tree may make another item current meanwhile
  if (tree->currentItem() == previous) TREEVIEWSELECTIONCHANGED(previous);
  else tree->setCurrentItem(previous);
  return true;
}

void WDTAFLBILDEF::TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item) {
  if (!item || !item->parent()) return;
  m_elements->SETORDER(QStringLiteral("CODE"));
  const QString key = areaKey(schemaNumber(), valueOf(item)) + keyOf(item->parent());
  if (!m_elements->SEEK(key) || m_elements->FIELDGET(QStringLiteral("ART")).toInt() != 1) return;
  removeAreaItem(item);
}

void WDTAFLBILDEF::DELETEELEM() {
  if (!m_current) return;
  const qlonglong schema = schemaNumber();
  // The element record of the selected item.
  m_elements->SETORDER(QStringLiteral("NAME"));
  if (!m_elements->SEEKEXACT(schemaKey(schema) + keyOf(m_current))) return;
  const int own = m_elements->RECNO();
  if (m_elements->FIELDGET(QStringLiteral("ART")).toInt() != 0) {
    removeAreaItem(m_current);
    return;
  }
  // The whole subtree through the order PARENTNAME; every record once, so
  // that a group with a namesake beneath it cannot send the walk round for
  // ever.
  QList<int> areas, groups{own};
  QSet<int> seen{own};
  QList<int> stack;
  QString name = dbKey(m_elements->FieldGetTrim(QStringLiteral("NAME")));
  m_elements->SETORDER(QStringLiteral("PARENTNAME"));
  for (;;) {
    if (m_elements->SEEK(schemaKey(schema) + name)) {
      for (; !m_elements->Eof() && m_elements->FIELDGET(QStringLiteral("BIL_NR")).toLongLong() == schema &&
             m_elements->FieldGetTrim(QStringLiteral("PARENTNAME")) == name;
           m_elements->SKIP(1)) {
        const int recno = m_elements->RECNO();
        if (seen.contains(recno)) continue;
        seen.insert(recno);
        if (m_elements->FIELDGET(QStringLiteral("ART")).toInt() != 0) {
          areas << recno;
        } else {
          groups << recno;
          stack << recno;
        }
      }
    }
    if (stack.isEmpty()) break;
    m_elements->GOTO(stack.takeLast());
    name = dbKey(m_elements->FieldGetTrim(QStringLiteral("NAME")));
  }
  for (int recno : areas) {
    m_elements->GOTO(recno);
    const QString text = m_elements->FieldGetTrim(QStringLiteral("NAME"));
    const QString code = m_elements->FieldGetTrim(QStringLiteral("CODE_NR"));
    if (dropElementRecord(*m_elements)) putBackArea(text, code);
  }
  for (int recno : groups) {
    m_elements->GOTO(recno);
    dropElementRecord(*m_elements);
  }
  // The pack needs the table alone; while another process (or window) has
  // it open the deleted records stay, hidden, until a later pack.
  m_elements.reset();
  packElementTable();
  m_elements = std::make_unique<dbFlBilDef>();
  TRVSCHEMA()->clear();
  m_current = nullptr;
  BUILDTREEVIEWITEMS();
  if (TRVSCHEMA()->topLevelItemCount() > 0) {
    EXPANDCOLLAPSEALLCHILDS(true);
    TRVSCHEMA()->setCurrentItem(TRVSCHEMA()->topLevelItem(0));
  }
}

void WDTAFLBILDEF::setLockRetryWindow(int ms) { g_lockRetryMs = ms; }

void WDTAFLBILDEF::PBLOESCHEN() {
  if (m_schemas->Eof()) return;
  const QString schemaName = m_schemas->FieldGetTrim(QStringLiteral("NAME"));
  if (ui::messageBox({this, QStringLiteral("Flächenbilanzschema löschen"),
                      QStringLiteral("Wollen Sie das Flächenbilanzschema \r\n") + schemaName +
                          QStringLiteral("\r\nwirklich löschen?"),
                      ui::BoxIcon::Warning, ui::BoxButtons::YesNo, ui::IDNO}) != ui::IDYES)
    return;
  const qlonglong schema = schemaNumber();
  if (!m_schemas->DeleteRecord()) {
    // another workstation holds the schema: its elements stay too
    ui::warningBox(this, QStringLiteral("Flächenbilanzschema löschen"), m_schemas->lastError());
    return;
  }
  m_elements->SETDELETED(false);
  // Every order's key begins with NNN; a dropped record is blank and no
  // longer found. One another workstation holds locked is tried for a
  // while, then passed over and named.
  QSet<int> stayed;
  QStringList stayedNames;
  const QString key = schemaKey(schema);
  for (;;) {
    bool found = m_elements->SEEK(key);
    while (found && stayed.contains(m_elements->RECNO())) {
      m_elements->SKIP(1);
      found = !m_elements->Eof() && m_elements->FIELDGET(QStringLiteral("BIL_NR")).toLongLong() == schema;
    }
    if (!found) break;
    const int recno = m_elements->RECNO();
    if (!retryLock([&] {
          m_elements->GOTO(recno);
          return dropElementRecord(*m_elements);
        }, g_lockRetryMs)) {
      stayed.insert(recno);
      stayedNames << m_elements->FieldGetTrim(QStringLiteral("NAME"));
    }
  }
  m_elements->SETDELETED(true);
  if (!stayedNames.isEmpty())
    ui::warningBox(this, QStringLiteral("Flächenbilanzschema löschen"),
                   QStringLiteral("Diese Elemente des Flächenbilanzschemas %1 sind an einem anderen Arbeitsplatz "
                                  "gesperrt und wurden nicht gelöscht:\r\n%2")
                       .arg(schemaName, stayedNames.join(QStringLiteral("\r\n"))));
  m_schemas->GOTOP();
  TRVSCHEMA()->clear();
  m_current = nullptr;
  fillAreaList();
  FILLSCHEMATA();
}

void WDTAFLBILDEF::EXPANDCOLLAPSEALLCHILDS(bool expand, QTreeWidgetItem* item) {
  QTreeWidget* tree = TRVSCHEMA();
  if (!item) item = tree->currentItem() ? tree->currentItem() : tree->topLevelItem(0);
  if (!item) return;
  item->setExpanded(expand);
  for (int i = 0; i < item->childCount(); ++i) EXPANDCOLLAPSEALLCHILDS(expand, item->child(i));
}

void WDTAFLBILDEF::showContextMenu(const QPoint& at) {
  m_menu->popup(TRVSCHEMA()->viewport()->mapToGlobal(at));
}

void WDTAFLBILDEF::PBABBRUCH() { ENDWINDOW(); }

bool WDTAFLBILDEF::QUERYCLOSE() {
  if (m_closed) return true;
  m_closed = true;
  for (MyServer* table : {static_cast<MyServer*>(m_schemas.get()), static_cast<MyServer*>(m_elements.get()),
                          static_cast<MyServer*>(m_designations.get())})
    if (table) table->CLOSE();
  return true;
}

void WDTAFLBILDEF::closeEvent(QCloseEvent* event) {
  QUERYCLOSE();
  WDTAFLBILDEF_VO::closeEvent(event);
}

// ---------------------------------------------------------------- the shell's command

void registerBalanceSchemaManager() {
  ui::registerWindowClass(QStringLiteral("EXTRASFLBIL"), [](QWidget* owner) -> QWidget* {
    if (glFlBilOpen) {
      ui::messageBox({owner, kCaption,
                      QStringLiteral("Ich kann die Flächenbilanzverwaltung nicht laden,\r\n"
                                     "wenn eine Flächenbilanz angezeigt wird!\r\n"
                                     "Bitte schließen Sie das Flächenbilanzfenster!"),
                      ui::BoxIcon::Warning});
      return nullptr;
    }
    auto* window = new WDTAFLBILDEF(owner);
    if (auto* shell = qobject_cast<STANDARDSHELLWINDOW*>(owner)) shell->addChildWindow(window)->show();
    window->show();
    RESTOREWORKPATH();
    return window;
  });
}

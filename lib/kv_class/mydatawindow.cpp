#include "lib/kv_class/mydatawindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>
#include <functional>

#include "lib/kv_class/fieldedit.h"
#include "lib/kv_class/slestandard.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/radiogroup.h"
#include "platform/ui/syslink.h"

// The browse view's rows: the live records of the server in table order. The
// current record shows its buffer, so edits not yet written are visible.
class DataSourceModel : public QAbstractTableModel {
public:
  explicit DataSourceModel(MyDataWindow* window) : QAbstractTableModel(window), m_window(window) {}

  void reload() {
    beginResetModel();
    m_rows = m_window->SERVER() ? m_window->SERVER()->recordNumbers() : QList<int>();
    endResetModel();
  }
  void recordChanged(int recno) {
    const int row = int(m_rows.indexOf(recno));
    if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
  int recnoAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : 0; }
  int rowOf(int recno) const { return int(m_rows.indexOf(recno)); }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(m_rows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || !m_window->SERVER() ? 0 : m_window->SERVER()->FCOUNT();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    DataSource* server = m_window->SERVER();
    if (!server || !index.isValid()) return {};
    const int recno = recnoAt(index.row());
    const int pos = index.column() + 1;
    const QVariant value = recno == server->RECNO() ? server->FIELDGET(pos) : server->valueAt(recno, pos);
    const bool logical = server->fieldType(pos) == DataSource::FieldType::Logical;
    if (role == Qt::CheckStateRole && logical) return value.toBool() ? Qt::Checked : Qt::Unchecked;
    if ((role == Qt::DisplayRole && !logical) || role == Qt::EditRole) {
      QString text = textOfValue(value);
      if (server->fieldType(pos) == DataSource::FieldType::Character)
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
      return text;
    }
    if (role == Qt::TextAlignmentRole && server->fieldType(pos) == DataSource::FieldType::Numeric)
      return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || !m_window->SERVER()) return {};
    if (orientation == Qt::Horizontal) return m_window->SERVER()->FIELDNAME(section + 1);
    return recnoAt(section);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_window->SERVER()) return f;
    if (m_window->SERVER()->fieldType(index.column() + 1) == DataSource::FieldType::Logical)
      return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    DataSource* server = m_window->SERVER();
    if (!server || !index.isValid()) return false;
    const int pos = index.column() + 1;
    QVariant v;
    if (role == Qt::CheckStateRole) v = value.toInt() == Qt::Checked;
    else if (role == Qt::EditRole) v = value.toString();
    else return false;
    m_window->browseEdit(recnoAt(index.row()), pos, v);
    return true;
  }

private:
  MyDataWindow* m_window;
  QList<int> m_rows;
};

namespace {

// The browse view's in-place editor of a cell takes what the field can
// store, as the form's edits do.
class DataSourceDelegate : public QStyledItemDelegate {
public:
  DataSourceDelegate(MyDataWindow* window, std::function<void(QLineEdit*, const QModelIndex&)> guard)
      : QStyledItemDelegate(window), m_guard(std::move(guard)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) m_guard(edit, index);
    return editor;
  }

private:
  std::function<void(QLineEdit*, const QModelIndex&)> m_guard;
};

using textcontrol::shownBefore;
using textcontrol::shownText;
using textcontrol::trackShownText;

// A text typed into an edit of a character field, its trailing blanks
// counted as characters: the field takes trailing blanks beyond its width as
// its padding, an edit takes no key beyond the width.
QString typedTextOfField(const QString& text) {
  QString counted = text;
  for (qsizetype i = counted.size() - 1; i >= 0 && counted[i] == QLatin1Char(' '); --i) counted[i] = QLatin1Char('_');
  return counted;
}

bool isNumberTemplateEdit(const QWidget* w) {
  const auto* edit = qobject_cast<const sleStandard*>(w);
  return edit && sleStandard::isNumberPicture(edit->picture());
}

bool isBindable(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
         qobject_cast<QCheckBox*>(w) || qobject_cast<ui::RadioGroup*>(w) || qobject_cast<QComboBox*>(w) ||
         qobject_cast<QListWidget*>(w);
}

// The value a list or combo entry stands for: its hidden value, else its text.
QVariant entryValue(const QVariant& hidden, const QString& text) {
  return hidden.isValid() ? hidden : QVariant(text);
}

bool sameValue(const QVariant& a, const QVariant& b) {
  return a.toString().trimmed().compare(b.toString().trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

QVariant valueForField(DataSource::FieldType type, const QString& text) {
  switch (type) {
  case DataSource::FieldType::Numeric: {
    double n = 0;
    if (text.trimmed().isEmpty()) return 0.0;
    return parseNumber(text, &n) ? QVariant(n) : QVariant(text.trimmed());
  }
  case DataSource::FieldType::Date: {
    if (isEmptyDateText(text)) return QDate();
    const QDate d = parseDate(text);
    return d.isValid() ? QVariant(d) : QVariant(text.trimmed());
  }
  case DataSource::FieldType::Logical: {
    const QString t = text.trimmed().toUpper();
    return t == QLatin1String("1") || t == QLatin1String("T") || t == QLatin1String("J") ||
           t == QLatin1String("Y") || t == QLatin1String(".T.") || t == QLatin1String("TRUE");
  }
  case DataSource::FieldType::Character:
  case DataSource::FieldType::Memo: return text;
  }
  return text;
}

QString textOfValue(const QVariant& value) {
  switch (value.typeId()) {
  case QMetaType::QDate: return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
  case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
  case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  default: return value.toString();
  }
}

bool IsEnabled(const QWidget* control) { return control && control->isEnabled(); }

QWidget* MyDataWindow::s_editing = nullptr;

namespace {
QRect designGeometry(QWidget* c) {
  const QVariant v = c->property("civitectDesignGeometry");
  if (v.isValid()) return v.toRect();
  c->setProperty("civitectDesignGeometry", c->geometry());
  return c->geometry();
}
} // namespace

void SETDYNXPOS(QWidget* c, int delta) { c->move(designGeometry(c).x() + delta, c->y()); }
void SETDYNYPOS(QWidget* c, int delta) { c->move(c->x(), designGeometry(c).y() + delta); }
void SETDYNWIDTH(QWidget* c, int delta) { c->resize(qMax(0, designGeometry(c).width() + delta), c->height()); }
void SETDYNHEIGHT(QWidget* c, int delta) { c->resize(c->width(), qMax(0, designGeometry(c).height() + delta)); }

MyDataWindow::MyDataWindow(QWidget* owner, DataSource* server)
    : QMainWindow(owner), m_owner(owner), m_stack(new QStackedWidget(this)),
      m_scroll(new QScrollArea(m_stack)), m_form(new QWidget), m_browser(new QTableView(m_stack)),
      m_model(new DataSourceModel(this)) {
  // A data window is a child window of its owner's area, not a separate top-level window.
  setWindowFlags(Qt::Widget);
  m_form->setObjectName(QStringLiteral("form"));
  m_scroll->setWidget(m_form);
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_browser->setObjectName(QStringLiteral("BROWSER"));
  m_browser->setModel(m_model);
  m_browser->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_browser->setSelectionMode(QAbstractItemView::SingleSelection);
  m_browser->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
  m_browser->verticalHeader()->setDefaultSectionSize(m_browser->fontMetrics().height() + 6);
  m_browser->setItemDelegate(new DataSourceDelegate(this, [this](QLineEdit* edit, const QModelIndex& index) {
    const int pos = index.column() + 1;
    connect(edit, &QLineEdit::textEdited, this, [this, edit, pos](const QString& text) {
      if (!m_server) return;
      const auto type = m_server->fieldType(pos);
      if (type != DataSource::FieldType::Character && type != DataSource::FieldType::Memo) return;
      if (const QString refusal = typedRefusal(pos, text); !refusal.isEmpty()) refuseInput(edit, refusal, true);
    });
    trackShownText(edit);
  }));
  connect(m_browser->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!m_loading && current.isValid()) browseRowChosen(current.row());
          });
  m_stack->addWidget(m_scroll);
  m_stack->addWidget(m_browser);
  setCentralWidget(m_stack);
  if (server) Use(server);
}

// The browse view asks the window for its rows and captions until it is
// gone: it goes while the window is whole, not with the window's children.
MyDataWindow::~MyDataWindow() { delete m_browser; }

DataSource* MyDataWindow::serverOfOwner(QWidget* owner) {
  for (QWidget* w = owner; w; w = w->parentWidget())
    if (auto* window = qobject_cast<MyDataWindow*>(w); window && window->SERVER()) return window->SERVER();
  return nullptr;
}

MySubDataWindow::MySubDataWindow(QWidget* owner, DataSource* server) : MyDataWindow(owner) {
  Use(server ? server : serverOfOwner(owner));
}

void MyDataWindow::Use(DataSource* server) {
  if (m_serverConnection) disconnect(m_serverConnection);
  m_server = server;
  if (server)
    m_serverConnection = connect(server, &DataSource::notified, this, [this](int code) { NOTIFY(code); });
  reloadBrowser();
  bindControls();
}

void MyDataWindow::bindControls() {
  m_bound.clear();
  if (!m_server) return;
  const auto widgets = m_form->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (!isBindable(w) || w->objectName().isEmpty()) continue;
    const int pos = m_server->FIELDPOS(w->objectName());
    if (pos <= 0) continue;
    // The edit inside an editable combo box belongs to the combo box.
    if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
    m_bound.append({w, pos});
    if (w->property("civitectBound").toBool()) continue;
    w->setProperty("civitectBound", true);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      connect(e, &QLineEdit::textEdited, this, [this, e](const QString& t) { userEdit(e, t, true); });
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
      connect(p, &QPlainTextEdit::textChanged, this, [this, p] {
        if (!m_loading) userEdit(p, p->toPlainText(), true);
      });
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
      connect(t, &QTextEdit::textChanged, this, [this, t] {
        if (!m_loading) userEdit(t, t->toPlainText(), true);
      });
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
      connect(c, &QCheckBox::clicked, this, [this, c](bool on) { userEdit(c, on); });
    } else if (auto* g = qobject_cast<ui::RadioGroup*>(w)) {
      connect(g, &ui::RadioGroup::valueSelected, this, [this, g](const QString& v) { userEdit(g, v); });
    } else if (auto* b = qobject_cast<QComboBox*>(w)) {
      connect(b, &QComboBox::activated, this, [this, b](int i) {
        userEdit(b, entryValue(b->itemData(i), b->itemText(i)));
      });
      if (b->lineEdit())
        connect(b->lineEdit(), &QLineEdit::textEdited, this, [this, b](const QString& t) { userEdit(b, t, true); });
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
      connect(l, &QListWidget::currentItemChanged, this, [this, l](QListWidgetItem* item) {
        if (!m_loading && item) userEdit(l, entryValue(item->data(Qt::UserRole), item->text()));
      });
    }
  }
  // Every text control of the form keeps what it showed before a change,
  // the bound ones and those the page writes itself (putTypedText); after
  // the connections above.
  for (QWidget* w : widgets)
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) trackShownText(w);
  refreshControls();
}

void MyDataWindow::userEdit(QWidget* control, const QVariant& value, bool typed) {
  if (m_loading || !m_server) return;
  for (const auto& [w, pos] : m_bound) {
    if (w != control) continue;
    if (!putUserValue(control, pos, value, typed)) return;
    break;
  }
  emit controlEdited(control);
  EDITCHANGE(control);
}

bool MyDataWindow::putUserValue(QWidget* control, int pos, const QVariant& value, bool typed) {
  const auto type = m_server->fieldType(pos);
  QVariant v = value;
  const auto refuse = [&](const QString& refusal, bool everyKeyTold) {
    refuseInput(control, refusal, typed, everyKeyTold);
    if (!typed || !shownBefore(control).isValid()) { // the control shows the field's value again
      const bool was = m_loading;
      m_loading = true;
      loadControl(control, pos);
      m_loading = was;
    }
    return false;
  };
  if (value.typeId() == QMetaType::Bool) {
    // A check box writes a logical field as such, a text field as "1"/"0".
    if (type != DataSource::FieldType::Logical) v = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  } else {
    QString text = value.toString();
    // A number template edit takes no number beyond its places, nor a text
    // that is no number: every key too is told, as it changes the number.
    // What fits goes to a text field with the point as its decimal mark, as
    // the CAD side and the other programs on the tables read it.
    if (typed && isNumberTemplateEdit(control)) {
      if (const QString refusal = pictureRefusal(control, pos, text); !refusal.isEmpty()) return refuse(refusal, true);
      text.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    const QString refusal = typed ? typedRefusal(pos, text) : m_server->valueRefusal(pos, text);
    if (refusal.isEmpty()) {
      v = valueForField(type, text);
    } else if (typed && (type == DataSource::FieldType::Numeric || type == DataSource::FieldType::Date)) {
      // A number or date edit keeps what was typed, and so does the field:
      // the table refuses it when the record is written.
      v = text.trimmed();
    } else {
      // a key the table's rules refuse is told, not only beeped at
      return refuse(refusal, !m_server->ruleRefusal(pos, text).isEmpty());
    }
  }
  // The control being edited keeps what the user typed; notifications of
  // the write refresh only the other controls, also those of the other
  // windows on the table (a page binds the controls of its sub-windows too).
  QWidget* const outer = s_editing;
  s_editing = control;
  m_server->FIELDPUT(pos, v);
  s_editing = outer;
  m_model->recordChanged(m_server->RECNO());
  return true;
}

QString MyDataWindow::typedRefusal(int pos, const QString& text) const {
  const QString refusal = m_server->valueRefusal(pos, text);
  if (!refusal.isEmpty() || m_server->fieldType(pos) != DataSource::FieldType::Character) return refusal;
  const QString counted = typedTextOfField(text);
  if (counted == text) return refusal;
  // the field's rule, told with the text as typed
  return m_server->valueRefusal(pos, counted).replace(counted.trimmed(), text.trimmed());
}

QString MyDataWindow::pictureRefusal(QWidget* control, int pos, const QString& text) const {
  const auto* edit = qobject_cast<const sleStandard*>(control);
  if (!isNumberTemplateEdit(control) || sleStandard::fitsPicture(edit->picture(), text)) return {};
  return DataSource::refusalText(m_server->FIELDNAME(pos), text.trimmed());
}

void MyDataWindow::refuseInput(QWidget* control, const QString& refusal, bool typed, bool everyKeyTold) {
  // One key typed beyond a text field's width is simply not taken; a longer
  // text (pasted, dropped), a letter the tables' code page lacks or a choice
  // is told, after the control shows what it showed before.
  const QString text = shownText(control);
  const QVariant before = shownBefore(control);
  const bool told = everyKeyTold || textcontrol::refusalTold(text, before, typed);
  if (typed && before.isValid()) putBack(control, text, before.toString());
  if (told) DataSource::warnValueRefused(refusal, this);
  else QApplication::beep();
}

void MyDataWindow::putBack(QWidget* control, const QString& text, const QString& shown) {
  const bool was = m_loading;
  m_loading = true;
  textcontrol::showAgain(control, text, shown);
  m_loading = was;
}

bool MyDataWindow::putTypedText(QWidget* control, const QString& field, const QString& text) {
  const int pos = m_server ? m_server->FIELDPOS(field) : 0;
  if (pos <= 0 || m_loading) return false;
  // The edit takes no more than the field holds, also where the page stores
  // less of it (the text trimmed).
  if (m_server->fieldType(pos) == DataSource::FieldType::Character)
    if (const QString refusal = typedRefusal(pos, shownText(control)); !refusal.isEmpty()) {
      refuseInput(control, refusal, true);
      return false;
    }
  return putUserValue(control, pos, text, true);
}

void MyDataWindow::loadControl(QWidget* w, int pos) {
  const QVariant value = m_server->FIELDGET(pos);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    QString text = textOfValue(value);
    // Character fields come padded to their width; the edit shows the text.
    if (m_server->fieldType(pos) == DataSource::FieldType::Character)
      while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    if (e->text() != text) e->setText(text);
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    // A memo's lines end in CR LF; the edit has them as lines.
    const QString lines = value.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (p->toPlainText() != lines) p->setPlainText(lines);
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    const QString lines = value.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t->toPlainText() != lines) t->setPlainText(lines);
  } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
    c->setChecked(value.typeId() == QMetaType::Bool ? value.toBool() : value.toString().trimmed() == QLatin1String("1"));
  } else if (auto* g = qobject_cast<ui::RadioGroup*>(w)) {
    g->setValue(textOfValue(value).trimmed());
  } else if (auto* b = qobject_cast<QComboBox*>(w)) {
    int found = -1;
    for (int i = 0; i < b->count() && found < 0; ++i)
      if (sameValue(entryValue(b->itemData(i), b->itemText(i)), textOfValue(value))) found = i;
    b->setCurrentIndex(found);
    if (found < 0 && b->isEditable()) b->setEditText(textOfValue(value).trimmed());
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    int found = -1;
    for (int i = 0; i < l->count() && found < 0; ++i)
      if (sameValue(entryValue(l->item(i)->data(Qt::UserRole), l->item(i)->text()), textOfValue(value))) found = i;
    l->setCurrentRow(found);
  }
}

void MyDataWindow::refreshControls() {
  if (!m_server) return;
  const bool was = m_loading;
  m_loading = true;
  for (const auto& [w, pos] : m_bound)
    if (w && w != s_editing) loadControl(w, pos);
  m_loading = was;
}

void MyDataWindow::buildDefaultForm() {
  if (!m_server) return;
  auto* layout = new QFormLayout(m_form);
  layout->setLabelAlignment(Qt::AlignRight);
  for (int pos = 1; pos <= m_server->FCOUNT(); ++pos) {
    const QString name = m_server->FIELDNAME(pos);
    QWidget* control = nullptr;
    switch (m_server->fieldType(pos)) {
    case DataSource::FieldType::Memo: control = new QPlainTextEdit(m_form); control->setMaximumHeight(80); break;
    case DataSource::FieldType::Logical: control = new QCheckBox(m_form); break;
    default: control = new QLineEdit(m_form); break;
    }
    control->setObjectName(name);
    layout->addRow(name + QLatin1Char(':'), control);
  }
  bindControls();
}

QVariant MyDataWindow::FIELDGET(const QString& field) const {
  return m_server ? m_server->FIELDGET(field) : QVariant();
}

bool MyDataWindow::FIELDPUT(const QString& field, const QVariant& value) {
  if (!m_server) return false;
  if (const QString refusal = m_server->valueRefusal(field, value); !refusal.isEmpty()) {
    DataSource::warnValueRefused(refusal, this);
    return false;
  }
  m_server->FIELDPUT(field, value);
  refreshControls();
  m_model->recordChanged(m_server->RECNO());
  return true;
}

bool MyDataWindow::writePendingEdit() {
  if (!m_server || !m_server->isChanged()) return true;
  const bool locked = m_server->RLOCK();
  // Under the lock taken here the server's own save commits, and tells the
  // user of a value the table refuses (the edits stay).
  const bool written = locked && m_server->SAVERECORD();
  if (!locked) DataSource::warnLockRefused(this);
  m_server->UNLOCK();
  return written;
}

bool MyDataWindow::leaveRecord() {
  if (!m_server) return false;
  if (writePendingEdit()) return true;
  // A record deleted at another workstation takes the edits no more: the
  // box has said so, and the window does not stay on a record that is gone.
  if (!m_server->deletedElsewhere()) return false;
  m_server->REFRESH();
  return true;
}

void MyDataWindow::VIEWAS(int view) {
  writePendingEdit();
  m_view = view == BROWSEVIEW ? BROWSEVIEW : FORMVIEW;
  m_stack->setCurrentIndex(m_view == BROWSEVIEW ? 1 : 0);
  if (m_view == BROWSEVIEW) {
    if (m_browserStale) reloadBrowser();
    selectCurrentRow();
  } else {
    refreshControls();
  }
}

void MyDataWindow::reloadBrowser() {
  // The rows are read only for the browse view on display: a window that
  // shows its form (a page over a large table) does not walk the table for
  // them.
  m_browserStale = m_view != BROWSEVIEW;
  if (!m_browserStale) m_model->reload();
}

void MyDataWindow::SAVERECORD() {
  // A refused lock leaves the edits in the buffer and writes nothing.
  if (!writePendingEdit()) return;
  if (m_server) m_server->SAVERECORD();
}

void MyDataWindow::DS_NEU() {
  if (leaveRecord()) m_server->APPEND();
}

void MyDataWindow::DS_DELETE() {
  if (!m_server || m_server->Eof()) return;
  const int answer = ui::yesNoBox(this, QStringLiteral("Datensatz löschen"),
                                  QStringLiteral("Sind Sie sicher, daß Sie den markierten Datensatz löschen wollen?"));
  if (answer != ui::IDYES || m_server->DELETE()) return;
  // the record stays, and the window on it
  ui::warningBox(this, QStringLiteral("Datensatz löschen"),
                 QStringLiteral("Ich konnte den Datensatz nicht löschen!\r\n") + m_server->lastError());
}

void MyDataWindow::DS_COPY() {
  if (!m_server || m_server->Eof()) return;
  if (!writePendingEdit()) return;
  QVariantList values;
  for (int pos = 1; pos <= m_server->FCOUNT(); ++pos) values << m_server->FIELDGET(pos);
  m_server->SUSPENDNOTIFICATION();
  // A record that cannot be appended (the table held at another
  // workstation, a full disk) is told; the window stays on the original.
  if (!m_server->APPEND()) {
    m_server->RESETNOTIFICATION();
    DataSource::warnNotStored(m_server->lastError(), this);
    return;
  }
  for (int pos = 1; pos <= values.size(); ++pos) m_server->FIELDPUT(pos, values[pos - 1]);
  m_server->RESETNOTIFICATION();
  // The copy is written at once, so it cannot be lost by moving away; a
  // refused lock is reported and leaves the copy in the buffer.
  writePendingEdit();
  m_server->NOTIFY(DataSource::NOTIFYAPPEND);
}

void MyDataWindow::GOTOP() {
  if (leaveRecord()) m_server->GOTOP();
}
void MyDataWindow::GOBOTTOM() {
  if (leaveRecord()) m_server->GOBOTTOM();
}
void MyDataWindow::SKIPNEXT() {
  if (!leaveRecord()) return;
  m_server->SKIP(1);
  if (m_server->Eof()) m_server->GOBOTTOM();
}
void MyDataWindow::SKIPPREVIOUS() {
  if (!leaveRecord()) return;
  m_server->SKIP(-1);
  if (m_server->Bof()) m_server->GOTOP();
}

void MyDataWindow::NOTIFY(int code, const QVariant&) {
  if (!m_server) return;
  switch (code) {
  case DataSource::NOTIFYFIELDCHANGE:
  case DataSource::NOTIFYRECORDCHANGE:
    if (m_browserStale) break;
    m_model->recordChanged(m_server->RECNO());
    if (m_model->rowOf(m_server->RECNO()) < 0 && !m_server->Eof()) reloadBrowser();
    break;
  case DataSource::NOTIFYDELETE:
  case DataSource::NOTIFYAPPEND:
  case DataSource::NOTIFYFILECHANGE: reloadBrowser(); break;
  case DataSource::NOTIFYCLOSE: reloadBrowser(); return;
  default: return;
  }
  refreshControls();
  selectCurrentRow();
}

void MyDataWindow::selectCurrentRow() {
  if (!m_server) return;
  const int row = m_model->rowOf(m_server->RECNO());
  const bool was = m_loading;
  m_loading = true;
  if (row >= 0) {
    const int column = qMax(0, m_browser->currentIndex().column());
    m_browser->setCurrentIndex(m_model->index(row, column));
  } else {
    m_browser->clearSelection();
  }
  m_loading = was;
}

void MyDataWindow::browseRowChosen(int row) {
  const int recno = m_model->recnoAt(row);
  if (!m_server || recno == m_server->RECNO()) return;
  if (!leaveRecord()) {
    selectCurrentRow();
    return;
  }
  m_server->GOTO(recno);
}

void MyDataWindow::browseEdit(int recno, int pos, const QVariant& value) {
  if (!m_server) return;
  if (recno != m_server->RECNO()) {
    if (!leaveRecord()) return;
    m_server->GOTO(recno);
  }
  // A text the field cannot store goes to it as typed, and the write that
  // follows refuses it with the box (the edit stays in the buffer).
  QVariant v = value;
  if (value.typeId() == QMetaType::QString && m_server->valueRefusal(pos, value).isEmpty())
    v = valueForField(m_server->fieldType(pos), value.toString());
  m_server->FIELDPUT(pos, v);
  writePendingEdit();
  m_model->recordChanged(recno);
  refreshControls();
}

void MyDataWindow::ENDWINDOW() {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
  else close();
}

namespace {

// Whether the children of `w` are controls of the form in their own right:
// a group box and a plain container hold controls; a composite control
// (a combo box and its edit, a list and its scroll bars) is one control.
bool holdsControls(const QWidget* w) {
  const QMetaObject* m = w->metaObject();
  return qobject_cast<const QGroupBox*>(w) || m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject;
}

void collectControls(QWidget* parent, QList<QWidget*>& out) {
  for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isWindow()) continue;
    out << w;
    if (holdsControls(w)) collectControls(w, out);
  }
}

} // namespace

QList<QWidget*> MyDataWindow::controls() const {
  QList<QWidget*> out;
  collectControls(m_form, out);
  return out;
}

void MyDataWindow::EnableControls() {
  for (QWidget* w : controls()) w->setEnabled(true);
}

void MyDataWindow::DisableControls() {
  for (QWidget* w : controls()) w->setEnabled(false);
}

bool MyDataWindow::AllControlsDisabled() const {
  const QList<QWidget*> all = controls();
  return std::none_of(all.begin(), all.end(), [](const QWidget* w) { return w->isEnabled(); });
}

void MyDataWindow::REGISTERDYNCONTROL(QWidget* control, DynLayout how) {
  if (!control) return;
  control->setProperty("civitectDesignGeometry", control->geometry());
  if (!m_designSize.isValid()) m_designSize = m_form->size();
  m_dyn.append({control, how});
}

void MyDataWindow::APPLYDYNLAYOUT(int dx, int dy) {
  for (const auto& [control, how] : m_dyn) {
    if (!control) continue;
    switch (how) {
    case X: SETDYNXPOS(control, dx); break;
    case Y: SETDYNYPOS(control, dy); break;
    case WIDTH: SETDYNWIDTH(control, dx); break;
    case HEIGHT: SETDYNHEIGHT(control, dy); break;
    }
  }
}

QSize MyDataWindow::designSize() const {
  return m_designSize.isValid() ? m_designSize : m_form->size();
}

void MyDataWindow::EDITCHANGE(QWidget*) {}
void MyDataWindow::BUTTONCLICK(QAbstractButton*) {}

void MyDataWindow::showEvent(QShowEvent* event) {
  if (!m_buttonsConnected) {
    m_buttonsConnected = true;
    ui::connectButtonsByName(m_form, this);
    ui::connectLinks(m_form, this);
    for (QPushButton* b : m_form->findChildren<QPushButton*>())
      connect(b, &QPushButton::clicked, this, [this, b] { BUTTONCLICK(b); });
  }
  QMainWindow::showEvent(event);
}

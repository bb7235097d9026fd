#include "lib/kv_class/datasource.h"

#include <QDate>

#include "platform/ui/messagebox.h"

QDate parseDate(const QString& text) {
  const QString t = text.trimmed();
  for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "yyyyMMdd"}) {
    const QDate d = QDate::fromString(t, QString::fromLatin1(format));
    if (d.isValid()) return d;
  }
  QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yy"));
  if (d.isValid() && d.year() < 1930) d = d.addYears(100);
  return d.isValid() ? d : QDate();
}

bool isEmptyDateText(const QString& text) {
  for (const QChar c : text)
    if (c != QLatin1Char(' ') && c != QLatin1Char('.')) return false;
  return true;
}

int DataSource::FIELDPOS(const QString& name) const {
  const QString wanted = name.trimmed();
  for (int i = 1; i <= FCOUNT(); ++i)
    if (FIELDNAME(i).compare(wanted, Qt::CaseInsensitive) == 0) return i;
  return 0;
}

QStringList DataSource::fieldNames() const {
  QStringList names;
  for (int i = 1; i <= FCOUNT(); ++i) names << FIELDNAME(i);
  return names;
}

QVariant DataSource::FIELDGET(const QString& name) const {
  const int pos = FIELDPOS(name);
  return pos > 0 ? FIELDGET(pos) : QVariant();
}

void DataSource::FIELDPUT(const QString& name, const QVariant& value) {
  const int pos = FIELDPOS(name);
  if (pos > 0) FIELDPUT(pos, value);
}

QString DataSource::FieldGetTrim(const QString& name) const {
  return FIELDGET(name).toString().trimmed();
}

QString DataSource::valueRefusal(int, const QVariant&) const { return {}; }

QString DataSource::ruleRefusal(int, const QVariant&) const { return {}; }

QString DataSource::valueRefusal(const QString& name, const QVariant& value) const {
  const int pos = FIELDPOS(name);
  return pos > 0 ? valueRefusal(pos, value) : QString();
}

QString DataSource::refusalText(const QString& field, const QString& value) {
  return QStringLiteral("Der Wert ") + value + QStringLiteral(" passt nicht in das Feld ") + field.toUpper() +
         QStringLiteral(", Daten nicht gespeichert!");
}

void DataSource::warnValueRefused(const QString& refusal, QWidget* owner) {
  ui::warningBox(owner, QStringLiteral("Änderungen speichern"), refusal);
}

void DataSource::warnNotStored(const QString& reason, QWidget* owner) {
  ui::warningBox(owner, QStringLiteral("Änderungen speichern"),
                 QStringLiteral("Die Änderungen wurden nicht gespeichert:\r\n") + reason);
}

void DataSource::warnLockRefused(QWidget* owner) {
  ui::warningBox(owner, QStringLiteral("Änderungen speichern"),
                 QStringLiteral("Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!"));
}

void DataSource::warnDeletedElsewhere(QWidget* owner) {
  ui::warningBox(owner, QStringLiteral("Änderungen speichern"),
                 QStringLiteral("Ich kann die Änderungen nicht speichern!\r\nDer Datensatz wurde inzwischen an einem "
                                "anderen Arbeitsplatz gelöscht."));
}

bool DataSource::askOverwrite(const QList<Overwrite>& fields, QWidget* owner) {
  QStringList lines;
  for (const Overwrite& f : fields)
    lines << f.field + QStringLiteral(": dort \u201E") + f.stored + QStringLiteral("\u201C, hier \u201E") + f.mine +
                 QStringLiteral("\u201C");
  const QString text = QStringLiteral("Diese Felder wurden inzwischen an einem anderen Arbeitsplatz geändert:\r\n") +
                       ui::listedForBox(lines, QStringLiteral("\r\n")) +
                       QStringLiteral("\r\nSoll ich sie mit Ihren Änderungen überschreiben?");
  return ui::messageBox({owner, QStringLiteral("Änderungen speichern"), text, ui::BoxIcon::Question,
                         ui::BoxButtons::YesNo, ui::IDNO}) == ui::IDYES;
}

void DataSource::NOTIFY(int code) {
  if (!notificationsSuspended()) emit notified(code);
}

// MemoryDataSource

MemoryDataSource::MemoryDataSource(QList<Field> fields, QObject* parent)
    : DataSource(parent), m_fields(std::move(fields)) {
  for (int i = 1; i <= FCOUNT(); ++i) m_buffer << emptyValue(i);
  m_recno = 1;
}

QString MemoryDataSource::FIELDNAME(int pos) const {
  return pos >= 1 && pos <= FCOUNT() ? m_fields[pos - 1].name : QString();
}

DataSource::FieldType MemoryDataSource::fieldType(int pos) const {
  return pos >= 1 && pos <= FCOUNT() ? m_fields[pos - 1].type : FieldType::Character;
}

QVariant MemoryDataSource::emptyValue(int pos) const {
  switch (fieldType(pos)) {
  case FieldType::Numeric: return 0.0;
  case FieldType::Date: return QDate();
  case FieldType::Logical: return false;
  case FieldType::Character:
  case FieldType::Memo: return QString();
  }
  return {};
}

void MemoryDataSource::addRecord(const QVariantList& values) {
  Record r;
  for (int i = 1; i <= FCOUNT(); ++i) r.values << (i <= values.size() ? values[i - 1] : emptyValue(i));
  m_records << r;
  if (m_records.size() == 1) load(1);
}

QVariant MemoryDataSource::FIELDGET(int pos) const {
  return pos >= 1 && pos <= FCOUNT() ? m_buffer[pos - 1] : QVariant();
}

void MemoryDataSource::FIELDPUT(int pos, const QVariant& value) {
  if (pos < 1 || pos > FCOUNT() || m_eof) return;
  m_buffer[pos - 1] = value;
  m_changed = true;
}

QVariant MemoryDataSource::valueAt(int recno, int pos) const {
  if (recno < 1 || recno > RECCOUNT() || pos < 1 || pos > FCOUNT()) return {};
  return m_records[recno - 1].values[pos - 1];
}

QList<int> MemoryDataSource::recordNumbers() const {
  QList<int> numbers;
  for (int i = 0; i < m_records.size(); ++i)
    if (!m_records[i].deleted) numbers << i + 1;
  return numbers;
}

bool MemoryDataSource::isDeleted() const {
  return !m_eof && m_records[m_recno - 1].deleted;
}

void MemoryDataSource::load(int recno) {
  m_changed = false;
  m_locked = false;
  if (recno >= 1 && recno <= RECCOUNT()) {
    m_recno = recno;
    m_eof = false;
    m_buffer = m_records[recno - 1].values;
  } else {
    m_recno = RECCOUNT() + 1;
    m_eof = true;
    for (int i = 1; i <= FCOUNT(); ++i) m_buffer[i - 1] = emptyValue(i);
  }
}

void MemoryDataSource::moveTo(int recno, int code) {
  load(recno);
  NOTIFY(code);
}

bool MemoryDataSource::GOTO(int recno) {
  m_bof = false;
  moveTo(recno, NOTIFYRECORDCHANGE);
  return !m_eof;
}

bool MemoryDataSource::GOTOP() {
  const QList<int> numbers = recordNumbers();
  m_bof = numbers.isEmpty();
  moveTo(numbers.isEmpty() ? 0 : numbers.first(), NOTIFYRECORDCHANGE);
  return !m_eof;
}

bool MemoryDataSource::GOBOTTOM() {
  const QList<int> numbers = recordNumbers();
  m_bof = numbers.isEmpty();
  moveTo(numbers.isEmpty() ? 0 : numbers.last(), NOTIFYRECORDCHANGE);
  return !m_eof;
}

bool MemoryDataSource::SKIP(int count) {
  const QList<int> numbers = recordNumbers();
  if (numbers.isEmpty()) {
    m_bof = true;
    moveTo(0, NOTIFYRECORDCHANGE);
    return false;
  }
  int index = m_eof ? int(numbers.size()) : int(numbers.indexOf(m_recno));
  if (index < 0) { // standing on a deleted record: the next live one
    index = 0;
    while (index < numbers.size() && numbers[index] < m_recno) ++index;
    if (count > 0) --count;
  }
  index += count;
  m_bof = index < 0;
  if (index < 0) index = 0;
  moveTo(index < numbers.size() ? numbers[index] : 0, NOTIFYRECORDCHANGE);
  return !m_eof && !m_bof;
}

bool MemoryDataSource::APPEND() {
  Record r;
  for (int i = 1; i <= FCOUNT(); ++i) r.values << emptyValue(i);
  m_records << r;
  m_bof = false;
  moveTo(RECCOUNT(), NOTIFYAPPEND);
  return true;
}

bool MemoryDataSource::DELETE() {
  if (m_eof) return false;
  m_records[m_recno - 1].deleted = true;
  NOTIFY(NOTIFYDELETE);
  return true;
}

bool MemoryDataSource::RLOCK() {
  if (m_eof || m_lockRefused) return false;
  m_locked = true;
  return true;
}

bool MemoryDataSource::COMMIT() {
  if (m_eof || !m_locked) return false;
  m_records[m_recno - 1].values = m_buffer;
  m_changed = false;
  NOTIFY(NOTIFYRECORDCHANGE);
  return true;
}

bool MemoryDataSource::SAVERECORD() {
  if (!m_changed) return true;
  if (!RLOCK()) return false;
  const bool ok = COMMIT();
  UNLOCK();
  return ok;
}

void MemoryDataSource::REFRESH() {
  if (!m_eof) m_buffer = m_records[m_recno - 1].values;
  m_changed = false;
  NOTIFY(NOTIFYRECORDCHANGE);
}

/*
 * Serves the object data of the open drawings to automation clients, from the list of projects
 * through a drawing's tables and their fields to records and single values. Table definitions and
 * attached records live in the AcadDocument; the objects handed out keep a table's name or a copy
 * of its content. A value set in a record therefore reaches the drawing only through ATTACHTO.
 * Reading back goes through an iterator: INIT, then RECORD and NEXT until ISDONE. Client calls
 * first ask the application's gate, and a refused one gets an empty answer such as null, 0 or an
 * empty string.
 */
#include "standins/acad/acadmap.h"

#include "platform/automation/dispatcher.h"
#include "standins/acad/acadapplication.h"
#include "standins/acad/acaddocument.h"
#include "standins/acad/acadentities.h"

namespace {

// The position `index` names in a list of `count`, or -1.
int position(const QVariant& index, int count) {
  // Text is turned away before the conversion, because a QVariant holding "2" converts to 2 and
  // would pass as a position.
  if (index.typeId() == QMetaType::QString || !index.isValid() || !index.canConvert<int>()) return -1;
  const int i = index.toInt();
  // In a list of 3 the positions 0 to 2 pass, while 3 and -1 both give -1; an empty list has no
  // valid position.
  return i >= 0 && i < count ? i : -1;
}

// The start value of a field in a new record. Its variant type is the one objectDataValue gives
// for the same field type, so an untouched field reads like one that was set.
QVariant emptyValue(int type) {
  switch (type) {
  case 1: return qint64(0);
  case 2: return 0.0;
  case 4: return QVariantList{0.0, 0.0, 0.0};
  default: return QString();
  }
}

} // namespace

// An invalid QVariant is the sign for "does not fit", which AcadODRecord::setValue tests for.
QVariant objectDataValue(int type, const QVariant& value) {
  bool ok = true;
  switch (type) {
  case 1: {
    const qint64 n = value.toLongLong(&ok);
    // The text "12" converts with ok set to true, so the type has to be checked as well to keep
    // text out of number fields.
    return ok && value.typeId() != QMetaType::QString ? QVariant(n) : QVariant();
  }
  case 2: {
    const double d = value.toDouble(&ok);
    return ok && value.typeId() != QMetaType::QString ? QVariant(d) : QVariant();
  }
  // Nothing is converted here: the number 5 is refused for a character field, not stored as "5".
  case 3: return value.typeId() == QMetaType::QString ? value : QVariant();
  case 4: {
    const QList<double> p = pointArgument(value);
    return p.isEmpty() ? QVariant() : QVariant(QVariantList{p[0], p[1], p[2]});
  }
  default: return QVariant();
  }
}

// ---------------------------------------------------------------- Map

AcadMapApplication::AcadMapApplication(AcadApplication* app)
    : QObject(app), m_app(app), m_projects(new AcadMapProjects(app, this)) {}

QObject* AcadMapApplication::PROJECTS() { return m_app->gate().admit() ? m_projects : nullptr; }

AcadMapProjects::AcadMapProjects(AcadApplication* app, QObject* parent) : QObject(parent), m_app(app) {}

int AcadMapProjects::COUNT() const { return m_app->gate().admit() ? int(m_app->documents()->list().size()) : 0; }

// Only a position finds a project; a drawing's name is text, which position() answers with -1, and
// so raises the bad index error.
QObject* AcadMapProjects::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  const QList<AcadDocument*>& documents = m_app->documents()->list();
  const int i = position(index, int(documents.size()));
  if (i < 0) {
    AcadApplication::raiseBadIndex(index);
    return nullptr;
  }
  return documents[i]->mapProject();
}

AcadMapProject::AcadMapProject(AcadApplication* app, AcadDocument* document)
    : QObject(document), m_app(app), m_document(document), m_tables(new AcadODTables(app, document, this)) {}

QString AcadMapProject::NAME() const { return m_app->gate().admit() ? m_document->name() : QString(); }
QObject* AcadMapProject::ODTABLES() { return m_app->gate().admit() ? m_tables : nullptr; }

// ---------------------------------------------------------------- tables

AcadODTables::AcadODTables(AcadApplication* app, AcadDocument* document, QObject* parent)
    : QObject(parent), m_app(app), m_document(document) {}

int AcadODTables::COUNT() const { return m_app->gate().admit() ? int(m_document->objectDataTables().size()) : 0; }

QObject* AcadODTables::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  const QList<ObjectDataTable>& tables = m_document->objectDataTables();
  QString name;
  // Text is always taken as a name, so "0" looks for a table called 0 and not for the first one.
  // The name is kept in the table's own spelling, whatever case the client used.
  if (index.typeId() == QMetaType::QString) {
    for (const ObjectDataTable& t : tables)
      if (t.name.compare(index.toString().trimmed(), Qt::CaseInsensitive) == 0) name = t.name;
  } else if (const int i = position(index, int(tables.size())); i >= 0) {
    name = tables[i].name;
  }
  // An empty name can stand for "not found" because ADD refuses tables without a name.
  if (name.isEmpty()) {
    AcadApplication::raiseBadIndex(index);
    return nullptr;
  }
  return automation::handOver(new AcadODTable(m_app, m_document, name));
}

QObject* AcadODTables::ADD(const QString& name, const QVariantList& fields) { return ADD(name, fields, QString()); }

// The checks all run before anything is stored, and a later fault replaces an earlier one: with a
// name already taken and a bad field, the client hears about the field. The document gets the
// table only when no fault is left.
QObject* AcadODTables::ADD(const QString& name, const QVariantList& fields, const QString& description) {
  if (!m_app->gate().admit()) return nullptr;
  ObjectDataTable table{name.trimmed(), description, {}};
  QString fault;
  if (table.name.isEmpty() || m_document->objectDataTable(table.name))
    fault = QStringLiteral("Die Objektdatentabelle \"%1\" ist schon vorhanden oder hat keinen Namen.").arg(name);
  for (const QVariant& field : fields) {
    const QVariantList pair = field.toList();
    const QString fieldName = pair.value(0).toString().trimmed();
    // A missing or non-numeric type becomes 0 and so falls outside 1 to 4 in the test below.
    const int type = pair.value(1).toInt();
    bool duplicate = false;
    // Field names differ by more than case: "NR" after "Nr" is a duplicate.
    for (const auto& known : table.fields) duplicate = duplicate || known.first.compare(fieldName, Qt::CaseInsensitive) == 0;
    if (pair.size() != 2 || fieldName.isEmpty() || type < 1 || type > 4 || duplicate)
      fault = QStringLiteral("Ein Feld einer Objektdatentabelle ist ein Paar aus einem neuen Namen und dem Typ 1 bis 4.");
    // A faulty field is appended too, so the test for an empty list fires only when no fields were
    // passed. The table is dropped on a fault anyway.
    table.fields.append({fieldName, type});
  }
  if (table.fields.isEmpty()) fault = QStringLiteral("Eine Objektdatentabelle braucht wenigstens ein Feld.");
  if (!fault.isEmpty()) {
    AcadApplication::raise(fault, AcadApplication::kInvalidArg);
    return nullptr;
  }
  m_document->addObjectDataTable(table);
  return automation::handOver(new AcadODTable(m_app, m_document, table.name));
}

// The new iterator has no records yet, so ISDONE is true until INIT finds some.
QObject* AcadODTables::GETODRECORDS() {
  return m_app->gate().admit() ? automation::handOver(new AcadODRecords(m_app, m_document)) : nullptr;
}

AcadODTable::AcadODTable(AcadApplication* app, AcadDocument* document, const QString& name)
    : m_app(app), m_document(document), m_name(name) {}

// Looks the table up by name on each call, as only the name is kept; callers must expect null.
const ObjectDataTable* AcadODTable::table() const { return m_document ? m_document->objectDataTable(m_name) : nullptr; }

QString AcadODTable::NAME() const { return m_app->gate().admit() ? m_name : QString(); }

QString AcadODTable::DESCRIPTION() const {
  if (!m_app->gate().admit()) return {};
  const ObjectDataTable* t = table();
  return t ? t->description : QString();
}

QObject* AcadODTable::ODFIELDDEFS() {
  if (!m_app->gate().admit()) return nullptr;
  const ObjectDataTable* t = table();
  // The field list gets a copy of the definition and does not depend on the document's table
  // afterwards.
  return t ? automation::handOver(new AcadODFieldDefs(m_app, *t)) : nullptr;
}

QObject* AcadODTable::CREATERECORD() {
  if (!m_app->gate().admit()) return nullptr;
  const ObjectDataTable* t = table();
  if (!t) return nullptr;
  QVariantList values;
  // One value per field in the same order, so an index means the same in both lists: fields of
  // types 1 and 3 give 0 and an empty string.
  for (const auto& field : t->fields) values.append(emptyValue(field.second));
  return automation::handOver(new AcadODRecord(m_app, m_document, *t, values));
}

AcadODFieldDefs::AcadODFieldDefs(AcadApplication* app, ObjectDataTable table) : m_app(app), m_table(std::move(table)) {}

int AcadODFieldDefs::COUNT() const { return m_app->gate().admit() ? int(m_table.fields.size()) : 0; }

QObject* AcadODFieldDefs::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  const int i = position(index, int(m_table.fields.size()));
  if (i < 0) {
    AcadApplication::raiseBadIndex(index);
    return nullptr;
  }
  return automation::handOver(new AcadODFieldDef(m_app, m_table.fields[i].first, m_table.fields[i].second));
}

AcadODFieldDef::AcadODFieldDef(AcadApplication* app, QString name, int type)
    : m_app(app), m_name(std::move(name)), m_type(type) {}

QString AcadODFieldDef::NAME() const { return m_app->gate().admit() ? m_name : QString(); }
int AcadODFieldDef::TYPE() const { return m_app->gate().admit() ? m_type : 0; }

// ---------------------------------------------------------------- records

AcadODRecord::AcadODRecord(AcadApplication* app, AcadDocument* document, ObjectDataTable table, QVariantList values)
    : m_app(app), m_document(document), m_table(std::move(table)), m_values(std::move(values)) {}

QString AcadODRecord::TABLENAME() const { return m_app->gate().admit() ? m_table.name : QString(); }
int AcadODRecord::COUNT() const { return m_app->gate().admit() ? int(m_values.size()) : 0; }

QObject* AcadODRecord::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  const int i = position(index, int(m_values.size()));
  if (i < 0) {
    AcadApplication::raiseBadIndex(index);
    return nullptr;
  }
  // The value object holds the record and an index, not the value, so setting VALUE changes the
  // record itself.
  auto* value = new AcadODValue(m_app, this, i);
  // As a child of the record it is deleted with it at the latest, which keeps its plain record
  // pointer valid.
  value->setParent(this);
  return automation::handOver(value);
}

bool AcadODRecord::setValue(int i, const QVariant& value) {
  // Looking up the field before the range check is harmless: QList::value gives a default entry of
  // type 0 for a bad index, and objectDataValue answers that with an invalid value.
  const QVariant typed = objectDataValue(m_table.fields.value(i).second, value);
  if (i < 0 || i >= m_values.size() || !typed.isValid()) return false;
  m_values[i] = typed;
  return true;
}

bool AcadODRecord::ATTACHTO(QObject* object) {
  if (!m_app->gate().admit()) return false;
  auto* entity = qobject_cast<AcadEntity*>(object);
  // The entity must belong to the same drawing and still be in its model space.
  if (!entity || entity->document() != m_document || !m_document->modelSpace()->entities().contains(entity)) {
    AcadApplication::raise(QStringLiteral("ATTACHTO erwartet ein Objekt der Zeichnung des Datensatzes."), AcadApplication::kInvalidArg);
    return false;
  }
  // The record is tied to the entity by its handle, and later changes to this object's values do
  // not reach what was attached.
  m_document->attachObjectData({m_table.name, entity->data().handle, m_values});
  return true;
}

AcadODValue::AcadODValue(AcadApplication* app, AcadODRecord* record, int index)
    : m_app(app), m_record(record), m_index(index) {}

QVariant AcadODValue::VALUE() const { return m_app->gate().admit() ? m_record->value(m_index) : QVariant(); }

void AcadODValue::setVALUE(const QVariant& value) {
  const bool admitted = m_app->gate().admit();
  // The gate is told about the next read even when the write was refused.
  m_app->gate().passNextRead();
  if (admitted && !m_record->setValue(m_index, value))
    AcadApplication::raise(QStringLiteral("Der Wert passt nicht zum Typ des Feldes."), AcadApplication::kInvalidArg);
}

AcadODRecords::AcadODRecords(AcadApplication* app, AcadDocument* document) : m_app(app), m_document(document) {}

bool AcadODRecords::INIT(QObject* object, bool, bool) {
  if (!m_app->gate().admit()) return false;
  // Emptied before the argument is checked, so an INIT that fails on its object leaves a finished
  // iterator and not the records of the previous entity.
  m_records.clear();
  m_position = 0;
  auto* entity = qobject_cast<AcadEntity*>(object);
  if (!entity || !m_document || entity->document() != m_document) {
    AcadApplication::raise(QStringLiteral("INIT erwartet ein Objekt der Zeichnung des Projekts."), AcadApplication::kInvalidArg);
    return false;
  }
  m_records = m_document->objectDataOf(entity->data().handle);
  return !m_records.isEmpty();
}

// A refused call answers true, unlike the empty answers elsewhere, so a loop running until ISDONE
// comes to an end.
bool AcadODRecords::ISDONE() const { return !m_app->gate().admit() || m_position >= m_records.size(); }

QObject* AcadODRecords::RECORD() {
  if (!m_app->gate().admit()) return nullptr;
  if (m_position >= m_records.size() || !m_document) {
    AcadApplication::raise(QStringLiteral("Der Iterator steht hinter dem letzten Datensatz."), AcadApplication::kBadIndex);
    return nullptr;
  }
  const ObjectDataRecord& r = m_records[m_position];
  const ObjectDataTable* table = m_document->objectDataTable(r.table);
  // When the table is not found, the record gets a definition with just the name: its values can
  // still be read, but setValue refuses each change for want of a field type.
  return automation::handOver(new AcadODRecord(m_app, m_document, table ? *table : ObjectDataTable{r.table, {}, {}}, r.values));
}

void AcadODRecords::NEXT() {
  // With 2 records the position goes 0, 1, 2 and stays at 2, where ISDONE is true; RECORD itself
  // never moves it.
  if (m_app->gate().admit() && m_position < m_records.size()) ++m_position;
}

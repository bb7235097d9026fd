/*
 * Reads a drawing through AutoCAD's automation interface and gives the export its elements with
 * their extended data and object data. bind comes first; select then fills the selection set that
 * element and objectData index into. bindObjectData supplies the record reader, without which
 * objectData returns an empty list. A failed call becomes an AcadFailure naming the member, except
 * where bind and bindObjectData report it in their result. Field definitions are cached per table
 * until the next select or release.
 */
#include "topobase/export/drawingaccess.h"

namespace tbexport {

namespace {

const QString kSetName = QStringLiteral("TBExport");
// The order matters: element pairs these names by position with the nt, tb and leg groups.
const QStringList kApplications = {QStringLiteral("Civitect_NT"), QStringLiteral("Civitect_TB"),
                                   QStringLiteral("Civitect_LEG")};
constexpr int kSelectAll = 5;

QVariant valueOf(const automation::Result& result, const QString& what) {
  // The member's name goes in front of the description, so a failed count reads "COUNT: " and then
  // AutoCAD's text.
  if (!result.ok()) throw AcadFailure{what + QStringLiteral(": ") + result.error->description};
  return result.value;
}

} // namespace

QVariant DrawingAccess::get(const automation::Object& object, const QString& property) {
  return valueOf(object.get(property), property);
}

// Asks for all the properties in one call. A property that failed throws when value is called for
// it, so the others stay readable.
DrawingAccess::Properties::Properties(const automation::Object& object, const QStringList& names)
    : m_names(names), m_results(object.getEach(names)) {}

QVariant DrawingAccess::Properties::value(qsizetype i) const { return valueOf(m_results.at(i), m_names.at(i)); }

QVariant DrawingAccess::invoke(const automation::Object& object, const QString& member, const QVariantList& args) {
  return valueOf(object.invoke(member, args), member);
}

automation::Object DrawingAccess::object(const QVariant& value, const QString& what) {
  automation::Object o = automation::Object::from(value);
  if (o.isNull()) throw AcadFailure{what + QStringLiteral(": kein Objekt")};
  return o;
}

QList<double> DrawingAccess::numbers(const QVariant& value) {
  QList<double> list;
  // Keeps the order of the list. An entry that cannot be read as a number becomes 0, and a value
  // that holds no list gives an empty result.
  for (const QVariant& v : value.toList()) list.append(v.toDouble());
  return list;
}

bool DrawingAccess::bind(QString* error) {
  const automation::Result bound = automation::createObject(QStringLiteral("AutoCAD.Application"));
  if (!bound.ok()) {
    // error may be null. It is filled when the creation fails; a result that holds no object
    // returns false and leaves it unchanged.
    if (error) *error = bound.error->description;
    return false;
  }
  m_acad = automation::Object::from(bound.value);
  return !m_acad.isNull();
}

automation::Object DrawingAccess::activeDocument() {
  // Not passed through object, so a missing document comes back as a null object and select can
  // report it in its own words.
  return automation::Object::from(get(m_acad, QStringLiteral("ACTIVEDOCUMENT")));
}

QString DrawingAccess::documentName() { return get(activeDocument(), QStringLiteral("NAME")).toString(); }

int DrawingAccess::modelSpaceCount() {
  return get(object(get(activeDocument(), QStringLiteral("MODELSPACE")), QStringLiteral("MODELSPACE")),
             QStringLiteral("COUNT"))
      .toInt();
}

DrawingAccess::MapState DrawingAccess::bindObjectData() {
  // Cleared first, so that an early return leaves no tables or records from an earlier binding.
  m_tables = {};
  m_records = {};
  const QString version = invoke(activeDocument(), QStringLiteral("GETVARIABLE"), {QStringLiteral("acadver")}).toString();
  // The version text is searched for its number: "16.1s" selects the ".2" interface, "15.06s" the
  // ".1" interface. A text with neither ends as NoMap.
  const QString progId = version.contains(QLatin1String("16"))   ? QStringLiteral("AutoCADMap.Application.2")
                         : version.contains(QLatin1String("15")) ? QStringLiteral("AutoCADMap.Application.1")
                                                                 : QString();
  if (progId.isEmpty()) return MapState::NoMap;
  const automation::Result map = m_acad.invoke(QStringLiteral("GETINTERFACEOBJECT"), {progId});
  if (!map.ok() || automation::Object::from(map.value).isNull()) return MapState::NoMap;
  try {
    const automation::Object projects = object(get(automation::Object::from(map.value), QStringLiteral("PROJECTS")),
                                               QStringLiteral("PROJECTS"));
    const int count = get(projects, QStringLiteral("COUNT")).toInt();
    // Takes the last project of the collection: with 3 projects this is index 2.
    const automation::Object project = object(invoke(projects, QStringLiteral("ITEM"), {count - 1}), QStringLiteral("ITEM"));
    const automation::Object tables = object(get(project, QStringLiteral("ODTABLES")), QStringLiteral("ODTABLES"));
    if (get(tables, QStringLiteral("COUNT")).toInt() < 1) return MapState::NoTables;
    // From here on a non-null m_records tells objectData that there is something to read.
    m_records = object(invoke(tables, QStringLiteral("GETODRECORDS")), QStringLiteral("GETODRECORDS"));
    m_tables = tables;
  } catch (const AcadFailure&) {
    m_records = {};
    return MapState::NoTables;
  }
  return MapState::ObjectData;
}

int DrawingAccess::select(bool whole) {
  const automation::Object document = activeDocument();
  if (document.isNull()) throw AcadFailure{QStringLiteral("AutoCAD hat keine Zeichnung geöffnet")};
  const automation::Object sets = object(get(document, QStringLiteral("SELECTIONSETS")), QStringLiteral("SELECTIONSETS"));
  // Forgets the earlier set, since the loop below stops as soon as m_set is filled.
  m_set = {};
  const int count = get(sets, QStringLiteral("COUNT")).toInt();
  for (int i = 0; i < count && m_set.isNull(); ++i) {
    const automation::Object set = object(invoke(sets, QStringLiteral("ITEM"), {i}), QStringLiteral("ITEM"));
    if (get(set, QStringLiteral("NAME")).toString().compare(kSetName, Qt::CaseInsensitive) == 0) m_set = set;
  }
  // AutoCAD refuses to add a second set of the same name, so an existing one is reused and
  // emptied; otherwise its old elements would be counted again.
  if (m_set.isNull()) m_set = object(invoke(sets, QStringLiteral("ADD"), {kSetName}), QStringLiteral("ADD"));
  else invoke(m_set, QStringLiteral("CLEAR"));
  if (whole) invoke(m_set, QStringLiteral("SELECT"), {kSelectAll});
  else invoke(m_set, QStringLiteral("SELECTONSCREEN"));
  // The definitions are read afresh for each selection, as tables may have changed since the last
  // one.
  m_fields.clear();
  return get(m_set, QStringLiteral("COUNT")).toInt();
}

Element DrawingAccess::element(int index) {
  Element e;
  e.object = object(invoke(m_set, QStringLiteral("ITEM"), {index}), QStringLiteral("ITEM"));
  // every application's data in one call, each group beginning with its name (1001)
  const QVariantList xdata = invoke(e.object, QStringLiteral("GETXDATA"), {QString()}).toList();
  // Types and values are parallel lists. If the element has no extended data both are empty, and
  // the loop does not run.
  const QVariantList types = xdata.value(0).toList();
  const QVariantList values = xdata.value(1).toList();
  QVariantList* group = nullptr;
  for (qsizetype i = 0; i < types.size() && i < values.size(); ++i) {
    if (types[i].toInt() == 1001) {
      const QString name = values[i].toString();
      QVariantList* groups[] = {&e.data.nt, &e.data.tb, &e.data.leg};
      // An unknown application switches collecting off until the next 1001. With the values
      // "Civitect_TB", "a", "OTHER", "b", where both names have type 1001, tb receives
      // "Civitect_TB" and "a", and "b" is dropped.
      group = nullptr;
      for (int a = 0; a < 3; ++a)
        if (name.compare(kApplications[a], Qt::CaseInsensitive) == 0) group = groups[a];
    }
    if (group) group->append(values[i]);
  }
  // the kind and layer of an element without data of the suite are not
  // asked for: most of a drawing has none
  if (!e.data.carriesData()) return e;
  const Properties properties(e.object, {QStringLiteral("OBJECTNAME"), QStringLiteral("LAYER")});
  e.data.kind = properties.value(0).toString().toUpper();
  e.data.layerClass = layerClassName(properties.value(1).toString());
  return e;
}

const QList<DrawingAccess::Field>& DrawingAccess::fields(const QString& table) {
  // The key is in upper case, so spellings of one table name share an entry; AutoCAD is asked with
  // the name as given.
  const QString key = table.toUpper();
  if (const auto known = m_fields.constFind(key); known != m_fields.constEnd()) return *known;
  QList<Field> list;
  const automation::Object definitions =
      object(get(object(invoke(m_tables, QStringLiteral("ITEM"), {table}), QStringLiteral("ITEM")),
                 QStringLiteral("ODFIELDDEFS")),
             QStringLiteral("ODFIELDDEFS"));
  const int count = get(definitions, QStringLiteral("COUNT")).toInt();
  for (int i = 0; i < count; ++i) {
    const automation::Object field = object(invoke(definitions, QStringLiteral("ITEM"), {i}), QStringLiteral("ITEM"));
    list.append({get(field, QStringLiteral("NAME")).toString(), get(field, QStringLiteral("TYPE")).toInt()});
  }
  // The reference points into the cache. Use it before the next call of fields, select or release,
  // which may move or remove the entry.
  return *m_fields.insert(key, list);
}

QList<ObjectDataEntry> DrawingAccess::objectData(int index) {
  return objectData(object(invoke(m_set, QStringLiteral("ITEM"), {index}), QStringLiteral("ITEM")));
}

QList<ObjectDataEntry> DrawingAccess::objectData(const automation::Object& element) {
  QList<ObjectDataEntry> entries;
  if (m_records.isNull()) return entries;
  // INIT answers whether the element has records, so the first ISDONE is known
  bool more = invoke(m_records, QStringLiteral("INIT"), {QVariant::fromValue(element), false, false}).toBool();
  // NEXT runs at the end of the body and ISDONE is asked after it, so each record is read once and
  // an element without records skips the loop.
  for (; more; more = !get(m_records, QStringLiteral("ISDONE")).toBool()) {
    const automation::Object record = object(get(m_records, QStringLiteral("RECORD")), QStringLiteral("RECORD"));
    const QString table = get(record, QStringLiteral("TABLENAME")).toString();
    const QList<Field>& definitions = fields(table);
    for (qsizetype i = 0; i < definitions.size(); ++i) {
      // Value i of the record belongs to definition i of its table. Two records of a table with 3
      // fields give 6 entries, in record order.
      const automation::Object value = object(invoke(record, QStringLiteral("ITEM"), {int(i)}), QStringLiteral("ITEM"));
      entries.append({table, definitions[i].name, definitions[i].type, get(value, QStringLiteral("VALUE"))});
    }
    invoke(m_records, QStringLiteral("NEXT"));
  }
  return entries;
}

void DrawingAccess::release() {
  // Drops the reference to the set but does not delete the set in the drawing. The bindings to
  // AutoCAD and its object data remain, so select can follow without a new bind.
  m_set = {};
  m_fields.clear();
}

} // namespace tbexport

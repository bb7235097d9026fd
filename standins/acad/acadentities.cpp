/*
 * Holds the entities of a drawing's model space and lets clients read, change, add and delete
 * them. Each entity wraps one EntityData record, which saving copies out again. New entities go
 * through AcadModelSpace::add() and deleted ones through remove(), which keep handles, object data
 * and the saved flag in step. The upper-case methods ask the application's gate first; edits end
 * in the document's markChanged().
 */
#include "standins/acad/acadentities.h"

#include "standins/acad/acadapplication.h"
#include "standins/acad/acaddocument.h"

namespace {


QVariantList variants(const QList<double>& numbers) {
  QVariantList list;
  for (double n : numbers) list.append(n);
  return list;
}

} // namespace

// Turns a client's point into three numbers: (10, 20) becomes 10, 20, 0. An empty list means it is
// no point, so callers test for that before using the indexes 0 to 2.
QList<double> pointArgument(const QVariant& point) {
  const QVariantList list = point.toList();
  if (list.size() < 2 || list.size() > 3) return {};
  QList<double> numbers;
  for (const QVariant& v : list) {
    bool ok = false;
    numbers.append(v.toDouble(&ok));
    if (!ok || v.typeId() == QMetaType::QString) return {};
  }
  if (numbers.size() == 2) numbers.append(0);
  return numbers;
}

// ---------------------------------------------------------------- entity

AcadEntity::AcadEntity(AcadApplication* app, AcadDocument* document, EntityData data, QObject* parent)
    : QObject(parent), m_app(app), m_document(document), m_data(std::move(data)) {}

bool AcadEntity::admit() const { return m_app->gate().admit(); }

void AcadEntity::changed() { m_document->markChanged(); }

QString AcadEntity::OBJECTNAME() const { return admit() ? m_data.type : QString(); }
QString AcadEntity::HANDLE() const { return admit() ? m_data.handle : QString(); }
QString AcadEntity::LAYER() const { return admit() ? m_data.layer : QString(); }
QObject* AcadEntity::DOCUMENT() const { return admit() ? m_document : nullptr; }

void AcadEntity::setLAYER(const QString& layer) {
  const bool admitted = admit();
  // The property setters all do this: ask the gate, then tell it to pass the next read, and only
  // then leave if refused. The answer is kept in a local so that the second call happens on a
  // refused write too.
  m_app->gate().passNextRead();
  if (!admitted) return;
  if (layer.trimmed().isEmpty()) return AcadApplication::raise(QStringLiteral("Ein Layer braucht einen Namen."), AcadApplication::kInvalidArg);
  // Stored trimmed; the layer's name is not checked against any list.
  m_data.layer = layer.trimmed();
  changed();
}

// Answers two parallel lists, codes and values, where entry i of one belongs to entry i of the
// other. A refusal by the gate gives an empty list instead, so callers should check the size
// before taking the two apart.
QVariantList AcadEntity::GETXDATA(const QString& application) {
  if (!admit()) return {};
  QVariantList types, values;
  for (const auto& [code, value] : m_data.xdataOf(application)) {
    types.append(code);
    values.append(value);
  }
  return {QVariant(types), QVariant(values)};
}

// Takes one application's group per call, such as codes 1001, 1000, 1040 with values "APP",
// "note", 2.5. Everything is checked before the entity is touched, so a bad code leaves the old
// data in place.
void AcadEntity::SETXDATA(const QVariantList& types, const QVariantList& values) {
  if (!admit()) return;
  if (types.isEmpty() || types.size() != values.size())
    return AcadApplication::raise(QStringLiteral("Typcodes und Werte der erweiterten Daten müssen gleich viele sein."), AcadApplication::kInvalidArg);
  if (types.first().toInt() != 1001 || values.first().toString().trimmed().isEmpty())
    return AcadApplication::raise(QStringLiteral("Erweiterte Daten beginnen mit dem Namen ihrer Anwendung (1001)."), AcadApplication::kInvalidArg);
  XData group;
  for (qsizetype i = 0; i < types.size(); ++i) {
    bool ok = false;
    const int code = types[i].toInt(&ok);
    // The code 1001 names an application and so may stand only at the start; a second one would
    // begin another group.
    if (!ok || code < 1000 || code > 1071 || (i > 0 && code == 1001))
      return AcadApplication::raise(QStringLiteral("Ungültiger Typcode %1 der erweiterten Daten.").arg(types[i].toString()),
                                    AcadApplication::kInvalidArg);
    group.append({code, values[i]});
  }
  m_data.setXData(group);
  changed();
}

void AcadEntity::DELETE() {
  // remove() only schedules the deletion, so this object is still valid when the call returns.
  if (admit()) m_document->modelSpace()->remove(this);
}

QVariantList AcadEntity::point() const { return variants({m_data.x, m_data.y, m_data.z}); }

// All three coordinates are replaced, so a point of two numbers sets z to 0. This does not ask the
// gate itself.
void AcadEntity::setPoint(const QVariant& point) {
  const QList<double> p = pointArgument(point);
  if (p.isEmpty()) return AcadApplication::raise(QStringLiteral("Ein Punkt besteht aus zwei oder drei Zahlen."), AcadApplication::kInvalidArg);
  m_data.x = p[0];
  m_data.y = p[1];
  m_data.z = p[2];
  changed();
}

// ---------------------------------------------------------------- kinds

QVariantList AcadPolyline::COORDINATES() const { return admit() ? variants(m_data.coordinates) : QVariantList(); }

void AcadPolyline::setCOORDINATES(const QVariantList& coordinates) {
  const bool admitted = admit();
  m_app->gate().passNextRead();
  if (!admitted) return;
  QList<double> numbers;
  for (const QVariant& v : coordinates) numbers.append(v.toDouble());
  // The list is flat, x and y in turn: 0, 0, 10, 5 is two vertices. Three numbers are too few and
  // five leave an x without its y. The old coordinates stay when the list is refused.
  if (numbers.size() < 4 || numbers.size() % 2 != 0)
    return AcadApplication::raise(QStringLiteral("Eine Polylinie braucht Paare von Koordinaten, wenigstens zwei."), AcadApplication::kInvalidArg);
  m_data.coordinates = numbers;
  changed();
}

bool AcadPolyline::CLOSED() const { return admit() && m_data.closed; }

void AcadPolyline::setCLOSED(bool closed) {
  const bool admitted = admit();
  m_app->gate().passNextRead();
  if (!admitted) return;
  // Only the flag changes; no closing vertex is added to the coordinates.
  m_data.closed = closed;
  changed();
}

QString AcadBlockReference::NAME() const { return admit() ? m_data.name : QString(); }
double AcadBlockReference::ROTATION() const { return admit() ? m_data.rotation : 0; }

void AcadBlockReference::setROTATION(double radians) {
  const bool admitted = admit();
  m_app->gate().passNextRead();
  if (!admitted) return;
  m_data.rotation = radians;
  changed();
}

QString AcadText::TEXTSTRING() const { return admit() ? m_data.text : QString(); }

void AcadText::setTEXTSTRING(const QString& text) {
  const bool admitted = admit();
  m_app->gate().passNextRead();
  if (!admitted) return;
  m_data.text = text;
  changed();
}

double AcadText::HEIGHT() const { return admit() ? m_data.height : 0; }

// ---------------------------------------------------------------- model space

AcadModelSpace::AcadModelSpace(AcadApplication* app, AcadDocument* document)
    : QObject(document), m_app(app), m_document(document) {}

int AcadModelSpace::COUNT() const { return m_app->gate().admit() ? int(m_entities.size()) : 0; }

// Handles compare without case and without surrounding blanks in the argument, so " 2a" finds
// "2A". Null when there is none; raising an error is left to the caller.
AcadEntity* AcadModelSpace::find(const QString& handle) const {
  for (AcadEntity* e : m_entities)
    if (e->data().handle.compare(handle.trimmed(), Qt::CaseInsensitive) == 0) return e;
  return nullptr;
}

QObject* AcadModelSpace::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  // A text is a handle, not a position: "10" looks for the entity with handle 10, while the number
  // 10 takes the eleventh entity.
  if (index.typeId() == QMetaType::QString) {
    if (AcadEntity* e = find(index.toString())) return e;
  } else if (index.isValid() && index.canConvert<int>()) {
    const int i = index.toInt();
    if (i >= 0 && i < m_entities.size()) return m_entities[i];
  }
  AcadApplication::raiseBadIndex(index);
  return nullptr;
}

AcadEntity* AcadModelSpace::add(EntityData data) {
  // Entities read from a file keep their handle, since object data refer to it; only those without
  // one draw the next from the document.
  if (data.handle.isEmpty()) data.handle = m_document->nextHandle();
  AcadEntity* e = nullptr;
  // Any type other than these two becomes an AcadText, which covers both text and multiline text.
  if (data.type == EntityData::kPolyline) e = new AcadPolyline(m_app, m_document, std::move(data), this);
  else if (data.type == EntityData::kBlockReference) e = new AcadBlockReference(m_app, m_document, std::move(data), this);
  else e = new AcadText(m_app, m_document, std::move(data), this);
  m_entities.append(e);
  m_document->markChanged();
  return e;
}

void AcadModelSpace::remove(AcadEntity* entity) {
  // An entity already removed is ignored, so a second DELETE() before the object is gone changes
  // nothing.
  if (!m_entities.removeOne(entity)) return;
  // Moves on with each removal but not in add(), so a changed value means that entities have left.
  ++m_generation;
  // Comes before the deletion, as the document reads the entity's handle to drop its object data.
  m_document->entityRemoved(entity);
  entity->deleteLater();
  m_document->markChanged();
}

void AcadModelSpace::clear() {
  // Goes over a copy because remove() shortens the list, and removes one by one so that each
  // entity's object data go too.
  for (AcadEntity* e : QList<AcadEntity*>(m_entities)) remove(e);
}

QObject* AcadModelSpace::ADDLIGHTWEIGHTPOLYLINE(const QVariantList& coordinates) {
  if (!m_app->gate().admit()) return nullptr;
  EntityData data;
  data.type = EntityData::kPolyline;
  data.layer = m_document->currentLayer();
  for (const QVariant& v : coordinates) {
    bool ok = false;
    const double number = v.toDouble(&ok);
    if (!ok || v.typeId() == QMetaType::QString) {
      // Emptying the list makes the count test below fail, so a wrong element and a wrong count
      // share one error.
      data.coordinates.clear();
      break;
    }
    data.coordinates.append(number);
  }
  if (data.coordinates.size() < 4 || data.coordinates.size() % 2 != 0) {
    AcadApplication::raise(QStringLiteral("Eine Polylinie braucht Paare von Koordinaten, wenigstens zwei."), AcadApplication::kInvalidArg);
    return nullptr;
  }
  return add(data);
}

// Common path of the methods that place something at a point; they ask the gate before calling.
// fault is the caller's own complaint, empty if it has none, and is reported in preference to a
// bad point.
AcadEntity* AcadModelSpace::addAt(const QString& type, const QVariantList& point, const QString& fault,
                                   const std::function<void(EntityData&)>& fill) {
  const QList<double> p = pointArgument(point);
  EntityData data;
  data.type = type;
  data.layer = m_document->currentLayer();
  if (!p.isEmpty()) {
    data.x = p[0];
    data.y = p[1];
    data.z = p[2];
  }
  if (p.isEmpty() || !fault.isEmpty()) {
    AcadApplication::raise(fault.isEmpty() ? QStringLiteral("Ein Punkt besteht aus zwei oder drei Zahlen.") : fault, AcadApplication::kInvalidArg);
    return nullptr;
  }
  // Runs only once the checks have passed. INSERTBLOCK() relies on this: its fill defines the
  // block, and a refused call must not leave one behind.
  fill(data);
  return add(data);
}

QObject* AcadModelSpace::ADDTEXT(const QString& text, const QVariantList& point, double height) {
  if (!m_app->gate().admit()) return nullptr;
  return addAt(EntityData::kText, point, height > 0 ? QString() : QStringLiteral("ADDTEXT erwartet eine Höhe über 0."),
               [&](EntityData& data) {
                 data.text = text;
                 data.height = height;
               });
}

QObject* AcadModelSpace::ADDMTEXT(const QVariantList& point, double width, const QString& text) {
  if (!m_app->gate().admit()) return nullptr;
  // A width of 0 is accepted here, whereas ADDTEXT() needs a height above 0. The text height is
  // not an argument and is set to 2.5.
  return addAt(EntityData::kMText, point, width >= 0 ? QString() : QStringLiteral("ADDMTEXT erwartet eine Breite ab 0."),
               [&](EntityData& data) {
                 data.text = text;
                 data.width = width;
                 data.height = 2.5;
               });
}

// The three unnamed numbers are accepted but not stored; only the rotation is kept.
QObject* AcadModelSpace::INSERTBLOCK(const QVariantList& point, const QString& name, double, double, double,
                                     double rotation) {
  if (!m_app->gate().admit()) return nullptr;
  return addAt(EntityData::kBlockReference, point,
               name.trimmed().isEmpty() ? QStringLiteral("INSERTBLOCK erwartet den Namen eines Blocks.") : QString(),
               [&](EntityData& data) {
                 // An unknown name becomes a new block rather than an error, and the reference
                 // takes the spelling the drawing already uses.
                 data.name = m_document->defineBlock(name.trimmed());
                 data.rotation = rotation;
               });
}

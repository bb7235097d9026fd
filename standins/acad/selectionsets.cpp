#include "standins/acad/selectionsets.h"

#include <QSet>

#include "standins/acad/acadapplication.h"
#include "standins/acad/acaddocument.h"
#include "standins/acad/acadentities.h"

namespace {

constexpr int kSelectAll = 5;

} // namespace

AcadSelectionSet::AcadSelectionSet(AcadApplication* app, AcadDocument* document, const QString& name, QObject* parent)
    : QObject(parent), m_app(app), m_document(document) {
  setObjectName(name);
}

QString AcadSelectionSet::NAME() const { return m_app->gate().admit() ? objectName() : QString(); }

void AcadSelectionSet::prune() {
  // an entity deleted from the drawing leaves the set
  if (m_generation == m_document->modelSpace()->generation()) return;
  const auto& live = m_document->modelSpace()->entities();
  const QSet<AcadEntity*> present(live.begin(), live.end());
  m_entities.removeIf([&](const QPointer<AcadEntity>& e) { return e.isNull() || !present.contains(e.data()); });
  m_generation = m_document->modelSpace()->generation();
}

QList<AcadEntity*> AcadSelectionSet::entities() {
  prune();
  QList<AcadEntity*> list;
  list.reserve(m_entities.size());
  for (const QPointer<AcadEntity>& e : m_entities) list.append(e.data());
  return list;
}

void AcadSelectionSet::add(const QList<AcadEntity*>& entities) {
  const QList<AcadEntity*> list = this->entities();
  QSet<AcadEntity*> held(list.begin(), list.end());
  for (AcadEntity* e : entities)
    if (!held.contains(e)) {
      m_entities.append(e);
      held.insert(e);
    }
}

int AcadSelectionSet::COUNT() {
  if (!m_app->gate().admit()) return 0;
  prune();
  return int(m_entities.size());
}

QObject* AcadSelectionSet::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  prune();
  if (index.typeId() != QMetaType::QString && index.isValid() && index.canConvert<int>()) {
    const int i = index.toInt();
    if (i >= 0 && i < m_entities.size()) return m_entities[i].data();
  }
  AcadApplication::raiseBadIndex(index);
  return nullptr;
}

void AcadSelectionSet::CLEAR() {
  if (m_app->gate().admit()) m_entities.clear();
}

void AcadSelectionSet::SELECT(int mode) {
  if (!m_app->gate().admit()) return;
  if (mode != kSelectAll)
    return AcadApplication::raise(QStringLiteral("Der Auswahlmodus %1 braucht ein Fenster auf dem Bildschirm; "
                                                 "der Stellvertreter kennt nur 5 (alle).")
                                      .arg(mode),
                                  AcadApplication::kInvalidArg);
  add(m_document->modelSpace()->entities());
}

void AcadSelectionSet::SELECT(int mode, const QVariant&, const QVariant&) { SELECT(mode); }

void AcadSelectionSet::SELECTONSCREEN() {
  if (m_app->gate().admit()) add(m_app->pick(m_document));
}

void AcadSelectionSet::DELETE() {
  if (m_app->gate().admit()) m_document->selectionSets()->remove(this);
}

AcadSelectionSets::AcadSelectionSets(AcadApplication* app, AcadDocument* document)
    : QObject(document), m_app(app), m_document(document) {}

int AcadSelectionSets::COUNT() const { return m_app->gate().admit() ? int(m_sets.size()) : 0; }

AcadSelectionSet* AcadSelectionSets::find(const QString& name) const {
  for (AcadSelectionSet* set : m_sets)
    if (set->name().compare(name.trimmed(), Qt::CaseInsensitive) == 0) return set;
  return nullptr;
}

QObject* AcadSelectionSets::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  if (index.typeId() == QMetaType::QString) {
    if (AcadSelectionSet* set = find(index.toString())) return set;
  } else if (index.isValid() && index.canConvert<int>()) {
    const int i = index.toInt();
    if (i >= 0 && i < m_sets.size()) return m_sets[i];
  }
  AcadApplication::raiseBadIndex(index);
  return nullptr;
}

QObject* AcadSelectionSets::ADD(const QString& name) {
  if (!m_app->gate().admit()) return nullptr;
  if (name.trimmed().isEmpty() || find(name)) {
    AcadApplication::raise(QStringLiteral("Der Auswahlsatz \"%1\" ist schon vorhanden oder hat keinen Namen.").arg(name),
                           AcadApplication::kInvalidArg);
    return nullptr;
  }
  auto* set = new AcadSelectionSet(m_app, m_document, name.trimmed(), this);
  m_sets.append(set);
  return set;
}

void AcadSelectionSets::remove(AcadSelectionSet* set) {
  if (m_sets.removeOne(set)) set->deleteLater();
}

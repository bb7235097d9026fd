#pragma once
// The selection sets of a drawing, as AutoCAD's automation shows them: the
// collection (COUNT, ITEM by position or name, ADD) and a set (NAME, COUNT,
// ITEM, CLEAR, SELECT, SELECTONSCREEN, DELETE). A set holds entities of its
// drawing; one that is deleted leaves it. Sets live as long as the drawing
// is open and are not saved with it.
//
// SELECTONSCREEN lets the user pick: it takes what the test control
// STANDINPICK prepared, else it asks in a dialog of the stand-in which of
// the drawing's entities to add.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

class AcadApplication;
class AcadDocument;
class AcadEntity;

class AcadSelectionSet : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(int COUNT READ COUNT)
public:
  AcadSelectionSet(AcadApplication* app, AcadDocument* document, const QString& name, QObject* parent);

  QString NAME() const;
  int COUNT();
  Q_INVOKABLE QObject* ITEM(const QVariant& index);
  Q_INVOKABLE void CLEAR();
  // Mode 5 (all) adds every entity of the drawing; AutoCAD's other modes
  // need a window on the screen and are not offered.
  Q_INVOKABLE void SELECT(int mode);
  Q_INVOKABLE void SELECT(int mode, const QVariant& point1, const QVariant& point2);
  Q_INVOKABLE void SELECTONSCREEN();
  // Removes the set from its drawing.
  Q_INVOKABLE void DELETE();

  QString name() const { return objectName(); }
  // The entities in the set, in the order they were added.
  QList<AcadEntity*> entities();
  void add(const QList<AcadEntity*>& entities);

private:
  // Drops the entities that left the drawing.
  void prune();

  AcadApplication* m_app;
  AcadDocument* m_document;
  QList<QPointer<AcadEntity>> m_entities;
  quint64 m_generation = 0; // of model space when the set last looked at it
};

class AcadSelectionSets : public QObject {
  Q_OBJECT
  Q_PROPERTY(int COUNT READ COUNT)
public:
  AcadSelectionSets(AcadApplication* app, AcadDocument* document);

  int COUNT() const;
  // By position (from 0) or by name without case.
  Q_INVOKABLE QObject* ITEM(const QVariant& index);
  // A new empty set; a name that a set has already is an error.
  Q_INVOKABLE QObject* ADD(const QString& name);

  void remove(AcadSelectionSet* set);

private:
  AcadSelectionSet* find(const QString& name) const;

  AcadApplication* m_app;
  AcadDocument* m_document;
  QList<AcadSelectionSet*> m_sets;
};

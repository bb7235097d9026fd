#pragma once
// The drawing objects of the stand-in: the entities of a drawing's model
// space as AutoCAD's automation shows them, and the model space that makes
// them. Every entity has OBJECTNAME, HANDLE, LAYER, its extended data
// (GETXDATA, SETXDATA) and DELETE; lightweight polylines their COORDINATES
// and CLOSED, block references NAME, INSERTIONPOINT and ROTATION, texts and
// multiline texts TEXTSTRING and INSERTIONPOINT. The automation layer has no
// arguments by reference: GETXDATA answers the type codes and the values as
// one array of two arrays.
#include <QList>
#include <QObject>
#include <QVariant>
#include <functional>

#include "standins/acad/drawingfile.h"

class AcadApplication;
class AcadDocument;

class AcadEntity : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString OBJECTNAME READ OBJECTNAME)
  Q_PROPERTY(QString HANDLE READ HANDLE)
  Q_PROPERTY(QString LAYER READ LAYER WRITE setLAYER)
  Q_PROPERTY(QObject* DOCUMENT READ DOCUMENT)

public:
  AcadEntity(AcadApplication* app, AcadDocument* document, EntityData data, QObject* parent);

  QString OBJECTNAME() const;
  QString HANDLE() const;
  QString LAYER() const;
  void setLAYER(const QString& layer);
  QObject* DOCUMENT() const;
  // {type codes, values} of `application` (all for ""): two empty arrays
  // when the entity carries none of its data.
  Q_INVOKABLE QVariantList GETXDATA(const QString& application);
  // The first pair names the application (1001); its data replace what the
  // entity held of it, and the name alone removes them.
  Q_INVOKABLE void SETXDATA(const QVariantList& types, const QVariantList& values);
  // Removes the entity from its drawing, with its object data.
  Q_INVOKABLE void DELETE();

  const EntityData& data() const { return m_data; }
  EntityData& data() { return m_data; }
  AcadDocument* document() const { return m_document; }

protected:
  bool admit() const;
  QVariantList point() const;
  void setPoint(const QVariant& point);
  // A change of the drawing: it is no longer saved.
  void changed();

  AcadApplication* m_app;
  AcadDocument* m_document;
  EntityData m_data;
};

class AcadPolyline : public AcadEntity {
  Q_OBJECT
  Q_PROPERTY(QVariantList COORDINATES READ COORDINATES WRITE setCOORDINATES)
  Q_PROPERTY(bool CLOSED READ CLOSED WRITE setCLOSED)
public:
  using AcadEntity::AcadEntity;
  QVariantList COORDINATES() const;
  void setCOORDINATES(const QVariantList& coordinates);
  bool CLOSED() const;
  void setCLOSED(bool closed);
};

class AcadBlockReference : public AcadEntity {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(QVariantList INSERTIONPOINT READ INSERTIONPOINT WRITE setINSERTIONPOINT)
  Q_PROPERTY(double ROTATION READ ROTATION WRITE setROTATION)
public:
  using AcadEntity::AcadEntity;
  QString NAME() const;
  QVariantList INSERTIONPOINT() const { return admit() ? point() : QVariantList(); }
  void setINSERTIONPOINT(const QVariantList& p) { if (admit()) setPoint(p); }
  double ROTATION() const;
  void setROTATION(double radians);
};

// A text (AcDbText) or a multiline text (AcDbMText).
class AcadText : public AcadEntity {
  Q_OBJECT
  Q_PROPERTY(QString TEXTSTRING READ TEXTSTRING WRITE setTEXTSTRING)
  Q_PROPERTY(QVariantList INSERTIONPOINT READ INSERTIONPOINT WRITE setINSERTIONPOINT)
  Q_PROPERTY(double HEIGHT READ HEIGHT)
public:
  using AcadEntity::AcadEntity;
  QString TEXTSTRING() const;
  void setTEXTSTRING(const QString& text);
  QVariantList INSERTIONPOINT() const { return admit() ? point() : QVariantList(); }
  void setINSERTIONPOINT(const QVariantList& p) { if (admit()) setPoint(p); }
  double HEIGHT() const;
};

// The model space of a drawing: its entities in the order they were made.
class AcadModelSpace : public QObject {
  Q_OBJECT
  Q_PROPERTY(int COUNT READ COUNT)
public:
  AcadModelSpace(AcadApplication* app, AcadDocument* document);

  int COUNT() const;
  // By position (from 0) or by handle.
  Q_INVOKABLE QObject* ITEM(const QVariant& index);
  // Vertices as x1, y1, x2, y2, ...: at least two of them.
  Q_INVOKABLE QObject* ADDLIGHTWEIGHTPOLYLINE(const QVariantList& coordinates);
  Q_INVOKABLE QObject* ADDTEXT(const QString& text, const QVariantList& point, double height);
  Q_INVOKABLE QObject* ADDMTEXT(const QVariantList& point, double width, const QString& text);
  // The block becomes one of the drawing when it is not yet; the scales
  // are not kept.
  Q_INVOKABLE QObject* INSERTBLOCK(const QVariantList& point, const QString& name, double xScale, double yScale,
                                   double zScale, double rotation);

  const QList<AcadEntity*>& entities() const { return m_entities; }
  // Counts the removals, so that a selection set knows when to look again.
  quint64 generation() const { return m_generation; }
  AcadEntity* find(const QString& handle) const;
  // Adds an entity of `data` (a new handle when it has none).
  AcadEntity* add(EntityData data);
  // Removes the entity (and its object data).
  void remove(AcadEntity* entity);
  void clear();

private:
  // A new entity of `type` at `point` (raising `fault`, or the point's when
  // it is none), given its own values by `fill`.
  AcadEntity* addAt(const QString& type, const QVariantList& point, const QString& fault,
                    const std::function<void(EntityData&)>& fill);

  AcadApplication* m_app;
  AcadDocument* m_document;
  QList<AcadEntity*> m_entities;
  quint64 m_generation = 1;
};

// A point argument (x, y[, z]) as three numbers; empty when it is none.
QList<double> pointArgument(const QVariant& point);

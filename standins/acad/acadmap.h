#pragma once
// AutoCAD Map's automation object as the stand-in serves it: the application
// hands it out through GETINTERFACEOBJECT("AutoCADMap.Application.2") on
// release 16 (".1" on 15). It reaches the object data of the open drawings:
//
//   Map.PROJECTS (COUNT, ITEM(i))              one project per open drawing
//   project.ODTABLES (COUNT, ITEM(i | name), ADD(name, fields), GETODRECORDS())
//   table NAME, DESCRIPTION, ODFIELDDEFS (COUNT, ITEM(i) with NAME and TYPE:
//         1 integer, 2 real, 3 character, 4 point), CREATERECORD()
//   record TABLENAME, COUNT, ITEM(i).VALUE, ATTACHTO(entity)
//   records INIT(entity, write, lock), ISDONE, RECORD, NEXT()
//
// ADD takes the fields as an array of [name, type] pairs. A record made by
// CREATERECORD holds each field's empty value until its values are set;
// ATTACHTO stores a copy with the entity, in the entity's drawing, which
// keeps it when it is saved. The iterator walks the records of one entity.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "standins/acad/drawingfile.h"

class AcadApplication;
class AcadDocument;
class AcadEntity;

class AcadMapApplication : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* PROJECTS READ PROJECTS)
public:
  explicit AcadMapApplication(AcadApplication* app);
  QObject* PROJECTS();

private:
  AcadApplication* m_app;
  QObject* m_projects;
};

class AcadMapProjects : public QObject {
  Q_OBJECT
  Q_PROPERTY(int COUNT READ COUNT)
public:
  AcadMapProjects(AcadApplication* app, QObject* parent);
  int COUNT() const;
  Q_INVOKABLE QObject* ITEM(const QVariant& index);

private:
  AcadApplication* m_app;
};

// The Map project of one drawing.
class AcadMapProject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(QObject* ODTABLES READ ODTABLES)
public:
  AcadMapProject(AcadApplication* app, AcadDocument* document);
  QString NAME() const;
  QObject* ODTABLES();

private:
  AcadApplication* m_app;
  AcadDocument* m_document;
  QObject* m_tables;
};

class AcadODTables : public QObject {
  Q_OBJECT
  Q_PROPERTY(int COUNT READ COUNT)
public:
  AcadODTables(AcadApplication* app, AcadDocument* document, QObject* parent);
  int COUNT() const;
  Q_INVOKABLE QObject* ITEM(const QVariant& index);
  Q_INVOKABLE QObject* ADD(const QString& name, const QVariantList& fields);
  Q_INVOKABLE QObject* ADD(const QString& name, const QVariantList& fields, const QString& description);
  Q_INVOKABLE QObject* GETODRECORDS();

private:
  AcadApplication* m_app;
  AcadDocument* m_document;
};

// A view of one table of a drawing, handed to a client.
class AcadODTable : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(QString DESCRIPTION READ DESCRIPTION)
  Q_PROPERTY(QObject* ODFIELDDEFS READ ODFIELDDEFS)
public:
  AcadODTable(AcadApplication* app, AcadDocument* document, const QString& name);
  QString NAME() const;
  QString DESCRIPTION() const;
  QObject* ODFIELDDEFS();
  Q_INVOKABLE QObject* CREATERECORD();

private:
  const ObjectDataTable* table() const;
  AcadApplication* m_app;
  AcadDocument* m_document;
  QString m_name;
};

class AcadODFieldDefs : public QObject {
  Q_OBJECT
  Q_PROPERTY(int COUNT READ COUNT)
public:
  AcadODFieldDefs(AcadApplication* app, ObjectDataTable table);
  int COUNT() const;
  Q_INVOKABLE QObject* ITEM(const QVariant& index);

private:
  AcadApplication* m_app;
  ObjectDataTable m_table;
};

class AcadODFieldDef : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(int TYPE READ TYPE)
public:
  AcadODFieldDef(AcadApplication* app, QString name, int type);
  QString NAME() const;
  int TYPE() const;

private:
  AcadApplication* m_app;
  QString m_name;
  int m_type;
};

// A record: made by CREATERECORD, or the copy the iterator hands out.
class AcadODRecord : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString TABLENAME READ TABLENAME)
  Q_PROPERTY(int COUNT READ COUNT)
public:
  AcadODRecord(AcadApplication* app, AcadDocument* document, ObjectDataTable table, QVariantList values);
  QString TABLENAME() const;
  int COUNT() const;
  Q_INVOKABLE QObject* ITEM(const QVariant& index);
  // Attaches a copy of the record to `entity` (of the record's drawing).
  Q_INVOKABLE bool ATTACHTO(QObject* entity);

  // The value of field `i`, in the type of its field; false when it does not fit.
  bool setValue(int i, const QVariant& value);
  QVariant value(int i) const { return m_values.value(i); }

private:
  AcadApplication* m_app;
  QPointer<AcadDocument> m_document;
  ObjectDataTable m_table;
  QVariantList m_values;
};

class AcadODValue : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariant VALUE READ VALUE WRITE setVALUE)
public:
  AcadODValue(AcadApplication* app, AcadODRecord* record, int index);
  QVariant VALUE() const;
  void setVALUE(const QVariant& value);

private:
  AcadApplication* m_app;
  AcadODRecord* m_record;
  int m_index;
};

// The iterator over the records of one entity.
class AcadODRecords : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool ISDONE READ ISDONE)
  Q_PROPERTY(QObject* RECORD READ RECORD)
public:
  AcadODRecords(AcadApplication* app, AcadDocument* document);
  // True when the entity has records.
  Q_INVOKABLE bool INIT(QObject* entity, bool write, bool lock);
  bool ISDONE() const;
  QObject* RECORD();
  Q_INVOKABLE void NEXT();

private:
  AcadApplication* m_app;
  QPointer<AcadDocument> m_document;
  QList<ObjectDataRecord> m_records;
  qsizetype m_position = 0;
};

// The value `value` in the type of an object-data field `type`; invalid
// when it does not fit.
QVariant objectDataValue(int type, const QVariant& value);

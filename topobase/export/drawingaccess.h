#pragma once
// The active AutoCAD drawing as the drawing export reads it, over
// automation: AutoCAD ("AutoCAD.Application", the running one or a new
// one), its active document, AutoCAD Map's object-data tables and record
// iterator (the Map interface chosen by the system variable "acadver"), the
// selection set "TBExport" and the elements in it.
//
// A call AutoCAD answers with an error throws an AcadFailure with AutoCAD's
// description; the run decides what that ends.
#include <QHash>
#include <QList>
#include <QString>

#include "platform/automation/object.h"
#include "topobase/export/exportrules.h"

namespace tbexport {

struct AcadFailure {
  QString description;
};

// One element of the selection set.
struct Element {
  automation::Object object;
  ElementData data;
};

class DrawingAccess {
public:
  // What the Map interface gave.
  enum class MapState { ObjectData, NoTables, NoMap };

  // Binds AutoCAD; false with the reason.
  bool bind(QString* error);
  bool isBound() const { return !m_acad.isNull(); }
  // The active document (a null object when AutoCAD shows none).
  automation::Object activeDocument();
  QString documentName();
  int modelSpaceCount();
  // The Map interface of AutoCAD's release, the last project's object-data
  // tables and their record iterator.
  MapState bindObjectData();
  bool hasObjectData() const { return !m_records.isNull(); }

  // Clears the selection set "TBExport" of the active document (adds it
  // when missing) and fills it with every element (`whole`) or with what
  // the user picks on the screen; answers the number of elements.
  int select(bool whole);
  // The element at `index` (from 0) of the selection set, with its
  // extended data and, when it carries data of the suite, its kind and
  // layer class.
  Element element(int index);
  // GetObjData: one entry per field of every object-data record of the
  // element at `index` of the selection set.
  QList<ObjectDataEntry> objectData(int index);
  QList<ObjectDataEntry> objectData(const automation::Object& element);
  // Lets go of the selection set and of AutoCAD.
  void release();

  // Properties and members of an element.
  static QVariant get(const automation::Object& object, const QString& property);
  // Several properties of an element read together (one wait for AutoCAD's
  // answers); each is taken with value(), which throws as get() does, for
  // that property, when AutoCAD refused it.
  class Properties {
  public:
    Properties(const automation::Object& object, const QStringList& names);
    QVariant value(qsizetype i) const;

  private:
    QStringList m_names;
    QList<automation::Result> m_results;
  };
  static QVariant invoke(const automation::Object& object, const QString& member, const QVariantList& args = {});
  static automation::Object object(const QVariant& value, const QString& what);
  static QList<double> numbers(const QVariant& value);

private:
  struct Field {
    QString name;
    int type;
  };
  // The fields of object-data table `name`, asked once per run.
  const QList<Field>& fields(const QString& table);

  automation::Object m_acad;
  automation::Object m_tables;
  automation::Object m_records;
  automation::Object m_set;
  QHash<QString, QList<Field>> m_fields; // by upper-cased table name
};

} // namespace tbexport

#pragma once
// The drawings of the stand-in: the documents collection, a document with its
// system variables, command line, saving and opening, its active viewport,
// the block table, the model space with its entities (acadentities.h), the
// selection sets (selectionsets.h) and AutoCAD Map's object data (acadmap.h).
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "standins/acad/drawingfile.h"

class AcadApplication;
class AcadDocument;
class AcadEntity;
class AcadMapProject;
class AcadModelSpace;
class AcadSelectionSets;
struct LispForm;

// A block definition of a drawing.
class AcadItem : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(QString OBJECTNAME READ OBJECTNAME)

public:
  AcadItem(AcadApplication* app, QString name, QString objectName, QObject* parent);
  QString NAME() const;
  QString OBJECTNAME() const;

private:
  AcadApplication* m_app;
  QString m_name;
  QString m_objectName;
};

// The block table of a document.
class AcadItems : public QObject {
  Q_OBJECT
  Q_PROPERTY(int COUNT READ COUNT)

public:
  AcadItems(AcadApplication* app, QString objectName, QObject* parent);
  int COUNT() const;
  // By position (from 0) or by name without case.
  Q_INVOKABLE QObject* ITEM(const QVariant& index);

  QStringList names() const;
  void setNames(const QStringList& names);
  void append(const QString& name);
  bool contains(const QString& name) const;

private:
  AcadApplication* m_app;
  QString m_objectName;
  QList<AcadItem*> m_items;
};

class AcadViewport : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ NAME)

public:
  AcadViewport(AcadApplication* app, QObject* parent);
  QString NAME() const;
  Q_INVOKABLE void ZOOMEXTENTS();
  Q_INVOKABLE void ZOOMALL();

private:
  AcadApplication* m_app;
};

class AcadDocument : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(QString FULLNAME READ FULLNAME)
  Q_PROPERTY(QString PATH READ PATH)
  Q_PROPERTY(bool ACTIVE READ ACTIVE)
  Q_PROPERTY(bool SAVED READ SAVED)
  Q_PROPERTY(QObject* ACTIVEVIEWPORT READ ACTIVEVIEWPORT)
  Q_PROPERTY(QObject* BLOCKS READ BLOCKS)
  Q_PROPERTY(QObject* MODELSPACE READ MODELSPACE)
  Q_PROPERTY(QObject* SELECTIONSETS READ SELECTIONSETS)
  Q_PROPERTY(QObject* APPLICATION READ APPLICATION)

public:
  AcadDocument(AcadApplication* app, const QString& name, QObject* parent);

  QString NAME() const;
  QString FULLNAME() const;
  QString PATH() const;
  bool ACTIVE() const;
  bool SAVED() const;
  QObject* ACTIVEVIEWPORT();
  QObject* BLOCKS();
  QObject* MODELSPACE();
  QObject* SELECTIONSETS();
  QObject* APPLICATION();

  // The command line goes to the journal and its LISP inputs, where the
  // stand-in knows the expression, take effect in this drawing. A line longer
  // than AutoCAD takes is refused (an error, nothing recorded).
  Q_INVOKABLE void SENDCOMMAND(const QString& command);
  Q_INVOKABLE QVariant GETVARIABLE(const QString& name);
  Q_INVOKABLE void SETVARIABLE(const QString& name, const QVariant& value);
  // A new drawing from a template (empty: AutoCAD's default) or a drawing
  // file takes this document's place; answers this document.
  Q_INVOKABLE QObject* NEW(const QVariant& templateFile);
  Q_INVOKABLE QObject* OPEN(const QVariant& file);
  Q_INVOKABLE QObject* OPEN(const QVariant& file, const QVariant& readOnly);
  Q_INVOKABLE void SAVE();
  Q_INVOKABLE void SAVEAS(const QVariant& file);
  Q_INVOKABLE void SAVEAS(const QVariant& file, const QVariant& type);
  Q_INVOKABLE void ACTIVATE();
  Q_INVOKABLE void CLOSE();
  Q_INVOKABLE void CLOSE(const QVariant& saveChanges);
  Q_INVOKABLE void CLOSE(const QVariant& saveChanges, const QVariant& file);

  // Without the test controls, for the stand-in itself.
  QString name() const { return m_name; }
  QString fullName() const { return m_fullName; }
  QStringList blockNames() const { return m_blocks->names(); }
  AcadModelSpace* modelSpace() const { return m_modelSpace; }
  AcadSelectionSets* selectionSets() const { return m_selectionSets; }
  AcadMapProject* mapProject() const { return m_mapProject; }
  // The layer new entities are drawn on (CLAYER).
  QString currentLayer() const;
  // Makes `name` a block of the drawing when it is not (names compare
  // without case); answers the block's name as the drawing spells it.
  QString defineBlock(const QString& name);
  QString nextHandle() { return m_content.nextHandle(); }
  // The drawing changed and is no longer saved.
  void markChanged();
  // An entity left model space: its object data go with it.
  void entityRemoved(AcadEntity* entity);
  // AutoCAD Map's object data of the drawing.
  const QList<ObjectDataTable>& objectDataTables() const { return m_content.tables; }
  const ObjectDataTable* objectDataTable(const QString& name) const;
  void addObjectDataTable(const ObjectDataTable& table);
  void attachObjectData(const ObjectDataRecord& record);
  QList<ObjectDataRecord> objectDataOf(const QString& handle) const;
  // Starts the document anew as the next unnamed drawing from
  // `templateFile`, or as the drawing `file`; false with the reason in
  // *error (the document is then unchanged).
  bool startFromTemplate(const QVariant& templateFile, QString* error);
  bool load(const QVariant& file, QString* error);
  bool saveTo(const QString& file, QString* error);
  // Evaluates one LISP input of a command line in this drawing, as far as the
  // stand-in follows its expressions.
  void interpret(const QString& lispInput);
  std::optional<QVariant> variable(const QString& name) const;
  // Sets a system variable as SETVARIABLE does; false with the reason.
  bool setVariable(const QString& name, const QVariant& value, QString* error);

private:
  void interpretForm(const LispForm& form);
  // Makes `content` the drawing's.
  void take(DrawingContent content);

  AcadApplication* m_app;
  QString m_name;
  QString m_fullName; // Windows form; empty until saved or opened
  bool m_saved = true;
  QHash<QString, QVariant> m_variables; // upper-case name -> value
  AcadViewport* m_viewport;
  AcadItems* m_blocks;
  AcadModelSpace* m_modelSpace;
  AcadSelectionSets* m_selectionSets;
  AcadMapProject* m_mapProject;
  // the handle seed and the object data; blocks, entities and variables
  // live in their objects above
  DrawingContent m_content;
};

class AcadDocuments : public QObject {
  Q_OBJECT
  Q_PROPERTY(int COUNT READ COUNT)
  Q_PROPERTY(QObject* APPLICATION READ APPLICATION)

public:
  explicit AcadDocuments(AcadApplication* app);

  int COUNT() const;
  QObject* APPLICATION();
  // By position (from 0) or by name without case.
  Q_INVOKABLE QObject* ITEM(const QVariant& index);
  // In single-document mode (system variable SDI not 0) the new or opened
  // drawing takes the active document's place; otherwise it is added.
  Q_INVOKABLE QObject* ADD();
  Q_INVOKABLE QObject* ADD(const QVariant& templateFile);
  Q_INVOKABLE QObject* OPEN(const QVariant& file);
  Q_INVOKABLE QObject* OPEN(const QVariant& file, const QVariant& readOnly);
  Q_INVOKABLE void CLOSE();

  const QList<AcadDocument*>& list() const { return m_documents; }
  AcadDocument* active() const { return m_active.data(); }
  void activate(AcadDocument* document);
  void close(AcadDocument* document);
  // The next "Zeichnung<n>.dwg".
  QString nextUnnamedName();
  // A new unnamed document, made active.
  AcadDocument* createUnnamed();

private:
  // ADD and OPEN: in the single-document mode the active drawing is reused,
  // otherwise a new one is made; `fill` starts it (false with the error).
  QObject* addDocument(const std::function<bool(AcadDocument*, QString*)>& fill);

  AcadApplication* m_app;
  QList<AcadDocument*> m_documents;
  QPointer<AcadDocument> m_active;
  int m_unnamed = 0;
};

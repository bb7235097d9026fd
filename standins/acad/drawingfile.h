#pragma once
// What a drawing of the stand-in holds, and its file: AutoCAD's file header
// fields as far as readers of previews look at them (the signature, the
// preview's address at 0x0D), the content as one line of JSON behind a
// marker line at 0x20, then the image section with a 180 x 120 bitmap
// preview of the drawing.
//
// The content: the block table, the entities of model space (lightweight
// polylines, block references, texts and multiline texts, each with its
// handle, layer and extended data), the system variables, and AutoCAD Map's
// object-data tables with the records attached to entities. The sample
// programs write drawings of their own through the same functions.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// Extended data: pairs of type code and value, each application's group
// beginning with 1001 and the application's name, as AutoCAD keeps them.
using XData = QList<QPair<int, QVariant>>;

struct EntityData {
  static inline const QString kPolyline = QStringLiteral("AcDbPolyline");
  static inline const QString kBlockReference = QStringLiteral("AcDbBlockReference");
  static inline const QString kText = QStringLiteral("AcDbText");
  static inline const QString kMText = QStringLiteral("AcDbMText");

  QString type; // one of the four above
  QString handle;
  QString layer = QStringLiteral("0");
  XData xdata;
  // polylines: x1, y1, x2, y2, ...
  QList<double> coordinates;
  bool closed = false;
  // block references: the block's name; texts: their string
  QString name;
  QString text;
  // block references and texts
  double x = 0, y = 0, z = 0;
  double rotation = 0; // radians
  double height = 0;   // texts
  double width = 0;    // multiline texts

  // The group of `application` (without regard to case; all groups for the
  // empty name).
  XData xdataOf(const QString& application) const;
  // Puts `group` in place of the group of its application (the first pair
  // names it); a group of the name alone removes the application's data.
  void setXData(const XData& group);
};

// AutoCAD Map's object data: a table's fields (name, type 1 integer, 2 real,
// 3 character, 4 point) and a record attached to an entity.
struct ObjectDataTable {
  QString name;
  QString description;
  QList<QPair<QString, int>> fields;
};

struct ObjectDataRecord {
  QString table;
  QString handle; // of the entity it is attached to
  QVariantList values;
};

struct DrawingContent {
  QStringList blocks;
  QList<EntityData> entities;
  QHash<QString, QVariant> variables;
  QList<ObjectDataTable> tables;
  QList<ObjectDataRecord> records;
  qint64 handseed = 0x20; // the next entity's handle

  // The next handle, as AutoCAD gives them: hexadecimal, upper case.
  QString nextHandle() { return QString::number(handseed++, 16).toUpper(); }
};

// Reads the content of a drawing file into `content` (variables it does not
// know are left as they are). A file that the stand-in did not write (a real
// drawing) opens as an empty drawing. False with the reason when there is
// no such file, when it is no regular file (a FIFO, a folder) or larger than
// one message of the bus can carry (automation::kLargestMessage): nothing is
// read then.
bool readDrawingFile(const QString& nativePath, DrawingContent* content, QString* error);
// Writes `content` as a drawing file with the file signature `signature`
// ("AC1018" for release 16); false with the reason.
bool writeDrawingFile(const QString& nativePath, const QByteArray& signature, const DrawingContent& content,
                      QString* error);

#pragma once
// The topics and feature classes of a Topobase database, as the Topobase
// control creates and fills them over one connection.
//
// The catalogue: tb_topic (NAME) and tb_feature_class (NAME, TOPIC,
// FEATURE_TYPE, PARENT, LABEL_SELECT, AUTO_LABEL). Names keep the spelling
// they were created with and are found without regard to case, as the
// database finds unquoted names.
//
// A feature class C is the table C (FID, a whole number the database gives,
// then the attributes) and its geometry C_GEO (FID, SEQ from 0, Y, X, Z,
// BULGE, ORIENTATION in gon): one row for a point, one per vertex for a
// line. As the control's parameters, Y is the easting (AutoCAD's x) and X
// the northing. Feature-table types: 1 points, 2 closed lines (areas),
// 3 open lines, 4 labels.
//
// A label class C_TBL belongs to the feature class C; Topobase's
// administration creates it with a select statement ("$id" stands for the
// feature's FID) and, when it labels automatically, InsertAutoLabels gives
// a feature its label: the feature's FID, LABEL_TEXT (the first value the
// statement answers) and the feature's point.
//
// Creating a class or an attribute is a data definition: like those of
// Topobase's database it commits what was sent before it and is committed
// at once. Inserting is part of the open transaction.
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace topobase {

class Connection;

enum FeatureType { PointFeatures = 1, AreaFeatures = 2, LineFeatures = 3, LabelFeatures = 4 };

// Results of the creating operations: 1 created, 2 or more not.
enum CreateResult {
  Created = 1,
  BadName = 2,    // no SQL name (a letter, then letters, digits, "_") or longer than 32
  Exists = 3,     // a table, attribute or topic of that name is there
  Missing = 4,    // the topic or the feature class named is not there
  BadDefinition = 5, // an unknown type, length or precision
  Refused = 6,    // not connected, or the database refused (error() says why)
};

struct Vertex {
  double y = 0; // the easting
  double x = 0; // the northing
  double z = 0;
  double bulge = 0;
};

class FeatureClasses {
public:
  explicit FeatureClasses(Connection& connection);

  // Longest name of a feature class or an attribute.
  static constexpr int kMaxName = 32;
  // Longest name of a table the catalogue or the database may hold (a
  // label class is longer than its feature class).
  static constexpr int kMaxCatalogueName = 63;
  static bool isSqlName(const QString& name, int maxLength = kMaxName);

  int createTopic(const QString& topic);
  // 1 when a table of that name is there, else 0.
  int tableExists(const QString& name);
  // Feature-table type 1, 2 or 3 in the topic `topic`.
  int createFeatureClass(const QString& name, const QString& topic, int type);
  // Data types: 1 number (length digits, precision of them decimals), 2 text
  // of at most length characters, 3 date, 4 whole number of length digits.
  // A mandatory attribute (`optional` false) is not enforced by the table:
  // features are inserted before their attributes are written.
  int createAttribute(const QString& featureClass, const QString& name, int dataType, int length, int precision,
                      bool optional);
  // The label class featureClass + "_TBL" with its select statement.
  int createLabelClass(const QString& featureClass, const QString& select, bool autoLabel);

  // The FID of the new feature; 0 when it was not inserted (error() says why).
  qint64 insertLine(const QString& featureClass, const QList<Vertex>& vertices);
  qint64 insertPoint(const QString& featureClass, const Vertex& point, double orientation);
  // The labels the feature `fid` of `featureClass` got.
  int insertAutoLabels(const QString& featureClass, qint64 fid);

  // Forgets what it found out about the database (after a new login).
  void forget() { m_known.clear(); }

private:
  struct ClassInfo {
    QString name;
    QString topic;
    int type = 0;
  };
  std::optional<ClassInfo> lookUp(const QString& name);
  // The topic as it is spelt; empty when there is none of that name.
  QString topicName(const QString& topic);
  // The row of a new feature of `featureClass`; its FID in *fid.
  bool newFeature(const QString& featureClass, qint64* fid);
  bool attributeExists(const QString& featureClass, const QString& attribute);
  QString wholeNumberType() const;
  // The statement that creates the geometry table of `featureClass`.
  QString geometryTable(const QString& featureClass) const;
  // Fails the operation with `message` (error() of the connection).
  qint64 failed(const QString& message);

  Connection& m_connection;
  QHash<QString, ClassInfo> m_known; // by upper-cased name
};

} // namespace topobase

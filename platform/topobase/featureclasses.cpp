/*
 * Creates topics, feature classes, attributes and label classes, and inserts features with their
 * geometry and labels. A class is a table of its own, a second one with the suffix _GEO for its
 * vertices, and a row in tb_feature_class. Creation runs inside Connection::define() and is
 * committed at once, whereas inserts run inside atomically() and stay in the caller's open
 * transaction. Names cannot be bound as values, so they go into statement text only after
 * isSqlName() or as lookUp() returns them. The create methods answer with a result code, the
 * insert methods for lines and points with the new FID or 0.
 */
#include "platform/topobase/featureclasses.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "platform/topobase/connection.h"
#include "platform/topobase/sqltext.h"

namespace topobase {

namespace {

const QString kGeometry = QStringLiteral("_GEO");
const QString kLabel = QStringLiteral("_TBL");
// Limits LABEL_TEXT on PostgreSQL only; on SQLite the column is plain TEXT.
constexpr int kLabelLength = 4000;

// Folds a name for comparison with upper(name) in the catalogue. openSqlite() replaces SQLite's
// upper() by the same sqlUpper(), so both sides change umlauts alike.
QString key(const QString& name) { return sqlUpper(name.trimmed()); }

} // namespace

FeatureClasses::FeatureClasses(Connection& connection) : m_connection(connection) {}

// Class and attribute names are written into statements without quotes, so nothing but ASCII
// letters, digits and "_" may pass, with a letter first. "WL_1" is accepted; "1WL", "WL 1" and an
// empty name are not.
bool FeatureClasses::isSqlName(const QString& name, int maxLength) {
  // anchored as a whole: "$" alone would let a trailing line break through
  static const QRegularExpression sqlName(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]*")));
  return name.size() <= maxLength && sqlName.match(name).hasMatch();
}

QString FeatureClasses::sqlNameRule(const QString& name, int maxLength) {
  return QStringLiteral("\"%1\" ist kein Name, den die Topobase annimmt (ein Buchstabe, dann Buchstaben, Ziffern und "
                        "\"_\", höchstens %2 Zeichen)")
      .arg(name)
      .arg(maxLength);
}

// Records the message and answers 0, which the insert methods use for "nothing inserted".
qint64 FeatureClasses::failed(const QString& message) {
  m_connection.failWith(message);
  return 0;
}

// FIDs are 64 bits wide, and PostgreSQL's integer has just 32. On SQLite the word has to be
// exactly INTEGER, because only then is a primary key column the table's row number.
QString FeatureClasses::wholeNumberType() const {
  return m_connection.dialect() == Dialect::PostgreSQL ? QStringLiteral("bigint") : QStringLiteral("INTEGER");
}

QString FeatureClasses::geometryTable(const QString& featureClass) const {
  const QString real =
      m_connection.dialect() == Dialect::PostgreSQL ? QStringLiteral("double precision") : QStringLiteral("REAL");
  // Holds one row per vertex, kept in order by SEQ within a feature. For class WL the text starts
  // "CREATE TABLE WL_GEO (FID ... REFERENCES WL (FID)", so the class table has to be created
  // before it. On SQLite the cascade works only because openSqlite() switches foreign keys on.
  return QStringLiteral("CREATE TABLE %1%2 (FID %3 NOT NULL REFERENCES %1 (FID) ON DELETE CASCADE, "
                        "SEQ integer NOT NULL, Y %4, X %4, Z %4, BULGE %4, ORIENTATION %4, PRIMARY KEY (FID, SEQ))")
      .arg(featureClass, kGeometry, wholeNumberType(), real);
}

// Answers from m_known when it can. Misses are not remembered, so a class created later is still
// found. A failed query and an unknown class look the same to the caller.
std::optional<FeatureClasses::ClassInfo> FeatureClasses::lookUp(const QString& name) {
  const QString k = key(name);
  if (const auto known = m_known.constFind(k); known != m_known.constEnd()) return *known;
  QSqlQuery query;
  if (!m_connection.run(QStringLiteral("SELECT name, topic, feature_type FROM tb_feature_class WHERE upper(name) = ?"), {k},
                        &query) ||
      !query.next())
    return std::nullopt;
  const ClassInfo info{query.value(0).toString(), query.value(1).toString(), query.value(2).toInt()};
  // the name goes into statements as it is spelt in the catalogue: a row
  // another program wrote there with no SQL name is no class of ours
  if (!isSqlName(info.name, kMaxCatalogueName)) return std::nullopt;
  // a class never changes once created: it is asked for again and again
  m_known.insert(k, info);
  return info;
}

// Returns the topic as it is spelt in tb_topic, whatever case was asked for; empty when there is
// none or the query failed.
QString FeatureClasses::topicName(const QString& topic) {
  QSqlQuery query;
  if (!m_connection.run(QStringLiteral("SELECT name FROM tb_topic WHERE upper(name) = ?"), {key(topic)}, &query) ||
      !query.next())
    return {};
  return query.value(0).toString();
}

// Compares in lower case: PostgreSQL stores unquoted names that way, while SQLite keeps the
// spelling and needs lower(name). current_schema() is the user's schema, set by openPostgres()
// through search_path. A closed connection, an unusable name and a failed query all give 0.
int FeatureClasses::tableExists(const QString& name) {
  if (!m_connection.isOpen() || !isSqlName(name, kMaxCatalogueName)) return 0;
  QSqlQuery query;
  const bool ok =
      m_connection.dialect() == Dialect::PostgreSQL
          ? m_connection.run(QStringLiteral("SELECT 1 FROM information_schema.tables "
                                            "WHERE table_schema = current_schema() AND table_name = ?"),
                             {name.toLower()}, &query)
          : m_connection.run(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = ?"),
                             {name.toLower()}, &query);
  return ok && query.next() ? 1 : 0;
}

bool FeatureClasses::attributeExists(const QString& featureClass, const QString& attribute) {
  QSqlQuery query;
  if (m_connection.dialect() == Dialect::PostgreSQL)
    return m_connection.run(QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
                                           "AND table_name = ? AND column_name = ?"),
                            {featureClass.toLower(), attribute.toLower()}, &query) &&
           query.next();
  if (!m_connection.run(QStringLiteral("PRAGMA table_info(") + featureClass + QLatin1Char(')'), {}, &query)) return false;
  while (query.next())
    if (query.value(1).toString().compare(attribute, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// A topic is only ever bound as a value and names no table, so unlike a class it may contain
// blanks and umlauts. Topics differing only in case count as the same one.
int FeatureClasses::createTopic(const QString& topic) {
  if (!m_connection.isOpen()) return Refused;
  if (topic.trimmed().isEmpty()) return BadName;
  if (!topicName(topic).isEmpty()) return Exists;
  const bool ok = m_connection.define([&] {
    return m_connection.run(QStringLiteral("INSERT INTO tb_topic (name) VALUES (?)"), {topic.trimmed()});
  });
  return ok ? Created : Refused;
}

int FeatureClasses::createFeatureClass(const QString& name, const QString& topic, int type) {
  if (!m_connection.isOpen()) return Refused;
  if (!isSqlName(name)) return BadName;
  if (type != PointFeatures && type != AreaFeatures && type != LineFeatures) return BadDefinition;
  // Both tables are checked because both are about to be created; a leftover geometry table alone
  // also blocks the name.
  if (tableExists(name) || tableExists(name + kGeometry)) return Exists;
  const QString topicSpelt = topicName(topic);
  if (topicSpelt.isEmpty()) {
    m_connection.failWith(QStringLiteral("Das Thema \"%1\" gibt es in der Topobase nicht.").arg(topic));
    return Missing;
  }
  // Both forms make the database number the rows by itself, which newFeature() relies on when it
  // inserts without giving any value.
  const QString fid = m_connection.dialect() == Dialect::PostgreSQL
                          ? QStringLiteral("FID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                          : QStringLiteral("FID INTEGER PRIMARY KEY");
  // The two tables and the catalogue row are committed together, so a failure at the last step
  // leaves no tables that the catalogue does not know. The topic is stored in its catalogue
  // spelling.
  const bool ok = m_connection.define([&] {
    return m_connection.run(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, fid)) &&
           m_connection.run(geometryTable(name)) &&
           m_connection.run(QStringLiteral("INSERT INTO tb_feature_class (name, topic, feature_type, auto_label) "
                                           "VALUES (?, ?, ?, 0)"),
                            {name, topicSpelt, type});
  });
  return ok ? Created : Refused;
}

int FeatureClasses::createAttribute(const QString& featureClass, const QString& name, int dataType, int length,
                                    int precision, bool) {
  if (!m_connection.isOpen()) return Refused;
  if (!isSqlName(name)) return BadName;
  const std::optional<ClassInfo> info = lookUp(featureClass);
  if (!info) {
    m_connection.failWith(QStringLiteral("Die Featureklasse \"%1\" gibt es in der Topobase nicht.").arg(featureClass));
    return Missing;
  }
  const bool pg = m_connection.dialect() == Dialect::PostgreSQL;
  QString type;
  switch (dataType) {
  case 1:
    // `length` counts all digits and `precision` those behind the point: 10 and 3 give
    // numeric(10,3), with seven digits before the point. On SQLite the limits are checked here but
    // do not become part of the column type.
    if (length < 1 || length > 1000 || precision < 0 || precision > length) return BadDefinition;
    type = pg ? QStringLiteral("numeric(%1,%2)").arg(length).arg(precision) : QStringLiteral("NUMERIC");
    break;
  case 2:
    if (length < 1 || length > 4000) return BadDefinition;
    // SQLite keeps texts of any length: the check refuses what Topobase's database refuses
    type = pg ? QStringLiteral("varchar(%1)").arg(length) : QStringLiteral("TEXT CHECK (length(%1) <= %2)").arg(name).arg(length);
    break;
  case 3: type = pg ? QStringLiteral("date") : QStringLiteral("TEXT"); break;
  case 4:
    if (length < 1 || length > 38) return BadDefinition;
    type = pg ? QStringLiteral("numeric(%1,0)").arg(length) : QStringLiteral("INTEGER");
    break;
  default: return BadDefinition;
  }
  // Asked only after the definition has proved valid, so a bad type is reported as BadDefinition
  // even if the attribute exists. The catalogue's spelling of the class is used from here on.
  if (attributeExists(info->name, name)) return Exists;
  const bool ok = m_connection.define([&] {
    return m_connection.run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(info->name, name, type));
  });
  return ok ? Created : Refused;
}

// The checks run in a fixed order, and the first that fails decides the code: name, parent class,
// empty select, existing tables. The select is stored without being run; insertAutoLabels()
// executes it for each feature.
int FeatureClasses::createLabelClass(const QString& featureClass, const QString& select, bool autoLabel) {
  if (!m_connection.isOpen()) return Refused;
  const QString label = featureClass.trimmed() + kLabel;
  // The suffix gets room of its own, so a class name of the full kMaxName length can still have a
  // label class.
  if (!isSqlName(label, kMaxName + kLabel.size())) return BadName;
  const std::optional<ClassInfo> parent = lookUp(featureClass);
  // A label class cannot be the parent of another one, so it is answered like a missing class.
  if (!parent || parent->type == LabelFeatures) {
    m_connection.failWith(QStringLiteral("Die Featureklasse \"%1\" gibt es in der Topobase nicht.").arg(featureClass));
    return Missing;
  }
  if (select.trimmed().isEmpty()) return BadDefinition;
  if (tableExists(label) || tableExists(label + kGeometry)) return Exists;
  const bool pg = m_connection.dialect() == Dialect::PostgreSQL;
  const QString whole = wholeNumberType();
  // FID is a plain key here, without numbering on PostgreSQL, since a label takes over the FID of
  // the feature it belongs to. The primary key thus allows one label per feature in each label
  // class.
  const bool ok = m_connection.define([&] {
    return m_connection.run(QStringLiteral("CREATE TABLE %1 (FID %2 PRIMARY KEY, LABEL_TEXT %3)")
                                .arg(label, whole, pg ? QStringLiteral("varchar(%1)").arg(kLabelLength)
                                                      : QStringLiteral("TEXT"))) &&
           m_connection.run(geometryTable(label)) &&
           m_connection.run(QStringLiteral("INSERT INTO tb_feature_class (name, topic, feature_type, parent, label_select, "
                                           "auto_label) VALUES (?, ?, ?, ?, ?, ?)"),
                            {label, parent->topic, int(LabelFeatures), parent->name, select.trimmed(), autoLabel ? 1 : 0});
  });
  return ok ? Created : Refused;
}

// Adds an empty row and reads back the number the database gave it. Has to be called inside
// atomically(), because run() opens no transaction; on failure `fid` is left unchanged.
bool FeatureClasses::newFeature(const QString& featureClass, qint64* fid) {
  QSqlQuery query;
  if (!m_connection.run(QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING FID").arg(featureClass), {}, &query) ||
      !query.next())
    return false;
  *fid = query.value(0).toLongLong();
  return true;
}

// Does not create labels; insertAutoLabels() does that in a separate call. The new line can still
// be rolled back until the caller commits.
qint64 FeatureClasses::insertLine(const QString& featureClass, const QList<Vertex>& vertices) {
  if (!m_connection.isOpen()) return failed(QStringLiteral("Es besteht keine Verbindung zur Topobase."));
  const std::optional<ClassInfo> info = lookUp(featureClass);
  if (!info || (info->type != AreaFeatures && info->type != LineFeatures))
    return failed(QStringLiteral("\"%1\" ist keine Featureklasse für Linien.").arg(featureClass));
  if (vertices.size() < 2) return failed(QStringLiteral("Eine Linie braucht wenigstens zwei Punkte."));
  qint64 fid = 0;
  const bool ok = m_connection.atomically([&] {
    if (!newFeature(info->name, &fid)) return false;
    // Prepared once and executed for each vertex, where run() would prepare the statement anew
    // every time. exec() restarts Qt's count of bound positions, so the six values of the next
    // vertex begin at the first placeholder again. SEQ counts from 0, and ORIENTATION stays NULL
    // for lines.
    QSqlQuery points(m_connection.database());
    points.prepare(QStringLiteral("INSERT INTO %1%2 (FID, SEQ, Y, X, Z, BULGE) VALUES (?, ?, ?, ?, ?, ?)")
                       .arg(info->name, kGeometry));
    for (qsizetype seq = 0; seq < vertices.size(); ++seq) {
      const Vertex& v = vertices[seq];
      for (const QVariant& value : {QVariant(fid), QVariant(qint64(seq)), QVariant(v.y), QVariant(v.x), QVariant(v.z),
                                    QVariant(v.bulge)})
        points.addBindValue(value);
      // failWith() answers false, which makes atomically() undo the vertices written so far
      // together with the feature's own row.
      if (!points.exec()) return m_connection.failWith(points.lastError().text());
    }
    return true;
  });
  // `fid` can hold a number although the insert was undone, so `ok` decides what is returned.
  return ok ? fid : 0;
}

// A point is a single geometry row with SEQ 0 and no bulge. insertAutoLabels() reads exactly that
// row to place a label.
qint64 FeatureClasses::insertPoint(const QString& featureClass, const Vertex& point, double orientation) {
  if (!m_connection.isOpen()) return failed(QStringLiteral("Es besteht keine Verbindung zur Topobase."));
  const std::optional<ClassInfo> info = lookUp(featureClass);
  if (!info || info->type != PointFeatures)
    return failed(QStringLiteral("\"%1\" ist keine Featureklasse für Punkte.").arg(featureClass));
  qint64 fid = 0;
  const bool ok = m_connection.atomically([&] {
    return newFeature(info->name, &fid) &&
           m_connection.run(
        QStringLiteral("INSERT INTO %1%2 (FID, SEQ, Y, X, Z, BULGE, ORIENTATION) VALUES (?, 0, ?, ?, ?, 0, ?)")
            .arg(info->name, kGeometry),
        {fid, point.y, point.x, point.z, orientation});
  });
  return ok ? fid : 0;
}

// Returns how many labels were made. 0 can mean that the class has no automatic label classes as
// well as that something failed.
int FeatureClasses::insertAutoLabels(const QString& featureClass, qint64 fid) {
  if (!m_connection.isOpen()) return int(failed(QStringLiteral("Es besteht keine Verbindung zur Topobase.")));
  const std::optional<ClassInfo> parent = lookUp(featureClass);
  if (!parent) return int(failed(QStringLiteral("Die Featureklasse \"%1\" gibt es in der Topobase nicht.").arg(featureClass)));
  struct Label {
    QString name;
    QString select;
  };
  QList<Label> labels;
  QSqlQuery query;
  if (!m_connection.run(QStringLiteral("SELECT name, label_select FROM tb_feature_class "
                                       "WHERE upper(parent) = ? AND feature_type = ? AND auto_label = 1 ORDER BY name"),
                        {key(parent->name), int(LabelFeatures)}, &query))
    return 0;
  // The names are read to the end before anything is inserted. They go into statement text below,
  // so a catalogue row whose name is no SQL name is skipped.
  while (query.next())
    if (isSqlName(query.value(0).toString(), kMaxCatalogueName))
      labels.append({query.value(0).toString(), query.value(1).toString()});
  // Matches without regard to case, and the word boundary keeps longer names intact. With fid 42,
  // "WHERE FID = $ID" becomes "WHERE FID = 42", while "$idx" stays as it is.
  static const QRegularExpression id(QStringLiteral("\\$id\\b"), QRegularExpression::CaseInsensitiveOption);
  int made = 0;
  for (const Label& label : labels) {
    // Each label has a group of its own: a select that fails costs just that label, and the
    // feature and the other labels remain. With three label classes, one of them failing, the
    // result is 2.
    const bool ok = m_connection.atomically([&] {
      QSqlQuery text;
      if (!m_connection.run(QString(label.select).replace(id, QString::number(fid)), {}, &text)) return false;
      // Takes the first column of the first row. If the select finds no row, the label is still
      // made, without text.
      const QString value = text.next() ? text.value(0).toString() : QString();
      // The label's position is copied from the feature's row with SEQ 0, which for a line or an
      // area is its first vertex. The label row has to come first, because its geometry row refers
      // to it.
      return m_connection.run(QStringLiteral("INSERT INTO %1 (FID, LABEL_TEXT) VALUES (?, ?)").arg(label.name), {fid, value}) &&
             m_connection.run(QStringLiteral("INSERT INTO %1%2 (FID, SEQ, Y, X, Z, BULGE, ORIENTATION) "
                                             "SELECT FID, SEQ, Y, X, Z, BULGE, ORIENTATION FROM %3%2 WHERE FID = ? AND SEQ = 0")
                                  .arg(label.name, kGeometry, parent->name),
                              {fid});
    });
    if (ok) ++made;
  }
  return made;
}

} // namespace topobase

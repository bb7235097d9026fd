/*
 * Forwards the calls of a host to two members: m_connection takes logins and statements, and
 * m_features works on topics, classes and features over that same connection. The control itself
 * keeps only the polylines being built. NewPolyline gives a handle, AddPointToPolyline appends
 * vertices under it, and InsertLineFeature passes them on and gives the handle up once the feature
 * has a FID.
 */
#include "platform/topobase/topobasecontrol.h"

namespace topobase {

namespace {

// One flag for the whole process; createControl reads it at each call, so controls that already
// exist are unaffected.
bool& controlMissing() {
  static bool missing = false;
  return missing;
}

} // namespace

TopobaseControl::TopobaseControl(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("Topobasex1Ctrl"));
}

TopobaseControl::~TopobaseControl() = default;

int TopobaseControl::openWithoutDialog(const QString& user, const QString& password, const QString& service) {
  // What was found out under the former login need not hold for the new database, so it goes
  // before the login, whether or not that succeeds.
  m_features.forget();
  m_connection.login(user, password, service);
  return IsOpen();
}

int TopobaseControl::IsOpen() const { return m_connection.isOpen() ? 1 : 0; }

int TopobaseControl::executeSql(const QString& statement) { return m_connection.execute(statement) ? 1 : 0; }

void TopobaseControl::Close() {
  m_connection.close();
  m_features.forget();
}

QString TopobaseControl::LastError() const { return m_connection.error(); }

int TopobaseControl::CreateTopicWithoutDialog(const QString& topic) { return m_features.createTopic(topic); }

int TopobaseControl::CreateTopic(const QString& topic) { return m_features.createTopic(topic); }

int TopobaseControl::TableExists(const QString& name) { return m_features.tableExists(name); }

int TopobaseControl::CreateFeatureClass(const QString& name, const QString& topic, int type, int) {
  return m_features.createFeatureClass(name, topic, type);
}

int TopobaseControl::CreateFeatureClassAttribute(const QString& featureClass, const QString& name, int dataType,
                                                 int length, int precision, int optional) {
  return m_features.createAttribute(featureClass, name, dataType, length, precision, optional != 0);
}

int TopobaseControl::NewPolyline() {
  // Counts up before use: the first handle is 1, and 0 is never one. Handles are not reused after
  // an insertion.
  m_polylines.insert(++m_nextPolyline, {});
  return m_nextPolyline;
}

int TopobaseControl::AddPointToPolyline(int handle, double y, double x, double z, double bulge) {
  const auto line = m_polylines.find(handle);
  if (line == m_polylines.end()) return 0;
  line->append({y, x, z, bulge});
  return 1;
}

qint64 TopobaseControl::InsertLineFeature(const QString& featureClass, int handle) {
  // Checked first because value() would answer an unknown handle with an empty list, hiding the
  // real cause from LastError.
  if (!m_polylines.contains(handle)) {
    m_connection.failWith(QStringLiteral("Die Polylinie %1 gibt es nicht.").arg(handle));
    return 0;
  }
  const qint64 fid = m_features.insertLine(featureClass, m_polylines.value(handle));
  // After a failed insertion the polyline stays, so the caller can try again with the same handle.
  if (fid > 0) m_polylines.remove(handle);
  return fid;
}

qint64 TopobaseControl::InsertPointFeature(const QString& featureClass, double y, double x, double z, double orientation) {
  return m_features.insertPoint(featureClass, {y, x, z, 0}, orientation);
}

int TopobaseControl::InsertAutoLabels(const QString& featureClass, qint64 fid) {
  return m_features.insertAutoLabels(featureClass, fid);
}

TopobaseControl* createControl(const QString& progId, QObject* parent) {
  const QString id = progId.trimmed();
  const bool known = id.compare(kControlProgId, Qt::CaseInsensitive) == 0 ||
                     id.compare(kControlProgId.section(QLatin1Char('.'), 0, 1), Qt::CaseInsensitive) == 0;
  if (!known || controlMissing()) return nullptr;
  return new TopobaseControl(parent);
}

void setControlMissing(bool missing) { controlMissing() = missing; }

} // namespace topobase

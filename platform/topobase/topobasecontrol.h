#pragma once
// The Topobase control "TOPOBASEX.Topobasex1Ctrl.1": the ActiveX control
// through which the Topobase dialogs log in to a Topobase database and send
// it statements, here built in over Qt SQL (see connection.h for the
// databases and how statements behave). Its members are called by name,
// without regard to case, as those of the ActiveX control were.
//
// The members that create topics and feature classes and insert features
// work over the catalogue of featureclasses.h; see there for the tables
// they make. Coordinates come as the control declares them: Y (the
// easting, AutoCAD's x) before X (the northing).
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include "platform/topobase/connection.h"
#include "platform/topobase/featureclasses.h"

namespace topobase {

class TopobaseControl : public QObject {
  Q_OBJECT
public:
  explicit TopobaseControl(QObject* parent = nullptr);
  ~TopobaseControl() override;

  // Logs `user` in at `service` (the settings' "TB-NAME" and "TB-Dienst");
  // IsOpen tells whether it worked. Answers IsOpen.
  Q_INVOKABLE int openWithoutDialog(const QString& user, const QString& password, const QString& service);
  // 1 while logged in, else 0.
  Q_INVOKABLE int IsOpen() const;
  // Runs one statement: 1 when the database took it, 0 when it refused it
  // (LastError says why) or no connection is open. "commit" commits what
  // was sent since the last one.
  Q_INVOKABLE int executeSql(const QString& statement);
  // Ends the connection; what was not committed is dropped.
  Q_INVOKABLE void Close();
  // The database's message about the last failed login or statement.
  Q_INVOKABLE QString LastError() const;

  // Topics and feature classes. The creating members answer 1 when they
  // created it, else a CreateResult of 2 or more (featureclasses.h).
  Q_INVOKABLE int CreateTopicWithoutDialog(const QString& topic);
  // The same: there is no dialog to show here.
  Q_INVOKABLE int CreateTopic(const QString& topic);
  // 0 when there is no table of that name.
  Q_INVOKABLE int TableExists(const QString& name);
  // Feature-table types 1 points, 2 closed lines, 3 open lines; `reserved` 0.
  Q_INVOKABLE int CreateFeatureClass(const QString& name, const QString& topic, int type, int reserved);
  Q_INVOKABLE int CreateFeatureClassAttribute(const QString& featureClass, const QString& name, int dataType, int length,
                                              int precision, int optional);

  // A new polyline of this control, filled point by point and inserted as
  // a line feature (which uses it up, when it was inserted): its handle.
  Q_INVOKABLE int NewPolyline();
  // 1 when the point was added, 0 for a handle the control does not know.
  Q_INVOKABLE int AddPointToPolyline(int handle, double y, double x, double z, double bulge);
  // The FID of the new feature, 0 when it was not inserted (LastError says why).
  Q_INVOKABLE qint64 InsertLineFeature(const QString& featureClass, int handle);
  Q_INVOKABLE qint64 InsertPointFeature(const QString& featureClass, double y, double x, double z, double orientation);
  // Labels the feature `fid` in every label class of `featureClass` that
  // labels automatically; answers how many labels it made.
  Q_INVOKABLE int InsertAutoLabels(const QString& featureClass, qint64 fid);

  Connection& connection() { return m_connection; }

private:
  Connection m_connection;
  FeatureClasses m_features{m_connection};
  QHash<int, QList<Vertex>> m_polylines;
  int m_nextPolyline = 0;
};

// The ProgID of the control.
inline const QString kControlProgId = QStringLiteral("TOPOBASEX.Topobasex1Ctrl.1");

// A new control of `progId` (without regard to case; "TOPOBASEX.Topobasex1Ctrl"
// too) owned by `parent`, as a host of ActiveX controls creates it; null
// for another ProgID or while the control is made missing.
TopobaseControl* createControl(const QString& progId, QObject* parent);
// For tests: makes the control unavailable (as an unregistered ActiveX
// control is), or available again.
void setControlMissing(bool missing);

} // namespace topobase

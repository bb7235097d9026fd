#pragma once
// The Topobase control "TOPOBASEX.Topobasex1Ctrl.1": the ActiveX control
// through which the Topobase dialogs log in to a Topobase database and send
// it statements, here built in over Qt SQL (see connection.h for the
// databases and how statements behave). Its members are called by name,
// without regard to case, as those of the ActiveX control were.
//
// The members that create feature classes and insert features belong here
// too, each over connection().
#include <QObject>
#include <QString>

#include "platform/topobase/connection.h"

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

  Connection& connection() { return m_connection; }

private:
  Connection m_connection;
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

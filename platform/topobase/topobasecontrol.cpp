#include "platform/topobase/topobasecontrol.h"

namespace topobase {

namespace {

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
  m_connection.login(user, password, service);
  return IsOpen();
}

int TopobaseControl::IsOpen() const { return m_connection.isOpen() ? 1 : 0; }

int TopobaseControl::executeSql(const QString& statement) { return m_connection.execute(statement) ? 1 : 0; }

void TopobaseControl::Close() { m_connection.close(); }

QString TopobaseControl::LastError() const { return m_connection.error(); }

TopobaseControl* createControl(const QString& progId, QObject* parent) {
  const QString id = progId.trimmed();
  const bool known = id.compare(kControlProgId, Qt::CaseInsensitive) == 0 ||
                     id.compare(kControlProgId.section(QLatin1Char('.'), 0, 1), Qt::CaseInsensitive) == 0;
  if (!known || controlMissing()) return nullptr;
  return new TopobaseControl(parent);
}

void setControlMissing(bool missing) { controlMissing() = missing; }

} // namespace topobase

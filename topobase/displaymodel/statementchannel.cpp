/*
 * Passes SQL statements to the Topobase control, swallows a bare "commit" in send, and turns a
 * result of 0 or less from send or commit into log lines and a TopobaseError.
 */
#include "topobase/displaymodel/statementchannel.h"

#include "lib/kv_std/kv_logfile.h"
#include "platform/topobase/sqltext.h"
#include "platform/topobase/topobasecontrol.h"
#include "topobase/topobaseerror.h"

// Surrounding blanks and case do not matter: " COMMIT " matches, but "commit;" does not and would
// be sent to the database.
bool isCommit(const QString& statement) { return statement.trimmed().compare(QLatin1String("commit"), Qt::CaseInsensitive) == 0; }

StatementChannel::StatementChannel(topobase::TopobaseControl& control, KV_LogFile& log) : m_control(control), m_log(log) {}

void StatementChannel::send(const QString& statement) {
  if (isCommit(statement)) return; // held until the run ends
  if (m_control.executeSql(statement) > 0) return;
  const QString reason = m_control.LastError();
  m_log.WRITE(QStringLiteral("Von der Topobase abgewiesen: ") + statement);
  m_log.WRITE(QStringLiteral("Meldung der Datenbank: ") + reason);
  throw TopobaseError(QStringLiteral("Die Topobase hat eine Anweisung abgewiesen: ") + reason);
}

QString StatementChannel::quoted(const QString& text) const {
  return topobase::sqlQuoted(text, m_control.connection().dialect());
}

// Calls the control directly, because send would hold this statement back like the others.
void StatementChannel::commit() {
  if (m_control.executeSql(QStringLiteral("commit")) > 0) return;
  const QString reason = m_control.LastError();
  m_log.WRITE(QStringLiteral("Commit von der Topobase abgewiesen: ") + reason);
  throw TopobaseError(QStringLiteral("Die Topobase hat das Darstellungsmodell nicht übernommen: ") + reason);
}

void StatementChannel::rollback() { m_control.executeSql(QStringLiteral("rollback")); }

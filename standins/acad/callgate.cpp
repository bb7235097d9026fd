#include "standins/acad/callgate.h"

#include <QThread>

#include "platform/automation/dispatcher.h"

bool CallGate::take() {
  if (m_refusals > 0) {
    --m_refusals;
    return false;
  }
  // A busy AutoCAD does nothing else meanwhile: the wait blocks.
  if (m_delayMs > 0) QThread::msleep(ulong(m_delayMs));
  return true;
}

bool CallGate::admit() {
  if (m_passRead) {
    m_passRead = false;
    return true;
  }
  if (take()) return true;
  automation::raiseError(QStringLiteral("AutoCAD"), kRejected, kRejectedCode);
  return false;
}

bool CallGate::admitCommand(QString* why) {
  m_passRead = false;
  if (take()) return true;
  if (why) *why = kRejected;
  return false;
}

#pragma once
// The test controls that make the stand-in behave like a busy AutoCAD: it
// rejects the next n calls of its clients, or answers every call late.
// Every member that a client reaches asks admit() first; the STANDIN*
// controls themselves do not.
#include <QString>
#include <algorithm>

class CallGate {
public:
  static inline const QString kRejected = QStringLiteral("Call was rejected by callee.");
  static constexpr qint64 kRejectedCode = -2147418111; // RPC_E_CALL_REJECTED

  // Whether the call being served may run. A rejected call raises the error
  // object of AutoCAD (sub-system "AutoCAD") and answers false; an admitted
  // one first waits the delay.
  bool admit();
  // The same for a command that arrives without an automation call (DDE):
  // false with the reason in *why when it is rejected.
  bool admitCommand(QString* why);

  // An assignment is read back by the automation layer within the same call;
  // a setter calls this after admit() so that the read does not count again.
  void passNextRead() { m_passRead = true; }

  void refuse(int calls) { m_refusals = calls > 0 ? calls : 0; }
  // At most ten minutes.
  void setDelay(int ms) { m_delayMs = std::clamp(ms, 0, 600000); }
  int refusals() const { return m_refusals; }
  int delay() const { return m_delayMs; }

private:
  bool take();

  int m_refusals = 0;
  int m_delayMs = 0;
  bool m_passRead = false;
};

// The requests that show, hide and rebuild the designation explorer popup.
#include "designation-server/cvfsserv.h"
#include "designation-server/wexplfstop.h"
#include "lib/kv_server/dbserverbyname.h"
#include "platform/automation/server.h"

// The window is built on the first call and reused until CLEARPOPUPWIN drops the pointer; the call
// after that builds a new one.
QString CVFSSERV::SHOWPOPUP() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: ShowPopup"));
  if (!m_popup) m_popup = new WEXPLFSTOP(*this, m_server.get());
  m_popupVisible = true;
  m_popup->SHOW();
  LOGGING(QStringLiteral("ActiveX-Anfrage: ShowPopup Ergebnis: 1"));
  return QStringLiteral("1");
}

// The answer is "1" even when no popup exists; only m_errorMessage tells the two cases apart, and
// a successful hide empties it.
QString CVFSSERV::HIDEPOPUP() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: HidePopup"));
  if (m_popup) {
    m_popup->HIDE();
    m_errorMessage.clear();
    m_popupVisible = false;
  } else {
    m_errorMessage = QStringLiteral("Objektliste ist nicht geöffnet");
  }
  LOGGING(QStringLiteral("ActiveX-Anfrage: HidePopup Ergebnis: 1"));
  return QStringLiteral("1");
}

QVariant CVFSSERV::POPUPVISIBLE() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: Popupvisible lesen"));
  const QString result = m_popupVisible ? QStringLiteral("1") : QStringLiteral("0");
  LOGGING(QStringLiteral("ActiveX-Anfrage: Popupvisible lesen Ergebnis: ") + result);
  return result;
}

// Only the flag: the window is neither shown nor hidden. A value that is no
// logic is ignored.
void CVFSSERV::setPOPUPVISIBLE(const QVariant& visible) {
  if (visible.typeId() != QMetaType::Bool) return;
  LOGGING(QStringLiteral("ActiveX-Anfrage: PopupVisible setzen ") + (visible.toBool() ? QStringLiteral("Ein") : QStringLiteral("Aus")));
  m_popupVisible = visible.toBool();
}

// Empty text means there is no popup; a hidden one that is not minimised still gives "1", since
// m_popupVisible is not consulted.
QString CVFSSERV::POPUPSTATUS() const {
  if (!m_popup) return QString();
  return m_popup->isMinimized() ? QStringLiteral("0") : QStringLiteral("1");
}

// Only forgets the pointer; the window itself is not deleted here.
QObject* CVFSSERV::CLEARPOPUPWIN() {
  m_popup = nullptr;
  return this;
}

QObject* CVFSSERV::REFRESHOBJLIST() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: RefreshObjList"));
  // OPENSERVER replaces the table object, so an existing popup must be given the new pointer; it
  // is null when no table is open.
  if (m_popup) m_popup->INITDATA(m_server.get());
  return this;
}

// Resets flag and pointer together, so POPUPVISIBLE answers "0" and no later request reaches the
// destroyed window.
void CVFSSERV::popupDestroyed() {
  m_popupVisible = false;
  CLEARPOPUPWIN();
}

void CVFSSERV::holdRequests() {
  if (m_component) m_component->holdRequests();
}

void CVFSSERV::releaseRequests() {
  if (m_component) m_component->releaseRequests();
}

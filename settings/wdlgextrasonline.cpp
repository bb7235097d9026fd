/*
 * Loads and saves the online switch and the proxy settings, and enables the proxy controls
 * according to two check boxes. The constructor fills the controls and then sets their enabled
 * state itself; later clicks arrive through ButtonClick(), which works it out again. Disabling a
 * control leaves its content alone, so Save() can take all four values from the controls.
 */
#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "settings/wdlgextras.h"
#include "settings/wdlgextraspages.h"
#include "ui_wdlgExtrasOnline_VO.h"

namespace {

const QString kOnlineUpdate = QStringLiteral("OnlineUpdate");
const QString kUseProxy = QStringLiteral("UseProxy");
const QString kProxyHost = QStringLiteral("ProxyIPOrName");
const QString kProxyPort = QStringLiteral("ProxyPort");

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

wdlgExtrasOnline::wdlgExtrasOnline(wdlgExtras* owner)
    : wdlgExtrasPage(owner, QStringLiteral("wdlgExtrasOnline")), m_ui(new Ui::wdlgExtrasOnline_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgExtrasOnline"));
  connectEvents();

  // The default is written at once; a store that refuses it still shows it,
  // and the next save tells.
  const QString update = readString(kOnlineUpdate);
  // Goes to the registry directly and not through writeString(), so a refusal here is not noted
  // among the values of a save.
  if (update.isEmpty()) Registry().WRITESTRING(kExtrasKey, kOnlineUpdate, QStringLiteral("1"));
  m_ui->CHKONLINE->setChecked(update.isEmpty() || update == QLatin1String("1"));
  m_ui->CHKBPROXY->setChecked(readString(kUseProxy) == QLatin1String("1"));
  m_ui->SLEPROXYIP->setText(readString(kProxyHost));
  m_ui->SLEPORT->setText(readString(kProxyPort));
  enableProxySettings(m_ui->CHKONLINE->isChecked() && m_ui->CHKBPROXY->isChecked());
}

wdlgExtrasOnline::~wdlgExtrasOnline() { delete m_ui; }

void wdlgExtrasOnline::enableProxySettings(bool enable) {
  // Follows CHKONLINE and not the parameter: with CHKONLINE ticked and the proxy box clear, the
  // box must stay clickable while the address and port are disabled.
  m_ui->CHKBPROXY->setEnabled(m_ui->CHKONLINE->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(m_ui->FTPROXYIP), static_cast<QWidget*>(m_ui->SLEPROXYIP),
                     static_cast<QWidget*>(m_ui->FTPORT), static_cast<QWidget*>(m_ui->SLEPORT)})
    w->setEnabled(enable);
}

void wdlgExtrasOnline::ButtonClick(QAbstractButton* button) {
  enableSave();
  // CHKONLINE need not be tested here, since the proxy box takes clicks only while CHKONLINE is
  // ticked.
  if (button == m_ui->CHKBPROXY)
    enableProxySettings(m_ui->CHKBPROXY->isChecked());
  else if (button == m_ui->CHKONLINE)
    enableProxySettings(m_ui->CHKONLINE->isChecked() && m_ui->CHKBPROXY->isChecked());
}

void wdlgExtrasOnline::Save() {
  // The proxy texts are written whether their fields are enabled or not.
  writeString(kOnlineUpdate, flag(m_ui->CHKONLINE->isChecked()));
  writeString(kUseProxy, flag(m_ui->CHKBPROXY->isChecked()));
  writeString(kProxyHost, m_ui->SLEPROXYIP->text());
  writeString(kProxyPort, m_ui->SLEPORT->text());
}

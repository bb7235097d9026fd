#include "app/krv2000.h"

#include <QApplication>
#include <QDebug>

#include "frame/globals/globals.h"
#include "lib/kv_server/myserver.h"
#include "platform/automation/automation.h"
#include "platform/registry/registry.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

namespace {

KRV2000* g_current = nullptr;

const QString kDesktopKey = QStringLiteral("Control Panel\\Desktop");
const QString kForegroundLockTimeout = QStringLiteral("ForegroundLockTimeout");

// The program file as the process reports it (native, absolute).
QString modulePath() { return QCoreApplication::applicationFilePath(); }

// The upper-cased name of the program file behind the last backslash of its
// Windows form; empty without a backslash.
QString programFileName(const QString& modulePath) {
  const QString upper = KRV2000::windowsPath(modulePath).toUpper();
  const int slash = upper.lastIndexOf(QLatin1Char('\\'));
  return slash < 0 ? QString() : upper.mid(slash + 1);
}

} // namespace

KRV2000::KRV2000(const QStringList& commandLine, QObject* parent) : QObject(parent), m_commandLine(commandLine) {
  g_current = this;
  PROCESSCOMMANDLINE();
  m_component = new automation::Server(this, CLSID_KRV2000, m_commandLine, QDBusConnection::sessionBus(), this);
  // A run that only registers ends at once: it does not offer itself to
  // clients. One that cannot take the bus name ends at the start
  // (endWhenUnreachable), which also logs why.
  if (!m_registrationExit) {
    m_component->startUp();
    if (m_component->isInteractive()) m_component->lock();
  }
  glFlBilOpen = false;
}

std::optional<int> KRV2000::endWhenUnreachable() {
  if (m_registrationExit || m_component->isStarted()) return std::nullopt;
  if (!m_component->isInteractive()) {
    // Started for a client that another korvalis serves already: nobody
    // can reach this one.
    const QString why = QStringLiteral("Ich bin für die Clients nicht erreichbar und beende mich: ") + m_component->errorString();
    LOGBEFORESTART(WORKINGDIRECTORY(), why);
    return 2;
  }
  // A user's start without a bus runs on, out of the clients' reach.
  if (!m_component->nameTaken()) {
    LOGBEFORESTART(WORKINGDIRECTORY(),
                   QStringLiteral("Korvalis2000.Application ist über den D-Bus nicht erreichbar: ") + m_component->errorString());
    return std::nullopt;
  }
  // The user started the program a second time: the running one is shown.
  ui::messageBox({nullptr, QStringLiteral("Programmstart"),
                  QStringLiteral("Civitect läuft bereits!\r\nIch hole das geöffnete Programmfenster in den Vordergrund."),
                  ui::BoxIcon::Information, ui::BoxButtons::Ok, ui::IDOK, true});
  const automation::Object running =
      automation::Object::fromRef(m_component->connection(), {m_component->busName(), QStringLiteral("/")}, false);
  const automation::Object shell = automation::Object::from(running.get(QStringLiteral("APPLICATIONWINDOW")).value);
  if (!shell.isNull()) {
    // A minimised window comes back as it was before, maximised or not.
    if (!shell.get(QStringLiteral("minimized")).value.toBool())
      shell.invoke(QStringLiteral("show"));
    else if (shell.get(QStringLiteral("maximized")).value.toBool())
      shell.invoke(QStringLiteral("showMaximized"));
    else
      shell.invoke(QStringLiteral("showNormal"));
    shell.invoke(QStringLiteral("raise"));
  }
  return 0;
}

KRV2000::~KRV2000() {
  if (g_current == this) g_current = nullptr;
}

KRV2000* KRV2000::current() { return g_current; }

bool KRV2000::LFLBILOPEN() const { return glFlBilOpen; }
void KRV2000::setLFLBILOPEN(bool open) { glFlBilOpen = open; }

QString KRV2000::windowsPath(const QString& nativePath) { return winpath::toWindows(nativePath); }

QObject* KRV2000::COMCOMPONENT() const { return m_component; }

QString KRV2000::FULLNAME() const {
  static const QString name = windowsPath(modulePath());
  return name;
}

QString KRV2000::FULLNAMEDIRECTORY() const {
  static const QString directory = [] {
    const QString name = windowsPath(modulePath());
    return name.left(name.lastIndexOf(QLatin1Char('\\')) + 1);
  }();
  return directory;
}

// The work directory is the program's folder (computed once, like it).
QString KRV2000::WORKINGDIRECTORY() const { return FULLNAMEDIRECTORY(); }

QVariant KRV2000::DEFAULTFILEPATH() {
  if (m_defaultFilePath.isEmpty()) m_defaultFilePath = FULLNAMEDIRECTORY();
  return m_defaultFilePath;
}

void KRV2000::setDEFAULTFILEPATH(const QVariant& path) {
  // a text that can be no path is not taken, as no text is
  if (path.typeId() != QMetaType::QString || !winpath::lengthRefusal(path.toString()).isEmpty()) return;
  QString p = path.toString();
  while (p.endsWith(QLatin1Char(' '))) p.chop(1);
  if (!p.endsWith(QLatin1Char('\\'))) p += QLatin1Char('\\');
  m_defaultFilePath = p;
}

QVariant KRV2000::INTERACTIVE() const { return m_component->isInteractive(); }

void KRV2000::setINTERACTIVE(const QVariant& interactive) {
  if (interactive.typeId() == QMetaType::Bool) m_component->setInteractive(interactive.toBool());
}

void KRV2000::setVISIBLE(const QVariant& visible) {
  if (visible.typeId() != QMetaType::Bool) return;
  QWidget* window = m_applicationWindow.data();
  if (visible.toBool()) {
    if (window) {
      window->show();
      m_component->setInteractive(true);
      m_visible = true;
    } else {
      m_visible = false;
    }
  } else {
    if (window) {
      window->hide();
      m_component->setInteractive(false);
    }
    m_visible = false;
  }
}

void KRV2000::setApplicationWindow(QWidget* window) { m_applicationWindow = window; }

void KRV2000::saveForegroundLockTimeout() {
  // The foreground lock time-out has no effect here; it is kept as the
  // Windows program kept it, so that QUIT can put the user's value back.
  const auto saved = registry::readValue(registry::Root::CurrentUser, kDesktopKey, kForegroundLockTimeout);
  m_savedForegroundLockTimeout = saved ? saved->toUInt() : 0u; // a number stored as text counts too
  registry::writeDword(registry::Root::CurrentUser, kDesktopKey, kForegroundLockTimeout, 0);
}

void KRV2000::QUIT() {
  // Only a value saved by START goes back; a QUIT before it changes nothing.
  if (m_savedForegroundLockTimeout)
    registry::writeDword(registry::Root::CurrentUser, kDesktopKey, kForegroundLockTimeout, *m_savedForegroundLockTimeout);
  m_component->shutDown();
  // Before the event loop runs, quit() would be lost: the start-up looks at
  // the flag and does not enter the loop.
  m_quitRequested = true;
  QCoreApplication::quit();
}

void KRV2000::PROCESSCOMMANDLINE() {
  const automation::RegistrationSwitches switches = automation::processRegistrationSwitches(
      m_commandLine, [this] { REGISTERCOMPONENT(); }, [this] { UNREGISTERCOMPONENT(); });
  if (!switches.present) return;
  // After a failed registration only its error box is shown.
  if (!switches.note.isEmpty() && !m_registrationFailed)
    ui::messageBox({nullptr, QStringLiteral("Command Line Switch Processing"), switches.note});
  m_registrationExit = true;
  QCoreApplication::quit();
}

QList<std::pair<QString, std::optional<QString>>> KRV2000::registrationKeys(const QString& modulePath) {
  const QString clsidKey = QStringLiteral("CLSID\\") + CLSID_KRV2000;
  const QString appIdKey = QStringLiteral("APPID\\") + programFileName(modulePath);
  const QString command = modulePath + QStringLiteral(" /Automation");
  return {
      {kVersionedProgId, kServerName},
      {kVersionedProgId + QStringLiteral("\\CLSID"), CLSID_KRV2000},
      {kProgId, kServerName},
      {kProgId + QStringLiteral("\\CLSID"), CLSID_KRV2000},
      {kProgId + QStringLiteral("\\CurVer"), kVersionedProgId},
      {clsidKey, kServerName},
      {clsidKey + QStringLiteral("\\LocalServer"), command},
      {clsidKey + QStringLiteral("\\LocalServer32"), command},
      {clsidKey + QStringLiteral("\\ProgID"), kVersionedProgId},
      {clsidKey + QStringLiteral("\\VersionIndependentProgID"), kProgId},
      {QStringLiteral("APPID\\") + CLSID_KRV2000, kServerName},
      {appIdKey, std::nullopt},
      {appIdKey + QStringLiteral("\\APPID"), CLSID_KRV2000},
  };
}

QStringList KRV2000::unregistrationKeys(const QString& modulePath) {
  const QString clsidKey = QStringLiteral("CLSID\\") + CLSID_KRV2000;
  const QString fileName = programFileName(modulePath);
  QStringList keys = {kVersionedProgId + QStringLiteral("\\CLSID"),
                      kProgId + QStringLiteral("\\CLSID"),
                      kProgId + QStringLiteral("\\CurVer"),
                      kVersionedProgId,
                      kProgId,
                      clsidKey + QStringLiteral("\\LocalServer"),
                      clsidKey + QStringLiteral("\\LocalServer32"),
                      clsidKey + QStringLiteral("\\ProgID"),
                      clsidKey + QStringLiteral("\\VersionIndependentProgID"),
                      clsidKey,
                      QStringLiteral("APPID\\") + CLSID_KRV2000};
  // Without a program file name these would name the whole APPID key.
  if (!fileName.isEmpty())
    keys << QStringLiteral("APPID\\") + fileName + QStringLiteral("\\APPID") << QStringLiteral("APPID\\") + fileName;
  return keys;
}

bool KRV2000::REGISTERCOMPONENT() {
  const QString module = modulePath();
  if (windowsPath(module).toUpper().endsWith(QLatin1String(".DBG"))) return true;
  QList<automation::ClassKey> keys;
  for (const auto& [key, value] : registrationKeys(module)) keys.append({key, value});
  // The spreadsheet application of the balance export, registered as Excel
  // is, naming the program that opens workbooks.
  keys += spreadsheet::registrationKeys(spreadsheet::workbookProgram(module));
  const automation::RegistrationOutcome outcome = automation::writeClassKeys(keys);
  if (outcome.ok) return true;
  qWarning().noquote() << "HKEY_CLASSES_ROOT\\" + keys[outcome.failedIndex].key << "konnte nicht geschrieben werden:"
                       << outcome.error;
  m_registrationFailed = true;
  ui::MessageBoxRequest box;
  box.text = QStringLiteral("ActiveX Server Registration Error Encountered");
  ui::messageBox(box);
  return false;
}

void KRV2000::UNREGISTERCOMPONENT() {
  automation::removeClassKeys(unregistrationKeys(modulePath()) + spreadsheet::unregistrationKeys());
}

#include "designation-server/cvfsserv.h"

#include <QCoreApplication>
#include <QDate>

#include "designation-server/servererrorhandler.h"
#include "frame/globals/errorblock.h"
#include "lib/cv_server/dbcodeupdate.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_server/dbserverbyname.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_std/inifilespec.h"
#include "lib/kv_std/kv_logfile.h"
#include "platform/automation/classregistry.h"
#include "platform/automation/server.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

CVFSSERV* g_appObject = nullptr; // __SETAPPOBJECT / GETAPPOBJECT

// The program file as the process reports it, in its Windows form.
QString programPath() { return winpath::toWindows(QCoreApplication::applicationFilePath()); }

} // namespace

CVFSSERV::CVFSSERV(const QStringList& commandLine, QObject* parent) : QObject(parent), m_commandLine(commandLine) {
  g_appObject = this;
  PROCESSCOMMANDLINE();
  if (m_registrationExit) return;
  m_component = new automation::Server(this, CLSID_CVFSSERV, m_commandLine, QDBusConnection::sessionBus(), this);
  if (m_component->isInteractive()) m_component->lock();
  openRequestLog();
  // The bus name comes first: a second server learns at once that another
  // one runs, before it touches a table the first one may hold (the open of
  // the profile table may wait for it, or stop in a box until a user
  // answers it, and the table would be held against the first one).
  // Requests wait until POSTINIT has opened the profile table.
  m_component->holdRequests();
  if (!m_component->startUp()) {
    endUnreachable();
    return;
  }
  POSTINIT();
  m_component->releaseRequests();
}

// A server that cannot take its bus name serves nobody (another one of the
// class runs, or there is no bus). It has opened no table yet, so it holds
// nothing against the one that serves: it says why in its log and ends.
void CVFSSERV::endUnreachable() {
  const QString why = QStringLiteral("Ich bin für die Clients nicht erreichbar und beende mich: ") + m_component->errorString();
  LOGGING(why);
  CLOSELOG();
  m_unreachable = true;
}

CVFSSERV::~CVFSSERV() {
  if (g_appObject == this) g_appObject = nullptr;
}

CVFSSERV* CVFSSERV::GETAPPOBJECT() { return g_appObject; }

// The folders, the station and the request log: what a server needs to
// say why it ends, and nothing that another server could hold.
void CVFSSERV::openRequestLog() {
  const QString upper = FULLNAME().toUpper();
  const QString programFolder = upper.left(upper.lastIndexOf(QLatin1Char('\\')) + 1);
  m_stationName = ComputerName();
  m_workDir = programFolder;
  m_ownerCopyright = QStringLiteral("Copyright © Terravid 1999-%1").arg(QDate::currentDate().year());
  const IniFileSpec ini(programFolder + QStringLiteral("civitect.ini"));
  m_logEnabled = ini.GETINT(QStringLiteral("System"), QStringLiteral("DBLogging")) == 1;
  if (m_logEnabled)
    m_requestLog = std::make_unique<KV_LogFile>(programFolder + m_stationName + QStringLiteral("-DB.LOG"), true);
  LOGGING(QStringLiteral("Starte Protokoll..."));
}

void CVFSSERV::POSTINIT() {
  xbase::Table::setDefaultShowDeleted(false);
  // The program folder is the folder of every table (the profile list too).
  SetGlobal(QStringLiteral("CDBKPATH"), m_workDir);
  OPENSERVER();
  if (m_server && !m_server->USED()) {
    LOGGING(QStringLiteral("_oServer couldn't be initialized!"));
  } else {
    LOGGING((m_server ? QString::fromLatin1(m_server->metaObject()->className()).toUpper() : QString()) +
            QStringLiteral(" initialisiert!"));
    LOGGING(QString::fromLatin1(metaObject()->className()).toUpper() + QStringLiteral(" initialisiert!"));
    m_popupVisible = false;
  }
  saveStandardErrorHandler(errorBlock());
}

QObject* CVFSSERV::COMCOMPONENT() const { return m_component; }

QVariant CVFSSERV::INTERACTIVE() const { return m_component->isInteractive(); }

void CVFSSERV::setINTERACTIVE(const QVariant& interactive) {
  if (interactive.typeId() == QMetaType::Bool) m_component->setInteractive(interactive.toBool());
}

QString CVFSSERV::FULLNAME() const {
  static const QString name = programPath();
  return name;
}

QString CVFSSERV::FULLNAMEDIRECTORY() const {
  static const QString directory = [] {
    const QString name = programPath();
    return name.left(name.lastIndexOf(QLatin1Char('\\')) + 1);
  }();
  return directory;
}

// The run time's work directory is the program's folder.
QString CVFSSERV::WORKINGDIRECTORY() const { return FULLNAMEDIRECTORY(); }

// The server has no application window to show: whatever is written, it
// stays invisible.
void CVFSSERV::setVISIBLE(const QVariant&) { m_visible = false; }

QVariant CVFSSERV::DEFAULTFILEPATH() const {
  return m_defaultFilePath.isEmpty() ? FULLNAMEDIRECTORY() : m_defaultFilePath;
}

void CVFSSERV::setDEFAULTFILEPATH(const QVariant& path) {
  // a text that can be no path is not taken, as no text is
  if (path.typeId() != QMetaType::QString || !winpath::lengthRefusal(path.toString()).isEmpty()) return;
  QString p = path.toString().trimmed();
  if (!p.endsWith(QLatin1Char('\\'))) p += QLatin1Char('\\');
  m_defaultFilePath = p;
}

QString CVFSSERV::CAPTION() {
  if (m_caption.isEmpty()) m_caption = QStringLiteral("Civitect");
  return m_caption;
}

QObject* CVFSSERV::LOGGING(const QVariant& text) {
  if (m_requestLog) m_requestLog->WRITEDATETIME(m_stationName + QLatin1Char('\t') + text.toString());
  return this;
}

QObject* CVFSSERV::CLOSELOG() {
  if (m_requestLog) m_requestLog->CLOSE();
  m_requestLog.reset();
  return this;
}

QObject* CVFSSERV::QUIT() {
  // The bus name goes once this call is answered; the loop then returns.
  m_component->shutDown();
  m_quitRequested = true;
  QCoreApplication::quit();
  return this;
}

void CVFSSERV::PROCESSCOMMANDLINE() {
  const automation::RegistrationSwitches switches = automation::processRegistrationSwitches(
      m_commandLine, [this] { REGISTERCOMPONENT(); }, [this] { UNREGISTERCOMPONENT(); });
  if (!switches.present) return;
  // After a failed registration only its error box is shown.
  if (!switches.note.isEmpty() && !m_registrationFailed)
    ui::messageBox({nullptr, QStringLiteral("Command Line Switch Processing"), switches.note});
  m_registrationExit = true;
}

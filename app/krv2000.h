#pragma once
// The application object of korvalis. It is also the automation object
// "Korvalis2000.Application" that the CAD side and the designation server
// call by name: its properties below and its Q_INVOKABLE methods are reachable
// over the bus (see platform/automation/automation.h); PROCESSCOMMANDLINE,
// REGISTERCOMPONENT, UNREGISTERCOMPONENT and START are for the program only.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class MyServer;

namespace automation {
class Server;
}

// The class id of the application object's server.
inline const QString CLSID_KRV2000 = QStringLiteral("{6FDF7710-2A20-11D3-944A-0000C01B80C4}");

class KRV2000 : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* APPLICATION READ APPLICATION)
  Q_PROPERTY(QObject* PARENT READ PARENT)
  Q_PROPERTY(QObject* APPLICATIONWINDOW READ APPLICATIONWINDOW)
  Q_PROPERTY(QObject* COMCOMPONENT READ COMCOMPONENT)
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(QString DEFAULTVALUEDEFINITION READ DEFAULTVALUEDEFINITION)
  Q_PROPERTY(QString FULLNAME READ FULLNAME)
  Q_PROPERTY(QString FULLNAMEDIRECTORY READ FULLNAMEDIRECTORY)
  Q_PROPERTY(QString WORKINGDIRECTORY READ WORKINGDIRECTORY)
  Q_PROPERTY(QVariant DEFAULTFILEPATH READ DEFAULTFILEPATH WRITE setDEFAULTFILEPATH)
  Q_PROPERTY(QVariant INTERACTIVE READ INTERACTIVE WRITE setINTERACTIVE)
  Q_PROPERTY(QVariant VISIBLE READ VISIBLE WRITE setVISIBLE)
  Q_PROPERTY(bool REGISTRATIONEXIT READ REGISTRATIONEXIT)
  Q_PROPERTY(bool LFLBILOPEN READ LFLBILOPEN WRITE setLFLBILOPEN)

public:
  static inline const QString kProgId = QStringLiteral("Korvalis2000.Application");
  static inline const QString kVersionedProgId = QStringLiteral("Korvalis2000.Application.15");
  static inline const QString kServerName = QStringLiteral("Korvalis2000-ActiveXServer");

  // INIT: handles the registration switches of `commandLine` (program path
  // first), creates the automation component and, unless a switch ended the
  // program, offers the object on the bus; an interactive start locks it.
  explicit KRV2000(const QStringList& commandLine = QCoreApplication::arguments(), QObject* parent = nullptr);
  ~KRV2000() override;

  // The one application object of the process (null before INIT).
  static KRV2000* current();

  // After INIT, when the object could not take its bus name: a start by a
  // client writes why to the log and answers the exit status 2; a second
  // start by the user tells the user in a box that the program runs
  // already, brings the running program's window to the front and answers
  // 0. Either way the program ends at once, touching nothing. Nothing
  // (the program starts) after a registration switch, once the name is
  // taken, and for a user's start where there is no bus at all.
  std::optional<int> endWhenUnreachable();

  // The start-up sequence (startup.cpp): settings, language, shell window,
  // splash, checks, AutoCAD, menu and status bar, the project table, then
  // the event loop until QUIT. Returns the object.
  KRV2000* START();
  // Ends the program: restores the foreground lock time-out, shuts the
  // component down and ends the event loop.
  Q_INVOKABLE void QUIT();

  QObject* APPLICATION() { return this; }
  QObject* PARENT() { return this; }
  QObject* APPLICATIONWINDOW() const { return m_applicationWindow.data(); }
  QObject* COMCOMPONENT() const;
  automation::Server* component() const { return m_component; }
  QString NAME() const { return kServerName; }
  QString DEFAULTVALUEDEFINITION() const { return QStringLiteral("NAME"); }
  QString FULLNAME() const;
  QString FULLNAMEDIRECTORY() const;
  QString WORKINGDIRECTORY() const;
  QVariant DEFAULTFILEPATH();
  void setDEFAULTFILEPATH(const QVariant& path);
  QVariant INTERACTIVE() const;
  void setINTERACTIVE(const QVariant& interactive);
  QVariant VISIBLE() const { return m_visible; }
  void setVISIBLE(const QVariant& visible);
  bool REGISTRATIONEXIT() const { return m_registrationExit; }
  bool LFLBILOPEN() const { return m_balanceWindowOpen; }
  void setLFLBILOPEN(bool open) { m_balanceWindowOpen = open; }

  // The CAD side's requests (krv2000requests.cpp). A missing text argument
  // counts as the empty text.
  Q_INVOKABLE void SHOWGESETZ(const QVariant& name = {});
  Q_INVOKABLE QString GETSYSTEMINFO(const QVariant& key = {});
  Q_INVOKABLE void SHOWMESSAGE(const QVariant& type = {}, const QVariant& text = {});
  Q_INVOKABLE int COPY(const QVariant& text = {});
  Q_INVOKABLE QString OPENARCINFODB();
  Q_INVOKABLE QString CLOSEARCINFODB();
  Q_INVOKABLE QString CODEARCINFOTOKRV(const QVariant& code = {});
  Q_INVOKABLE QString OPENSTADTBAUDB();
  Q_INVOKABLE QString CLOSESTADTBAUDB();
  Q_INVOKABLE QString CODESTADTBAUTOKRV(const QVariant& code = {});
  Q_INVOKABLE QString OPENWSLCDB();
  Q_INVOKABLE QString CLOSEWSLCDB();
  Q_INVOKABLE QString CODEWSLCTOKRV(const QVariant& code = {});
  Q_INVOKABLE QString GETWSLCDESCRIPTION(const QVariant& code = {});
  Q_INVOKABLE QString GETWSLCSPECIFY(const QVariant& code = {});
  Q_INVOKABLE QString GETWSLCFIELD(const QVariant& field = {}, const QVariant& code = {});
  Q_INVOKABLE int IMPORTPOINTSFROMDB();
  Q_INVOKABLE int CREATEDB(const QVariant& fileName = {}, const QVariant& fieldSpecification = {});
  Q_INVOKABLE QObject* OPENDB(const QVariant& fileName = {});
  Q_INVOKABLE bool WINDOWTOTOP(const QVariant& caption = {});
  // Opens object management on the object with that key number (none: on
  // no object) and the page of that name: the shell's EXTRASOBJEKTVERWALTUNG.
  // Answers the application object.
  Q_INVOKABLE QObject* STARTOBJVW(const QVariant& code = {}, const QVariant& page = {});

  // The three code tables the requests open on demand.
  enum class CodeTable { ArcInfo, Stadtbau, WSLC };
  bool codeTableOpen(CodeTable which) const;

  // The shell window, set by the start-up sequence.
  void setApplicationWindow(QWidget* window);
  // The exit status of the process: not 0 after a failed registration.
  int exitCode() const { return m_registrationFailed ? 1 : 0; }

  // The keys of the registration, in the order they are written.
  static QList<std::pair<QString, std::optional<QString>>> registrationKeys(const QString& modulePath);
  // The keys the unregistration removes, in that order.
  static QStringList unregistrationKeys(const QString& modulePath);
  // A native path in the Windows form the object reports.
  static QString windowsPath(const QString& nativePath);

private:
  void saveForegroundLockTimeout();
  void PROCESSCOMMANDLINE();
  bool REGISTERCOMPONENT();
  void UNREGISTERCOMPONENT();

  QStringList m_commandLine;
  automation::Server* m_component = nullptr;
  QPointer<QWidget> m_applicationWindow;
  bool m_visible = false;
  QString m_defaultFilePath;
  bool m_registrationExit = false;
  bool m_registrationFailed = false;
  bool m_balanceWindowOpen = false;
  std::optional<quint32> m_savedForegroundLockTimeout;
  bool m_quitRequested = false;
  std::unique_ptr<MyServer> m_codeTables[3]; // ODBARCINFO, ODBSTADTBAU, ODBWSLC

  QString openCodeTable(CodeTable which);
  QString closeCodeTable(CodeTable which);
  // The code look-up: the record of the whole code, or nullptr.
  MyServer* seekCode(CodeTable which, const QVariant& code);
  QString wslcField(const QString& field, const QVariant& code);
  QStringList m_refusedReorgMasks;
};

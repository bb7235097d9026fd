#pragma once
// The server object of the planning-designation server CVFSServ: the one
// automation object "CVFSServ.Application" of the process. Every client (the
// CAD side, korvalis, the Topobase export) reaches this one object, so they
// share its open profile table with its one record pointer, its popup and
// its request log. Its properties and Q_INVOKABLE methods are the members the
// clients call by name (platform/automation); requests are served one after
// another on the user-interface thread.
//
// The program itself (switches, registration, start-up, request log, general
// properties, end) is in cvfsserv.cpp and registration.cpp.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "designation-server/wexplfstop.h"

class DBCODEUPDATE;
class KV_LogFile;
class MyServer;
class dbGeneralDBServer;
class dbServerByName;

namespace automation {
class Server;
}

// The class id of the server object.
inline const QString CLSID_CVFSSERV = QStringLiteral("{4764FE89-13CA-45AE-9BB8-BB85FD32965D}");

class CVFSSERV : public QObject, public PopupOwner {
  Q_OBJECT
  // Reading POPUPVISIBLE is a request of its own (it is logged): a client's
  // write is not followed by a read.
  Q_CLASSINFO("PutAnswersNothing", "POPUPVISIBLE")
  Q_PROPERTY(QObject* APPLICATION READ APPLICATION)
  Q_PROPERTY(QObject* PARENT READ PARENT)
  Q_PROPERTY(QObject* APPLICATIONWINDOW READ APPLICATIONWINDOW)
  Q_PROPERTY(QObject* COMCOMPONENT READ COMCOMPONENT)
  Q_PROPERTY(bool REGISTRATIONEXIT READ REGISTRATIONEXIT)
  Q_PROPERTY(QVariant INTERACTIVE READ INTERACTIVE WRITE setINTERACTIVE)
  Q_PROPERTY(QString FULLNAME READ FULLNAME)
  Q_PROPERTY(QString FULLNAMEDIRECTORY READ FULLNAMEDIRECTORY)
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(QString DEFAULTVALUEDEFINITION READ DEFAULTVALUEDEFINITION)
  Q_PROPERTY(QVariant VISIBLE READ VISIBLE WRITE setVISIBLE)
  Q_PROPERTY(QString WORKINGDIRECTORY READ WORKINGDIRECTORY)
  Q_PROPERTY(QVariant DEFAULTFILEPATH READ DEFAULTFILEPATH WRITE setDEFAULTFILEPATH)
  Q_PROPERTY(QString CAPTION READ CAPTION WRITE setCAPTION)
  Q_PROPERTY(QString COWNERCOPYRIGHT READ COWNERCOPYRIGHT WRITE setCOWNERCOPYRIGHT)
  Q_PROPERTY(QString COWNERVERSION READ COWNERVERSION WRITE setCOWNERVERSION)
  Q_PROPERTY(QString ERRORMESSAGE READ ERRORMESSAGE)
  Q_PROPERTY(QString WORKDIR READ WORKDIR)
  Q_PROPERTY(QObject* SERVER READ SERVER)
  Q_PROPERTY(QString CODE_14 READ CODE_14)
  Q_PROPERTY(QString CODE_KRV READ CODE_KRV)
  Q_PROPERTY(QVariant POPUPVISIBLE READ POPUPVISIBLE WRITE setPOPUPVISIBLE)
  Q_PROPERTY(QString POPUPSTATUS READ POPUPSTATUS)

public:
  static inline const QString kProgId = QStringLiteral("CVFSServ.Application");
  static inline const QString kVersionedProgId = QStringLiteral("CVFSServ.Application.6");
  static inline const QString kServerName = QStringLiteral("Civitect_ActiveXServer");
  // The category "Automation objects" of the registration.
  static inline const QString kAutomationCategory = QStringLiteral("{40FC6ED5-2438-11CF-A3DB-080036F12502}");

  // The constructor: handles the registration switches of `commandLine`
  // (program path first) and, unless one was given, creates the component,
  // locks it when a user started the program, opens the request log and
  // takes the bus name before it opens any table (a second server ends at
  // once), holding the clients' requests until POSTINIT has opened the
  // profile table.
  explicit CVFSSERV(const QStringList& commandLine, QObject* parent = nullptr);
  ~CVFSSERV() override;

  // The application object of the process (set by the constructor).
  static CVFSSERV* GETAPPOBJECT();

  QObject* APPLICATION() { return this; }
  QObject* PARENT() { return this; }
  QObject* APPLICATIONWINDOW() const { return nullptr; }
  QObject* COMCOMPONENT() const;
  automation::Server* component() const { return m_component; }
  bool REGISTRATIONEXIT() const { return m_registrationExit; }
  QVariant INTERACTIVE() const;
  void setINTERACTIVE(const QVariant& interactive);
  QString FULLNAME() const;
  QString FULLNAMEDIRECTORY() const;
  QString NAME() const { return kServerName; }
  QString DEFAULTVALUEDEFINITION() const { return QStringLiteral("NAME"); }
  QVariant VISIBLE() const { return m_visible; }
  void setVISIBLE(const QVariant& visible);
  QString WORKINGDIRECTORY() const;
  QVariant DEFAULTFILEPATH() const;
  void setDEFAULTFILEPATH(const QVariant& path);
  QString CAPTION();
  void setCAPTION(const QString& caption) { m_caption = caption; }
  QString COWNERCOPYRIGHT() const { return m_ownerCopyright; }
  void setCOWNERCOPYRIGHT(const QString& text) { m_ownerCopyright = text; }
  QString COWNERVERSION() const { return m_ownerVersion; }
  void setCOWNERVERSION(const QString& text) { m_ownerVersion = text; }
  QString ERRORMESSAGE() const { return m_errorMessage; }
  QString WORKDIR() const { return m_workDir; }

  // The request log: one line "<station>\t<text>" behind the date and time,
  // while the log is open. Both answer the server object.
  Q_INVOKABLE QObject* LOGGING(const QVariant& text = {});
  Q_INVOKABLE QObject* CLOSELOG();
  // Ends the server: the message loop returns once this call is answered.
  Q_INVOKABLE QObject* QUIT();

  // Requests on the current profile's object table (profilerequests.cpp).
  // Without an open table they answer "0" or empty and set ERRORMESSAGE,
  // with the reason when the table is there but could not be opened.
  // SEEK and SEEKALTCODE find only the whole key; a soft seek that misses
  // stops on the next greater key.
  Q_INVOKABLE QObject* OPENSERVER(const QVariant& unused = {});
  Q_INVOKABLE bool CLOSESERVER();
  Q_INVOKABLE QObject* OPENDB(const QVariant& fileName = {}, const QVariant& shared = {},
                              const QVariant& readOnly = {}, const QVariant& driver = {});
  QObject* SERVER() const;
  Q_INVOKABLE QObject* SHOWSERVER();
  Q_INVOKABLE QString SEEK(const QVariant& key = {}, const QVariant& soft = {});
  Q_INVOKABLE QString SEEKALTCODE(const QVariant& code = {});
  Q_INVOKABLE QString FIELDGET(const QVariant& field = {});
  Q_INVOKABLE QString GETKEYS(const QVariant& field = {}, const QVariant& value = {}, const QVariant& separator = {});
  Q_INVOKABLE QVariantList OVQUERY(const QVariant& fieldNames = {}, const QVariant& field = {},
                                   const QVariant& value = {});
  Q_INVOKABLE int DELETECODE(const QVariant& code = {});
  Q_INVOKABLE QObject* NOTIFY(const QVariant& number = {});
  // The profile table in this process (null while none was opened).
  dbServerByName* profileTable() const { return m_server.get(); }

  // Requests on the code translation table (coderequests.cpp).
  QString CODE_14();
  QString CODE_KRV();
  Q_INVOKABLE QString CODE14TOKRV(const QVariant& code = {});
  Q_INVOKABLE QString CODEKRVTO14(const QVariant& code = {});
  Q_INVOKABLE QString SEARCH_CODE_14(const QVariant& code = {});
  Q_INVOKABLE QString SEARCH_CODE_KRV(const QVariant& code = {});

  // The designation explorer popup (popuprequests.cpp, wexplfstop.h).
  Q_INVOKABLE QString SHOWPOPUP();
  Q_INVOKABLE QString HIDEPOPUP();
  QVariant POPUPVISIBLE();
  void setPOPUPVISIBLE(const QVariant& visible);
  QString POPUPSTATUS() const;
  Q_INVOKABLE QObject* CLEARPOPUPWIN();
  Q_INVOKABLE QObject* REFRESHOBJLIST();
  WEXPLFSTOP* popup() const { return m_popup.data(); }

  // The symbol library and the new-symbol dialog (symbolrequests.cpp): the
  // library on the CAD side's five values, answering the server object once
  // it has closed; NEWCODE 0 without an open profile table, else the
  // new-symbol dialog's result (1 OK, 2 Cancel or its close box).
  Q_INVOKABLE QObject* CV_USERLIB(const QVariant& layerKey = {}, const QVariant& size = {},
                                  const QVariant& divisor = {}, const QVariant& groupCaption = {},
                                  const QVariant& captionSuffix = {});
  Q_INVOKABLE int NEWCODE(const QVariant& startKey = {});

  // Message and file requests (messagerequests.cpp).
  Q_INVOKABLE void SHOWMESSAGE(const QVariant& type = {}, const QVariant& text = {});
  Q_INVOKABLE QString CV_FILEREAD(const QVariant& fileName = {});

  // A field's value as text: numbers with a decimal point and the field's
  // decimals, dates dd.mm.yyyy (empty for the empty date), logicals
  // ".T."/".F.", texts and memos as stored.
  static QString fieldText(const dbGeneralDBServer& table, int position);

  // Whether the server could not take its bus name: it opened no table,
  // has closed its log, and the program ends without serving.
  bool unreachable() const { return m_unreachable; }
  // The exit status of the process: 1 after a failed registration, 2 when
  // the server could not be reached.
  int exitCode() const { return m_registrationFailed ? 1 : m_unreachable ? 2 : 0; }
  bool logEnabled() const { return m_logEnabled; }
  QString stationName() const { return m_stationName; }
  // Whether QUIT was called (before the message loop ran too).
  bool quitRequested() const { return m_quitRequested; }

  // PopupOwner
  void popupHidden() override { m_popupVisible = false; }
  void popupDestroyed() override;
  void holdRequests() override;
  void releaseRequests() override;

  // The keys of the registration, in the order they are written, and the
  // keys the unregistration removes, in that order (registration.cpp).
  static QList<std::pair<QString, std::optional<QString>>> registrationKeys(const QString& modulePath);
  static QStringList unregistrationKeys(const QString& modulePath);

private:
  void PROCESSCOMMANDLINE();
  bool REGISTERCOMPONENT();
  void UNREGISTERCOMPONENT();
  void openRequestLog();
  void POSTINIT();
  void endUnreachable();
  // The profile table as this process works it: failures answer false or
  // empty instead of becoming the running request's error object.
  MyServer& table() const;
  bool profileTableOpen();
  bool seekWholeKey(const QString& code, bool soft, const QString& keyField);
  DBCODEUPDATE* codeTable();
  QString codeOfCurrent(const QString& field, const QString& request);
  QString lookUpCode(const QString& order, const QString& code, const QString& field, bool* found);
  QString translation(const QString& request, const QString& order, const QString& field, const QVariant& code);

  QStringList m_commandLine;
  automation::Server* m_component = nullptr;
  bool m_visible = false;
  QString m_defaultFilePath;
  bool m_registrationExit = false;
  bool m_registrationFailed = false;
  bool m_quitRequested = false;
  bool m_unreachable = false;
  QString m_errorMessage;
  std::unique_ptr<dbServerByName> m_server;
  QString m_tableError; // why the profile table that is there could not be opened
  std::unique_ptr<DBCODEUPDATE> m_codeTable;
  QPointer<WEXPLFSTOP> m_popup;
  bool m_popupVisible = false;
  std::unique_ptr<KV_LogFile> m_requestLog;
  bool m_logEnabled = false;
  QString m_stationName;
  QString m_workDir;
  QString m_caption;
  QString m_ownerVersion;
  QString m_ownerCopyright;
};

#pragma once
// The application object of the stand-in AutoCAD, served as
// "AutoCAD.Application": the members the suite calls on AutoCAD, by the
// names it passes (matched without case), and the test controls STANDIN*.
// Every member a client reaches asks the call gate first (see callgate.h);
// the stand-in's own code uses the lower-case accessors, which do not.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "standins/acad/acadregistry.h"
#include "standins/acad/callgate.h"
#include "standins/acad/release.h"

class AcadDocument;
class AcadDocuments;
class AcadEntity;
class Journal;
struct EntityData;
class StandinWindow;

class AcadApplication : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(QString FULLNAME READ FULLNAME)
  Q_PROPERTY(QString PATH READ PATH)
  Q_PROPERTY(QString VERSION READ VERSION)
  Q_PROPERTY(QString CAPTION READ CAPTION)
  Q_PROPERTY(QVariant VISIBLE READ VISIBLE WRITE setVISIBLE)
  Q_PROPERTY(qint64 HWND READ HWND)
  Q_PROPERTY(int WINDOWSTATE READ WINDOWSTATE WRITE setWINDOWSTATE)
  Q_PROPERTY(QObject* APPLICATION READ APPLICATION)
  Q_PROPERTY(QObject* ACTIVEDOCUMENT READ ACTIVEDOCUMENT)
  Q_PROPERTY(QObject* DOCUMENTS READ DOCUMENTS)
  Q_PROPERTY(QObject* PREFERENCES READ PREFERENCES)

public:
  // AutoCAD's window states.
  enum WindowState { Normal = 1, Minimized = 2, Maximized = 3 };

  // `programPath`: the stand-in's program file (native); `journalFile`: where
  // the journal is written.
  AcadApplication(AcadRelease release, QString programPath, const QString& journalFile, QObject* parent = nullptr);
  ~AcadApplication() override;

  QString NAME();
  QString FULLNAME();
  QString PATH();
  QString VERSION();
  QString CAPTION();
  // -1 when the window shows, 0 when not.
  QVariant VISIBLE();
  // Any true value (true, a number other than 0) shows the window.
  void setVISIBLE(const QVariant& visible);
  // The main window's id, not 0 while the window exists.
  qint64 HWND();
  int WINDOWSTATE();
  // 1 shows the window normal, 3 maximised, 2 minimised; 1 and 3 also raise it
  // and make it the active window.
  void setWINDOWSTATE(int state);
  QObject* APPLICATION();
  QObject* ACTIVEDOCUMENT();
  QObject* DOCUMENTS();
  QObject* PREFERENCES();

  Q_INVOKABLE void QUIT();
  // ARX applications: the list holds the file names (without folder).
  Q_INVOKABLE void LOADARX(const QString& file);
  Q_INVOKABLE void UNLOADARX(const QString& name);
  Q_INVOKABLE QStringList LISTARX();
  Q_INVOKABLE void ZOOMEXTENTS();
  // AutoCAD Map's automation object for "AutoCADMap.Application.2"
  // (release 16) or ".1" (release 15); any other ProgID is an error.
  Q_INVOKABLE QObject* GETINTERFACEOBJECT(const QString& progId);

  // Test controls (not subject to the call gate).
  Q_INVOKABLE void STANDINREFUSE(int calls);
  Q_INVOKABLE void STANDINDELAY(int ms);
  Q_INVOKABLE QStringList STANDINJOURNAL();
  // The inputs AutoCAD takes from the journal's command lines, in order.
  Q_INVOKABLE QStringList STANDININPUTS();
  Q_INVOKABLE void STANDINCLEARJOURNAL();
  // The entities (by handle) the next SELECTONSCREEN or object pick of the
  // Civitect menu picks, instead of asking the user; handles the drawing does
  // not know are passed over.
  Q_INVOKABLE void STANDINPICK(const QStringList& handles);

  // For the stand-in itself.
  CallGate& gate() { return m_gate; }
  Journal* journal() const { return m_journal; }
  const AcadRelease& release() const { return m_release; }
  const AcadRegistry& acadRegistry() const { return m_registry; }
  AcadDocuments* documents() const { return m_documents; }
  StandinWindow* window() const { return m_window; }
  QString caption() const;
  QStringList arxApplications() const { return m_arx; }
  // The support path of the active profile. An AutoCAD that does not keep
  // the change (setForgetsSupportPath) holds an assigned path for this run
  // only: the profile keeps its saved path, which a restart sees again.
  QString supportPath() const;
  void setSupportPath(const QString& path);
  void setForgetsSupportPath(bool forgets) { m_forgetsSupportPath = forgets; }
  // The system variable SDI: 0 several drawings, else one at a time (release
  // 14 always 1). Kept under the active profile as AutoCAD keeps it.
  int sdi() const;
  bool setSdi(int value, QString* error);
  // Takes one command line as AutoCAD's command line does: split into its
  // inputs (commandline.h), into the journal, then each LISP input into the
  // drawing `target` (the active one when null). A line longer than
  // kMaxCommandLine is refused before anything happens: false, with the
  // German reason in *refusal.
  bool receiveCommand(const QString& command, AcadDocument* target = nullptr, QString* refusal = nullptr);
  // What the user picks in `document`: what STANDINPICK prepared, else what
  // the user ticks in the stand-in's pick dialog (nothing when cancelled).
  QList<AcadEntity*> pick(AcadDocument* document);
  // The one entity of `candidates` the user picks: the first STANDINPICK
  // prepared among them, else the one the user chooses in the pick dialog,
  // each row with its `note` (null when cancelled or when none prepared is
  // a candidate).
  AcadEntity* pickOne(const QList<AcadEntity*>& candidates, const QString& prompt,
                      const std::function<QString(const EntityData&)>& note);
  // AutoCAD's codes of an index that names nothing and of a bad argument.
  static constexpr qint64 kBadIndex = -2147352565;   // DISP_E_BADINDEX
  static constexpr qint64 kInvalidArg = -2147024809; // E_INVALIDARG
  static void raiseBadIndex(const QVariant& index);
  // Raises an AutoCAD error object in the call being served.
  static void raise(const QString& description, qint64 code = -2147467259 /* E_FAIL */);

signals:
  // The state that the window shows changed.
  void changed();
  // QUIT was called: the program ends once the call is answered.
  void quitRequested();

private:
  AcadRelease m_release;
  QString m_programPath;
  AcadRegistry m_registry;
  CallGate m_gate;
  Journal* m_journal;
  AcadDocuments* m_documents;
  QObject* m_preferences;
  QStringList m_arx;
  StandinWindow* m_window;
  bool m_forgetsSupportPath = false;
  QObject* m_map = nullptr; // made when first asked for
  std::optional<QStringList> m_pick;
  QHash<QString, QString> m_unsavedSupportPaths; // by profile
};

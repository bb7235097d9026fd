/*
 * Answers the calls of automation clients and holds the state behind them: loaded ARX names,
 * support path, SDI, drawings and window. AutoCAD's own members ask m_gate first and give an
 * empty, zero or null result, or do nothing, when it refuses; the STANDIN* controls bypass it.
 * Command lines go through receiveCommand, which records them before a drawing interprets their
 * LISP inputs. A selection prepared by STANDINPICK waits in m_pick until the next pick or pickOne
 * uses it up. The release number decides which preferences object, SDI rules and Map ProgID apply.
 */
#include "standins/acad/acadapplication.h"

#include <QFileInfo>

#include "platform/automation/dispatcher.h"
#include "platform/winpath/winpath.h"
#include "standins/acad/acaddocument.h"
#include "standins/acad/acadentities.h"
#include "standins/acad/acadmap.h"
#include "standins/acad/acadpreferences.h"
#include "standins/acad/commandline.h"
#include "standins/acad/pickdialog.h"
#include "standins/acad/journal.h"
#include "standins/acad/standinwindow.h"

namespace {

// The file name of an ARX path ("C:\\\\Programme\\\\raster.arx" -> "raster.arx").
QString arxFileName(const QString& path) {
  // Slashes of both kinds separate, and empty parts are dropped: "C:/cad/raster.arx" gives
  // "raster.arx", while "" or a lone backslash gives an empty name.
  const QStringList parts = QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  return parts.isEmpty() ? QString() : parts.last().trimmed();
}

// Whether the loaded application `loaded` is the one `name` means: the same
// file name without case, the ending ".arx" optional.
bool sameArx(const QString& loaded, const QString& name) {
  // Both names are brought to one form before comparing: "Raster.arx" and "raster" both become
  // "RASTER".
  const auto stem = [](QString s) {
    s = s.toUpper();
    if (s.endsWith(QLatin1String(".ARX"))) s.chop(4);
    return s;
  };
  return stem(loaded) == stem(name);
}

} // namespace

// m_registry is built from m_release and m_programPath, not from the parameters, which have been
// moved from by then; this relies on both being declared before it in the class. m_window has no
// value until the last statement, so nothing that runs earlier in the constructor may use it.
AcadApplication::AcadApplication(AcadRelease release, QString programPath, const QString& journalFile, QObject* parent)
    : QObject(parent),
      m_release(std::move(release)),
      m_programPath(std::move(programPath)),
      m_registry(m_release, QFileInfo(m_programPath).absolutePath()),
      m_journal(new Journal(journalFile, this)),
      m_documents(new AcadDocuments(this)),
      m_arx({QStringLiteral("acadapp.arx")}) {
  if (m_release.number == 14) m_preferences = new AcadPreferences14(this, this);
  else m_preferences = new AcadPreferences(this, this);
  m_registry.activeProfile(); // makes sure a profile exists
  m_documents->createUnnamed();
  m_window = new StandinWindow(this);
}

// Deleted here, the window goes while the members of this object still exist.
AcadApplication::~AcadApplication() { delete m_window; }

// Each member that calls this returns right after it, so nothing more of the failed call is
// carried out.
void AcadApplication::raise(const QString& description, qint64 code) {
  automation::raiseError(QStringLiteral("AutoCAD"), description, code);
}

void AcadApplication::raiseBadIndex(const QVariant& index) {
  raise(QStringLiteral("Der Index %1 liegt außerhalb des Bereichs.").arg(index.toString()), kBadIndex);
}

QString AcadApplication::caption() const {
  const AcadDocument* active = m_documents->active();
  return active ? m_release.productName + QStringLiteral(" - [") + active->name() + QLatin1Char(']') : m_release.productName;
}

QString AcadApplication::supportPath() const {
  // An unsaved path wins over the saved one, but only for the profile it was set under; after a
  // change of profile the lookup uses the other name.
  const auto unsaved = m_unsavedSupportPaths.constFind(m_registry.activeProfile());
  return unsaved != m_unsavedSupportPaths.cend() ? *unsaved : m_registry.setting(AcadRegistry::kSupportPath);
}

void AcadApplication::setSupportPath(const QString& path) {
  if (m_forgetsSupportPath) m_unsavedSupportPaths.insert(m_registry.activeProfile(), path);
  else m_registry.setSetting(AcadRegistry::kSupportPath, path);
}

int AcadApplication::sdi() const {
  if (m_release.number == 14) return 1;
  // A missing or non-numeric setting converts to 0, which means several drawings.
  return m_registry.setting(AcadRegistry::kSdi).toInt();
}

// Sets *error only when it returns false, and then the setting is unchanged; error must not be
// null. The open drawings matter only for values other than 0: with two drawings open, 1 is
// refused and 0 is accepted.
bool AcadApplication::setSdi(int value, QString* error) {
  if (m_release.number == 14) {
    *error = QStringLiteral("AutoCAD R14 arbeitet immer mit einer Zeichnung; SDI kann nicht gesetzt werden.");
  } else if (value < 0 || value > 3) {
    *error = QStringLiteral("SDI kennt nur die Werte 0 bis 3.");
  } else if (value != 0 && m_documents->list().size() > 1) {
    *error = QStringLiteral("SDI kann nicht gesetzt werden, solange mehrere Zeichnungen offen sind.");
  } else {
    m_registry.setSetting(AcadRegistry::kSdi, QString::number(value));
    emit changed();
    return true;
  }
  return false;
}

bool AcadApplication::receiveCommand(const QString& command, AcadDocument* target, QString* refusal) {
  // The length is checked before the line is split or recorded, so a refused line leaves no trace
  // in the journal. refusal may be null, as it is for the DDE service.
  if (command.size() > kMaxCommandLine) {
    if (refusal)
      *refusal = QStringLiteral("Die Befehlszeile ist %1 Zeichen lang; AutoCAD nimmt höchstens %2 Zeichen an. "
                                "Ich habe sie weder ausgeführt noch aufgezeichnet.")
                     .arg(command.size())
                     .arg(kMaxCommandLine);
    return false;
  }
  const QStringList inputs = commandInputs(command);
  // Recorded before anything is interpreted, and also when no drawing is open to take the inputs.
  // Inputs that are not LISP go no further than the journal.
  m_journal->append(command, inputs);
  if (AcadDocument* d = target ? target : m_documents->active())
    for (const QString& input : inputs)
      if (isLispInput(input)) d->interpret(input);
  emit changed();
  return true;
}

// ---------------------------------------------------------------- members

QString AcadApplication::NAME() { return m_gate.admit() ? QStringLiteral("AutoCAD") : QString(); }
QString AcadApplication::FULLNAME() { return m_gate.admit() ? winpath::toWindows(m_programPath) : QString(); }

QString AcadApplication::PATH() {
  return m_gate.admit() ? winpath::toWindows(QFileInfo(m_programPath).absolutePath()) : QString();
}

QString AcadApplication::VERSION() { return m_gate.admit() ? m_release.versionText() : QString(); }
QString AcadApplication::CAPTION() { return m_gate.admit() ? caption() : QString(); }

// A refused call gives an invalid value, which differs from the 0 of a hidden window.
QVariant AcadApplication::VISIBLE() {
  if (!m_gate.admit()) return {};
  return m_window->isVisible() ? -1 : 0;
}

void AcadApplication::setVISIBLE(const QVariant& visible) {
  const bool admitted = m_gate.admit();
  // Called for a refused call as well, which is why the gate's answer is kept in a variable and
  // tested only afterwards.
  m_gate.passNextRead();
  if (!admitted) return;
  if (!visible.isValid()) return raise(QStringLiteral("VISIBLE erwartet einen Wahrheitswert."), kInvalidArg);
  const bool on = visible.typeId() == QMetaType::QString ? visible.toBool() : visible.toDouble() != 0.0;
  if (on) {
    m_window->show();
    m_window->raise();
  } else {
    m_window->hide();
  }
}

// winId makes the native window if there is none yet, so a client gets an id even before the
// window has been shown.
qint64 AcadApplication::HWND() { return m_gate.admit() ? qint64(m_window->winId()) : 0; }

int AcadApplication::WINDOWSTATE() {
  if (!m_gate.admit()) return 0;
  // Asked first, because a window can be minimised and maximised at once in Qt; such a window
  // counts as minimised.
  if (m_window->isMinimized()) return Minimized;
  return m_window->isMaximized() ? Maximized : Normal;
}

void AcadApplication::setWINDOWSTATE(int state) {
  const bool admitted = m_gate.admit();
  m_gate.passNextRead();
  if (!admitted) return;
  switch (state) {
  case Normal: m_window->showNormal(); break;
  // Returns at once, so that the minimised window is not raised and activated below.
  case Minimized: m_window->showMinimized(); return;
  case Maximized: m_window->showMaximized(); break;
  default: return raise(QStringLiteral("WINDOWSTATE kennt nur 1 (normal), 2 (minimiert) und 3 (maximiert)."), kInvalidArg);
  }
  m_window->raise();
  m_window->activateWindow();
}

QObject* AcadApplication::APPLICATION() { return m_gate.admit() ? this : nullptr; }
QObject* AcadApplication::ACTIVEDOCUMENT() { return m_gate.admit() ? m_documents->active() : nullptr; }
QObject* AcadApplication::DOCUMENTS() { return m_gate.admit() ? m_documents : nullptr; }
QObject* AcadApplication::PREFERENCES() { return m_gate.admit() ? m_preferences : nullptr; }

void AcadApplication::QUIT() {
  // Only signals. The handler in the main program takes the servers down, hides the window and
  // ends the event loop 100 ms later, which leaves time for the answer to this call.
  if (m_gate.admit()) emit quitRequested();
}

void AcadApplication::LOADARX(const QString& file) {
  if (!m_gate.admit()) return;
  const QString name = arxFileName(file);
  if (name.isEmpty()) return raise(QStringLiteral("LOADARX erwartet den Namen einer ARX-Anwendung."), kInvalidArg);
  // Loading an application again is no error and adds no second entry: with "raster.arx" in the
  // list, "C:\cad\RASTER" changes nothing.
  for (const QString& loaded : m_arx)
    if (sameArx(loaded, name)) return;
  m_arx.append(name);
  m_window->showStatus(QStringLiteral("ARX geladen: ") + name);
}

void AcadApplication::UNLOADARX(const QString& name) {
  if (!m_gate.admit()) return;
  const QString file = arxFileName(name);
  for (qsizetype i = 0; i < m_arx.size(); ++i) {
    // An empty name matches no entry and so ends in the error below. takeAt changes the list being
    // walked, so the loop has to end right after it.
    if (!file.isEmpty() && sameArx(m_arx[i], file)) {
      m_window->showStatus(QStringLiteral("ARX entladen: ") + m_arx.takeAt(i));
      return;
    }
  }
  raise(QStringLiteral("Die Anwendung \"%1\" ist nicht geladen.").arg(name), kInvalidArg);
}

QStringList AcadApplication::LISTARX() { return m_gate.admit() ? m_arx : QStringList(); }

void AcadApplication::ZOOMEXTENTS() {
  if (m_gate.admit()) m_window->showStatus(QStringLiteral("Zoom Grenzen"));
}

QObject* AcadApplication::GETINTERFACEOBJECT(const QString& progId) {
  if (!m_gate.admit()) return nullptr;
  const QString wanted = m_release.number == 16 ? QStringLiteral("AutoCADMap.Application.2")
                         : m_release.number == 15 ? QStringLiteral("AutoCADMap.Application.1")
                                                  : QString();
  // The test for an empty name is needed: releases other than 15 and 16 have no Map object, and an
  // empty ProgID would otherwise equal the empty name and be accepted.
  if (wanted.isEmpty() || progId.trimmed().compare(wanted, Qt::CaseInsensitive) != 0) {
    raise(QStringLiteral("Problem beim Laden der Anwendung: %1").arg(progId), -2147221005 /* CO_E_CLASSSTRING */);
    return nullptr;
  }
  // Made once; later calls hand out the same object.
  if (!m_map) m_map = new AcadMapApplication(this);
  return m_map;
}

QList<AcadEntity*> AcadApplication::pick(AcadDocument* document) {
  const QList<AcadEntity*>& entities = document->modelSpace()->entities();
  // Tests whether a selection was prepared, not whether it holds anything: a prepared empty list
  // picks nothing and opens no dialog.
  if (!m_pick) return PickDialog::ask(m_window, entities);
  QList<AcadEntity*> picked;
  for (const QString& handle : *m_pick)
    if (AcadEntity* e = document->modelSpace()->find(handle)) picked.append(e);
  // A prepared selection serves one pick; the next one asks the user again.
  m_pick.reset();
  return picked;
}

AcadEntity* AcadApplication::pickOne(const QList<AcadEntity*>& candidates, const QString& prompt,
                                     const std::function<QString(const EntityData&)>& note) {
  if (!m_pick) return PickDialog::askOne(m_window, candidates, prompt, note);
  // Copied before the reset, which destroys the list. The selection is used up even if none of its
  // handles is a candidate.
  const QStringList handles = *m_pick;
  m_pick.reset();
  // The order of the handles decides, not that of the candidates: prepared "2B", "1A" with
  // candidates 1A and 2B gives 2B. Blanks around a prepared handle and its case do not matter.
  for (const QString& handle : handles)
    for (AcadEntity* e : candidates)
      if (e->data().handle.compare(handle.trimmed(), Qt::CaseInsensitive) == 0) return e;
  return nullptr;
}

// Replaces a selection that was prepared earlier and not yet used.
void AcadApplication::STANDINPICK(const QStringList& handles) { m_pick = handles; }

// As these controls do not ask the gate, a test can read or clear the journal while other calls
// are being refused.
void AcadApplication::STANDINREFUSE(int calls) { m_gate.refuse(calls); }
void AcadApplication::STANDINDELAY(int ms) { m_gate.setDelay(ms); }
QStringList AcadApplication::STANDINJOURNAL() { return m_journal->lines(); }
QStringList AcadApplication::STANDININPUTS() { return m_journal->inputs(); }
void AcadApplication::STANDINCLEARJOURNAL() { m_journal->clear(); }

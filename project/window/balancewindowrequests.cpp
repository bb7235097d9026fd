// The CAD side's requests that show a balance (the balance window and the
// object list of its tables) and start the Topobase exchange.
//
// The balance window (WDTAFLBIL) and the object list (WEXPLOBJTOP) are
// windows of their own beside AutoCAD, built by class name; the window holds
// one of each and replaces it on the next request. The Topobase export
// dialog and CreateTBDWT come from the exchange library, loaded by name.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "acad/acadglobals.h"
#include "acad/acadsendcommand.h"
#include "balance/createobjektdb.h"
#include "frame/globals/globals.h"
#include "frame/globals/optionallibrary.h"
#include "frame/globals/services.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_std/mydir.h"
#include "platform/automation/dispatcher.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "project/window/wdtapm.h"

namespace {

QString text(const QVariant& value) { return value.isValid() ? value.toString() : QString(); }

const QString kTopobaseCaption = QStringLiteral("Topobase");

// Builds the window class `name` with `args` and `owner`, or tells the user
// that the command is not there when no such class is registered.
QWidget* buildWindow(const QString& name, const QVariantList& args, QWidget* owner = nullptr) {
  if (QWidget* window = ui::createWindowClass(name, owner, args)) return window;
  ui::dispatchEvent(owner, name);
  return nullptr;
}

// Shows a window through its own SHOW when it has one.
void showWindow(QWidget* window) {
  if (!ui::invokeMethod(window, QStringLiteral("SHOW"))) window->show();
}

int loopLevel() { return QThread::currentThread()->loopLevel(); }

// Deletes `window` once the event loop runs no deeper than `level` again,
// that is once the dialog it waits in has returned.
void deleteAtLevel(QWidget* window, int level) {
  QTimer::singleShot(50, window, [window, level] {
    if (loopLevel() > level) deleteAtLevel(window, level);
    else window->deleteLater();
  });
}

} // namespace

void WDTAPM::releaseBalanceWindow() {
  QPointer<QWidget> window = m_balanceWindow;
  m_balanceWindow = nullptr;
  if (!window) return;
  // A request served while the window waits in a modal dialog of its own
  // (its event loop runs deeper than when it was built) must not pull it
  // from under that dialog: it is hidden, and goes when the dialog is done.
  // Otherwise it goes at once and lets go of its tables (once a client's
  // call of it that waits in a box has answered).
  if (loopLevel() <= m_balanceWindowLevel) {
    automation::deleteWhenNoHandlerRuns(window);
    return;
  }
  window->hide();
  deleteAtLevel(window, m_balanceWindowLevel);
}

bool WDTAPM::anyBalanceTable(const QString& name) const {
  // A name with a folder in it names no balance of the project's folder.
  if (balanceNameLeavesFolder(name, QString())) return false;
  for (const char* kind : {"FL_", "LI_", "ME_"})
    if (QFile::exists(winpath::toNative(S_PFAD() + QString::fromLatin1(kind) + name + QStringLiteral(".DBF"))))
      return true;
  return false;
}

void WDTAPM::endObjectList() {
  if (!m_objectList) return;
  QPointer<QWidget> window = m_objectList;
  m_objectList = nullptr;
  if (!ui::invokeMethod(window, QStringLiteral("ENDWINDOW"))) window->close();
  if (window) automation::deleteWhenNoHandlerRuns(window); // a client's call of it may wait in a box
}

void WDTAPM::SHOWOBJLIST(const QVariant& name) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: ShowObjList ") + text(name));
  if (text(name).isEmpty()) {
    ui::messageBox({nullptr, QStringLiteral("Objektliste"), QStringLiteral("Kein Dateiname für Objektliste angegeben!")});
    return;
  }
  if (!anyBalanceTable(text(name))) return;
  endObjectList();
  m_objectList = buildWindow(QStringLiteral("WEXPLOBJTOP"), {S_PFAD(), text(name)});
  if (m_objectList) showWindow(m_objectList);
}

int WDTAPM::SHOWFLBIL(const QVariant& name) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: ShowFlBil ") + text(name));
  if (text(name).isEmpty()) {
    ui::messageBox({nullptr, QStringLiteral("Bilanz"), QStringLiteral("Kein Dateiname für Bilanz angegeben!")});
    return 0;
  }
  if (!anyBalanceTable(text(name))) return 0;
  releaseBalanceWindow();
  // The area table's path, also when only the length or quantity table is
  // there: the balance window finds those from it. On top of other windows.
  m_balanceWindowLevel = loopLevel();
  m_balanceWindow = buildWindow(QStringLiteral("WDTAFLBIL"), {S_PFAD() + QStringLiteral("FL_") + text(name) + QStringLiteral(".DBF"), true});
  if (m_balanceWindow) showWindow(m_balanceWindow);
  return 0;
}

void WDTAPM::HIDEFLBIL() {
  if (m_balanceWindow) m_balanceWindow->hide();
}

void WDTAPM::REFRESHFLBIL() {
  if (m_balanceWindow) showWindow(m_balanceWindow);
}

void WDTAPM::WRITE2TB() {
  void* library = LOADOPTIONALLIBRARY(kTopobaseLibrary, kTopobaseCaption);
  if (!library) return;
  const QString password = GETTBPASSWORT();
  if (password.trimmed().isEmpty()) return;
  // The shell window (the project window's owner) owns the export dialog;
  // the modal dialog is gone when its SHOW returns (it deletes itself on close).
  QPointer<QWidget> dialog = buildWindow(QStringLiteral("wdlgTBExport"), {password, gcDBKPath}, m_shell);
  if (!dialog) return;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  showWindow(dialog);
  if (!dialog) return;
  dialog->raise();
  dialog->activateWindow();
}

void WDTAPM::TBDWT() {
  void* library = LOADOPTIONALLIBRARY(kTopobaseLibrary, kTopobaseCaption);
  using CreateTBDWTFunction = void (*)(const char*);
  if (auto create = reinterpret_cast<CreateTBDWTFunction>(OPTIONALLIBRARYFUNCTION(library, "CreateTBDWT")))
    create(gcGFKPath.toUtf8().constData());
  else if (library)
    MISSINGFILEWARNING(kTopobaseCaption, kTopobaseLibrary + QStringLiteral(": CreateTBDWT"));
}

bool WDTAPM::CREATETBPROTOTYP() {
  QString folder = gcGFKPath;
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  const int answer = ui::messageBox({nullptr, QStringLiteral("TB-Civitect Prototyp-Zeichnung erstellen"),
                                     QStringLiteral("Diese Funktion öffnet\r\nsämtliche Zeichnungen aus dem Verzeichnis ") +
                                         folder +
                                         QStringLiteral("\r\nund fügt diese als Block in die aktuelle Zeichnungsdatenbank ein!"),
                                     ui::BoxIcon::Information, ui::BoxButtons::OkCancel});
  if (answer != ui::IDOK) return false;

  const QList<QVariantList> drawings = MyDir(folder + QStringLiteral("*.DWG"));
  // The first error ends the series: nothing more is inserted and the
  // drawing is not saved.
  const auto fail = [](const automation::Error& error) {
    LOGGING(QStringLiteral("TB-Prototyp-Zeichnung abgebrochen: ") + error.description);
    return false;
  };
  // With its folder, so that AutoCAD need not find it along its support
  // path. A drawing whose name no LISP string carries stops the series
  // before anything is sent.
  QStringList paths;
  for (const QVariantList& entry : drawings) paths << folder + entry.value(0).toString();
  QString refused;
  const std::optional<QStringList> quoted = lispStrings(paths, &refused);
  if (!quoted) {
    ui::warningBox(nullptr, QStringLiteral("TB-Civitect Prototyp-Zeichnung erstellen"),
                   QStringLiteral("Ich füge keine der Zeichnungen ein:\r\n") + refused);
    return false;
  }
  const automation::Result document = goAcad.get(QStringLiteral("ACTIVEDOCUMENT"));
  if (!document.ok()) return fail(*document.error);
  const automation::Object active = automation::Object::from(document.value);
  for (const QString& path : *quoted) {
    const QString line = QStringLiteral("(Command \"_insert\" ") + path +
                         QStringLiteral(" \"0,0,0\" 1 1 0 \"\" \"\" \"\" \"\" \"\" \"\") ");
    if (const automation::Result sent = active.invoke(QStringLiteral("SENDCOMMAND"), {line}); !sent.ok())
      return fail(*sent.error);
  }
  if (const automation::Result saved = active.invoke(QStringLiteral("SAVE")); !saved.ok()) return fail(*saved.error);
  return false;
}

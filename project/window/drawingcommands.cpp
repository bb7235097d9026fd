// Opening and creating drawings from the drawings page: PB_BEARBEITEN opens
// the selected drawing or the start file by its type (DWG and any other
// file opened, DXF read into a new drawing and saved as DWG, TCD handed to
// the add-on's own open command; a DXF or TCD whose path no AutoLISP string
// carries is not opened, and a box says why), PB_NEU makes a new drawing
// from the start-drawing dialog, LOADRASTER loads the raster add-on the user
// chose.
#include <algorithm>

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

#include "acad/acadcalls.h"
#include "acad/acaddrawing.h"
#include "acad/acadglobals.h"
#include "acad/acadguard.h"
#include "acad/acadsendcommand.h"
#include "acad/acadstart.h"
#include "acad/acadsupportpath.h"
#include "acad/wdlgacadstart.h"
#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "lib/cv_acad/acadwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/automation/dispatcher.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/errortext/controltext.h"
#include "project/window/projectfilecopy.h"
#include "project/window/tab_zeichn.h"
#include "platform/errortext/engineerror.h"

namespace {

const QString kCaption = QStringLiteral("Zeichnung bearbeiten!");

void startFailed(QWidget* owner, const QString& description) {
  ui::warningBox(owner, kCaption,
                 QStringLiteral("Beim Start der Zeichnung ist ein Fehler aufgetreten.\r\n(") + description +
                     QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe erwartet und \r\n"
                                    "versuchen Sie den Start der Zeichnung erneut!"));
}

// "C:\P\" + "A.DWG", with a start file that names a folder of its own kept.
bool isAbsoluteWindowsPath(const QString& path) {
  return (path.size() > 1 && path[1] == QLatin1Char(':')) || path.startsWith(QLatin1Char('\\')) ||
         path.startsWith(QLatin1Char('/'));
}

// The current drive and folder, as the Windows form "C:\A\B".
QString currentFolder() {
  QString dir = winpath::currentDir();
  if (dir.endsWith(QLatin1Char('\\')) && dir.size() > 3) dir.chop(1);
  return dir;
}

// The file type of `path` as the opening command tells DWG, DXF and TCD
// apart: the upper-cased suffix of its file name from the last dot on
// (".DXF" for C:\P\plan.dxf, "" for a name without one). A dot in a folder
// or earlier in the name does not count.
QString suffixOf(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const qsizetype folder = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  return dot > folder ? path.mid(dot).toUpper() : QString();
}

// Runs `body`; an error of AutoCAD or of the program is reported with the
// opening command's warning.
template <typename F>
void underErrorHandler(QWidget* owner, F&& body) {
  try {
    body();
  } catch (const AcadError& e) {
    startFailed(owner, e.error.description);
  } catch (const std::exception& e) {
    startFailed(owner, errortext::exceptionText(e));
  }
}

} // namespace

void TAB_ZEICHN::LOADRASTER() {
  if (RegistryReadInt(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("Zusatz-Rasterladen")) != 1) return;
  const QString program = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("Zusatz-Rasterprogramm"));
  QString arx;
  if (program.contains(QLatin1String("Autodesk")))
    arx = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("Zusatz-CADOverlay"));
  else if (program.contains(QLatin1String("Tessel")))
    arx = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("Zusatz-CADRaster"));
  // No add-on named: nothing to load.
  if (arx.trimmed().isEmpty()) return;
  arx.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  ACADCOMMAND(QStringLiteral("LOADARX"), {arx});
}

void TAB_ZEICHN::PB_BEARBEITEN() {
  CHANGEWORKPATH(m_pfad);
  QString path;
  const QString start = m_startFile.trimmed();
  const QString startPath = start.isEmpty() ? QString()
                            : isAbsoluteWindowsPath(start) ? start
                                                           : currentFolder() + QLatin1Char('\\') + start;
  if (!start.isEmpty() && QFileInfo(winpath::toNative(startPath)).isFile()) {
    path = startPath;
    m_startFile.clear();
  } else if (m_hasSelection) {
    path = currentFolder() + QLatin1Char('\\') + m_selectedName;
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
  }
  // A drawing read by a command line goes into it as a LISP string: one
  // whose name no LISP string carries is not opened, and AutoCAD is not
  // even started for it.
  const bool tcd = suffixOf(path) == QLatin1String(".TCD");
  QString refused;
  const std::optional<QString> quoted = tcd || suffixOf(path) == QLatin1String(".DXF")
                                            ? lispString(tcd ? QStringLiteral("ropenex&") + path : path, &refused)
                                            : std::optional<QString>(QString());
  if (!quoted) {
    ui::warningBox(this, kCaption,
                   QStringLiteral("Ich kann die Zeichnung %1 nicht öffnen:\r\n").arg(visibleText(path)) + refused);
    RESTOREWORKPATH();
    return;
  }
  // Without AutoCAD every further call would wait for it in vain: the
  // start has said why it failed, and the command ends.
  if (!CHKOLEOPEN() && !ACADSTART()) {
    RESTOREWORKPATH();
    return;
  }
  if (path.isEmpty()) {
    ui::warningBox(this, kCaption, QStringLiteral("Bitte wählen Sie erste eine Zeichnung aus."));
  } else {
    LOGGING(QStringLiteral("Öffnen von ") + path);
    underErrorHandler(this, [&] {
      LOADRASTER();
      ACADSETPROP(QStringLiteral("VISIBLE"), true);
      const QString suffix = suffixOf(path);
      if (suffix == QLatin1String(".TCD")) {
        // The add-on's own open command; whatever it answers is ignored.
        try {
          ACADSENDCOMMAND(QStringLiteral("(command ") + *quoted + QStringLiteral(") "));
        } catch (...) {
        }
        path.replace(QLatin1String(".TCD"), QLatin1String(".DWG"));
      } else if (suffix == QLatin1String(".DXF")) {
        QString target = path.toUpper();
        target.replace(target.size() - suffix.size(), suffix.size(), QStringLiteral(".DWG"));
        // A drawing of that name is not overwritten without asking.
        const QString targetNative = winpath::toNative(target);
        if (QFileInfo(targetNative).isFile() && !askOverwrite(this, targetNative, winpath::toNative(path))) return;
        ACADNEW(QString());
        ACADSENDCOMMAND(QStringLiteral("(command \"_dxfin\" ") + *quoted + QStringLiteral(") "));
        path.replace(QLatin1String(".DXF"), QLatin1String(".DWG"));
        ACADSENDCOMMAND(QStringLiteral("(command \"_zoom\" \"_e\") "));
        ACADCOMMAND(QStringLiteral("SAVEAS"), {target});
        ACADSENDCOMMAND(QStringLiteral("global "));
      } else {
        ACADOPEN(path, QString());
      }
      ACADSHOW();
      ACADSENDCOMMAND(QStringLiteral("cv "));
    });
  }
  RESTOREWORKPATH();
  SETACADCAPTION(QStringLiteral("[") + path + QStringLiteral("]"));
  resync();
}

void TAB_ZEICHN::PB_NEU() {
  QWidget* project = OWNER();
  if (project) automation::putProperty(project, QStringLiteral("LDWGSTART"), true);
  {
    WDLGACADSTART dialog(project ? project : this);
    dialog.setZEICHNUNGSNAME(QStringLiteral("ZEICHNG"));
    dialog.SHOW();
    QString name = dialog.ZEICHNUNGSNAME().trimmed();
    bool confirmed = dialog.RESULT() == 1;
    // A name with a folder or a control character is refused, and so is one
    // the drawing table cannot record (it would take no notes): nothing is
    // created, AutoCAD is not asked.
    QString refusal = fileNameRefusal(name);
    QString refused = name; // as the box names it: as typed, or as the table would record it
    if (!name.right(4).toUpper().endsWith(QLatin1String(".DWG"))) name += QStringLiteral(".DWG");
    if (refusal.isEmpty()) {
      refusal = noteRefusal(name);
      refused = name;
    }
    if (confirmed && !refusal.isEmpty()) {
      ui::warningBox(this, QStringLiteral("Neue Zeichnung"),
                     QStringLiteral("Die Zeichnung ") + visibleText(refused) +
                         QStringLiteral(" kann ich nicht anlegen:\r\n") + refusal);
      confirmed = false;
    }
    const QString path = m_pfad + name;
    if (confirmed && (CHKOLEOPEN() || ACADSTART())) {
      CHANGEWORKPATH(m_pfad);
      bool prototype = false;
      if (project) prototype = automation::getProperty(project, QStringLiteral("LPROTOTYP")).value.toBool();
      const QString templateFile = prototype ? dialog.PROTOTYP() : QString();
      const bool created = ACADOPEN(path, templateFile);
      underErrorHandler(this, [&] {
        LOADRASTER();
        // Maximised and in front, through AutoCAD's own object.
        const quint64 handle = ACADHANDLE();
        if (handle != 0) {
          showAcadWindow(handle, true, goAcad);
          setAcadForegroundWindow(handle, goAcad);
        }
        ACADSENDCOMMAND(QStringLiteral("cv "));
        if (created) ACADSENDCOMMAND(QStringLiteral("global "));
      });
      RESTOREWORKPATH();
    }
  }
  if (project) automation::putProperty(project, QStringLiteral("LDWGSTART"), false);
  resync();
}

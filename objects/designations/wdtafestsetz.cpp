/*
 * Gives one table a grid and form window and links its current record to the drawing. The table
 * server is created with the window and becomes its child, so deleting the window also frees the
 * table. Opening goes through openDesignationsWindow, which sets the work folder, checks that the
 * table is in use and only then shows the window; the registered class name leads to the same
 * function.
 */
#include "objects/designations/wdtafestsetz.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

#include "acad/acadsendcommand.h"
#include "frame/globals/paths.h"
#include "lib/cv_server/dbfestsetz.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"

WDTAFESTSETZ::WDTAFESTSETZ(STANDARDSHELLWINDOW* owner)
    : CVDATAWINDOW(owner, QStringLiteral("CVNT"), false, new dbFestsetz(QStringLiteral("CVNT"), true)) {
  setObjectName(QStringLiteral("WDTAFESTSETZ"));
  // the window owns its table server
  if (SERVER()) SERVER()->setParent(this);
  setWindowTitle(QStringLiteral("Civitect - Objekte vewalten"));
}

void WDTAFESTSETZ::VIEWAS(int view) {
  CVDATAWINDOW::VIEWAS(view); // writes the pending edit first, telling a refused lock
  // The extra notification is sent only for the grid and after the base class has switched views,
  // because BROWSER() has to exist by then.
  if (view == BROWSEVIEW && BROWSER() && SERVER()) NOTIFY(DataSource::NOTIFYRECORDCHANGE, 0);
}

// A record that cannot be written is told once; its edits go with the window.
bool WDTAFESTSETZ::QUERYCLOSE() {
  if (!writePendingEdit() && SERVER()) SERVER()->REFRESH();
  return true;
}

void WDTAFESTSETZ::closeEvent(QCloseEvent* event) {
  // The answer can be ignored because QUERYCLOSE returns true on both paths; the call matters for
  // writing or dropping the pending edit before the base class closes the window.
  QUERYCLOSE();
  CVDATAWINDOW::closeEvent(event);
}

std::optional<QString> WDTAFESTSETZ::showElementCommand(const QString& objId, QString* refusal) {
  const std::optional<QString> quoted = lispString(objId.trimmed(), refusal);
  if (!quoted) return std::nullopt;
  return QStringLiteral("(C:OBZEIG ") + *quoted + QStringLiteral(") ");
}

void WDTAFESTSETZ::DDEOBJZEIG() {
  // Without a server, or past the last record, the handle is empty and still goes through
  // showElementCommand, so lispString decides whether a command or the warning follows.
  const QString handle = SERVER() && !SERVER()->Eof() ? SERVER()->FieldGetTrim(QStringLiteral("OBJ_ID")) : QString();
  QString why;
  if (const std::optional<QString> line = showElementCommand(handle, &why)) ACADSENDCOMMAND(*line);
  else
    ui::warningBox(this, QStringLiteral("Elemente anzeigen"),
                   QStringLiteral("Ich kann das Element nicht in AutoCAD zeigen:\r\n") + why);
}

QWidget* openDesignationsWindow(QWidget* shell) {
  // Has to come before the constructor, which opens CVNT by its bare name.
  RESTOREWORKPATH();
  auto* owner = qobject_cast<STANDARDSHELLWINDOW*>(shell);
  auto* window = new WDTAFESTSETZ(owner);
  if (auto* table = qobject_cast<MyServer*>(window->SERVER()); !table || !table->USED()) {
    delete window;
    ui::warningBox(shell, QStringLiteral("Datenbank anzeigen"), QStringLiteral("Ich kann die Datei CVNT nicht öffnen!"));
    return nullptr;
  }
  window->VIEWAS(MyDataWindow::BROWSEVIEW);
  if (owner) owner->addChildWindow(window)->show();
  window->show();
  return window;
}

void registerDesignationsWindow() {
  ui::registerWindowClass(QStringLiteral("WDTAFESTSETZ"), [](QWidget* owner) { return openDesignationsWindow(owner); });
}

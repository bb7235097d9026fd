// Importing, assigning and deleting drawings, and the balance of a drawing,
// from the drawings page: LOADDWG and IMPORTDWG copy chosen DWG and DXF
// files into the drawings directory, DROP copies dropped files the same
// way, PBZUORDNEN attaches the selected drawing to the map project (one
// whose path no AutoLISP string carries is not: a box says why),
// PB_LOESCHEN deletes it, PBFLAECHE opens its area balance.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "acad/acadsendcommand.h"
#include "acad/acadstart.h"
#include "frame/globals/paths.h"
#include "lib/kv_server/valueconvert.h"
#include "lib/kv_std/resstrings.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "project/window/projectfilecopy.h"
#include "project/window/tab_zeichn.h"
#include "platform/errortext/systemerror.h"

void TAB_ZEICHN::LOADDWG() {
  QFileDialog dialog(this, GetResString(QStringLiteral("Zeichnungen importieren"), 61018));
  dialog.setNameFilters({QStringLiteral("AutoCAD-Zeichnungen (*.DWG *.dwg)"), QStringLiteral("AutoCAD-DXF-Datei (*.DXF *.dxf)")});
  dialog.selectNameFilter(dialog.nameFilters().first());
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted) return;
  QStringList files = dialog.selectedFiles();
  files.removeAll(QString());
  if (!files.isEmpty()) IMPORTDWG(files);
}

void TAB_ZEICHN::IMPORTDWG(const QStringList& sources) {
  copyIntoProjectDirectory(this, sources, m_pfad);
  resync();
}

void TAB_ZEICHN::DROP(const QStringList& files) {
  copyIntoProjectDirectory(this, files, m_pfad);
  resync();
}

void TAB_ZEICHN::PBZUORDNEN() {
  CHANGEWORKPATH(m_pfad);
  if (m_hasSelection) {
    const QString path = m_pfad + m_selectedName;
    QString refused;
    const std::optional<QString> quoted = lispString(path, &refused);
    if (!quoted) {
      ui::warningBox(this, QStringLiteral("Zeichnung zuordnen"),
                     QStringLiteral("Ich kann die Zeichnung %1 nicht dem Kartenprojekt zuordnen:\r\n").arg(visibleText(path)) +
                         refused);
      RESTOREWORKPATH();
      return;
    }
    ACADSETPROP(QStringLiteral("VISIBLE"), true);
    ACADSENDCOMMAND(QStringLiteral("(CV_MapAttach ") + *quoted + QStringLiteral(") "));
    ACADSENDCOMMAND(QStringLiteral("(command \"_mapwspace\" \"_on\") "));
    ACADSHOW();
  }
  RESTOREWORKPATH();
}

void TAB_ZEICHN::PB_LOESCHEN() {
  if (!m_hasSelection) return;
  const QString file = m_pfad + m_selectedName;
  const int answer = ui::yesNoBox(this, QStringLiteral("Zeichnung löschen"),
                                  QStringLiteral("Wollen Sie die Zeichnung\r\n") + file + QStringLiteral("\r\nwirklich löschen?"),
                                  ui::BoxIcon::Question, ui::IDNO);
  if (answer != ui::IDYES) return;
  QFile target(winpath::toNative(file));
  if (!target.remove())
    ui::warningBox(this, QStringLiteral("Zeichnung löschen"),
                   QStringLiteral("Ich konnte die Zeichnung ") + file + QStringLiteral(" nicht löschen!\r\n(") +
                       errortext::fileErrorText(target) + QStringLiteral(")"));
  CREATELISTVIEWITEMS();
  REFRESHDWGINFO();
}

void TAB_ZEICHN::PBFLAECHE() {
  if (!m_hasSelection) return;
  // The table the button test found: the name's extension .DWG made .DBF.
  QString name = dbUpper(m_selectedName);
  if (name.endsWith(QLatin1String(".DWG"))) name.replace(name.size() - 4, 4, QStringLiteral(".DBF"));
  const QString table = m_sPfad + QStringLiteral("FL_") + name;
  // The balance window, by class name with the shell window as owner; the
  // page keeps no reference to it.
  QWidget* project = OWNER();
  QWidget* shell = project ? project->window() : window();
  QWidget* balance = ui::createWindowClass(QStringLiteral("WDTAFLBIL"), shell, {table});
  if (!balance) {
    ui::dispatchEvent(shell, QStringLiteral("WDTAFLBIL")); // says that the command is not there
    return;
  }
  if (!ui::invokeMethod(balance, QStringLiteral("SHOW"))) balance->show();
}

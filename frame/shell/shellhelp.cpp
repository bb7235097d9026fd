// The shell's law-text, help and About commands.
#include <QCoreApplication>
#include <QFile>

#include "frame/about/getversion.h"
#include "frame/about/wdtainfo.h"
#include "frame/globals/globals.h"
#include "frame/help/lawtext.h"
#include "frame/shell/myshellwindow.h"
#include "frame/update/onlineupdate.h"
#include "platform/automation/automation.h"
#include "platform/report/report.h"
#include "platform/shell/shell.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

namespace {

// Opens the law text `base` of the SYS folder, the HTML Help file before the
// WinHelp one; without either, says which law is missing.
void openLaw(const QString& chm, const QString& hlp, const QString& caption, const QString& missing) {
  const QString sys = gcSYSPath;
  if (QFile::exists(winpath::toNative(sys + chm)))
    OPENLAWTEXT(chm);
  else if (QFile::exists(winpath::toNative(sys + hlp)))
    OPENLAWTEXT(hlp);
  else
    ui::infoBox(nullptr, caption, sys + QStringLiteral("\r\n") + missing);
}

} // namespace

void MYSHELLWINDOW::GESETZEBAUGB() {
  openLaw(QStringLiteral("BAUGB.CHM"), QStringLiteral("BAUGB.HLP"), QStringLiteral("BauGB"),
          QStringLiteral("Ich habe die Datei für das BauGB nicht gefunden!"));
}
void MYSHELLWINDOW::GESETZEBAUNVO() {
  openLaw(QStringLiteral("BauNVO.CHM"), QStringLiteral("BauNVO.HLP"), QStringLiteral("BauNVO"),
          QStringLiteral("Ich habe die Datei für die Baunutzungsverordnung nicht gefunden!"));
}
void MYSHELLWINDOW::GESETZEBNATSCHG() {
  openLaw(QStringLiteral("BNATSCHG.CHM"), QStringLiteral("BNATSCHG.HLP"), QStringLiteral("BNatSchG"),
          QStringLiteral("Ich habe die Datei für das Bundesnaturschutz-Gesetz nicht gefunden!"));
}
void MYSHELLWINDOW::GESETZEBBODSCHG() {
  openLaw(QStringLiteral("BBodSchG.CHM"), QStringLiteral("BBodSchG.HLP"), QStringLiteral("BBodSchG"),
          QStringLiteral("Ich habe die Datei für das BundesBodenschutz-Gesetz nicht gefunden!"));
}
void MYSHELLWINDOW::GESETZEBAUGBMASSNAHMENG() {
  openLaw(QStringLiteral("BAUGBMAS.CHM"), QStringLiteral("BAUGBMAS.HLP"), QStringLiteral("BauGBMas"),
          QStringLiteral("Ich habe die Datei für das BauGB-Massnahmen Gesetz nicht gefunden!"));
}

void MYSHELLWINDOW::CVNTDDEHLP() {
  // The program's folder as the system gives it, not upper-cased.
  QString folder = winpath::toWindows(QCoreApplication::applicationDirPath());
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  folder.replace(QStringLiteral("DBK"), QStringLiteral("HLP"));
  if (QFile::exists(winpath::toNative(folder + QStringLiteral("DDE.HLP"))))
    STARTWINHELP(folder, QStringLiteral("DDE"));
  else
    ui::infoBox(nullptr, QStringLiteral("DDE-Hilfe"), folder + QStringLiteral("DDE.HLP nicht gefunden!"));
}

void MYSHELLWINDOW::VEXA_INFO() { SHOWINFOWINDOW(this); }

void MYSHELLWINDOW::SHOWMEMORY() {
  ui::infoBox(this, QStringLiteral("Speicherinformationen"), memoryInformation());
}

void MYSHELLWINDOW::CHKFORUPDATE(bool showMessages) { ::CHKFORUPDATE(showMessages); }

// The Internet menu's web page and support mail, the point import

namespace {
const QString kHomepage = QStringLiteral("https://www.civitect.example/");
const QString kSupportMail = QStringLiteral("support@civitect.example");

QString programFolder() {
  QString folder = winpath::toWindows(QCoreApplication::applicationDirPath());
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  return folder;
}
} // namespace

void MYSHELLWINDOW::GOWWW() { shell::openUrl(kHomepage); }

QString MYSHELLWINDOW::supportNotes() const {
  const QString usr = QString(programFolder()).replace(QStringLiteral("DBK"), QStringLiteral("USR"));
  QString work = gcDBKPath;
  if (!work.endsWith(QLatin1Char('\\'))) work += QLatin1Char('\\');
  return QStringLiteral("Bitte beachten Sie folgende Hinweise: \r\n") +
         QStringLiteral("Machen Sie möglichst genaue Angaben, welche Arbeitsschritte Sie ausgeführt haben, \r\n") +
         QStringLiteral("bevor das Problem aufgetreten ist und welches Ziel Sie erreichen wollen.\r\n\r\n") +
         QStringLiteral("Senden Sie folgende Dateien als Anhang mit, falls Sie Fehlermeldungen im Programm erhalten:\r\n") +
         work + gcComputerName + QStringLiteral(".LOG") + QStringLiteral(" und ") + usr + QStringLiteral("FEHLER.TXT");
}

QString MYSHELLWINDOW::supportMailLink() {
  return QStringLiteral("mailto:") + kSupportMail +
         QStringLiteral("?subject=Support-Anfrage&body=Ich habe eine Frage zu Civitect Version: ") + GETVERSION();
}

void MYSHELLWINDOW::MAILTOSUPPORT() {
  ui::messageBox({this, QStringLiteral("Support-Email"), supportNotes(), ui::BoxIcon::Information});
  shell::openUrl(supportMailLink());
}

void MYSHELLWINDOW::PUNKTIMPORT() {
  const QString progId = QStringLiteral("TVPOINTS.APPLICATION");
  automation::Result bound = automation::getActiveObject(progId);
  if (!bound.ok()) bound = automation::createObject(progId);
  if (!bound.ok()) {
    ui::warningBox(this, QStringLiteral("Punkte importieren"),
                   QStringLiteral("Ich konnte das Programm für den Punktimport nicht starten!"));
    return;
  }
  // Held while the program runs, so that the point import stays up.
  m_pointImport = automation::Object::from(bound.value);
}

void MYSHELLWINDOW::PRINTCVNTSTRUCTURE() {
  const QString work = winpath::toNative(gcDBKPath);
  report::Report structure(this, winpath::resolveCase(work + QStringLiteral("/cvnt.rpt")), work,
                           {{QStringLiteral("structure"), QStringLiteral("structure.dbf"), QStringLiteral("structure.cdx")}});
  if (structure.isValid())
    structure.print(QStringLiteral("Objektprofil"), QStringLiteral("Objektprofil.prn"), QStringLiteral("Drucken"),
                    QStringLiteral("Drucke Aufbau der Objektprofil-Datenbank..."));
  else
    LOGGING(QStringLiteral("Objektdatenbankstruktur: ") + structure.errorString());
  structure.close();
}

#include "frame/reorg/reorg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_std/mydir.h"
#include "platform/automation/object.h"
#include "platform/ui/messagebox.h"
#include "platform/wholefile/wholefile.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

QString withBackslash(QString folder) {
  folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  return folder;
}

// A mask that stays below the base folder: no drive, no root, no share,
// no ".." component.
bool staysInside(const QString& mask) {
  QString m = mask;
  m.replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (m.startsWith(QLatin1Char('\\')) || (m.size() > 1 && m[1] == u':')) return false;
  const QStringList parts = m.split(QLatin1Char('\\'));
  return std::none_of(parts.begin(), parts.end(), [](const QString& p) { return p.trimmed() == QLatin1String(".."); });
}

// True when the native folder lies inside (or is) the base folder, links resolved.
bool below(const QString& nativeFolder, const QString& nativeBase) {
  const QString folder = QFileInfo(nativeFolder).canonicalFilePath();
  const QString base = QFileInfo(nativeBase).canonicalFilePath();
  return !folder.isEmpty() && !base.isEmpty() && (folder == base || folder.startsWith(base + QLatin1Char('/')));
}

// Deletes a file unless its table is open somewhere. POSIX lets a file in
// use be deleted, which would leave another workstation writing to an index
// nobody else sees; so a file whose table (same name, .DBF) is open in any
// process stays, as it would on Windows. Checked with the tables' own
// open-mode lock.
bool removeUnlessInUse(const QString& nativePath) {
  const QFileInfo info(nativePath);
  const QString table = winpath::resolveCase(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                                             QStringLiteral(".DBF"));
  if (!QFile::exists(table)) return QFile::remove(nativePath);
  const xbase::TableHold hold(QFile::encodeName(table).toStdString());
  return hold.held() && QFile::remove(nativePath);
}

void quitDesignationServer() {
  automation::Result bound = automation::getActiveObject(QStringLiteral("CVFSSERV.Application"));
  if (!bound.ok()) bound = automation::createObject(QStringLiteral("CVFSSERV.Application"));
  if (!bound.ok()) return;
  automation::Object::from(bound.value).invoke(QStringLiteral("QUIT"));
  QThread::msleep(1000);
}

// The counter "P_NR" := the highest project number + 1, unless it is already
// beyond (another workstation may have drawn numbers). The masks have just
// thrown the index files away, so the project table is read in file order,
// and the counter object builds its own index anew.
void repairProjectCounter(const QString& work) {
  const QString table = winpath::resolveCase(winpath::toNative(work + QStringLiteral("PROJEKTE.DBF")));
  if (!QFile::exists(table)) return;
  qlonglong highest = 0;
  {
    MyServer projects(table, true, false, QStringLiteral("DBFCDX"));
    if (!projects.USED()) return;
    projects.SETORDER(0);
    for (projects.GOTOP(); !projects.Eof(); projects.SKIP())
      highest = std::max(highest, projects.FIELDGET(QStringLiteral("P_NR")).toLongLong());
    projects.CLOSE();
  }
  const QString counterTable = winpath::resolveCase(winpath::toNative(work + QStringLiteral("AUTOINC.DBF")));
  if (!QFile::exists(counterTable)) return; // the start-up creates it with its seed
  DBAUTOINC counter(counterTable);
  counter.RAISECOUNTER(QStringLiteral("P_NR"), highest + 1);
  counter.CLOSE();
}

} // namespace

QString REORGANISEINDEXFILES(const QString& workFolder, const std::function<void(const QString&)>& status) {
  const QString work = withBackslash(workFolder);
  for (const char* mask : {"*.NTX", "*.CDX"}) {
    for (const QVariantList& entry : MyDir(work + QLatin1String(mask))) {
      const QString name = entry.value(0).toString();
      if (status) status(QStringLiteral("Lösche Indexdatei ") + name);
      removeUnlessInUse(winpath::toNative(work + name));
    }
  }
  // Whole or not at all: without it the indexes still in use stay, and the
  // caller says so.
  const wholefile::Result saved =
      wholefile::save(winpath::toNative(work) + QStringLiteral("/REORG.TXT"), "DBK\\*.NTX\r\nDBK\\*.CDX\r\n");
  return saved ? QString() : saved.error;
}

ReorgOutcome CHKREORG(const QString& workFolder) {
  ReorgOutcome outcome;
  const QString work = withBackslash(workFolder);
  const QString base = work.toUpper().replace(QStringLiteral("DBK\\"), QString());
  const QString control = winpath::toNative(work + QStringLiteral("REORG.TXT"));
  QFile file(control);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return outcome;
  outcome.ran = true;
  QString text = QString::fromLatin1(file.readAll()); // masks are plain Windows-1252 text
  file.close();
  // CR LF ends a line, and so does a lone LF or CR (files edited elsewhere);
  // "|" separates masks within a line.
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|[\r\n|]")));

  quitDesignationServer();

  const QString nativeBase = winpath::toNative(base);
  for (QString line : lines) {
    while (line.startsWith(QLatin1Char(' '))) line.remove(0, 1);
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    line.replace(QLatin1Char('/'), QLatin1Char('\\')); // either slash separates folders
    const qsizetype cut = line.lastIndexOf(QLatin1Char('\\'));
    const QString sub = cut >= 0 ? line.left(cut + 1) : QString();
    if (!staysInside(line) || !below(winpath::toNative(base + sub), nativeBase)) {
      outcome.refused << line; // the start-up logs it
      continue;
    }
    for (const QVariantList& entry : MyDir(base + line)) {
      const QString name = winpath::toNative(base + sub + entry.value(0).toString());
      if (removeUnlessInUse(name))
        outcome.deleted << name;
      else
        outcome.failed << name;
    }
  }
  // The counter before the control file goes: a start stopped in between
  // does it all again, rather than leave the counter below a project's number.
  repairProjectCounter(work);
  QFile::remove(control);

  if (!outcome.failed.isEmpty()) {
    QString message = QStringLiteral("Ich konnte nicht alle Daten für die Reorganisation entfernen!\r\n"
                                     "Bitte löschen Sie folgende Datei mit dem Windows-Explorer:\r\n");
    for (const QString& name : outcome.failed) message += name + QStringLiteral("\r\n");
    message += QStringLiteral("\r\nBitte beachten Sie, dass die Dateien nicht gelöscht werden können,\r\n"
                              "wenn sie von einem anderen Benutzer gerade verwendet werden.\r\n"
                              "Falls Sie sicher sind, dass dies nicht der Fall ist \r\n"
                              "oder Sie Civitect lokal installiert haben, überprüfen Sie bitte, \r\n"
                              "ob das Programm 'CVFSServ.EXE' noch aktiv ist und entfernen Sie es ggf. manuell\r\n"
                              "mit Hilfe des Windows-Taskmanagers aus dem Speicher!");
    ui::messageBox({nullptr, QStringLiteral("Datenreorganisation"), message, ui::BoxIcon::Error, ui::BoxButtons::Ok,
                    ui::IDOK});
  }
  return outcome;
}

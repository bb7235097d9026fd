#include "frame/globals/globals.h"

#include <QBrush>
#include <QFont>

#include "frame/globals/language.h"
#include "frame/globals/paths.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_std/inifilespec.h"
#include "lib/kv_std/kv_logfile.h"
#include "platform/winpath/winpath.h"

QString gcDBKPath;
QString gcSYSPath;
QString gcPRGPath;
QString gcGFKPath;
QString gcMNUPath;
QString gcWinPath;
QString gcWinSystemPath;
QString gcStartDrive;
QString gcStartDir;
QString gcComputerName;
std::shared_ptr<IniFileSpec> goIni;
std::unique_ptr<KV_LogFile> goLog;
std::shared_ptr<DBAUTOINC> goZaehler;
QWidget* ghAcadWindow = nullptr;
bool glFlBilOpen = false;

namespace {

QString sibling(const QString& name) {
  QString path = gcDBKPath;
  return path.replace(QStringLiteral("DBK"), name);
}

// The edit-field font the user chose in the settings: "2" Courier, "3" the
// font described in the INI file ([Fonts] EditFont: face, size and the words
// "bold", "italic", separated by commas). "1" and anything else: none, the
// controls keep the standard font.
void setEditFont() {
  const QString choice = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("Allgemein-EditFont"));
  if (choice == QLatin1String("2")) {
    QFont courier(QStringLiteral("Courier"), 10);
    courier.setStyleHint(QFont::TypeWriter);
    SetGlobal(QStringLiteral("EDITFONT"), courier);
  } else if (choice == QLatin1String("3")) {
    QFont font;
    const QStringList parts = goIni->GETSTRING(QStringLiteral("Fonts"), QStringLiteral("EditFont")).split(QLatin1Char(','));
    if (!parts.value(0).trimmed().isEmpty()) font.setFamily(parts.value(0).trimmed());
    if (const int size = parts.value(1).trimmed().toInt(); size > 0) font.setPointSize(size);
    for (const QString& word : parts.mid(2)) {
      if (word.trimmed().compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0) font.setBold(true);
      if (word.trimmed().compare(QLatin1String("italic"), Qt::CaseInsensitive) == 0) font.setItalic(true);
    }
    SetGlobal(QStringLiteral("EDITFONT"), font);
  }
}

// On Linux the "Windows folder" is the folder of the system's programs.
QString windowsFolder() { return winpath::toWindows(QStringLiteral("/usr/bin")); }

} // namespace

void INITGLOBALS(const QString& workingDirectory) {
  const QString work = MAKEABSOLUTEPATH(workingDirectory).toUpper();
  goIni = std::make_shared<IniFileSpec>(work + QStringLiteral("Civitect.INI"));
  SetGlobalObject(QStringLiteral("OINI"), goIni);

  gcComputerName = ComputerName();
  goLog.reset();
  if (goIni->GETINT(QStringLiteral("System"), QStringLiteral("Logging")) == 1)
    goLog = std::make_unique<KV_LogFile>(gcComputerName + QStringLiteral(".LOG"), true);

  gcDBKPath = work;
  LOGGING(QStringLiteral("Setze Verzeichnisvariable gcDBKPath: ") + gcDBKPath);
  const std::pair<QString*, const char*> siblings[] = {
      {&gcSYSPath, "SYS"}, {&gcPRGPath, "PRG"}, {&gcGFKPath, "GFK"}, {&gcMNUPath, "MNU"}};
  for (const auto& [global, name] : siblings) {
    *global = sibling(QString::fromLatin1(name));
    LOGGING(QStringLiteral("Setze Verzeichnisvariable gc%1Path: ").arg(QLatin1String(name)) + *global);
  }
  const QString dgm = sibling(QStringLiteral("DGM"));
  SetGlobal(QStringLiteral("CGFKPATH"), gcGFKPath);
  SetGlobal(QStringLiteral("CDBKPATH"), gcDBKPath);
  SetGlobal(QStringLiteral("CDGMPATH"), dgm);
  LOGGING(QStringLiteral("Setze Verzeichnisvariable gcDGMPath: ") + dgm);

  ghAcadWindow = nullptr;
  gcWinPath = MAKEABSOLUTEPATH(windowsFolder().left(256).trimmed());
  gcWinSystemPath = gcWinPath + QStringLiteral("SYSTEM32\\");
  gcStartDrive = winpath::currentDrive() + QStringLiteral(":\\");
  gcStartDir = QStringLiteral("\\") + winpath::currentDir().mid(3);

  // The counter table, with the project counter seeded at 1000.
  goZaehler = std::make_shared<DBAUTOINC>(gcDBKPath + QStringLiteral("AUTOINC.DBF"), true, false,
                                          QStringLiteral("DBFCDX"));
  // Looked at again under the table's lock, with the append: two
  // workstations starting at once add the counter once.
  if (goZaehler->USED() && !goZaehler->SEEKEXACT(QStringLiteral("P_NR")))
    goZaehler->underFileLock([] {
      if (goZaehler->SEEKEXACT(QStringLiteral("P_NR"))) return true;
      if (!goZaehler->APPEND()) return false;
      goZaehler->FIELDPUT(QStringLiteral("SEARCHKEY"), QStringLiteral("P_NR"));
      goZaehler->FIELDPUT(QStringLiteral("COUNTER"), 1000);
      return goZaehler->COMMITAPPEND();
    });
  SetGlobalObject(QStringLiteral("DBZAEHLER"), goZaehler);

  SetGlobal(QStringLiteral("GOBRUSHFOCUS"), QBrush(QColor(255, 255, 225)));
  SetGlobal(QStringLiteral("GOBRUSHNOTFOCUS"), QBrush(Qt::white));
  SetGlobal(QStringLiteral("GLEDITSELECTALL"), true);
  setEditFont();
}

void INITREGISTRY(const QString& defaultFilePath) {
  RegistryBatch defaults; // one write of the hive
  RegistryWrite(HKEY_CURRENT_USER, kProductKey, QStringLiteral("WorkDir"), defaultFilePath);
  if (RegistryReadString(HKEY_CURRENT_USER, kProductKey, QStringLiteral("StandardProfile")).isEmpty())
    RegistryWrite(HKEY_CURRENT_USER, kProductKey, QStringLiteral("StandardProfile"),
                  QStringLiteral("Civitect6").replace(QLatin1Char(' '), QLatin1Char('_')));
  if (RegistryReadString(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile")).isEmpty())
    RegistryWrite(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile"), QStringLiteral("Standard"));
  defaults.commit();
}

void DESTROYGLOBALS() {
  gcDBKPath.clear();
  goIni.reset();
  if (goZaehler) goZaehler->CLOSE();
  goZaehler.reset();
  gcLanguage.clear();
  if (goLog) {
    LOGGING(QStringLiteral("Ende..."));
    LOGGING(QString(50, QLatin1Char('*')));
    goLog->CLOSE();
    goLog.reset();
  }
  FREELANGUAGE();
  AxitGlobal();
}

void LOGGING(const QString& text) {
  if (goLog) goLog->WRITEDATETIME(gcComputerName + QLatin1Char('\t') + text);
}

void LOGBEFORESTART(const QString& workingDirectory, const QString& text) {
  const QString work = MAKEABSOLUTEPATH(workingDirectory);
  if (IniFileSpec(work + QStringLiteral("Civitect.INI")).GETINT(QStringLiteral("System"), QStringLiteral("Logging")) != 1)
    return;
  const QString computer = ComputerName();
  KV_LogFile(work + computer + QStringLiteral(".LOG"), true).WRITEDATETIME(computer + QLatin1Char('\t') + text);
}

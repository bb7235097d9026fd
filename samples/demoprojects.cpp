// demoprojects <work folder>: gives a freshly laid-out demo work folder its
// project table with three sample projects, each with its folders below
// <work folder>/../PROJEKTE/<name>/ (Zeichnungen, Raster, Sachdaten, Texte,
// Tabellen, Multimedia), and makes that projects folder the base folder of
// new projects (PROJEKT_PFAD) unless the user has one. scripts/run calls it
// once, when it lays the demo out.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTime>
#include <cstdio>

#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/winpath/winpath.h"
#include "project/database/pm_db.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: demoprojects <work folder>\n");
    return 2;
  }
  const QString work = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir::setCurrent(work);
  INITGLOBALS(winpath::toWindows(work));
  if (!CHKPROJEKTDB()) return 1;
  struct Demo {
    const char* name;
    const char* info;
  };
  const Demo demos[] = {
      {"Bebauungsplan Altstadt Nord", "Bebauungsplan für das Sanierungsgebiet nördlich des Marktplatzes."},
      {"Flächennutzungsplan 2030", "Neuaufstellung des Flächennutzungsplans der Gemeinde."},
      {"Gewerbegebiet Müllerstraße", "Erweiterung des Gewerbegebiets an der Müllerstraße, 2. Bauabschnitt."},
  };
  const std::pair<const char*, const char*> folders[] = {{"Z_PFAD", "Zeichnungen"}, {"R_PFAD", "Raster"},
                                                         {"S_PFAD", "Sachdaten"},   {"T_PFAD", "Texte"},
                                                         {"K_PFAD", "Tabellen"},    {"M_PFAD", "Multimedia"}};
  PM_DB table;
  for (const Demo& demo : demos) {
    if (table.SEEKEXACT(dbUpper(QString::fromUtf8(demo.name)))) continue;
    table.APPEND();
    table.P_NR(goZaehler->NEWID(QStringLiteral("P_NR")));
    table.P_NAME(QString::fromUtf8(demo.name));
    table.INFO(QString::fromUtf8(demo.info));
    for (const auto& [field, sub] : folders) {
      const QString folder = QDir(work).absoluteFilePath(QStringLiteral("../PROJEKTE/%1/%2").arg(QString::fromUtf8(demo.name), QLatin1String(sub)));
      QDir().mkpath(folder);
      table.FIELDPUT(QLatin1String(field), MAKEABSOLUTEPATH(winpath::toWindows(folder)));
    }
    table.FIELDPUT(QStringLiteral("FIRSTWRITE"), QDate::currentDate());
    table.FIELDPUT(QStringLiteral("FIRSTTIME"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    table.FIELDPUT(QStringLiteral("ERZEUGER"), ComputerName());
    table.FIELDPUT(QStringLiteral("ERZ_NAME"), GetWinUser());
    if (!table.COMMIT()) return 1;
  }
  table.CLOSE();
  if (RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("PROJEKT_PFAD")).isEmpty()) {
    const QString projects = QDir(work).absoluteFilePath(QStringLiteral("../PROJEKTE"));
    QDir().mkpath(projects);
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("PROJEKT_PFAD"),
                  MAKEABSOLUTEPATH(winpath::toWindows(QDir::cleanPath(projects))));
  }
  DESTROYGLOBALS();
  return 0;
}

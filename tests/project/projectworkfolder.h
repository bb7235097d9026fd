#pragma once
// A work folder with the table dictionary and the project table, and
// projects with their six folders below <tmp>/PROJEKTE/<name>/, as the tests
// of the project explorer, dialogs, wizard and archives use them. The test
// program defines CIVITECT_DICTIONARY.
#include <QDate>
#include <QDir>
#include <QTime>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/winpath/winpath.h"
#include "project/database/pm_db.h"
#include "tests/lib/kv_server/dictionaryfolder.h"

namespace projecttest {

struct Project {
  QString name;
  QString info;
  bool folders = true;         // create the six folders
  QString creator = QString(); // ERZEUGER; empty: this computer
};

class WorkFolder : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk);
    ASSERT_TRUE(CHKPROJEKTDB());
    projects = QDir(dbk).absoluteFilePath(QStringLiteral("../PROJEKTE"));
    QDir().mkpath(projects);
  }
  void TearDown() override { DESTROYGLOBALS(); }

  // The native folder of category `sub` of project `name`.
  QString folder(const QString& name, const QString& sub) const {
    return projects + QLatin1Char('/') + name + QLatin1Char('/') + sub;
  }

  // Appends the projects; returns their numbers.
  QList<qlonglong> addProjects(const QList<Project>& list) {
    QList<qlonglong> numbers;
    PM_DB table;
    const std::pair<const char*, const char*> fields[] = {{"Z_PFAD", "CAD"},      {"R_PFAD", "RASTER"},
                                                          {"S_PFAD", "SACHDAT"},  {"T_PFAD", "TEXTE"},
                                                          {"K_PFAD", "TABELLEN"}, {"M_PFAD", "MULTIMEDIA"}};
    for (const Project& p : list) {
      EXPECT_TRUE(table.APPEND());
      const qlonglong nr = goZaehler->NEWID(QStringLiteral("P_NR"));
      numbers << nr;
      table.P_NR(nr);
      table.P_NAME(p.name);
      table.INFO(p.info);
      for (const auto& [field, sub] : fields) {
        const QString native = folder(p.name, QLatin1String(sub));
        if (p.folders) QDir().mkpath(native);
        table.FIELDPUT(QLatin1String(field), MAKEABSOLUTEPATH(winpath::toWindows(native)));
      }
      table.FIELDPUT(QStringLiteral("ERZEUGER"), p.creator.isEmpty() ? ComputerName() : p.creator);
      table.FIELDPUT(QStringLiteral("LASTWRITE"), QDate(2026, 3, 14));
      table.FIELDPUT(QStringLiteral("LASTTIME"), QStringLiteral("10:15:00"));
      table.FIELDPUT(QStringLiteral("INFO_1"), QStringLiteral("frei ") + p.name.left(10));
      EXPECT_TRUE(table.COMMIT()) << table.lastError().toStdString();
    }
    return numbers;
  }

  // The trimmed names of the visible records, in record order.
  static QStringList projectNames() {
    QStringList names;
    PM_DB table;
    table.SETORDER(0);
    for (table.GOTOP(); !table.Eof(); table.SKIP()) names << table.FieldGetTrim(QStringLiteral("P_NAME"));
    return names;
  }

  QString dbk, projects;
};

} // namespace projecttest

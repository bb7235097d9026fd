// The start-up's table work killed at any of its file-changing calls (the
// kill harness): the index rebuild after a data reorganisation, with the
// project table among the tables, and the structure upgrade of profile
// tables with memos. After at most two starts every table opens with all
// its orders, and every record and memo is whole and as before or as after;
// every file put in place was on the disk before it took its name, and its
// folder after.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "balance/flbilindex.h"
#include "frame/globals/globals.h"
#include "frame/reorg/reorg.h"
#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/dbzeichn.h"
#include "lib/kv_server/dictionarysource.h"
#include "objects/tree/startupchecks.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "project/database/pm_db.h"
#include "tests/support/killharness.h"

namespace killtest = testsupport::killtest;

namespace {

QString workFolder(const QString& folder) { return folder + QStringLiteral("/DBK"); }

// The suite's dictionary in the work folder, its object table giving
// `defaults` to the fields named.
void writeDictionaryInto(const QString& dbk, const QMap<QString, QString>& defaults = {}) {
  QDir().mkpath(dbk);
  QFile source(QStringLiteral(CIVITECT_DICTIONARY));
  if (!source.open(QIODevice::ReadOnly)) throw std::runtime_error("no dictionary source");
  QList<DictionaryTable> tables;
  QString error;
  if (!parseDictionarySource(QString::fromUtf8(source.readAll()), tables, error))
    throw std::runtime_error(error.toStdString());
  for (DictionaryTable& table : tables)
    if (table.name == QLatin1String("CVNT"))
      for (DictionaryTable::Field& field : table.fields)
        if (defaults.contains(field.name)) field.defaultText = defaults.value(field.name);
  if (!writeDictionary(tables, dbk, error)) throw std::runtime_error(error.toStdString());
}

void enter(const QString& folder) {
  const QString dbk = workFolder(folder);
  QDir().mkpath(dbk);
  QDir::setCurrent(dbk);
  INITGLOBALS(winpath::toWindows(dbk));
}

// `count` objects with both memos; each memo written twice, so that its
// text does not stand where the record's order would put it.
void fillObjects(const QString& path, const QString& prefix, int count) {
  MyServer t(path, false, false, QStringLiteral("DBFCDX"));
  if (!t.USED()) throw std::runtime_error(t.lastError().toStdString());
  for (int i = 1; i <= count; ++i) {
    t.APPEND();
    t.FIELDPUT(QStringLiteral("CODE_NR"), QStringLiteral("%1%2").arg(prefix).arg(i, 4, 10, QLatin1Char('0')));
    t.FIELDPUT(QStringLiteral("PARENT_ID"), QStringLiteral("%10000").arg(prefix));
    t.FIELDPUT(QStringLiteral("TYPUS"), QStringLiteral("Objekt %1 von %2").arg(i).arg(prefix));
    t.FIELDPUT(QStringLiteral("LEGSATZUNG"), QStringLiteral("vorläufig"));
    t.FIELDPUT(QStringLiteral("BESCHR"), QStringLiteral("vorläufig"));
    t.COMMIT();
    t.FIELDPUT(QStringLiteral("LEGSATZUNG"), QStringLiteral("Festsetzung %1 von %2\r\nnach § 9 BauGB").arg(i).arg(prefix));
    t.FIELDPUT(QStringLiteral("BESCHR"), QStringLiteral("Beschreibung %1/%2").arg(prefix).arg(i));
    t.COMMIT();
    if (i % 4 == 3) t.DELETE();
  }
}

QStringList profileTables(const QString& folder) {
  QStringList out;
  for (const QString& file : QDir(workFolder(folder)).entryList({QStringLiteral("CVNT*.DBF")}, QDir::Files))
    if (!file.contains(QLatin1String("_New"))) out << file;
  return out;
}

killtest::State tablesOf(const QString& folder, const QStringList& names) {
  killtest::State state;
  for (const QString& name : names) state[name] = killtest::tableLines(workFolder(folder) + QLatin1Char('/') + name);
  return state;
}

// The table part of a start, in the start's order.
void startTables(const QString& folder) {
  CHKREORG(winpath::toWindows(workFolder(folder)));
  enter(folder);
  CHKDBFESTSETZ();
  CHKOBJEKTDBSTRUCTURE();
  CHKFLBILINDEX();
  if (!CHKPROJEKTDB()) throw std::runtime_error("the project table check ended the start");
  DESTROYGLOBALS();
}

const QStringList kReorganised{"DATABASE.DBF", "STRUCTURE.DBF", "INDEX.DBF", "AUTOINC.DBF", "OBJPROF.DBF",
                               "FLBIL.DBF",    "FLBILDEF.DBF",  "PROJEKTE.DBF", "ZEICHNUNG.DBF"};

// The fields an older profile table lacks, and what the dictionary gives
// every record of two of them.
const QMap<QString, QString> kAddedFields{{QStringLiteral("MITDLG"), QStringLiteral("J")},
                                          {QStringLiteral("WERT3"), QStringLiteral("7")},
                                          {QStringLiteral("MITTBOX"), QString()}};

} // namespace

// A start after a data reorganisation (REORG.TXT pending) deletes every
// index file of the work folder and each table's owner builds its orders
// again: the dictionary's, the counter's, the profile list's and tables',
// the balance tables', the project table's and the drawings'.
TEST(StartUpKilled, TheIndexRebuildAfterAReorganisationIsMendedByTheNextStart) {
  killtest::Case c;
  c.prepare = [](const QString& folder) {
    writeDictionaryInto(workFolder(folder));
    enter(folder);
    QString standard;
    {
      dbObjProf list; // the list, with the standard profile and its table
      list.LOCATEPROFILE(dbObjProf::standardName());
      standard = list.FieldGetTrim(QStringLiteral("DATEI"));
    }
    fillObjects(workFolder(folder) + QLatin1Char('/') + standard + QStringLiteral(".DBF"), QStringLiteral("01"), 6);
    CHKDBFESTSETZ();
    CHKOBJEKTDBSTRUCTURE();
    CHKFLBILINDEX();
    if (!CHKPROJEKTDB()) throw std::runtime_error("no project table");
    {
      PM_DB projects;
      for (const auto& [number, name] : {std::pair{1000, "Altstadt"}, std::pair{1001, "Hafen"}, std::pair{1042, "Süd"}}) {
        projects.APPEND();
        projects.P_NR(number);
        projects.P_NAME(QString::fromUtf8(name));
        projects.FIELDPUT(QStringLiteral("INFO"), QStringLiteral("Bebauungsplan ") + QString::fromUtf8(name));
        if (!projects.COMMIT()) throw std::runtime_error(projects.lastError().toStdString());
      }
      dbZeichn drawings;
      drawings.APPEND();
      drawings.FIELDPUT(QStringLiteral("P_NR"), 1001);
      drawings.FIELDPUT(QStringLiteral("Z_NAME"), QStringLiteral("hafen.dwg"));
      drawings.COMMIT();
    }
    DESTROYGLOBALS();
    QFile reorg(workFolder(folder) + QStringLiteral("/REORG.TXT"));
    if (!reorg.open(QIODevice::WriteOnly) || reorg.write("DBK\\*.NTX\r\nDBK\\*.CDX\r\n") != 22)
      throw std::runtime_error("no REORG.TXT");
  };
  c.operation = startTables;
  c.start = startTables;
  c.look = [](const QString& folder) {
    killtest::State state = tablesOf(folder, kReorganised + profileTables(folder));
    if (QFile::exists(workFolder(folder) + QStringLiteral("/REORG.TXT"))) state[QStringLiteral("REORG.TXT")] = {"pending"};
    return state;
  };
  c.points = 12;
  EXPECT_TRUE(killtest::underKills(c));
}

// The structure check of a start brings two older profile tables with memos
// up to the dictionary's object table: each is rebuilt as <name>_New, filled
// with the added fields' defaults and put in place with its memo file as one
// set, and its index is built anew.
TEST(StartUpKilled, TheStructureUpgradeOfProfileTablesWithMemosLeavesEachOldOrNew) {
  killtest::Case c;
  c.prepare = [](const QString& folder) {
    writeDictionaryInto(workFolder(folder), kAddedFields);
    enter(folder);
    QString standard;
    {
      dbObjProf list;
      list.LOCATEPROFILE(dbObjProf::standardName());
      standard = list.FieldGetTrim(QStringLiteral("DATEI"));
      list.APPEND();
      list.FIELDPUT(QStringLiteral("PNAME"), QStringLiteral("Alt"));
      list.FIELDPUT(QStringLiteral("DATEI"), QStringLiteral("CVNT0900"));
      if (!list.COMMIT()) throw std::runtime_error(list.lastError().toStdString());
    }
    std::vector<xbase::FieldDef> fields;
    {
      const xbase::Table full(QFile::encodeName(workFolder(folder) + QLatin1Char('/') + standard + QStringLiteral(".DBF"))
                                  .toStdString());
      for (const xbase::FieldDef& field : full.fields())
        if (!kAddedFields.contains(QString::fromStdString(field.name))) fields.push_back(field);
    }
    for (const auto& [table, prefix] : {std::pair{standard, QStringLiteral("01")}, std::pair{QStringLiteral("CVNT0900"), QStringLiteral("09")}}) {
      const QString path = workFolder(folder) + QLatin1Char('/') + table + QStringLiteral(".DBF");
      if (QFile::exists(path)) xbase::Table::erase(QFile::encodeName(path).toStdString());
      xbase::Table::create(QFile::encodeName(path).toStdString(), fields, "DBFCDX");
      fillObjects(path, prefix, 6);
      dbFestsetz(table).CLOSE(); // its orders, as every start gives them
    }
    DESTROYGLOBALS();
  };
  c.operation = [](const QString& folder) {
    enter(folder);
    if (CHKOBJEKTDBSTRUCTURE() != 2) throw std::runtime_error("not both tables upgraded");
    DESTROYGLOBALS();
  };
  c.start = [](const QString& folder) {
    enter(folder);
    CHKOBJEKTDBSTRUCTURE();
    DESTROYGLOBALS();
  };
  c.look = [](const QString& folder) { return tablesOf(folder, profileTables(folder)); };
  c.points = 12;
  EXPECT_TRUE(killtest::underKills(c));
}

// The profile upgrade of one profile table (the dictionary's object table)
// to a master of as many objects with two fields more: set aside,
// re-created, every object merged (one in ten changed by the user), at 500
// and at 5,000 objects, against the least any upgrade does with the table:
// a plain copy of its records into a new table (COPYDB). It reports the
// upgrade's time at 5,000 over its time at 500, and at each size the
// upgrade's cost over the copy (BM_PairedRatio, the two in turn).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/support/runtimes.h"
#include "bench/support/smoke.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/upgradeprogress.h"
#include "objects/profiles/profileupgrade.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

const int kSmall = benchsupport::sized(500, 5), kLarge = benchsupport::sized(5000, 50);
QTemporaryDir* home;
QString dbk;

// The folder of the tables of one size.
QString folder(int objects) { return dbk + QStringLiteral("/%1/").arg(objects); }

void fill(const QString& path, int objects, bool master) {
  MyServer t(path, false, false, QStringLiteral("DBFCDX"));
  t.TURBOEIN();
  for (int i = 0; i < objects; ++i) {
    t.APPEND();
    t.FIELDPUT(QStringLiteral("CODE_NR"), QStringLiteral("%1").arg(1010000000 + i));
    t.FIELDPUT(QStringLiteral("PARENT_ID"), QStringLiteral("%1").arg(1010000000 + i / 50 * 50));
    t.FIELDPUT(QStringLiteral("TYPUS"), (master ? QStringLiteral("Planzeichen ") : QStringLiteral("Eigenes ")) + QString::number(i));
    t.FIELDPUT(QStringLiteral("FLAECHE"), 1 + i % 3);
    t.FIELDPUT(QStringLiteral("L_N_NAM"), QStringLiteral("bn-%1").arg(i % 40));
    t.FIELDPUT(QStringLiteral("LEGSATZUNG"), QStringLiteral("Festsetzung %1 nach § 9 BauGB").arg(i));
    t.FIELDPUT(QStringLiteral("USERMOD"), !master && i % 10 == 0);
    if (master) {
      t.FIELDPUT(QStringLiteral("NEU1"), QStringLiteral("neu %1").arg(i));
      t.FIELDPUT(QStringLiteral("NEU2"), i);
    }
    t.COMMIT();
  }
  t.TURBOAUS();
}

// The profile PROFIL, the master CIVITECT with two fields more and the
// profile list LISTE naming CVNT0002, in the folder of each size.
void prepare() {
  home = new QTemporaryDir;
  qputenv("CIVITECT_HOME", home->path().toUtf8());
  dbk = home->path() + "/Civitect/DBK";
  QDir().mkpath(dbk);
  for (const QString& f : QDir(DICTIONARY_DIR).entryList(QDir::Files)) QFile::copy(DICTIONARY_DIR "/" + f, dbk + "/" + f);
  QDir::setCurrent(dbk);
  INITGLOBALS(winpath::toWindows(dbk));
  for (const int objects : {kSmall, kLarge}) {
    const QString dir = folder(objects);
    QDir().mkpath(dir);
    CREATEOBJECTTABLE(dir + "PROFIL");
    std::vector<xbase::FieldDef> fields;
    {
      xbase::Table profile((dir + "PROFIL.DBF").toStdString());
      fields = profile.fields();
    }
    fields.push_back({"NEU1", 'C', 20, 0});
    fields.push_back({"NEU2", 'N', 6, 0});
    xbase::Table::create((dir + "CIVITECT.DBF").toStdString(), fields, "DBFCDX");
    fill(dir + "PROFIL.DBF", objects, false);
    fill(dir + "CIVITECT.DBF", objects, true);
    xbase::Table::create((dir + "LISTE.DBF").toStdString(),
                         {{"NR", 'N', 6, 0}, {"PNAME", 'C', 40, 0}, {"INFO", 'M', 10, 0}, {"DATEI", 'C', 12, 0}}, "DBFCDX");
    MyServer list(dir + "LISTE.DBF", false, false, QStringLiteral("DBFCDX"));
    list.APPEND();
    list.FIELDPUT(QStringLiteral("PNAME"), QStringLiteral("Plan"));
    list.FIELDPUT(QStringLiteral("DATEI"), QStringLiteral("CVNT0002"));
    list.COMMIT();
  }
}

// A fresh profile table CVNT0002 from the prepared one, no copy beside.
void freshProfile(int objects) {
  const QString dir = folder(objects);
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    QFile::remove(dir + "CVNT0002" + ext);
    QFile::copy(dir + "PROFIL" + ext, dir + "CVNT0002" + ext);
    QFile::remove(dir + "KOPIE" + ext);
  }
}

bool upgradeOf(int objects) {
  StructureUpgradeProgress silent;
  MyServer list(folder(objects) + "LISTE.DBF", true, false, QStringLiteral("DBFCDX"));
  const ProfileUpgradeOutcome outcome = upgradeProfileTables(list, folder(objects), silent);
  if (!outcome.complete()) std::fprintf(stderr, "upgrade failed: %s\n", qPrintable(outcome.failures.join(' ')));
  return outcome.complete();
}

bool plainCopy(int objects) {
  MyServer table(folder(objects) + "CVNT0002.DBF", true, false, QStringLiteral("DBFCDX"));
  return table.COPYDB(folder(objects) + "KOPIE.DBF");
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  prepare();
  benchsupport::registerAtTwoSizes(freshProfile, upgradeOf, plainCopy, "upgrade", "scan", kSmall, kLarge,
                                   benchsupport::sized(5, 1));
  benchsupport::runAtTwoSizes(&argc, argv, "upgrade", "plain copy", kSmall, kLarge);
  DESTROYGLOBALS();
  delete home;
  return 0;
}

// The profile upgrade of one profile table of 5,000 objects (the
// dictionary's object table) to a master of 5,000 objects with two fields
// more: set aside, re-created, every object merged (one in ten changed by
// the user), against the least any upgrade does with the table: a plain
// copy of its records into a new table (COPYDB). The ratio is the upgrade's
// cost over the copy.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/support/smoke.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/upgradeprogress.h"
#include "objects/profiles/profileupgrade.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

const int kObjects = benchsupport::sized(5000, 50);
QTemporaryDir* home;
QString dbk;

void fill(const QString& path, bool master) {
  MyServer t(path, false, false, QStringLiteral("DBFCDX"));
  t.TURBOEIN();
  for (int i = 0; i < kObjects; ++i) {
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

void prepare() {
  home = new QTemporaryDir;
  qputenv("CIVITECT_HOME", home->path().toUtf8());
  dbk = home->path() + "/Civitect/DBK";
  QDir().mkpath(dbk);
  for (const QString& f : QDir(DICTIONARY_DIR).entryList(QDir::Files)) QFile::copy(DICTIONARY_DIR "/" + f, dbk + "/" + f);
  QDir::setCurrent(dbk);
  INITGLOBALS(winpath::toWindows(dbk));
  CREATEOBJECTTABLE(dbk + "/PROFIL");
  std::vector<xbase::FieldDef> fields;
  {
    xbase::Table profile((dbk + "/PROFIL.DBF").toStdString());
    fields = profile.fields();
  }
  fields.push_back({"NEU1", 'C', 20, 0});
  fields.push_back({"NEU2", 'N', 6, 0});
  xbase::Table::create((dbk + "/CIVITECT.DBF").toStdString(), fields, "DBFCDX");
  fill(dbk + "/PROFIL.DBF", false);
  fill(dbk + "/CIVITECT.DBF", true);
  xbase::Table::create((dbk + "/LISTE.DBF").toStdString(),
                       {{"NR", 'N', 6, 0}, {"PNAME", 'C', 40, 0}, {"INFO", 'M', 10, 0}, {"DATEI", 'C', 12, 0}}, "DBFCDX");
  MyServer list(dbk + "/LISTE.DBF", false, false, QStringLiteral("DBFCDX"));
  list.APPEND();
  list.FIELDPUT(QStringLiteral("PNAME"), QStringLiteral("Plan"));
  list.FIELDPUT(QStringLiteral("DATEI"), QStringLiteral("CVNT0002"));
  list.COMMIT();
}

// A fresh profile table CVNT0002 from the prepared one.
void freshProfile() {
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    QFile::remove(dbk + "/CVNT0002" + ext);
    QFile::copy(dbk + "/PROFIL" + ext, dbk + "/CVNT0002" + ext);
  }
}

void BM_Upgrade(benchmark::State& state) {
  StructureUpgradeProgress silent;
  for (auto _ : state) {
    state.PauseTiming();
    freshProfile();
    MyServer list(dbk + "/LISTE.DBF", true, false, QStringLiteral("DBFCDX"));
    state.ResumeTiming();
    const ProfileUpgradeOutcome outcome = upgradeProfileTables(list, dbk + "/", silent);
    if (!outcome.complete()) state.SkipWithError(outcome.failures.join(' ').toUtf8().constData());
  }
}

void BM_PlainCopy(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    freshProfile();
    QFile::remove(dbk + "/KOPIE.DBF");
    QFile::remove(dbk + "/KOPIE.FPT");
    state.ResumeTiming();
    MyServer table(dbk + "/CVNT0002.DBF", true, false, QStringLiteral("DBFCDX"));
    if (!table.COPYDB(dbk + "/KOPIE.DBF")) state.SkipWithError("copy failed");
  }
}

BENCHMARK(BM_Upgrade)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(5, 1));
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(5, 1));

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  prepare();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double upgrade = reporter.times["BM_Upgrade/iterations:5"], copy = reporter.times["BM_PlainCopy/iterations:5"];
  if (copy > 0) std::printf("upgrade / plain copy of %d objects: %.1f\n", kObjects, upgrade / copy);
  DESTROYGLOBALS();
  delete home;
  return 0;
}

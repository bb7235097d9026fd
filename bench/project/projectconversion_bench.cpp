// The start-up conversion of a project table of an older structure (29
// fields) of 200 and of 2,000 projects, each with two drawings in the
// drawing table: set aside, made anew, every project renumbered from the
// counter with its drawings following it, and indexed. Against the least a
// conversion does with the table: a plain copy of its records (COPYDB). It
// reports the conversion's time at 2,000 over its time at 200, and at each
// size the conversion over the copy (BM_PairedRatio, the two in turn).
// Every run starts from the same old table and drawings.
//   QT_QPA_PLATFORM=offscreen <build>/bench/project/projectconversion_bench
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "bench/support/pairedratio.h"
#include "bench/support/runtimes.h"
#include "bench/support/smoke.h"
#include "bench/support/workfolder.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbzeichn.h"
#include "lib/kv_server/dbgeneraldbserver.h"
#include "platform/xbase/table.h"
#include "project/database/pm_db.h"

namespace {

const int kSmall = benchsupport::sized(200, 5), kLarge = benchsupport::sized(2000, 50);
const int kDrawingsPerProject = 2;
QTemporaryDir* home;
QString dbk;

QString oldFolder(int projects) { return dbk + QStringLiteral("/ALT%1/").arg(projects); }

const QStringList kFiles = {QStringLiteral("PROJEKTE.DBF"), QStringLiteral("PROJEKTE.FPT"), QStringLiteral("ZEICHNUNG.DBF"),
                            QStringLiteral("ZEICHNUNG.FPT"), QStringLiteral("ZEICHNUNG.CDX")};

// The old project table (without ERZ_NAME and BEARB_NAME) and its drawings.
bool makeOldTables(int projects) {
  std::vector<xbase::FieldDef> fields;
  for (const QVariantList& f : PM_DB_VO::structure())
    if (f[0] != QLatin1String("ERZ_NAME") && f[0] != QLatin1String("BEARB_NAME"))
      fields.push_back({f[0].toString().toStdString(), f[1].toString().at(0).toLatin1(), f[2].toInt(), 0});
  const QString folder = oldFolder(projects);
  QDir().mkpath(folder);
  xbase::Table::create(QFile::encodeName(folder + "PROJEKTE.DBF").toStdString(), fields, "DBFCDX");
  {
    xbase::Table t(QFile::encodeName(folder + "PROJEKTE.DBF").toStdString(), {false, false, "DBFCDX"});
    for (int i = 1; i <= projects; ++i) {
      const std::string name = "Bebauungsplan " + std::to_string(i);
      t.append();
      t.put("P_NR", xbase::Value::number(i, 8, 0));
      t.put("P_NAME", xbase::Value::text(name));
      t.put("INFO", xbase::Value::memo("Aufstellung des " + name + ",\r\nzweiter Entwurf."));
      t.put("Z_PFAD", xbase::Value::text("P:\\PROJEKTE\\" + name + "\\CAD\\"));
      t.put("S_PFAD", xbase::Value::text("P:\\PROJEKTE\\" + name + "\\SACHDATEN\\"));
      t.put("ERZEUGER", xbase::Value::text("PLANUNG-03"));
    }
    t.close();
  }
  {
    dbZeichn drawings;
    if (!drawings.USED()) return false;
    drawings.TURBOEIN();
    for (int i = 1; i <= projects; ++i)
      for (int d = 1; d <= kDrawingsPerProject; ++d) {
        drawings.APPEND();
        drawings.FIELDPUT(QStringLiteral("P_NR"), i);
        drawings.FIELDPUT(QStringLiteral("Z_NAME"), QStringLiteral("PLAN%1-%2.DWG").arg(i).arg(d));
        if (!drawings.COMMIT()) return false;
      }
    if (!drawings.TURBOAUS()) return false;
  }
  for (const QString& f : kFiles.mid(2))
    if (QFile::exists(dbk + "/" + f) && !QFile::rename(dbk + "/" + f, folder + f)) return false;
  return true;
}

bool prepare() {
  home = new QTemporaryDir;
  dbk = benchsupport::dictionaryWorkFolder(*home);
  return makeOldTables(kSmall) && makeOldTables(kLarge);
}

// The work folder as the older version left it: its project table and drawings.
void fresh(int projects) {
  for (const char* f : {"PROJEKTE.CDX", "x_PROJEKTE.DBF", "x_PROJEKTE.FPT", "x_PROJEKTE.RUN", "KOPIE.DBF", "KOPIE.FPT"})
    QFile::remove(dbk + "/" + f);
  for (const QString& f : kFiles) {
    QFile::remove(dbk + "/" + f);
    QFile::copy(oldFolder(projects) + f, dbk + "/" + f);
  }
}

bool conversion() { return CHKPROJEKTDB(); }

bool plainCopy() {
  dbGeneralDBServer table(dbk + "/PROJEKTE.DBF", false, false, QStringLiteral("DBFCDX"));
  return table.COPYDB(dbk + "/KOPIE.DBF");
}

void BM_Conversion(benchmark::State& state) {
  const int projects = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fresh(projects);
    state.ResumeTiming();
    if (!conversion()) state.SkipWithError("the conversion failed");
  }
}

void BM_PlainCopy(benchmark::State& state) {
  const int projects = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fresh(projects);
    state.ResumeTiming();
    if (!plainCopy()) state.SkipWithError("the copy failed");
  }
}

void BM_PairedRatio(benchmark::State& state) {
  const int projects = int(state.range(0));
  pairedRatio(state, "conversion", conversion, plainCopy, [&] { fresh(projects); }, "copy");
}

const int kIterations = benchsupport::sized(5, 1);
BENCHMARK(BM_Conversion)->Unit(benchmark::kMillisecond)->Arg(kSmall)->Arg(kLarge)->Iterations(kIterations);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Arg(kSmall)->Arg(kLarge)->Iterations(kIterations);
BENCHMARK(BM_PairedRatio)->Unit(benchmark::kMillisecond)->Arg(kSmall)->Arg(kLarge)->Iterations(kIterations);

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!prepare()) {
    std::fprintf(stderr, "ERROR OCCURRED: the old tables could not be prepared\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchsupport::RunTimes runs;
  benchmark::RunSpecifiedBenchmarks(&runs);
  runs.printSizes("conversion", "plain copy", "projects", "BM_Conversion", "BM_PlainCopy", kSmall, kLarge);
  DESTROYGLOBALS();
  delete home;
  return 0;
}

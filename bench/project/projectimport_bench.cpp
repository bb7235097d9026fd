// The import of a project export (the plain table, as "Projekte
// importieren" reads it after its file dialog) of 200 and of 2,000 projects
// into a project table of its own, made anew for every import, against the
// least an import does with the export: a scan of it reading every field
// of every record. It reports the import's time at 2,000 over its time at
// 200, and at each size the import over the scan (BM_PairedRatio, the two
// in turn).
//   QT_QPA_PLATFORM=offscreen <build>/bench/project/projectimport_bench
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "bench/support/pairedratio.h"
#include "bench/support/runtimes.h"
#include "bench/support/smoke.h"
#include "bench/support/workfolder.h"
#include "frame/globals/globals.h"
#include "lib/kv_server/myserver.h"
#include "platform/xbase/table.h"
#include "project/archives/projectarchives.h"
#include "project/database/pm_db.h"

namespace {

const int kSmall = benchsupport::sized(200, 5), kLarge = benchsupport::sized(2000, 50);
QTemporaryDir* home;
QString dbk;
QWidget* owner;
std::unique_ptr<MyServer> target; // the project table imported into

QString exportFile(int projects) { return dbk + QStringLiteral("/EXPORT%1.PED").arg(projects); }

// An export of `projects` projects with their folders and a description,
// written as "Alle Projekte" writes its plain table.
bool makeExport(int projects) {
  const QString file = exportFile(projects);
  {
    const xbase::Table empty(QFile::encodeName(dbk + "/PROJEKTE.DBF").toStdString());
    empty.copyStructure(QFile::encodeName(file).toStdString());
  }
  MyServer t(file, false);
  if (!t.USED()) return false;
  t.TURBOEIN();
  for (int i = 0; i < projects; ++i) {
    const QString name = QStringLiteral("Bebauungsplan %1-%2").arg(projects).arg(i);
    t.APPEND();
    t.FIELDPUT(QStringLiteral("P_NR"), 5000 + i);
    t.FIELDPUT(QStringLiteral("P_NAME"), name);
    t.FIELDPUT(QStringLiteral("INFO"), QStringLiteral("Aufstellung des Bebauungsplans %1,\r\nzweiter Entwurf.").arg(name));
    for (const char* field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"})
      t.FIELDPUT(QLatin1String(field), QStringLiteral("P:\\PROJEKTE\\%1\\%2\\").arg(name, QLatin1String(field).left(1)));
    t.FIELDPUT(QStringLiteral("ERZEUGER"), QStringLiteral("PLANUNG-03"));
    t.FIELDPUT(QStringLiteral("FIRSTWRITE"), QDate(2024, 3, 1 + i % 28));
    if (!t.COMMIT()) return false;
  }
  return t.TURBOAUS();
}

bool prepare() {
  home = new QTemporaryDir;
  dbk = benchsupport::dictionaryWorkFolder(*home);
  owner = new QWidget;
  return CHKPROJEKTDB() && makeExport(kSmall) && makeExport(kLarge);
}

// A fresh project table to import into: the work folder's empty one.
void freshTarget() {
  target.reset();
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    QFile::remove(dbk + "/ZIEL" + ext);
    QFile::copy(dbk + "/PROJEKTE" + ext, dbk + "/ZIEL" + ext);
  }
  target = std::make_unique<MyServer>(dbk + "/ZIEL.DBF", true, false, QStringLiteral("DBFCDX"));
}

int import(int projects) {
  projectarchives::importProjectsFrom(owner, *target, exportFile(projects));
  return target->RECCOUNT();
}

qint64 scan(int projects) {
  dbGeneralDBServer from(exportFile(projects), true, false, QStringLiteral("DBFCDX"));
  qint64 size = 0;
  const int fields = from.FCOUNT();
  for (from.GOTOP(); !from.Eof(); from.SKIP())
    for (int i = 1; i <= fields; ++i) size += from.FIELDGET(i).toString().size();
  return size;
}

void BM_Import(benchmark::State& state) {
  const int projects = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    freshTarget();
    state.ResumeTiming();
    if (import(projects) != projects) state.SkipWithError("not every project came in");
  }
}

void BM_Scan(benchmark::State& state) {
  const int projects = int(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(scan(projects));
}

void BM_PairedRatio(benchmark::State& state) {
  const int projects = int(state.range(0));
  pairedRatio(
      state, "import", [&] { return import(projects); }, [&] { return scan(projects); }, freshTarget);
}

const int kIterations = benchsupport::sized(5, 1);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Arg(kSmall)->Arg(kLarge)->Iterations(kIterations);
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_PairedRatio)->Unit(benchmark::kMillisecond)->Arg(kSmall)->Arg(kLarge)->Iterations(kIterations);

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!prepare()) {
    std::fprintf(stderr, "ERROR OCCURRED: the exports could not be prepared\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchsupport::RunTimes runs;
  benchmark::RunSpecifiedBenchmarks(&runs);
  runs.printSizes("import", "scan", "projects", "BM_Import", "BM_Scan", kSmall, kLarge);
  target.reset();
  delete owner;
  DESTROYGLOBALS();
  delete home;
  return 0;
}

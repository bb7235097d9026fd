// NUMDB, the CAD side's numbering of a balance table, over a table of 500
// and of 5,000 drawing objects (key numbers in another order than the
// records), against the least a numbering does with the table: a scan of it
// in the same order through the same table server, reading each record's
// running number. It reports the numbering's time at 5,000 over its time at
// 500, and at each size the numbering over the scan (BM_PairedRatio, the two
// in turn).
//   QT_QPA_PLATFORM=offscreen dbus-run-session <build>/bench/project/numdb_bench
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "balance/flserver.h"
#include "bench/support/pairedratio.h"
#include "bench/support/runtimes.h"
#include "bench/support/smoke.h"
#include "bench/support/workfolder.h"
#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_server/myserver.h"
#include "platform/winpath/winpath.h"
#include "project/database/pm_db.h"
#include "project/window/wdtapm.h"

namespace {

const int kSmall = benchsupport::sized(500, 5), kLarge = benchsupport::sized(5000, 50);
QTemporaryDir* home;
MYSHELLWINDOW* shell;
WDTAPM* window;
QString sachdaten;

QString tableName(int records) { return QStringLiteral("N%1").arg(records); }

// The balance table of `records` drawing objects, created as the CAD side
// creates it and filled as WRITEDB fills it.
bool makeTable(int records) {
  if (window->CREATEDB(tableName(records), QStringLiteral("2"), QStringLiteral("FL")) != QLatin1String("1")) return false;
  window->CLOSEDB();
  MyServer t(sachdaten + QStringLiteral("/FL_") + tableName(records) + QStringLiteral(".DBF"), false);
  if (!t.USED()) return false;
  t.TURBOEIN();
  for (int i = 0; i < records; ++i) {
    t.APPEND();
    t.FIELDPUT(QStringLiteral("CODE_NR"), QStringLiteral("1%1").arg(i * 7919 % 997, 5, 10, QLatin1Char('0')));
    t.FIELDPUT(QStringLiteral("BEZEICHN"), QStringLiteral("Fläche %1").arg(i));
    t.FIELDPUT(QStringLiteral("FLAECHE"), 100.0 + i);
    t.FIELDPUT(QStringLiteral("OBJ_ID"), QString::number(0x2A000 + i, 16).toUpper());
    if (!t.COMMIT()) return false;
  }
  return t.TURBOAUS();
}

bool prepare() {
  home = new QTemporaryDir;
  benchsupport::dictionaryWorkFolder(*home);
  if (!CHKPROJEKTDB()) return false;
  sachdaten = home->path() + "/Projekt/Sachdaten";
  QDir().mkpath(sachdaten);
  {
    PM_DB table;
    table.APPEND();
    table.P_NAME(QStringLiteral("Nord"));
    table.FIELDPUT(QStringLiteral("S_PFAD"), winpath::toWindows(sachdaten) + QLatin1Char('\\'));
    if (!table.COMMIT()) return false;
  }
  registerProjectWindow();
  shell = new MYSHELLWINDOW;
  shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Nord"));
  window = qobject_cast<WDTAPM*>(shell->ACTIVEDOCUMENT());
  return window && makeTable(kSmall) && makeTable(kLarge);
}

void open(int records) { window->OPENDB(tableName(records), QStringLiteral("FL")); }

int numbering() { return window->NUMDB(); }

int scan() {
  FLSERVER* t = window->balanceTable();
  int sum = 0;
  for (t->GOTOP(); !t->Eof(); t->SKIP()) sum += t->FIELDGET(QStringLiteral("LFD_NUM")).toInt();
  return sum;
}

void BM_NumDb(benchmark::State& state) {
  const int records = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    open(records);
    state.ResumeTiming();
    if (numbering() != records) state.SkipWithError("NUMDB did not number every record");
  }
}

void BM_Scan(benchmark::State& state) {
  const int records = int(state.range(0));
  open(records);
  for (auto _ : state) benchmark::DoNotOptimize(scan());
}

void BM_PairedRatio(benchmark::State& state) {
  const int records = int(state.range(0));
  pairedRatio(state, "numdb", numbering, scan, [&] { open(records); });
}

const int kIterations = benchsupport::sized(5, 1);
BENCHMARK(BM_NumDb)->Unit(benchmark::kMillisecond)->Arg(kSmall)->Arg(kLarge)->Iterations(kIterations);
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_PairedRatio)->Unit(benchmark::kMillisecond)->Arg(kSmall)->Arg(kLarge)->Iterations(kIterations);

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!prepare()) {
    std::fprintf(stderr, "ERROR OCCURRED: the balance tables could not be prepared\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchsupport::RunTimes runs;
  benchmark::RunSpecifiedBenchmarks(&runs);
  runs.printSizes("NUMDB", "scan", "records", "BM_NumDb", "BM_Scan", kSmall, kLarge);
  window->CLOSEDB();
  delete shell;
  DESTROYGLOBALS();
  delete home;
  return 0;
}

// Opening the balance window on an area table of 20,000 records (the table
// opened in key-number order, the schema view and the list of the area page
// filled, the window shown) against a plain scan of the same table that
// opens it, reads the fields the page shows of every record in the same
// order and closes it, building nothing. The counter "ratio" of
// BM_PairedRatio is window / scan.
//
// The schema view alone: the page built on the same table over a schema of
// 300 elements (the sum, 49 groups two deep, 250 areas, one per key number
// of the table), opening the schema tables, laying every record onto the
// schema, totalling and filling the tree, against a plain scan that reads
// the four fields the view reads. BM_SchemaPairedRatio: view / scan.
//
// The outline of the schema view (GETPRINTARRAY, which its print and the
// Excel export write), on the same schema over area tables of 2,500 and
// 25,000 records, every record a row: each page built once, outside the
// runs. BM_OutlineGrowth: the ratio is the outline at 25,000 records / the
// outline at 2,500.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "balance/flserver.h"
#include "balance/window/wdtaflbil.h"
#include "balance/window/wdtaflbilschema.h"
#include "lib/kv_server/dictionarysource.h"
#include "bench/support/balancetables.h"
#include "bench/support/pairedratio.h"
#include "bench/support/smoke.h"
#include "frame/globals/globals.h"
#include "lib/kv_server/dbgeneraldbserver.h"
#include "platform/winpath/winpath.h"

namespace {

const int kRecords = benchsupport::sized(20000, 200);
const int kOutlineSmall = benchsupport::sized(2500, 20), kOutlineLarge = 10 * kOutlineSmall;
QString g_table; // the area table, Windows form, with ".DBF"

bool fillTable(const QString& native, int records = kRecords) { return benchsupport::fillAreaTable(native, records); }

qint64 buildSchemaView() {
  FLSERVER table(QString(g_table).chopped(4));
  MyDataWindow owner(nullptr, &table);
  WDTAFLBILSCHEMA page(&owner, 0);
  const qint64 rows = page.entries().size();
  table.CLOSE();
  return rows;
}

qint64 scanSchemaFields() {
  qint64 sum = 0;
  FLSERVER t(QString(g_table).chopped(4));
  t.SUSPENDNOTIFICATION();
  for (t.GOTOP(); !t.Eof(); t.SKIP(1))
    for (const char* field : {"CODE_NR", "BEZEICHN", "FLAECHE", "OBJ_ID"})
      sum += t.FIELDGET(QLatin1String(field)).toString().size();
  t.RESETNOTIFICATION();
  t.CLOSE();
  return sum;
}

// The schema view on an area table of its own, built once.
struct SchemaPage {
  FLSERVER table;
  MyDataWindow owner;
  WDTAFLBILSCHEMA page;
  explicit SchemaPage(const QString& windowsPath)
      : table(QString(windowsPath).chopped(4)), owner(nullptr, &table), page(&owner, 0) {
    table.CLOSE();
  }
};
std::unique_ptr<SchemaPage> g_small, g_large;

qint64 outlineOf(const SchemaPage& page) { return page.page.GETPRINTARRAY().size(); }

qint64 openWindow() {
  WDTAFLBIL window(nullptr, g_table, true);
  window.SHOW();
  QCoreApplication::processEvents();
  return window.pages().size();
}

qint64 scanOnce() {
  qint64 sum = 0;
  FLSERVER t(QString(g_table).chopped(4));
  t.SUSPENDNOTIFICATION();
  for (t.GOTOP(); !t.Eof(); t.SKIP(1))
    for (const char* field : {"CODE_NR", "BEZEICHN", "FLAECHE", "OBJ_ID", "LFD_NUM", "WERT1", "WERT2", "WERT3", "TYPUS",
                              "ANZAHL"})
      sum += t.FIELDGET(QLatin1String(field)).toString().size();
  t.RESETNOTIFICATION();
  t.CLOSE();
  return sum;
}

void BM_OpenWindow(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(openWindow());
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainScan(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(scanOnce());
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairedRatio(benchmark::State& state) { pairedRatio(state, "window", openWindow, scanOnce); }
BENCHMARK(BM_PairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SchemaView(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(buildSchemaView());
}
BENCHMARK(BM_SchemaView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SchemaPairedRatio(benchmark::State& state) { pairedRatio(state, "view", buildSchemaView, scanSchemaFields); }
BENCHMARK(BM_SchemaPairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OutlineGrowth(benchmark::State& state) {
  pairedRatio(state, "large", [] { return outlineOf(*g_large); }, [] { return outlineOf(*g_small); }, "small");
}
BENCHMARK(BM_OutlineGrowth)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir home, work;
  qputenv("CIVITECT_HOME", home.path().toUtf8());
  QDir().mkpath(work.path() + QStringLiteral("/DBK"));
  QDir::setCurrent(work.path() + QStringLiteral("/DBK"));
  INITGLOBALS(winpath::toWindows(work.path() + QStringLiteral("/DBK")));
  // the table dictionary, from which the schema tables are made
  QFile source(QStringLiteral(CIVITECT_DICTIONARY));
  QList<DictionaryTable> tables;
  QString error;
  if (!source.open(QIODevice::ReadOnly) || !parseDictionarySource(QString::fromUtf8(source.readAll()), tables, error) ||
      !writeDictionary(tables, work.path() + QStringLiteral("/DBK"), error) || !benchsupport::writeBalanceSchema()) {
    std::fprintf(stderr, "balancewindow_bench: cannot write the schema: %s\n", qPrintable(error));
    return 2;
  }
  const QString native = work.path() + QStringLiteral("/FL_BENCH.DBF");
  if (!fillTable(native)) {
    std::fprintf(stderr, "balancewindow_bench: cannot fill the area table\n");
    return 2;
  }
  g_table = winpath::toWindows(native);
  scanOnce(); // builds the index once, outside the runs
  std::printf("records in the area table: %d, pages of the window: %d, rows of the schema view: %d\n", kRecords,
              int(openWindow()), int(buildSchemaView()));
  for (const auto& [records, page] : {std::pair{kOutlineSmall, &g_small}, std::pair{kOutlineLarge, &g_large}}) {
    const QString path = work.path() + QStringLiteral("/FL_OUTLINE%1.DBF").arg(records);
    if (!fillTable(path, records)) {
      std::fprintf(stderr, "balancewindow_bench: cannot fill the area table of the outline\n");
      return 2;
    }
    *page = std::make_unique<SchemaPage>(winpath::toWindows(path));
  }
  std::printf("lines of the outline: %d and %d\n", int(outlineOf(*g_small)), int(outlineOf(*g_large)));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_small.reset();
  g_large.reset();
  DESTROYGLOBALS();
  return 0;
}

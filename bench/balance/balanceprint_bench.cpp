// Printing a balance as the balance window prints it, on area tables of 500
// and of 5,000 areas (250 key numbers; the schema of balancetables.h):
//
// - BM_AreaPrint/<n>: the page "Tabelle Flächen" prints its table through
//   the report writer ("flbil.rpt": a block per key number with its sum)
//   into a PDF, as the preview's PDF is written, against a scan of the same
//   data: the table opened in key-number order and the fields the report
//   prints read from every record.
// - BM_SchemaPrint/<n>: the page "Schematische Darstellung Flächen" writes
//   its outline into its print table and prints it ("FlBilSch.rpt"), against
//   a scan of the fields the schema view reads.
//
// Each pairs the print with its scan in every iteration (counter "ratio":
// print / scan); at the end each print at 5,000 areas over the same print
// at 500. The windows are built outside the runs.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

#include "balance/flserver.h"
#include "balance/window/wdtaflbil.h"
#include "balance/window/wdtaflbilschema.h"
#include "balance/window/wdtaflbiltable.h"
#include "bench/support/balancetables.h"
#include "bench/support/pairedratio.h"
#include "bench/support/runtimes.h"
#include "bench/support/smoke.h"
#include "frame/globals/globals.h"
#include "lib/kv_server/dictionarysource.h"
#include "platform/winpath/winpath.h"

namespace {

const int kSmall = benchsupport::sized(500, 20), kLarge = 10 * kSmall;
const int kIterations = benchsupport::sized(3, 1);

// The balance window on the area table of each size, and its table path.
struct Balance {
  QString table; // Windows form, with ".DBF"
  std::unique_ptr<WDTAFLBIL> window;
  WDTAFLBILTABLE* areas = nullptr;
  WDTAFLBILSCHEMA* schema = nullptr;
};
std::map<int, Balance> g_balances;
QString g_pdf; // the PDF the prints write

qint64 printed() { return QFileInfo(g_pdf).size(); }

qint64 scan(const Balance& b, std::initializer_list<const char*> fields) {
  qint64 sum = 0;
  FLSERVER t(QString(b.table).chopped(4));
  t.SUSPENDNOTIFICATION();
  for (t.GOTOP(); !t.Eof(); t.SKIP(1))
    for (const char* field : fields) sum += t.FIELDGET(QLatin1String(field)).toString().size();
  t.RESETNOTIFICATION();
  t.CLOSE();
  return sum;
}

// The print of the page "Tabelle Flächen" or, with `schema`, of the schema
// view, against a scan of what it prints.
void BM_Print(benchmark::State& state, int areas, bool schema) {
  const Balance& b = g_balances.at(areas);
  pairedRatio(
      state, "print",
      [&] {
        if (schema) b.schema->PBDRUCKEN();
        else b.areas->PBDRUCKEN();
        return printed();
      },
      [&] {
        return schema ? scan(b, {"CODE_NR", "BEZEICHN", "FLAECHE", "OBJ_ID"})
                      : scan(b, {"CODE_NR", "BEZEICHN", "FLAECHE", "OBJ_ID", "LFD_NUM", "WERT1", "WERT2", "WERT3"});
      });
  state.counters["areas"] = areas;
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir home, work, pdfs;
  qputenv("CIVITECT_HOME", home.path().toUtf8());
  qputenv("CIVITECT_REPORT_FOLDER", pdfs.path().toUtf8());
  g_pdf = pdfs.filePath(QStringLiteral("Flächenbilanz.pdf"));
  const QString dbk = work.path() + QStringLiteral("/DBK");
  QDir().mkpath(dbk);
  QDir::setCurrent(dbk);
  INITGLOBALS(winpath::toWindows(dbk));
  // the table dictionary, from which the schema tables are made, and the
  // report files of the work folder
  QFile source(QStringLiteral(CIVITECT_SAMPLE_DBK "/DICTIONARY.TXT"));
  QList<DictionaryTable> tables;
  QString error;
  if (!source.open(QIODevice::ReadOnly) || !parseDictionarySource(QString::fromUtf8(source.readAll()), tables, error) ||
      !writeDictionary(tables, dbk, error) || !benchsupport::writeBalanceSchema()) {
    std::fprintf(stderr, "balanceprint_bench: cannot write the schema: %s\n", qPrintable(error));
    return 2;
  }
  for (const char* report : {"flbil.rpt", "FlBilSch.rpt"})
    if (!QFile::copy(QStringLiteral(CIVITECT_SAMPLE_DBK "/") + QLatin1String(report), dbk + QLatin1Char('/') + QLatin1String(report))) {
      std::fprintf(stderr, "balanceprint_bench: cannot copy %s\n", report);
      return 2;
    }
  for (const int areas : {kSmall, kLarge}) {
    const QString native = QStringLiteral("%1/FL_PRINT%2.DBF").arg(work.path()).arg(areas);
    Balance& b = g_balances[areas];
    b.table = winpath::toWindows(native);
    if (!benchsupport::fillAreaTable(native, areas)) {
      std::fprintf(stderr, "balanceprint_bench: cannot fill the area table of %d areas\n", areas);
      return 2;
    }
    b.window = std::make_unique<WDTAFLBIL>(nullptr, b.table, true);
    for (QWidget* page : b.window->pages()) {
      if (auto* table = qobject_cast<WDTAFLBILTABLE*>(page)) b.areas = table;
      if (auto* schema = qobject_cast<WDTAFLBILSCHEMA*>(page)) b.schema = schema;
    }
    if (!b.areas || !b.schema) {
      std::fprintf(stderr, "balanceprint_bench: the window on %d areas lacks a page\n", areas);
      return 2;
    }
    b.areas->PBDRUCKEN();
    const qint64 areaPdf = printed();
    b.schema->PBDRUCKEN();
    std::printf("%d areas: area table printed into %lld bytes, schema into %lld bytes\n", areas, areaPdf, printed());
  }

  const std::string small = std::to_string(kSmall), large = std::to_string(kLarge);
  for (const int areas : {kSmall, kLarge}) {
    const std::string size = std::to_string(areas);
    for (const bool schema : {false, true})
      benchmark::RegisterBenchmark(((schema ? "BM_SchemaPrint/" : "BM_AreaPrint/") + size).c_str(), BM_Print, areas, schema)
          ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);
  }
  benchmark::Initialize(&argc, argv);
  benchsupport::RunTimes runs;
  benchmark::RunSpecifiedBenchmarks(&runs);
  benchmark::Shutdown();
  for (const char* bench : {"BM_AreaPrint", "BM_SchemaPrint"}) {
    const std::string name(bench);
    std::printf("%s: print / scan at %s areas: %.1f, at %s areas: %.1f\n", bench, small.c_str(),
                runs.counter(name + '/' + small, "ratio"), large.c_str(), runs.counter(name + '/' + large, "ratio"));
    benchsupport::RunTimes::print((name + " at " + large + " / at " + small).c_str(),
                                  runs.counter(name + '/' + large, "print_ms"), runs.counter(name + '/' + small, "print_ms"));
  }
  g_balances.clear();
  DESTROYGLOBALS();
  return 0;
}

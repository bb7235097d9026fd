// The project explorer's BUILDTREEVIEWITEMS over 2,000 projects (each with
// its drawings folder, so every one is shown with its six categories)
// against the least any tree needs: a scan of the table in name order
// reading the name, number and drawings folder of each record and testing
// the folder. The ratio of the two is the explorer's cost per project.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/support/smoke.h"
#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_server/dbautoinc.h"
#include "platform/winpath/winpath.h"
#include "project/database/pm_db.h"
#include "project/explorer/projektexplorer.h"

namespace {

const int kProjects = benchsupport::sized(2000, 20);
QTemporaryDir* home;

void prepare() {
  home = new QTemporaryDir;
  qputenv("CIVITECT_HOME", home->path().toUtf8());
  const QString dbk = home->path() + "/Civitect/DBK";
  QDir().mkpath(dbk);
  for (const QString& f : QDir(DICTIONARY_DIR).entryList(QDir::Files)) QFile::copy(DICTIONARY_DIR "/" + f, dbk + "/" + f);
  QDir::setCurrent(dbk);
  INITGLOBALS(winpath::toWindows(dbk));
  CHKPROJEKTDB();
  PM_DB table;
  table.TURBOEIN();
  for (int i = 0; i < kProjects; ++i) {
    const QString name = QStringLiteral("Bebauungsplan %1 Ortsteil %2").arg(kProjects - i, 4, 10, QLatin1Char('0')).arg(i % 17);
    const QString folder = home->path() + "/PROJEKTE/" + name + "/CAD";
    QDir().mkpath(folder);
    table.APPEND();
    table.P_NR(goZaehler->NEWID(QStringLiteral("P_NR")));
    table.P_NAME(name);
    for (const char* field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"})
      table.FIELDPUT(QLatin1String(field), MAKEABSOLUTEPATH(winpath::toWindows(folder)));
    table.FIELDPUT(QStringLiteral("ERZEUGER"), ComputerName());
    table.COMMIT();
  }
  table.TURBOAUS();
}

void PlainScan(benchmark::State& state) {
  MyServer table(QStringLiteral("PROJEKTE"), true, false, QStringLiteral("DBFCDX"));
  table.SETORDER(QStringLiteral("PROJEKTE"));
  for (auto _ : state) {
    int shown = 0;
    for (table.GOTOP(); !table.Eof(); table.SKIP()) {
      const QString name = table.FieldGetTrim(QStringLiteral("P_NAME"));
      const QString nr = table.FieldGetTrim(QStringLiteral("P_NR"));
      if (DIREXISTS(table.FieldGetTrim(QStringLiteral("Z_PFAD")))) shown += int(!name.isEmpty() && !nr.isEmpty());
    }
    benchmark::DoNotOptimize(shown);
  }
}

void ExplorerTree(benchmark::State& state) {
  MYSHELLWINDOW shell;
  PROJEKTEXPLORER explorer(&shell);
  for (auto _ : state) {
    explorer.BUILDTREEVIEWITEMS();
    benchmark::DoNotOptimize(explorer.rootItem()->childCount());
  }
  state.counters["projects"] = explorer.rootItem()->childCount();
}

BENCHMARK(PlainScan)->Unit(benchmark::kMillisecond);
BENCHMARK(ExplorerTree)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DESTROYGLOBALS();
  delete home;
  return 0;
}

// REFRESHDWGINFO of the drawings page over a folder of 2,000 DWG files:
// the first sync of a project (two seeks and two appends per file) and the
// sync of an up-to-date table (two seeks per file, what every showing of
// the page costs), against the plain listing of the folder (MyDir).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/support/smoke.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/datasource.h"
#include "lib/kv_class/mydatawindow.h"
#include "lib/kv_std/mydir.h"
#include "platform/winpath/winpath.h"
#include "project/window/tab_zeichn.h"

namespace {

const int kFiles = benchsupport::sized(2000, 20);
QTemporaryDir* home;
QString drawings; // Windows form with closing backslash
MemoryDataSource* project;
MyDataWindow* owner;
TAB_ZEICHN* page;

void prepare() {
  home = new QTemporaryDir;
  qputenv("CIVITECT_HOME", home->path().toUtf8());
  const QString dbk = home->path() + "/Civitect/DBK";
  QDir().mkpath(dbk);
  for (const QString& f : QDir(DICTIONARY_DIR).entryList(QDir::Files)) QFile::copy(DICTIONARY_DIR "/" + f, dbk + "/" + f);
  QDir::setCurrent(dbk);
  INITGLOBALS(winpath::toWindows(dbk));
  const QString cad = home->path() + "/Projekt/CAD";
  QDir().mkpath(cad);
  for (int i = 0; i < kFiles; ++i) {
    QFile f(cad + QStringLiteral("/PLAN%1.DWG").arg(i, 4, 10, QLatin1Char('0')));
    f.open(QIODevice::WriteOnly);
    f.write("AC1018");
  }
  drawings = winpath::toWindows(cad) + QLatin1Char('\\');
  project = new MemoryDataSource({{QStringLiteral("P_NR"), DataSource::FieldType::Numeric},
                                  {QStringLiteral("Z_PFAD"), DataSource::FieldType::Character},
                                  {QStringLiteral("S_PFAD"), DataSource::FieldType::Character},
                                  {QStringLiteral("T_PFAD"), DataSource::FieldType::Character},
                                  {QStringLiteral("M_PFAD"), DataSource::FieldType::Character}});
  project->addRecord({1000.0, drawings, drawings, drawings, drawings});
  project->GOTOP();
  owner = new MyDataWindow(nullptr, project);
  page = new TAB_ZEICHN(owner);
  page->setPFAD(drawings);
  page->CREATELISTVIEWCOLUMNS();
}

void setProject(double number) {
  project->RLOCK();
  project->FIELDPUT(QStringLiteral("P_NR"), number);
  project->COMMIT();
  project->UNLOCK();
}

void BM_PlainListing(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MyDir(drawings + QStringLiteral("*.DWG")).size());
}

void BM_FirstSync(benchmark::State& state) {
  double number = 2000;
  for (auto _ : state) {
    state.PauseTiming();
    setProject(++number); // a project the table holds nothing of yet
    state.ResumeTiming();
    page->REFRESHDWGINFO();
  }
}

void BM_SyncUpToDate(benchmark::State& state) {
  setProject(1000);
  page->REFRESHDWGINFO();
  for (auto _ : state) page->REFRESHDWGINFO();
}

BENCHMARK(BM_PlainListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3, 1));
BENCHMARK(BM_SyncUpToDate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// korvalis from process start to its shell window shown (the stand-in
// AutoCAD already running), against a bare Qt program showing one window.
// korvalis's moment is its shell window visible, as the program itself
// answers over automation (APPLICATIONWINDOW, its VISIBLE; the requests are
// served once the start-up lets events through); the bare program writes its
// file right after showing its window. A round that does not get there
// within a minute is reported as an error.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <functional>

#include "bench/support/smoke.h"
#include "platform/automation/object.h"

namespace {

QTemporaryDir* home;
QString dbk;

void prepare() {
  home = new QTemporaryDir;
  qputenv("CIVITECT_HOME", home->path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("ACAD_STANDIN_JOURNAL", (home->path() + "/journal").toUtf8());
  // a box of the start-up is noted and answered, not waited for
  qputenv("CIVITECT_MESSAGEBOX_LOG", (home->path() + "/boxes.log").toUtf8());
  const QString root = home->path() + "/Civitect";
  dbk = root + "/DBK";
  QDir().mkpath(dbk);
  QDir().mkpath(root + "/SYS");
  QFile::copy(KORVALIS_PROGRAM, dbk + "/korvalis");
  QFile::setPermissions(dbk + "/korvalis", QFile::permissions(KORVALIS_PROGRAM));
  for (const QString& f : QDir(DICTIONARY_DIR).entryList(QDir::Files)) QFile::copy(DICTIONARY_DIR "/" + f, dbk + "/" + f);
  QFile::copy(SAMPLE_WORKDIR "/SYS/VERSION.DAT", root + "/SYS/VERSION.DAT");
  QFile ini(dbk + "/Civitect.INI");
  ini.open(QIODevice::WriteOnly);
  ini.write("[System]\r\nLoadMap=1\r\n[ACAD]\r\nTimeout=5\r\n");
  ini.close();
  QProcess::execute(ACAD_STANDIN_PROGRAM, {"/REGSERVER"});
  QProcess::execute(dbk + "/korvalis", {"/REGSERVER"});
  // AutoCAD runs before the measurement starts
  automation::createObject("AutoCAD.Application");
}

constexpr qint64 kWaitMs = 60000;

// korvalis's shell window, as the running program tells it.
bool shellShown() {
  const automation::Result bound = automation::getActiveObject("Korvalis2000.Application");
  if (!bound.ok()) return false;
  const automation::Object shell =
      automation::Object::from(automation::Object::from(bound.value).get("APPLICATIONWINDOW").value);
  return !shell.isNull() && shell.get("VISIBLE").value.toBool();
}

// Starts `program` and waits until `arrived` says so; the seconds it took,
// or -1 when the program ended or the wait ran out first.
double timeTo(const QString& program, const QStringList& args, const std::function<bool()>& arrived) {
  QProcess p;
  QElapsedTimer clock;
  clock.start();
  p.start(program, args);
  bool there = false;
  while (!(there = arrived()) && clock.elapsed() < kWaitMs && p.state() != QProcess::NotRunning) QThread::usleep(200);
  const double seconds = clock.nsecsElapsed() / 1e9;
  p.kill();
  p.waitForFinished(10000);
  return there ? seconds : -1;
}

void measure(benchmark::State& state, const QString& program, const QStringList& args,
             const std::function<bool()>& arrived) {
  for (auto _ : state) {
    const double seconds = timeTo(program, args, arrived);
    if (seconds < 0) {
      state.SkipWithError(qPrintable(program + " showed no window within a minute"));
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_BareQtWindowShown(benchmark::State& state) {
  const QString marker = home->path() + "/bare.marker";
  QFile::remove(marker);
  measure(state, BARE_WINDOW, {marker}, [&] { return QFile::exists(marker) && QFile::remove(marker); });
}

void BM_KorvalisShellShown(benchmark::State& state) { measure(state, dbk + "/korvalis", {}, shellShown); }

BENCHMARK(BM_BareQtWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(10, 1));
BENCHMARK(BM_KorvalisShellShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(10, 1));

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  automation::Result acad = automation::getActiveObject("AutoCAD.Application");
  if (acad.ok()) automation::Object::from(acad.value).invoke("QUIT");
  delete home;
  return 0;
}

// korvalis from process start to its shell window shown (the stand-in
// AutoCAD already running), against a bare Qt program showing one window.
// korvalis's moment is the box its start-up writes right after showing the
// shell (the project explorer's dispatch, step 29); the bare program writes
// its file right after showing its window.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include "platform/automation/object.h"

namespace {

QTemporaryDir* home;
QString dbk;

void prepare() {
  home = new QTemporaryDir;
  qputenv("CIVITECT_HOME", home->path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("ACAD_STANDIN_JOURNAL", (home->path() + "/journal").toUtf8());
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

// Starts `program` and waits until `marker` exists; the seconds it took.
double timeToMarker(const QString& program, const QStringList& args, const QString& marker,
                    const QProcessEnvironment& env) {
  QFile::remove(marker);
  QProcess p;
  p.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  p.start(program, args);
  while (!QFile::exists(marker) && clock.elapsed() < 60000) QThread::usleep(200);
  const double seconds = clock.nsecsElapsed() / 1e9;
  p.kill();
  p.waitForFinished(10000);
  return seconds;
}

void BM_BareQtWindowShown(benchmark::State& state) {
  const QString marker = home->path() + "/bare.marker";
  for (auto _ : state)
    state.SetIterationTime(timeToMarker(BARE_WINDOW, {marker}, marker, QProcessEnvironment::systemEnvironment()));
}

void BM_KorvalisShellShown(benchmark::State& state) {
  const QString marker = home->path() + "/boxes.log";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CIVITECT_MESSAGEBOX_LOG", marker);
  for (auto _ : state) state.SetIterationTime(timeToMarker(dbk + "/korvalis", {}, marker, env));
}

BENCHMARK(BM_BareQtWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_KorvalisShellShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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

// The Topobase export's look-up of one drawing element: SEEK of a key
// number and FIELDGET of its display code, over automation at the running
// designation server CVFSServ (its own process, on the demo profile),
// against the same pair on the same table in this process (MyServer SEEK and
// field read). Needs a session bus (dbus-run-session).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "bench/support/direct.h"
#include "lib/kv_server/myserver.h"
#include "platform/automation/automation.h"

namespace {

struct Setup {
  automation::Object server;
  std::unique_ptr<MyServer> table;
  QStringList keys;
};

Setup* g_setup = nullptr;
bool g_direct = false; // whether the calls at CVFSServ go over the direct connection

void BM_SeekFieldGetOverAutomation(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    const QString& key = g_setup->keys[i++ % g_setup->keys.size()];
    const automation::Result found = g_setup->server.invoke(QStringLiteral("SEEK"), {key});
    const automation::Result mode = g_setup->server.invoke(QStringLiteral("FIELDGET"), {QStringLiteral("MODE")});
    if (!found.ok() || found.value.toString() != QLatin1String("1") || !mode.ok()) state.SkipWithError("look-up failed");
    benchmark::DoNotOptimize(mode.value);
  }
}
BENCHMARK(BM_SeekFieldGetOverAutomation)->UseRealTime();

void BM_SeekFieldGetInProcess(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    const QString& key = g_setup->keys[i++ % g_setup->keys.size()];
    if (!g_setup->table->SEEK(key)) state.SkipWithError("look-up failed");
    const QString mode = g_setup->table->FieldGetTrim(QStringLiteral("MODE")).trimmed();
    benchmark::DoNotOptimize(mode);
  }
}
BENCHMARK(BM_SeekFieldGetInProcess)->UseRealTime();

// Both pairs in turn, each timed on its own; "ratio" is automation / in-process.
void BM_PairedRatio(benchmark::State& state) {
  qint64 remote = 0;
  qint64 local = 0;
  QElapsedTimer clock;
  int i = 0;
  for (auto _ : state) {
    const QString& key = g_setup->keys[i++ % g_setup->keys.size()];
    clock.start();
    g_setup->server.invoke(QStringLiteral("SEEK"), {key});
    benchmark::DoNotOptimize(g_setup->server.invoke(QStringLiteral("FIELDGET"), {QStringLiteral("MODE")}).value);
    remote += clock.nsecsElapsed();
    clock.start();
    g_setup->table->SEEK(key);
    benchmark::DoNotOptimize(g_setup->table->FieldGetTrim(QStringLiteral("MODE")));
    local += clock.nsecsElapsed();
  }
  const double n = double(state.iterations());
  state.counters["automation_us"] = double(remote) / n / 1000.0;
  state.counters["in_process_us"] = double(local) / n / 1000.0;
  state.counters["ratio"] = local > 0 ? double(remote) / double(local) : 0.0;
  state.counters["direct"] = g_direct ? 1 : 0;
}
BENCHMARK(BM_PairedRatio)->UseRealTime();

bool copyInto(const QString& from, const QString& dir) {
  return QFile::copy(from, dir + QLatin1Char('/') + QFileInfo(from).fileName());
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  QTemporaryDir home;
  qputenv("CIVITECT_HOME", home.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A work folder with the program, the dictionary and the demo master.
  const QString dbk = home.path() + QStringLiteral("/Civitect/DBK");
  QDir().mkpath(dbk);
  const QString program = dbk + QStringLiteral("/CVFSServ");
  bool ok = QFile::copy(QStringLiteral(CVFSSERV_PROGRAM), program);
  QFile::setPermissions(program, QFile::permissions(QStringLiteral(CVFSSERV_PROGRAM)));
  const QDir dictionary(QStringLiteral(DICTIONARY_DIR));
  for (const QString& f : dictionary.entryList(QDir::Files)) ok = copyInto(dictionary.filePath(f), dbk) && ok;
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) ok = copyInto(QStringLiteral(CIVITECT_MASTER_DIR "/CIVITECT") + QLatin1String(ext), dbk) && ok;
  for (const QString& f : QDir(dbk).entryList(QDir::Files))
    QFile(dbk + QLatin1Char('/') + f).setPermissions(QFile::permissions(dbk + QLatin1Char('/') + f) | QFileDevice::WriteOwner);
  if (!ok) {
    std::fprintf(stderr, "seek_bench: cannot lay out the work folder\n");
    return 2;
  }
  if (QProcess::execute(program, {QStringLiteral("/REGSERVER")}) != 0) {
    std::fprintf(stderr, "seek_bench: CVFSServ /REGSERVER failed\n");
    return 2;
  }
  const automation::Result bound = automation::createObject(QStringLiteral("CVFSServ.Application"));
  if (!bound.ok()) {
    std::fprintf(stderr, "seek_bench: %s\n", qPrintable(bound.error->description));
    return 2;
  }
  Setup setup;
  g_setup = &setup;
  setup.server = automation::Object::from(bound.value);
  g_direct = benchsupport::awaitDirect(setup.server, "seek_bench");
  // The server takes its name before its start-up makes the profile table;
  // its first answer comes after it.
  if (const automation::Result name = setup.server.get(QStringLiteral("NAME")); !name.ok()) {
    std::fprintf(stderr, "seek_bench: %s\n", qPrintable(name.error->description));
    return 2;
  }
  setup.table = std::make_unique<MyServer>(dbk + QStringLiteral("/CVNT0001"), true, true, QStringLiteral("DBFCDX"));
  setup.table->SETORDER(QStringLiteral("CODE_NR"));
  for (setup.table->GOTOP(); !setup.table->Eof(); setup.table->SKIP())
    setup.keys << setup.table->FieldGetTrim(QStringLiteral("CODE_NR")).trimmed();
  if (setup.keys.isEmpty()) {
    std::fprintf(stderr, "seek_bench: the demo profile is empty\n");
    return 2;
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setup.server.invoke(QStringLiteral("QUIT"));
  return 0;
}

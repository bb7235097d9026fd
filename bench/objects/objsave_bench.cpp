// What the wait for the disk costs a save: one object record of a profile
// of 1,000 objects changed (its name and area) and saved (SAVERECORD, whose
// COMMIT syncs the table, memo and index files), against the same save in
// turbo mode, whose COMMIT writes without waiting for the disk. In
// BM_PairedRatio "synced_ms" is the save with the sync, "scan_ms" the save
// without it, "ratio" the one over the other. The cost depends on the disk
// and its file system, which the program names first.
#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <linux/magic.h>
#include <random>
#include <sys/statfs.h>

#include "bench/support/objectprofile.h"
#include "bench/support/pairedratio.h"
#include "bench/support/smoke.h"
#include "lib/cv_server/dbobjverw.h"

namespace {

const int kObjects = benchsupport::sized(1000, 20);

dbObjVerw* g_synced = nullptr; // COMMIT waits for the disk
dbObjVerw* g_written = nullptr; // in turbo mode: COMMIT only writes
int g_saves = 0;

// A profile table of kObjects objects, filled in turbo mode.
bool fillTable(const QString& base) {
  dbObjVerw t(base, QVariant(false));
  if (!t.USED()) return false;
  t.TURBOEIN();
  for (int i = 1; i <= kObjects; ++i) {
    if (!t.APPEND()) return false;
    t.putNewRecordDefaults();
    t.FIELDPUT(QStringLiteral("CODE_NR"), QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')));
    t.FIELDPUT(QStringLiteral("PARENT_ID"), QStringLiteral("0000000000"));
    t.FIELDPUT(QStringLiteral("TYPUS"), QStringLiteral("Planzeichen %1").arg(i));
    t.FIELDPUT(QStringLiteral("FLAECHE"), 1);
    if (!t.COMMIT()) return false;
  }
  t.TURBOAUS();
  return true;
}

// One save as the object window makes it: the record changed and saved.
bool saveOne(dbObjVerw& t) {
  static std::mt19937 rng(7);
  const int recno = 1 + int(rng() % unsigned(kObjects));
  t.GOTO(recno);
  t.FIELDPUT(QStringLiteral("TYPUS"), QStringLiteral("Planzeichen %1, gespeichert %2").arg(recno).arg(++g_saves));
  t.FIELDPUT(QStringLiteral("FLAECHE"), g_saves % 100);
  if (t.SAVERECORD()) return true;
  std::fprintf(stderr, "objsave_bench: %s\n", qPrintable(t.lastError()));
  std::abort();
}

void BM_SaveSynced(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(saveOne(*g_synced));
}
BENCHMARK(BM_SaveSynced)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveWritten(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(saveOne(*g_written));
}
BENCHMARK(BM_SaveWritten)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairedRatio(benchmark::State& state) {
  pairedRatio(state, "synced", [] { return saveOne(*g_synced); }, [] { return saveOne(*g_written); });
}
BENCHMARK(BM_PairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* fileSystemOf(const QString& folder) {
  struct statfs fs {};
  if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0) return "unknown";
  switch (static_cast<unsigned long>(fs.f_type)) {
  case EXT4_SUPER_MAGIC: return "ext2/3/4";
  case XFS_SUPER_MAGIC: return "XFS";
  case BTRFS_SUPER_MAGIC: return "Btrfs";
  case TMPFS_MAGIC: return "tmpfs (in memory: nothing to wait for)";
  case NFS_SUPER_MAGIC: return "NFS";
  default: return "other";
  }
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchsupport::ObjectProfile profile("objsave_bench");
  if (profile.base.isEmpty() || !fillTable(profile.base)) {
    std::fprintf(stderr, "objsave_bench: cannot fill the profile table\n");
    return 2;
  }
  std::printf("objects: %d, work folder %s on %s\n", kObjects, qPrintable(profile.work.path()),
              fileSystemOf(profile.work.path()));
  dbObjVerw synced(profile.base), written(profile.base);
  written.TURBOEIN();
  g_synced = &synced;
  g_written = &written;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  written.TURBOAUS();
  g_synced = g_written = nullptr;
  return 0;
}

// Importing an object archive of 100 objects into the object-management
// window (each record through "Neu..." and stored at once, as PBIMPORT does
// after its file dialog) of a profile of 1,000 and of 10,000 objects,
// against storing the same 100 records through a table server of their own,
// a save each as the window saves. It reports the import's time into 10,000
// objects over its time into 1,000, and at each size the import over the
// plain saves (BM_PairedRatio, the two in turn). Every import starts from
// the same table: the window and its table are made anew from a copy.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "bench/support/objectprofile.h"
#include "bench/support/pairedratio.h"
#include "bench/support/runtimes.h"
#include "bench/support/smoke.h"
#include "frame/shell/myshellwindow.h"
#include "lib/cv_server/dbobjverw.h"
#include "objects/archive/objectarchive.h"
#include "objects/tree/wdtaobjverw.h"
#include "objects/windowcommands/objverwcommands.h"
#include "platform/zip/fabzipfile.h"

namespace {

struct Shape {
  int sections, groups, objects; // per section, per group
};
// 993 and 9,915 objects (in a smoke run 21 and 202).
const Shape kSmall = benchsupport::smoke() ? Shape{1, 2, 9} : Shape{3, 10, 32};
const Shape kLarge = benchsupport::smoke() ? Shape{2, 5, 19} : Shape{15, 20, 32};
const int kImported = benchsupport::sized(100, 5);

int count(const Shape& s) { return s.sections * (1 + s.groups * (1 + s.objects)); }
QString tableName(const Shape& s) { return QStringLiteral("CVNT%1").arg(count(s), 5, 10, QLatin1Char('0')); }

QString key(int section, int group, int object) {
  return QStringLiteral("%1%2%3").arg(section, 2, 10, QLatin1Char('0')).arg(group, 3, 10, QLatin1Char('0')).arg(object, 5, 10, QLatin1Char('0'));
}

// The profile table of that shape, from a copy of the empty table `empty`
// (the files of the next name), and a copy of it to start each import from.
bool makeTable(const QString& empty, const Shape& s) {
  const QString name = tableName(s);
  for (const char* ext : {".DBF", ".FPT", ".CDX"})
    if (QFile::exists(empty + ext) && !QFile::copy(empty + ext, name + ext)) return false;
  {
    dbObjVerw t(name, QVariant(false));
    if (!t.USED()) return false;
    t.TURBOEIN();
    for (int sec = 1; sec <= s.sections; ++sec) {
      if (!benchsupport::addObject(t, key(sec, 0, 0), QStringLiteral("0000000000"), QStringLiteral("Abschnitt %1").arg(sec))) return false;
      for (int g = 1; g <= s.groups; ++g) {
        if (!benchsupport::addObject(t, key(sec, g, 0), key(sec, 0, 0), QStringLiteral("Gruppe %1").arg(key(sec, g, 0)))) return false;
        for (int o = 1; o <= s.objects; ++o)
          if (!benchsupport::addObject(t, key(sec, g, o), key(sec, g, 0), QStringLiteral("Planzeichen %1").arg(key(sec, g, o)))) return false;
      }
    }
    t.TURBOAUS();
  }
  for (const char* ext : {".DBF", ".FPT", ".CDX"})
    if (QFile::exists(name + ext) && !QFile::copy(name + ext, name + "_START" + ext)) return false;
  return true;
}

// The archive: kImported new objects of the first group, from a table of
// the object table's structure.
bool makeArchive(const QString& table, const QString& folder, const QString& archive) {
  const QString dbf = folder + QStringLiteral("/IMPORT.DBF");
  {
    dbObjVerw structure(table, QVariant(false), true);
    if (!structure.USED()) return false;
    structure.table()->copyStructure(QFile::encodeName(dbf).toStdString());
  }
  {
    MyServer t(dbf, false);
    for (int i = 0; i < kImported; ++i) {
      if (!t.APPEND()) return false;
      t.FIELDPUT(QStringLiteral("CODE_NR"), key(1, 1, 100 + i));
      t.FIELDPUT(QStringLiteral("PARENT_ID"), key(1, 1, 0));
      t.FIELDPUT(QStringLiteral("TYPUS"), QStringLiteral("Eingeführt %1").arg(i));
      t.FIELDPUT(QStringLiteral("FLAECHE"), 1 + i % 3);
      t.FIELDPUT(QStringLiteral("BESCHR"), QStringLiteral("aus einem anderen Büro, Nr. %1").arg(i));
      if (!t.COMMIT()) return false;
    }
  }
  FabZipFile zip(archive);
  zip.FILESARG().ADD(dbf);
  if (QFile::exists(folder + QStringLiteral("/IMPORT.FPT"))) zip.FILESARG().ADD(folder + QStringLiteral("/IMPORT.FPT"));
  return zip.ADD();
}

MYSHELLWINDOW* g_shell = nullptr;
QString g_archive, g_archiveTable; // the archive, and the table it was made of
std::unique_ptr<dbObjVerw> g_table;
std::unique_ptr<WDTAOBJVERW> g_window;

// The table as it was made, and a window on it.
void startFrom(const Shape& s) {
  g_window.reset();
  g_table.reset();
  const QString name = tableName(s);
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    QFile::remove(name + ext);
    if (QFile::exists(name + "_START" + ext)) QFile::copy(name + "_START" + ext, name + ext);
  }
  g_table = std::make_unique<dbObjVerw>(name);
  g_window = std::make_unique<WDTAOBJVERW>(g_shell, QString(), QString(), g_table.get());
}

int import() {
  ObjVerwHost host(g_window.get());
  const int handed = readObjectArchive(host, g_archive);
  if (handed != kImported) {
    std::fprintf(stderr, "objimport_bench: %d of %d objects imported\n", handed, kImported);
    std::abort();
  }
  return handed;
}

// The archive's records stored one by one through a table server of their
// own (the window's stays as it is).
int plainSaves(const Shape& s) {
  dbObjVerw t(tableName(s));
  MyServer archived(g_archiveTable, true, true);
  int saved = 0;
  for (archived.GOTOP(); !archived.Eof(); archived.SKIP()) {
    if (!t.APPEND()) break;
    for (int pos = 1; pos <= archived.FCOUNT(); ++pos) t.FIELDPUT(archived.FIELDNAME(pos), archived.FIELDGET(pos));
    t.FIELDPUT(QStringLiteral("USERMOD"), true);
    if (t.SAVERECORD()) ++saved;
  }
  return saved;
}

void BM_Import(benchmark::State& state, Shape s) {
  for (auto _ : state) {
    state.PauseTiming();
    startFrom(s);
    state.ResumeTiming();
    benchmark::DoNotOptimize(import());
  }
  state.counters["objects"] = count(s);
}

void BM_PairedRatio(benchmark::State& state, Shape s) {
  pairedRatio(state, "import", import, [s] { return plainSaves(s); }, [s] { startFrom(s); });
  state.counters["objects"] = count(s);
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchsupport::ObjectProfile profile("objimport_bench");
  QTemporaryDir archiveFolder;
  g_archive = archiveFolder.filePath(QStringLiteral("IMPORT.FED"));
  g_archiveTable = archiveFolder.filePath(QStringLiteral("IMPORT.DBF"));
  if (profile.base.isEmpty() || !makeTable(profile.base, kSmall) || !makeTable(profile.base, kLarge) ||
      !makeArchive(tableName(kSmall), archiveFolder.path(), g_archive)) {
    std::fprintf(stderr, "objimport_bench: cannot make the tables and the archive\n");
    return 2;
  }
  MYSHELLWINDOW shell;
  g_shell = &shell;

  const int iterations = benchsupport::sized(5, 1);
  const std::string small = std::to_string(count(kSmall)), large = std::to_string(count(kLarge));
  for (const auto& [size, shape] : {std::pair{small, kSmall}, std::pair{large, kLarge}}) {
    benchmark::RegisterBenchmark(("BM_Import/" + size).c_str(), BM_Import, shape)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    benchmark::RegisterBenchmark(("BM_PairedRatio/" + size).c_str(), BM_PairedRatio, shape)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
  }
  benchmark::Initialize(&argc, argv);
  benchsupport::RunTimes runs;
  benchmark::RunSpecifiedBenchmarks(&runs);
  benchmark::Shutdown();
  benchsupport::RunTimes::print(("import of " + std::to_string(kImported) + " objects into " + large + " / into " + small).c_str(),
                                runs.time("BM_Import/" + large), runs.time("BM_Import/" + small));
  std::printf("import / plain saves into %s objects, paired: %.1f\n", large.c_str(), runs.counter("BM_PairedRatio/" + large, "ratio"));
  g_window.reset();
  g_table.reset();
  return 0;
}

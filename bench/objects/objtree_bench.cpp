// Building the object tree of a profile of 10,000 objects (INITDATA of the
// object-management window: every record read in the parent order, an item
// per object, each under its parent) against a plain scan of the same table
// that reads the same three fields of every record in the same order and
// builds nothing. The counter "ratio" of BM_PairedRatio is tree / scan.
#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "bench/support/objectprofile.h"
#include "bench/support/pairedratio.h"
#include "bench/support/smoke.h"
#include "frame/shell/myshellwindow.h"
#include "lib/cv_server/dbobjverw.h"
#include "objects/tree/wdtaobjverw.h"

namespace {

WDTAOBJVERW* g_window = nullptr;
dbObjVerw* g_scan = nullptr;

// The objects: 15 sections with 20 groups of 33 objects each (10,215; in a
// smoke run 2 with 2 of 3).
bool fillTable(const QString& base) {
  const int sections = benchsupport::sized(15, 2), groups = benchsupport::sized(20, 2),
            objects = benchsupport::sized(33, 3);
  dbObjVerw t(base, QVariant(false));
  if (!t.USED()) return false;
  t.TURBOEIN(); // a long loop: its COMMITs do not wait for the disk
  auto add = [&](const QString& code, const QString& parent, const QString& name) {
    return benchsupport::addObject(t, code, parent, name);
  };
  for (int s = 1; s <= sections; ++s) {
    const QString section = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (!add(section + QStringLiteral("00000000"), QStringLiteral("0000000000"), QStringLiteral("Abschnitt ") + section))
      return false;
    for (int g = 1; g <= groups; ++g) {
      const QString group = section + QStringLiteral("%1").arg(g, 3, 10, QLatin1Char('0'));
      if (!add(group + QStringLiteral("00000"), section + QStringLiteral("00000000"), QStringLiteral("Gruppe ") + group))
        return false;
      for (int o = 1; o <= objects; ++o)
        if (!add(group + QStringLiteral("%1").arg(o, 5, 10, QLatin1Char('0')), group + QStringLiteral("00000"),
                 QStringLiteral("Planzeichen %1 der Gruppe %2").arg(o).arg(group)))
          return false;
    }
  }
  return true;
}

int countItems(QTreeWidgetItem* item) {
  int n = 0;
  for (int i = 0; i < item->childCount(); ++i) n += 1 + countItems(item->child(i));
  return n;
}

qint64 scanOnce() {
  qint64 sum = 0;
  g_scan->TURBOEIN();
  g_scan->SETORDER(QStringLiteral("PARENTID"));
  for (g_scan->GOTOP(); !g_scan->Eof(); g_scan->SKIP(1)) {
    sum += g_scan->FieldGetTrim(QStringLiteral("CODE_NR")).size();
    sum += g_scan->FieldGetTrim(QStringLiteral("PARENT_ID")).size();
    sum += g_scan->FieldGetTrim(QStringLiteral("TYPUS")).size();
  }
  g_scan->SETORDER(QStringLiteral("CODE_NR"));
  g_scan->TURBOAUS();
  return sum;
}

void BM_TreeBuild(benchmark::State& state) {
  for (auto _ : state) g_window->INITDATA();
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainScan(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(scanOnce());
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairedRatio(benchmark::State& state) {
  pairedRatio(state, "tree", [] { g_window->INITDATA(); return 0; }, scanOnce);
}
BENCHMARK(BM_PairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchsupport::ObjectProfile profile("objtree_bench");
  const QString& base = profile.base;
  if (base.isEmpty() || !fillTable(base)) {
    std::fprintf(stderr, "objtree_bench: cannot fill the profile table\n");
    return 2;
  }
  MYSHELLWINDOW shell;
  dbObjVerw windowTable(base), scanTable(base);
  WDTAOBJVERW window(&shell, {}, {}, &windowTable);
  g_window = &window;
  g_scan = &scanTable;
  std::printf("objects in the table: %d, items in the tree: %d\n", windowTable.RECCOUNT(),
              int(window.tree()->topLevelItemCount() ? countItems(window.tree()->topLevelItem(0)) : 0));

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_window = nullptr;
  return 0;
}

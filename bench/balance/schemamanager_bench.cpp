// Opening the balance-schema manager (the window built, its area list and
// the tree of its schema filled, shown) in two work folders ten times apart:
// a profile of 1,000 area objects with a schema of 250 of them, and a
// profile of 10,000 with a schema of 2,500. Each schema: the sum element,
// groups under it (a tenth of its areas as many, a fifth of those straight
// under the sum, the rest under those) and the areas, out of the profile's
// order, spread over the groups. BM_OpenGrowth: the ratio is the opening in
// the large folder / the opening in the small one.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>

#include "balance/schema/wdtaflbildef.h"
#include "bench/support/balancetables.h"
#include "bench/support/objectprofile.h"
#include "bench/support/pairedratio.h"
#include "bench/support/smoke.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbfestsetz.h"
#include "lib/kv_class/globalstore.h"
#include "platform/winpath/winpath.h"

namespace {

const int kSmall = benchsupport::sized(1000, 100), kLarge = 10 * kSmall;

// A work folder of its own for each size.
const benchsupport::ObjectProfile* g_small = nullptr;
const benchsupport::ObjectProfile* g_large = nullptr;

// The suite's work folder becomes `folder`'s (the tables are found through
// CDBKPATH).
void use(const benchsupport::ObjectProfile& folder) {
  gcDBKPath = winpath::toWindows(folder.work.path()) + QLatin1Char('\\');
  SetGlobal(QStringLiteral("CDBKPATH"), gcDBKPath);
  QDir::setCurrent(folder.work.path());
}

QString codeOf(int object) { return QStringLiteral("01%1").arg(object, 8, 10, QLatin1Char('0')); }

// The profile "Standard" with `objects` area objects, and one schema of a
// quarter of them.
bool fill(const benchsupport::ObjectProfile& folder, int objects) {
  if (folder.base.isEmpty()) return false;
  use(folder);
  {
    dbFestsetz profile(folder.base, QVariant(false));
    if (!profile.USED()) return false;
    profile.TURBOEIN(); // a long loop: its COMMITs do not wait for the disk
    for (int i = 0; i < objects; ++i) {
      if (!profile.APPEND()) return false;
      profile.FIELDPUT(QStringLiteral("CODE_NR"), codeOf(i));
      profile.FIELDPUT(QStringLiteral("TYPUS"), QStringLiteral("Planzeichen %1 des Profils").arg(i));
      profile.FIELDPUT(QStringLiteral("FLAECHE"), 1);
      if (!profile.COMMIT()) return false;
    }
    profile.TURBOAUS();
    profile.CLOSE();
  }
  if (!benchsupport::addBalanceSchema(QStringLiteral("Bebauungsplan"))) return false;
  dbFlBilDef elements(QVariant(false));
  elements.TURBOEIN();
  const auto add = [&](const QString& name, const QString& code, const QString& parent) {
    return benchsupport::addSchemaElement(elements, name, code, parent);
  };
  const int areas = objects / 4, groups = std::max(1, areas / 10), tops = std::max(1, groups / 5);
  bool ok = add(QStringLiteral("Summe"), {}, QStringLiteral("ROOT"));
  for (int g = 0; g < groups; ++g)
    ok = ok && add(QStringLiteral("Gruppe %1").arg(g), {},
                   g < tops ? QStringLiteral("SUMME") : QStringLiteral("GRUPPE %1").arg(g % tops));
  for (int a = 0; a < areas; ++a) {
    const int object = 4 * (a * 7919 % areas);
    ok = ok && add(codeOf(object) + QStringLiteral(" Planzeichen %1 des Profils").arg(object), codeOf(object),
                   QStringLiteral("GRUPPE %1").arg(a % groups));
  }
  elements.TURBOAUS();
  elements.CLOSE();
  return ok;
}

qint64 openManager(const benchsupport::ObjectProfile& folder) {
  use(folder);
  WDTAFLBILDEF window(nullptr);
  window.show();
  QCoreApplication::processEvents();
  return window.LSTFLAECHEN()->count() + window.TRVSCHEMA()->topLevelItemCount();
}

void BM_OpenGrowth(benchmark::State& state) {
  pairedRatio(state, "large", [] { return openManager(*g_large); }, [] { return openManager(*g_small); }, "small");
}
BENCHMARK(BM_OpenGrowth)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const benchsupport::ObjectProfile small("schemamanager_bench"), large("schemamanager_bench");
  g_small = &small;
  g_large = &large;
  if (!fill(small, kSmall) || !fill(large, kLarge)) {
    std::fprintf(stderr, "schemamanager_bench: cannot write the profiles and schemas\n");
    return 2;
  }
  std::printf("profiles of %d and %d area objects; entries of the area list and top items on opening: %d and %d\n",
              kSmall, kLarge, int(openManager(small)), int(openManager(large)));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Opening the symbol library of the designation server (its construction:
// the support path read from the stand-in AutoCAD, the layer's point
// objects read from the profile table, the support folder's drawings paired
// with them, the list filled, the nine thumbnails created and their
// previews read, the first drawing chosen) on a layer of 100 symbols with
// a support folder of 500 drawings and on one of 1,000 symbols with 5,000
// drawings (each symbol's drawing among them, the rest other blocks).
// BM_Open/<symbols>: the counter "ratio" is the opening against a scan of
// the same data, which every library must do at least: the folder's
// drawings listed and the layer's records read. At the end: the opening at
// 1,000 symbols over the opening at 100. Needs a session bus
// (dbus-run-session).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/support/objectprofile.h"
#include "bench/support/pairedratio.h"
#include "bench/support/runtimes.h"
#include "bench/support/smoke.h"
#include "designation-server/symbols/symboldialogowner.h"
#include "designation-server/symbols/wdlgdwgchoice.h"
#include "lib/kv_server/myserver.h"
#include "platform/automation/automation.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

namespace {

const int kSmall = benchsupport::sized(100, 10), kLarge = 10 * kSmall;
const int kDrawingsPerSymbol = 5;
const int kIterations = benchsupport::sized(5, 1);

class BenchOwner : public SymbolDialogOwner {
public:
  MyServer* profileTable() override { return table.get(); }
  void openProfileTable() override {}
  QString tableFolder() const override { return folder; }
  void refreshObjectList() override {}

  std::unique_ptr<MyServer> table;
  QString folder;
};

BenchOwner g_owner;
automation::Object g_acad;
std::map<int, QString> g_folders; // the support folder of each size, native

// The layer of each size: "16" holds the small one, "17" the large one.
QString layerOf(int symbols) { return symbols == kSmall ? QStringLiteral("16") : QStringLiteral("17"); }
QString keyOf(int symbols, int i) { return layerOf(symbols) + QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')); }

void useSupportFolder(int symbols) {
  const automation::Object files =
      automation::Object::from(g_acad.getPath({QStringLiteral("PREFERENCES"), QStringLiteral("FILES")}).value);
  if (!files.put(QStringLiteral("SUPPORTPATH"), winpath::toWindows(g_folders.at(symbols))).ok()) {
    std::fprintf(stderr, "symbollibrary_bench: AutoCAD does not take the support path\n");
    std::abort();
  }
}

int openLibrary(int symbols) {
  WDLGDWGCHOICE library(&g_owner, layerOf(symbols));
  if (library.foundList().size() != symbols) {
    std::fprintf(stderr, "symbollibrary_bench: %d of %d symbols found\n", int(library.foundList().size()), symbols);
    std::abort();
  }
  return int(library.foundList().size());
}

qint64 scan(int symbols) {
  qint64 sum = QDir(g_folders.at(symbols)).entryList({QStringLiteral("*.dwg")}, QDir::Files, QDir::Name).size();
  MyServer& t = *g_owner.table;
  const QString layer = layerOf(symbols);
  for (t.SEEK(layer); !t.Eof() && t.FIELDGET(QStringLiteral("CODE_NR")).toString().startsWith(layer); t.SKIP(1))
    for (const char* field : {"FLAECHE", "SYMB", "TYPUS"}) sum += t.FIELDGET(QLatin1String(field)).toString().size();
  return sum;
}

void BM_Open(benchmark::State& state, int symbols) {
  pairedRatio(
      state, "open", [symbols] { return openLibrary(symbols); }, [symbols] { return scan(symbols); },
      [symbols] { useSupportFolder(symbols); });
  state.counters["symbols"] = symbols;
  state.counters["drawings"] = symbols * kDrawingsPerSymbol;
}

// The layer's objects in the profile table and the support folder with
// their drawings and the other blocks.
bool writeLayer(dbObjVerw& t, const QString& folder, int symbols) {
  if (!benchsupport::addObject(t, layerOf(symbols) + QStringLiteral("00000000"), QStringLiteral("0000000000"),
                               QStringLiteral("Symbole")))
    return false;
  for (int i = 1; i <= symbols; ++i) {
    if (!t.APPEND()) return false;
    t.putNewRecordDefaults();
    t.FIELDPUT(QStringLiteral("CODE_NR"), keyOf(symbols, i));
    t.FIELDPUT(QStringLiteral("PARENT_ID"), layerOf(symbols) + QStringLiteral("00000000"));
    t.FIELDPUT(QStringLiteral("TYPUS"), QStringLiteral("Symbol %1").arg(i));
    t.FIELDPUT(QStringLiteral("FLAECHE"), 3);
    t.FIELDPUT(QStringLiteral("SYMB"), QStringLiteral("sy-%1").arg(i, 5, 10, QLatin1Char('0')));
    if (!t.COMMIT()) return false;
  }
  if (!QDir().mkpath(folder)) return false;
  QImage picture(32, 20, QImage::Format_RGB32);
  picture.fill(Qt::black);
  QPainter(&picture).drawEllipse(QPointF(16, 10), 8, 8);
  const QByteArray drawing = cadwidgets::drawingFile("AC1015", {}, picture);
  for (int i = 1; i <= symbols * kDrawingsPerSymbol; ++i) {
    // the symbols' drawings, some in capitals as a support folder may hold
    // them, and the other blocks
    const QString name = i <= symbols ? QStringLiteral("%1-%2.dwg").arg(i % 3 ? "sy" : "SY").arg(i, 5, 10, QLatin1Char('0'))
                                      : QStringLiteral("block-%1.dwg").arg(i, 5, 10, QLatin1Char('0'));
    QFile out(folder + QLatin1Char('/') + name);
    if (!out.open(QIODevice::WriteOnly) || out.write(drawing) != drawing.size()) return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchsupport::ObjectProfile profile("symbollibrary_bench");
  if (profile.base.isEmpty()) return 2;
  {
    dbObjVerw t(profile.base, QVariant(false));
    t.TURBOEIN();
    for (const int symbols : {kSmall, kLarge}) {
      g_folders[symbols] = profile.work.path() + QStringLiteral("/SUPPORT%1").arg(symbols);
      if (!t.USED() || !writeLayer(t, g_folders[symbols], symbols)) {
        std::fprintf(stderr, "symbollibrary_bench: cannot write the layer of %d symbols\n", symbols);
        return 2;
      }
    }
    t.TURBOAUS();
  }
  g_owner.table = std::make_unique<MyServer>(profile.base);
  g_owner.table->SETORDER(QStringLiteral("CODE_NR"));
  g_owner.folder = winpath::toWindows(profile.work.path()).toUpper() + QLatin1Char('\\');

  // the stand-in AutoCAD with an open drawing
  qputenv("ACAD_STANDIN_JOURNAL", (profile.home.path() + QStringLiteral("/acad.journal")).toUtf8());
  QProcess registration;
  registration.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:16")});
  registration.waitForFinished(60000);
  const automation::Result bound = automation::createObject(QStringLiteral("AutoCAD.Application"));
  if (!bound.ok()) {
    std::fprintf(stderr, "symbollibrary_bench: AutoCAD: %s\n", qPrintable(bound.error->description));
    return 2;
  }
  g_acad = automation::Object::from(bound.value);
  automation::Object::from(g_acad.get(QStringLiteral("DOCUMENTS")).value).invoke(QStringLiteral("ADD"));
  // a box the library raises (a layer it does not find) ends the run
  ui::setMessageBoxResponder([](const ui::MessageBoxRequest& box) -> int {
    qFatal("symbollibrary_bench: %s: %s", qPrintable(box.caption), qPrintable(box.text));
  });
  for (const int symbols : {kSmall, kLarge}) {
    useSupportFolder(symbols);
    std::printf("%d symbols, %d drawings: %d in the library\n", symbols, symbols * kDrawingsPerSymbol, openLibrary(symbols));
  }

  for (const int symbols : {kSmall, kLarge})
    benchmark::RegisterBenchmark(("BM_Open/" + std::to_string(symbols)).c_str(), BM_Open, symbols)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);
  benchmark::Initialize(&argc, argv);
  benchsupport::RunTimes runs;
  benchmark::RunSpecifiedBenchmarks(&runs);
  benchmark::Shutdown();
  const std::string small = "BM_Open/" + std::to_string(kSmall), large = "BM_Open/" + std::to_string(kLarge);
  benchsupport::RunTimes::print(("symbol library at " + std::to_string(kLarge) + " symbols / at " + std::to_string(kSmall)).c_str(),
                                runs.counter(large, "open_ms"), runs.counter(small, "open_ms"));
  std::printf("opening / scan at %d symbols: %.1f, at %d symbols: %.1f\n", kSmall, runs.counter(small, "ratio"), kLarge,
              runs.counter(large, "ratio"));
  g_acad.invoke(QStringLiteral("QUIT"));
  g_acad.release();
  g_owner.table.reset();
  return 0;
}

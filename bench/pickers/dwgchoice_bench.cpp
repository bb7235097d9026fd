// Opening the block chooser on a support folder of 5,000 drawings (its
// construction: the folder listed, the list sorted, a row per drawing, the
// nine thumbnails created and their previews read, the first drawing
// chosen) against listing that folder's drawings by name, which every
// chooser must do at least. The counter "ratio" of BM_PairedRatio is
// chooser / listing (scan_ms).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "bench/support/pairedratio.h"
#include "bench/support/smoke.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/winpath/winpath.h"

namespace {

QString g_folder;

int openChooser() {
  WDLGDWGCHOICE chooser(nullptr, {winpath::toWindows(g_folder)});
  return int(chooser.AFILES().size());
}

int listFolder() {
  return int(QDir(g_folder).entryList({QStringLiteral("*.dwg")}, QDir::Files, QDir::Name | QDir::IgnoreCase).size());
}

void BM_OpenChooser(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(openChooser());
}
BENCHMARK(BM_OpenChooser)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListFolder(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(listFolder());
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairedRatio(benchmark::State& state) { pairedRatio(state, "chooser", openChooser, listFolder); }
BENCHMARK(BM_PairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir home, support;
  qputenv("CIVITECT_HOME", home.path().toUtf8());
  g_folder = support.path();
  // 5,000 block drawings with a preview each, as the demo's are (50 in a
  // smoke run)
  QImage picture(180, 108, QImage::Format_RGB32);
  picture.fill(Qt::black);
  QPainter(&picture).drawEllipse(QPointF(90, 54), 40, 40);
  const QByteArray drawing = cadwidgets::drawingFile("AC1015", {}, picture);
  const int count = benchsupport::sized(5000, 50);
  for (int i = 0; i < count; ++i) {
    QFile out(QStringLiteral("%1/Block%2.dwg").arg(g_folder).arg((i * 7919) % count, 4, 10, QLatin1Char('0')));
    if (!out.open(QIODevice::WriteOnly) || out.write(drawing) != drawing.size()) {
      std::fprintf(stderr, "dwgchoice_bench: cannot write %s\n", qPrintable(out.fileName()));
      return 2;
    }
  }
  std::printf("drawings in the folder: %d, in the chooser: %d\n", listFolder(), openChooser());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

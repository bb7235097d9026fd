#pragma once
// The paired measurement of the benchmarks: in every iteration the measured
// work and its baseline run in turn, each timed on its own, so that a
// changing machine load falls on both alike. Counters: "<name>_ms",
// "<baselineName>_ms" ("scan_ms" unless named) and "ratio" (measured /
// baseline).
//
// A growth measurement pairs the work on ten times the data with the same
// work on the smaller data: its ratio is what ten times the data costs, about
// 10 where the work grows linearly.
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <concepts>
#include <string>

// `prepare` runs, untimed, before each of the two (a fresh table for each).
template <class Measured, class Baseline, std::invocable Prepare>
void pairedRatio(benchmark::State& state, const std::string& name, Measured measured, Baseline baseline, Prepare prepare,
                 const std::string& baselineName = "scan") {
  qint64 work = 0, scan = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    prepare();
    clock.start();
    benchmark::DoNotOptimize(measured());
    work += clock.nsecsElapsed();
    prepare();
    clock.start();
    benchmark::DoNotOptimize(baseline());
    scan += clock.nsecsElapsed();
  }
  const double n = double(state.iterations());
  state.counters[name + "_ms"] = double(work) / n / 1e6;
  state.counters[baselineName + "_ms"] = double(scan) / n / 1e6;
  state.counters["ratio"] = scan > 0 ? double(work) / double(scan) : 0.0;
}

template <class Measured, class Baseline>
void pairedRatio(benchmark::State& state, const std::string& name, Measured measured, Baseline baseline,
                 const std::string& baselineName = "scan") {
  pairedRatio(state, name, measured, baseline, [] {}, baselineName);
}

#pragma once
// The closing figures of a bench that runs its work at two sizes: the
// console reporter keeps each run's time and counters by name, and main
// prints the ratio of two runs (the same work ten times larger, or the work
// over its baseline) once all have run.
#include <benchmark/benchmark.h>

#include "bench/support/pairedratio.h"
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace benchsupport {

class RunTimes : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
      for (const auto& [name, counter] : r.counters) m_counters[r.benchmark_name() + ':' + name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The time of the run named `run` ("BM_Import/1000"; what follows it
  // after a "/", such as "iterations:5", may be left out); 0 when none ran.
  double time(const std::string& run) const { return find(m_times, run, ""); }
  // A counter of that run ("ratio"); 0 when none.
  double counter(const std::string& run, const std::string& name) const { return find(m_counters, run, ':' + name); }

  // "<what>: <a / b>", when both ran.
  static void print(const char* what, double a, double b) {
    if (a > 0 && b > 0) std::printf("%s: %.1f\n", what, a / b);
  }

  // The closing lines of a bench that runs its work (the runs
  // "<workRun>/<size>") at two sizes against a baseline ("<baselineRun>/<size>",
  // paired in "BM_PairedRatio/<size>"): "<what> of <large> <unit> / <what> of
  // <small>", then "<what> / <baseline> of <large> <unit>", unpaired and paired.
  void printSizes(const std::string& what, const std::string& baseline, const std::string& unit,
                  const std::string& workRun, const std::string& baselineRun, int small, int large) const {
    const std::string s = std::to_string(small), l = std::to_string(large);
    print((what + " of " + l + " " + unit + " / " + what + " of " + s).c_str(), time(workRun + "/" + l),
          time(workRun + "/" + s));
    const std::string over = what + " / " + baseline + " of " + l + " " + unit;
    print(over.c_str(), time(workRun + "/" + l), time(baselineRun + "/" + l));
    if (const double paired = counter("BM_PairedRatio/" + l, "ratio"); paired > 0)
      std::printf("%s, paired: %.1f\n", over.c_str(), paired);
  }

  // The same for work on objects measured as BM_Work against BM_Baseline.
  void printTwoSizes(const std::string& work, const std::string& baseline, int small, int large) const {
    printSizes(work, baseline, "objects", "BM_Work", "BM_Baseline", small, large);
  }

private:
  static double find(const std::map<std::string, double>& values, const std::string& run, const std::string& suffix) {
    for (const auto& [name, value] : values) {
      if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
      const std::string base = name.substr(0, name.size() - suffix.size());
      if (base == run || base.rfind(run + '/', 0) == 0) return value;
    }
    return 0;
  }

  std::map<std::string, double> m_times, m_counters;
};

// Runs the benchmarks the command line names and prints printTwoSizes.
inline void runAtTwoSizes(int* argc, char** argv, const std::string& work, const std::string& baseline, int small,
                          int large) {
  benchmark::Initialize(argc, argv);
  RunTimes runs;
  benchmark::RunSpecifiedBenchmarks(&runs);
  runs.printTwoSizes(work, baseline, small, large);
}

// The benchmarks of a bench whose work changes its data, at the sizes
// `small` and `large`, `iterations` each, in milliseconds: BM_Work times
// `work(size)` and BM_Baseline `baseline(size)`, each after an untimed
// `fresh(size)`; BM_PairedRatio runs the two in turn (pairedRatio, its
// counters named `workName` and `baselineName`). A work or baseline that
// answers false fails its benchmark.
template <class Fresh, class Work, class Baseline>
void registerAtTwoSizes(Fresh fresh, Work work, Baseline baseline, const std::string& workName,
                        const std::string& baselineName, int small, int large, int iterations) {
  const auto timed = [fresh](auto measured, const char* failure) {
    return [fresh, measured, failure](benchmark::State& state) {
      const int size = int(state.range(0));
      for (auto _ : state) {
        state.PauseTiming();
        fresh(size);
        state.ResumeTiming();
        if (!measured(size)) state.SkipWithError(failure);
      }
    };
  };
  const auto paired = [=](benchmark::State& state) {
    const int size = int(state.range(0));
    pairedRatio(
        state, workName, [&] { return work(size); }, [&] { return baseline(size); }, [&] { fresh(size); },
        baselineName);
  };
  for (benchmark::internal::Benchmark* b :
       {benchmark::RegisterBenchmark("BM_Work", timed(work, "the work failed")),
        benchmark::RegisterBenchmark("BM_Baseline", timed(baseline, "the baseline failed")),
        benchmark::RegisterBenchmark("BM_PairedRatio", paired)})
    b->Unit(benchmark::kMillisecond)->Arg(small)->Arg(large)->Iterations(iterations);
}

} // namespace benchsupport

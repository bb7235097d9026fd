#pragma once
// The closing figures of a bench that runs its work at two sizes: the
// console reporter keeps each run's time and counters by name, and main
// prints the ratio of two runs (the same work ten times larger, or the work
// over its baseline) once all have run.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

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

} // namespace benchsupport

#pragma once
// The smoke run of a benchmark: with CIVITECT_BENCH_SMOKE set (scripts/test
// runs every bench so, as the ctest test bench_<program>) each benchmark
// runs one short iteration on small data, so that a bench that breaks is
// seen the day it breaks. Its figures then mean nothing.
#include <cstdlib>

namespace benchsupport {

inline bool smoke() {
  static const bool on = std::getenv("CIVITECT_BENCH_SMOKE") != nullptr;
  return on;
}

// `full` for a measurement, `small` in a smoke run (sizes, iterations).
inline int sized(int full, int small) { return smoke() ? small : full; }

} // namespace benchsupport

// The build's check of the benchmarks (bench/run-once.sh, run by the tests) runs every benchmark
// program once with ZUVO_BENCH_ONCE set and --benchmark_min_time=0: one iteration per benchmark,
// so a benchmark that fails or hangs fails the tests. A benchmark that fixes its own iteration
// count or time overrides that flag, so it asks here instead.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace benchsupport {

inline bool RunOnce() { return std::getenv("ZUVO_BENCH_ONCE") != nullptr; }

// `iterations`, or 1 in the check.
inline benchmark::IterationCount Iterations(benchmark::IterationCount iterations) {
  return RunOnce() ? 1 : iterations;
}

// At least `seconds` of measured time, or one iteration in the check.
template <int seconds>
void AtLeastSeconds(benchmark::internal::Benchmark* bench) {
  if (RunOnce()) {
    bench->Iterations(1);
  } else {
    bench->MinTime(seconds);
  }
}

}  // namespace benchsupport

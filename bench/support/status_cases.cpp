// The cases exit_status_test.sh runs the entry point with: one that
// measures, one that reports an error as a case does when what it needs
// (a desktop, a peer) is not there.

#include <benchmark/benchmark.h>

namespace {

void Measures(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(++n);
}
BENCHMARK(Measures);

void ReportsAnError(benchmark::State& state) {
  state.SkipWithError("no desktop");
  for (auto _ : state) {
  }
}
BENCHMARK(ReportsAnError);

}  // namespace

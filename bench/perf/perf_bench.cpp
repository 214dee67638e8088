// This computer's "Global" data block beside one run of
// `ps -e -o pid,comm,nlwp` (the peer reads the same /proc files), and one
// collect of 100 counters of the counter source.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/support/run_tool.h"
#include "platform/winapi/counter_query.h"
#include "platform/winapi/perf_source.h"

// Times the block and the counter collection in this process and ps as a child process, all in
// wall time, so that waiting counts too. The two in-process benchmarks first point the host model
// at an empty JSON file through the environment; ps needs no such step.
extern char** environ;

namespace {

// An empty model: every local facility on the Linux facts.
void useLinuxFacts() {
  // The static's initializer runs once per process, however many benchmarks call this. The process
  // id in the file name keeps runs at the same time apart.
  static const bool once = [] {
    auto path = std::filesystem::temp_directory_path() / ("perf-bench-" + std::to_string(getpid()) + ".json");
    std::ofstream(path) << "{}";
    setenv("VANTOREL_WINHOST", path.c_str(), 1);
    return true;
  }();
  (void)once;
}

void BM_GlobalBlockThisComputer(benchmark::State& state) {
  useLinuxFacts();
  std::string block;
  for (auto _ : state) {
    if (winapi::perf::blockOf("", block) != 0) state.SkipWithError("blockOf failed");
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["bytes"] = static_cast<double>(block.size());
}
BENCHMARK(BM_GlobalBlockThisComputer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PsPeer(benchmark::State& state) {
  const char* argv[] = {"ps", "-e", "-o", "pid,comm,nlwp", nullptr};
  bench_support::runTool(state, argv);
}
BENCHMARK(BM_PsPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Collect100Counters(benchmark::State& state) {
  useLinuxFacts();
  // The callback ignores the duration it is given, so no pause is spent in it.
  winapi::perf::CounterQuery query({}, [](std::chrono::milliseconds) {});
  const char* paths[] = {"\\Processor(_Total)\\% Processor Time", "\\Memory\\Available Bytes",
                         "\\System\\Processor Queue Length", "\\System\\Threads",
                         "\\Process(_Total)\\Thread Count"};
  int added = 0;
  // The five paths repeat, 20 times each when all are accepted. Refused ones do not count towards
  // the 100, and the loop gives up once i passes 1000; the "counters" figure shows how many were
  // really added.
  for (int i = 0; added < 100; ++i) {
    int id = 0;
    if (query.add(paths[i % 5], id) == 0) ++added;
    if (i > 1000) break;
  }
  for (auto _ : state) {
    query.collect();
    double sum = 0;
    for (int id : query.ids()) sum += query.value(id).value_or(0);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["counters"] = added;
}
BENCHMARK(BM_Collect100Counters)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

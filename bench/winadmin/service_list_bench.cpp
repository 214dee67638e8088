// The service component's list of a host of 300 services (several buffers
// of the enumeration); and, where this computer runs systemd, its list of
// this computer's units beside `systemctl list-units` in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/support/run_tool.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_service.h"

extern char** environ;

namespace {

// The static initialiser runs the lambda on the first call only, so however often the benchmark
// library calls a benchmark, there is one model file and one BindAll, both outside the timed
// loops.
void writeModel() {
  static const bool once = [] {
    nlohmann::json services = nlohmann::json::array();
    for (int i = 0; i < 300; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "svc%03d", i);
      // Every third service gets state 1 and the others 4: svc000 is 1, svc001 and svc002 are 4,
      // which makes 100 and 200 of the 300. The list therefore has to cover both states to return
      // them all.
      services.push_back({{"name", name},
                          {"display", std::string("A service of the benchmark host ") + name},
                          {"state", i % 3 ? 4 : 1}});
    }
    nlohmann::json doc{{"local", {{"name", "BENCHPC"}, {"backends", {{"*", "model"}, {"services", "linux"}}}}},
                       {"hosts", {{{"name", "H300"}, {"trust_current_user", "admin"}, {"services", services}}}}};
    auto path = std::filesystem::temp_directory_path() /
                ("service-bench-" + std::to_string(getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, so the file is complete on
    // disk before the variable names it and BindAll runs.
    std::ofstream(path) << doc.dump();
    setenv("VANTOREL_WINHOST", path.c_str(), 1);
    winadmin::BindAll();
    return true;
  }();
  (void)once;
}

void list(benchmark::State& state, const std::string& machine) {
  writeModel();
  winadmin::TNTService s(nullptr);
  s.SetMachineName(machine);
  int count = 0;
  for (auto _ : state) {
    // The caller owns the returned list. Holding it inside the loop means that freeing it is timed
    // together with building it.
    std::unique_ptr<winadmin::TEnumList> l(s.GetServiceList(
        {winadmin::TServiceStateItem::STATE_ACTIVE, winadmin::TServiceStateItem::STATE_INACTIVE},
        {winadmin::TEnumSeviceItem::PROCESS}));
    count = l->Count();
  }
  // The count of the last iteration is reported beside the time, which shows how many services
  // that time paid for.
  state.counters["services"] = count;
}

void BM_GetServiceList300(benchmark::State& state) { list(state, "\\\\H300"); }
BENCHMARK(BM_GetServiceList300)->Unit(benchmark::kMillisecond)->UseRealTime();

// This directory exists only while systemd is the running init; sd_booted tests the same path.
bool systemdRuns() {
  struct stat st {};
  return lstat("/run/systemd/system/", &st) == 0;
}

void BM_GetServiceListSystemd(benchmark::State& state) {
  if (!systemdRuns()) {
    state.SkipWithError("PID 1 is not systemd");
    return;
  }
  list(state, "");
}
BENCHMARK(BM_GetServiceListSystemd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SystemctlListUnits(benchmark::State& state) {
  if (!systemdRuns()) {
    state.SkipWithError("PID 1 is not systemd");
    return;
  }
  // The array carries no length, so the closing nullptr is what marks its end.
  const char* argv[] = {"systemctl", "list-units", "--type=service", "--all", "--plain",
                        "--no-legend", nullptr};
  bench_support::runTool(state, argv);
}
BENCHMARK(BM_SystemctlListUnits)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

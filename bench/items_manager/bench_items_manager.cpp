// One tick of the items manager's gauges (Timer2: a sample of this
// computer's nine counters, shown in the Details tab) beside one run each of
// `ps -e -o pid=,nlwp=` and `free -b`, which read the same /proc files for
// the process and memory figures. The goal: a tick costs at most the two
// tools' sum. The window runs headless on the benchmark's thread.
//
// Also the TCP/IP tab's scan of the ten common ports on loopback, where all
// are refused, beside ten plain blocking connects to the same ports: the
// scan's waits should add at most 2 ms to the ten.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>

#include "bench/support/run_tool.h"
#include "console/counter_host_form.h"
#include "console/items_manager_form.h"

extern char** environ;

namespace {

// An empty model: every local facility on the Linux facts.
void useLinuxFacts() {
  static const bool once = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("items-manager-bench-" + std::to_string(getpid()) + ".json");
    std::ofstream(path) << "{}";
    setenv("VANTOREL_WINHOST", path.c_str(), 1);
    return true;
  }();
  (void)once;
}

void BM_GaugeTickThisComputer(benchmark::State& state) {
  useLinuxFacts();
  // Without the engine window there is no system to open: the labels stay
  // empty, so the counters name this computer.
  auto* manager = new console::TForm2(nullptr, "", "");
  manager->CheckBox5->SetChecked(true);
  manager->Timer2->SetEnabled(false);
  console::TForm40* host = console::Form40;
  if (!host) {
    state.SkipWithError("no counter host");
    manager->Free();
    return;
  }
  host->SystemMonitor1->CollectSample();  // the rates' first sample
  for (auto _ : state) {
    // What Timer2 does once the window is shown.
    host->SystemMonitor1->CollectSample();
    benchmark::DoNotOptimize(manager->Label54->Caption());
  }
  state.counters["processes"] = std::stod(manager->Label54->Caption() == "-" ? "0" : manager->Label54->Caption());
  manager->Free();
}
BENCHMARK(BM_GaugeTickThisComputer)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kScanPorts[] = {21, 23, 25, 80, 110, 119, 7, 53, 70, 143};

void BM_PortScanLoopbackAllRefused(benchmark::State& state) {
  useLinuxFacts();
  auto* manager = new console::TForm2(nullptr, "", "");
  manager->IPaddtxt->SetText("127.0.0.1");
  manager->IPHostAddress = "127.0.0.1";
  for (auto _ : state) manager->IPPorts();
  manager->Free();
}
BENCHMARK(BM_PortScanLoopbackAllRefused)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TenBlockingConnectsLoopback(benchmark::State& state) {
  for (auto _ : state) {
    for (int port : kScanPorts) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(port));
      benchmark::DoNotOptimize(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
      ::close(fd);
    }
  }
}
BENCHMARK(BM_TenBlockingConnectsLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

using bench_support::runTool;

void BM_PsProcessesAndThreads(benchmark::State& state) {
  const char* argv[] = {"ps", "-e", "-o", "pid=,nlwp=", nullptr};
  runTool(state, argv);
}
BENCHMARK(BM_PsProcessesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FreeBytes(benchmark::State& state) {
  const char* argv[] = {"free", "-b", nullptr};
  runTool(state, argv);
}
BENCHMARK(BM_FreeBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The Disk Space tab's reading of this computer's drives (GetDrives: the
// share list, then map, measure and cancel of the temporary letter for each
// drive share) beside one run of `df -B1 --output=size,avail /`, which
// reads the same figures: the goal is at most df's time. And the External
// Tests tab taking a command's 10,000 output lines into its list, from
// Test to the run's end (the figure). The window runs headless on the
// benchmark's thread, whose own message loop takes the reader's posts.

#include <QApplication>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "bench/support/run_tool.h"
#include "console/items_manager_form.h"
#include "grid/smart_grid.h"
#include "platform/messages/wait.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "winadmin/api_binding.h"
#include "winadmin/console_command.h"
#include "winadmin/nt_share.h"

extern char** environ;

namespace {

// An empty model: every local facility on the Linux facts.
void useLinuxFacts() {
  static const bool once = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("disk-log-external-bench-" + std::to_string(getpid()) + ".json");
    std::ofstream(path) << "{}";
    setenv("VANTOREL_WINHOST", path.c_str(), 1);
    winadmin::BindAll();  // as the program does at its start
    // This thread is the main thread: the command's posts come to its loop.
    static int argc = 1;
    static char name[] = "bench_disk_log_external";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);  // one for the program's life
    vcl::Application->Initialize();
    vcl::Application->SetHeadless(true);
    rtl::log::setQuiet(true);
    return true;
  }();
  (void)once;
}

std::string thisComputer() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return std::string("\\\\") + name;
}

void BM_GetDrivesThisComputer(benchmark::State& state) {
  useLinuxFacts();
  // Without the engine window nothing points the share component: it is
  // pointed at this computer here, as the tab would.
  auto* manager = new console::TForm2(nullptr, "", "");
  manager->NTShare1->SetMachineName(thisComputer());
  for (auto _ : state) {
    manager->GetDrives();
    benchmark::DoNotOptimize(manager->SmartGrid9->Cells(2, 1));
  }
  state.counters["drives"] = manager->SmartGrid9->RowCount() - 1;
  if (manager->SmartGrid9->Cells(1, 1) != "C$") state.SkipWithError("C$ was not read");
  manager->Free();
}
BENCHMARK(BM_GetDrivesThisComputer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DfSizeAvail(benchmark::State& state) {
  const char* argv[] = {"df", "-B1", "--output=size,avail", "/", nullptr};
  bench_support::runTool(state, argv);
}
BENCHMARK(BM_DfSizeAvail)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TenThousandOutputLines(benchmark::State& state) {
  useLinuxFacts();
  auto* manager = new console::TForm2(nullptr, "", "");
  manager->Edit2->SetText("seq 1 10000");
  for (auto _ : state) {
    manager->Button17Click();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!manager->Button17->Enabled() && std::chrono::steady_clock::now() < giveUp)
      msg::waitStep(5);
  }
  state.counters["lines"] = manager->ListBox2->Items()->Count();
  if (manager->ListBox2->Items()->Count() != 10000) state.SkipWithError(("lines missing: " + std::to_string(manager->ListBox2->Items()->Count())).c_str());
  manager->Free();
}
BENCHMARK(BM_TenThousandOutputLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The items manager's Event Log tab reading a log of 1,500 records (the
// most it reads without asking) into its grid, beside `evtexport` turning
// the same store file into text. The goal: the reading takes at most twice
// the tool's time. The window runs headless on the benchmark's thread.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/items_manager_form.h"
#include "grid/smart_grid.h"
#include "platform/winapi/event_log.h"
#include "winadmin/api_binding.h"

extern char** environ;

namespace {

constexpr int kRecords = 1500;

// A model of its own (this computer on the Linux facts) whose Application
// store holds kRecords records; the store's path.
const std::filesystem::path& applicationStore() {
  static const std::filesystem::path store = [] {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("event-log-grid-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto model = dir / "winhost.json";
    std::ofstream(model) << "{}";
    setenv("VANTOREL_WINHOST", model.c_str(), 1);
    winadmin::BindAll();
    winapi::HANDLE source = winapi::RegisterEventSourceA(nullptr, "BenchSource");
    for (int i = 0; i < kRecords; ++i) {
      const std::string text = "record " + std::to_string(i) + " of the benchmark";
      const char* strings[] = {text.c_str()};
      winapi::ReportEventA(source, winapi::EVENTLOG_ERROR_TYPE, 0, 0xC0000000u + i, nullptr, 1, 0,
                           strings, nullptr);
    }
    winapi::DeregisterEventSource(source);
    return dir / "eventlog" / "Application.evt";
  }();
  return store;
}

void BM_EventLogIntoTheGrid(benchmark::State& state) {
  applicationStore();
  // Without the engine window there is no system: the log is this
  // computer's.
  auto* manager = new console::TForm2(nullptr, "", "");
  manager->EventLogCombi->SetItemIndex(0);
  for (auto _ : state) {
    manager->RereadEventLog();
    benchmark::DoNotOptimize(manager->SmartGrid5->RowCount());
  }
  state.counters["rows"] = manager->SmartGrid5->RowCount() - 1;
  if (manager->SmartGrid5->RowCount() - 1 != kRecords)
    state.SkipWithError("the grid does not hold every record");
  manager->Free();
}
BENCHMARK(BM_EventLogIntoTheGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EvtexportSameStore(benchmark::State& state) {
  const std::string store = applicationStore().string();
  const char* argv[] = {"evtexport", store.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("evtexport did not start");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("evtexport failed on the store");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_EvtexportSameStore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

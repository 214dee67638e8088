// - A pass over 200 Windows items of one kind on a model host, per kind:
//   compare the "per_item_us" counters.
// - TConsoleCommand delivering 100,000 lines of `seq`, beside
//   `sh -c "seq 100000 | wc -l"` in the same run: compare the times.
// - One LogFile item searching a 256 MB log for a text it does not hold,
//   beside `grep -F -c` on the same file: compare the times, and the
//   check's "peak_rss_mb" (its memory must not grow with the file).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/check_dispatch.h"
#include "engine/checks/windows_components.h"
#include "engine/monitoring_pass.h"
#include "platform/winapi/wnet.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/console_command.h"

extern char** environ;

namespace {

constexpr int kItems = 200;
constexpr int kLines = 100000;

// mkdtemp writes the chosen name over the X characters, so it needs a writable buffer. The caller
// has to remove the folder.
std::string makeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// Stands in for real performance counters, so the Performance kind measures the pass and not a
// counter source.
class CounterHost : public monitoring_testing::TestHost {
 public:
  using TestHost::TestHost;
  bool counterValue(const std::string& path, double& value) override {
    // A path containing "Missing" has no value. Any other reads 42, which is not above the 50 in
    // the Performance item, so that item's condition does not hold.
    if (path.find("Missing") != std::string::npos) return false;
    value = 42;
    return true;
  }
};

// The type is both the name the check routine is looked up by and the text in the item's row. The
// definitions are the first of the row's five definition cells; the rest are padded.
struct Kind {
  const char* type;
  std::vector<std::string> defs;
};

// The position in this list is the benchmark's argument: 0 is Service and 5 is LogFile. A new kind
// needs the DenseRange below widened as well. LogFile leaves its path empty because the file is
// only made when the benchmark runs.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> list = {
      {"Service", {"Spooler", "Spooler", "Not Started"}},
      {"Performance", {"Processor", "_Total", "% Processor Time", ">", "50"}},
      {"Process", {"worker", "Less Than", "1"}},
      {"EventLog", {"Application", "Error", "*", "*", "*"}},
      {"Disk", {"C$", "10"}},
      {"LogFile", {"", "NEVER-THERE"}},
  };
  return list;
}

void BM_WindowsPass(benchmark::State& state) {
  const Kind& kind = kinds()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(kind.type);
  const std::string folder = makeFolder();
  setenv("VANTOREL_WINHOST", (folder + "/winhost.json").c_str(), 1);
  testing_support::WinHostModel model;
  auto& srv = model.addHost("SRV1", "DOM");
  srv["trust_current_user"] = "admin";
  srv["services"] = {{{"name", "Spooler"}, {"display", "Spooler"}, {"state", 4}, {"type", 16}}};
  srv["disks"] = {{"C", {{"total", 1000}, {"free", 500}}}};
  nlohmann::json records = nlohmann::json::array();
  for (int i = 0; i < 100; ++i)
    records.push_back({{"time", "now-1000"}, {"type", 4}, {"source", "App"}, {"event_id", i}});
  srv["eventlogs"] = {{"Application", records}};
  model.write();
  const std::string logFile = folder + "/app.log";
  {
    std::ofstream out(logFile);
    for (int i = 0; i < 1000; ++i) out << "line " << i << " of an ordinary log\n";
  }
  std::filesystem::create_directories(folder + "/database");
  winapi::wnet::resetForTests();
  winadmin::BindAll();
  {
    // The inner block destroys the host before ReleaseAll unbinds the components and before its
    // folder is deleted.
    CounterHost host(folder);
    host.monitorAlertingSystems = true;
    host.monitorAlertingItems = true;
    // Only the kind under test is registered. The result of Find is dereferenced at once, so the
    // type must be one the dispatch table knows.
    host.checks.Register(kind.type, *engine::CheckRoutines().Find(kind.type));
    for (int i = 0; i < kItems; ++i) {
      // A row has nine cells: four that name the system and the kind, then five definitions. For
      // Disk the last five become C$, 10 and three dashes.
      std::vector<std::string> row{"DOM\\\\SRV1", "\\\\SRV1", "DOM", kind.type};
      for (std::size_t d = 0; d < 5; ++d) {
        std::string def = d < kind.defs.size() ? kind.defs[d] : "-";
        if (std::string(kind.type) == "LogFile" && d == 0) def = logFile;
        row.push_back(def);
      }
      monitoring_testing::TestHost::addRow(*host.module->CurrentMonitoringItems, row);
    }
    engine::RunMonitoringPass(host);  // the EventLog items note their limits
    // The clock starts after the first pass, so that pass is in neither time. The total is divided
    // by items and rounds: 10 ms per pass over 200 items gives 50 us per item, whatever the number
    // of rounds.
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) engine::RunMonitoringPass(host);
    const double us = std::chrono::duration<double, std::micro>(
                          std::chrono::steady_clock::now() - began)
                          .count();
    state.counters["per_item_us"] =
        us / (static_cast<double>(kItems) * static_cast<double>(state.iterations()));
  }
  winadmin::ReleaseAll();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WindowsPass)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

// 256 shifted left by 20 is 268,435,456 bytes.
constexpr std::int64_t kBigLogBytes = std::int64_t{256} << 20;

// The big log, made once per run and removed at exit.
const std::string& bigLog() {
  static const std::string path = [] {
    const std::string file = makeFolder() + "/big.log";
    std::ofstream out(file);
    const std::string line = "2026-12-14 09:05:03 INFO worker 17 handled request 123456 in 4 ms\n";
    // Only whole lines are written, so the file passes the target by less than one line.
    for (std::int64_t written = 0; written < kBigLogBytes; written += static_cast<std::int64_t>(line.size()))
      out << line;
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(bigLog()).parent_path()); });
    return file;
  }();
  return path;
}

// The process's peak resident size in MB since the last reset.
double peakRssMb() {
  // VmHWM is the kernel's high-water mark in kB. Dropping the six characters of the label leaves
  // the number, and stod skips the blanks before it and stops at the unit: 51200 kB gives 50.
  // Without such a line the result is 0.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
// Writing 5 to clear_refs sets the high-water mark back to the present resident size, so a later
// reading covers only what came after it.
void resetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_LogFileBigLog(benchmark::State& state) {
  const std::string& log = bigLog();
  const std::string folder = makeFolder();
  std::filesystem::create_directories(folder + "/database");
  {
    monitoring_testing::TestHost host(folder);
    host.monitorAlertingSystems = true;
    host.monitorAlertingItems = true;
    host.checks.Register("LogFile", *engine::CheckRoutines().Find("LogFile"));
    monitoring_testing::TestHost::addRow(
        *host.module->CurrentMonitoringItems,
        {"DOM\\\\SRV1", "\\\\SRV1", "DOM", "LogFile", log, "NEVER-THERE", "-", "-", "-"});
    // The old peak has to be read before the reset wipes it. It is reported beside the new one, to
    // tell memory used by the passes from what earlier benchmarks had taken.
    const double before = peakRssMb();
    resetPeakRss();
    for (auto _ : state) engine::RunMonitoringPass(host);
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["rss_before_mb"] = before;
    // The log's one repeated line does not contain the text, so any detail recorded by the passes
    // means a false match.
    if (!host.details.empty()) state.SkipWithError("the text was found");
  }
  // The check and grep report the same nominal size per round, so their bytes per second compare
  // directly.
  state.SetBytesProcessed(state.iterations() * kBigLogBytes);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogFileBigLog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepBigLog(benchmark::State& state) {
  const std::string& log = bigLog();
  for (auto _ : state) {
    // The argument array only points into these strings, so they must live until posix_spawn has
    // returned.
    std::vector<std::string> words{"/usr/bin/grep", "-F", "-c", "NEVER-THERE", log};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Descriptor 1 is opened on /dev/null in the child alone, so grep's count does not mix with
    // the benchmark's own output.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    posix_spawn(&pid, words[0].c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    int status;
    // Waiting puts the whole search into the round and leaves no zombie behind. The status is not
    // examined, as grep exits with 1 when it counts no match.
    waitpid(pid, &status, 0);
  }
  state.SetBytesProcessed(state.iterations() * kBigLogBytes);
}
BENCHMARK(BM_GrepBigLog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConsoleCommandLines(benchmark::State& state) {
  winadmin::TConsoleCommand command(nullptr);
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  // Atomic, so the count is sound whichever thread calls OnNewLine.
  std::atomic<long> lines{0};
  command.OnNewLine = [&](vcl::TObject*, const std::string&, winadmin::TOutputType type) {
    // Only entire lines count; other kinds of output notice would push the total past the number
    // seq printed.
    if (type == winadmin::TOutputType::otEntireLine) ++lines;
  };
  command.OnTerminated = [&](vcl::TObject*) {
    // The flag changes under the mutex, so the waiter cannot test it and then miss the
    // notification.
    std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  };
  command.SetCommandLine("seq " + std::to_string(kLines));
  for (auto _ : state) {
    // Both are reset before Execute, so nothing the new run reports is wiped. It also makes the
    // final line count that of the last round.
    done = false;
    lines = 0;
    command.Execute();
    std::unique_lock lock(mutex);
    // The predicate covers a command that ended before the wait began, as well as spurious
    // wake-ups.
    ended.wait(lock, [&] { return done; });
  }
  // The callbacks refer to locals declared after the command and so destroyed before it; Stop is
  // called while they still exist.
  command.Stop();
  if (lines != kLines) state.SkipWithError("lines lost");
}
BENCHMARK(BM_ConsoleCommandLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellPipeCount(benchmark::State& state) {
  // The redirection is part of the script, so this spawn needs no file actions. The shell waits
  // for the pipeline, and waitpid therefore covers both programs.
  const std::string script = "seq " + std::to_string(kLines) + " | wc -l >/dev/null";
  for (auto _ : state) {
    std::vector<std::string> words{"/bin/sh", "-c", script};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid;
    posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ);
    int status;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_ShellPipeCount)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Alerts raised in one pass, through the program's own forms (the engine
// window, the data module, the console and its all-alerts window; headless
// Qt): a pass over 1,000 items on 1,000 systems whose check raises an alert
// for every item, beside the same pass whose check raises none (what the
// checks themselves cost), each with an empty history and with 20,000
// accepted alerts in "AlertingServers". The pass runs on its own thread as
// the scheduler starts it; the time runs until it has ended and the main
// thread has handled what it posted. Compare "per_alert_us" with and
// without history: raising an alert must not cost more with a long history.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "console/all_alerts_form.h"
#include "console/main_window.h"
#include "console/preferences_form.h"
#include "engine/check_dispatch.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "engine/install_folder.h"
#include "engine/monitor_thread.h"
#include "engine/program_wiring.h"
#include "platform/db/table.h"
#include "platform/messages/wait.h"
#include "platform/registry/tregistry.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 1000;
constexpr int kHistory = 20000;

void addRow(db::TTable& t, const std::vector<std::string>& values) {
  t.Append();
  for (size_t i = 0; i < values.size(); ++i)
    t.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
  t.Post();
}

// The program's forms over a fresh installation folder with kItems PING
// items on as many systems and `history` accepted alerts.
class Program {
 public:
  explicit Program(int history) {
    static int argc = 1;
    static char name[] = "bench_alert_raising";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      new QApplication(argc, argv);  // one for the program's life
      vcl::Application->Initialize();
      vcl::Application->SetHeadless(true);
      rtl::log::setQuiet(true);
    }
    std::string pattern = (fs::temp_directory_path() / "vantorel-alert-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    setenv("VANTOREL_REGISTRY", (folder_ / "registry").c_str(), 1);
    setenv("VANTOREL_WINHOST", (folder_ / "winhost.json").c_str(), 1);
    fs::create_directories(folder_ / "database");
    {
      reg::TRegistry registry;
      registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
      registry.OpenKey(engine::kVantorelKey, true);
      registry.WriteString(engine::kInstallPathValue, folder_.string() + "/");
    }
    engine::Engine = new engine::TEngine(vcl::Application);
    engine::Form20 = new engine::TForm20(vcl::Application);
    console::Form31 = new console::TForm31(vcl::Application);
    engine::connectProgramForms();
    engine::Engine->Timer1->SetEnabled(false);
    engine::Form20->Button1->Click();
    console::Form9 = new console::TForm9(vcl::Application);
    console::Form1 = new console::TForm1(vcl::Application);

    engine::TForm20& m = *engine::Form20;
    m.Database1->StartTransaction();
    for (int i = 0; i < kItems; ++i) {
      const std::string system = "S" + std::to_string(i);
      addRow(*m.CurrentMonitoringItems,
             {"DOM\\\\" + system, "\\\\" + system, "DOM", "PING", "host", "1000", "-", "-", "-"});
    }
    for (int i = 0; i < history; ++i) {
      const std::string system = "OLD" + std::to_string(i % 500);
      addRow(*m.AlertingServers,
             {"DOM\\\\" + system, "\\\\" + system, "DOM", "10:00:00", "12/12/2026", "PING",
              "No reply", "True", std::to_string(100000 + i)});
    }
    m.Database1->Commit();
    engine::Engine->updateweb();
  }
  ~Program() {
    engine::CheckRoutines() = {};
    vcl::FreeAndNil(console::Form1);
    vcl::FreeAndNil(console::Form9);
    vcl::FreeAndNil(console::Form31);
    vcl::FreeAndNil(engine::Form20);
    vcl::FreeAndNil(engine::Engine);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // One pass as the scheduler starts it ("Monitor Now"), until it has ended
  // and the main thread has handled what it posted.
  void pass() {
    engine::TEngine& e = *engine::Engine;
    e.RefreshMonitoring = true;
    e.runsweep();
    while (e.CurrentlyMonitoring || !engine::MonitorThread::WaitAllEnded(0)) msg::waitStep(10);
    while (msg::waitStep(0).dispatched) {
    }
  }
  // The alerts of the last pass accepted, as "Dismiss All" leaves them.
  void acceptAll() {
    engine::TForm20& m = *engine::Form20;
    db::TTable& open = *m.AlertingServersFiltered;
    m.Database1->StartTransaction();
    for (open.First(); !open.Eof();) {
      open.Edit();
      open.FieldByName("Accepted").SetAsString("True");
      open.Post();
    }
    m.Database1->Commit();
    m.AlertingMonitors->EmptyTable();
    engine::Engine->RefreshTrayIcon();
  }

 private:
  fs::path folder_;
};

// CPU time of every thread of the process: the pass's threads and the main
// thread handling what they posted.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void runPasses(benchmark::State& state, bool raise) {
  Program program(static_cast<int>(state.range(0)));
  engine::CheckRoutines().Register("PING", [raise](engine::CheckContext& c) {
    if (raise) c.RaiseAlert("PING", "Request timed out");
  });
  double seconds = 0;
  double cpuSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    program.pass();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    cpuSeconds += processCpuSeconds() - cpuStart;
    state.SetIterationTime(spent.count());
    seconds += spent.count();
    if (raise) {
      if (engine::Form20->AlertingServersFiltered->RecordCount() != kItems)
        state.SkipWithError("the pass did not raise an alert for every item");
      program.acceptAll();
    }
  }
  state.counters["per_item_us"] =
      seconds * 1e6 / (static_cast<double>(state.iterations()) * kItems);
  state.counters["cpu_ms"] = cpuSeconds * 1e3 / static_cast<double>(state.iterations());
}

void BM_PassRaisingAnAlertPerItem(benchmark::State& state) {
  runPasses(state, true);
}
BENCHMARK(BM_PassRaisingAnAlertPerItem)
    ->Arg(0)
    ->Arg(kHistory)
    ->ArgName("accepted_rows")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_PassRaisingNoAlert(benchmark::State& state) {
  runPasses(state, false);
}
BENCHMARK(BM_PassRaisingNoAlert)
    ->Arg(0)
    ->Arg(kHistory)
    ->ArgName("accepted_rows")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

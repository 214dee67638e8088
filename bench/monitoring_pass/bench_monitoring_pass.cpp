// The monitoring pass's own cost per item: a pass over 1,000 items whose
// check completes at once, and over 1,000 items whose check completes
// through a message handled by another thread's message loop (as a socket
// event on the GUI thread completes a PING or TCP/IP check) while the pass
// waits on the time-out ticker. The second must not cost a fixed wait step
// per item: a completion wakes the waiting pass at once.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "engine/check_dispatch.h"
#include "engine/monitoring_pass.h"
#include "engine/update_web.h"
#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/messages/window.h"
#include "tests/engine/monitoring_test_host.h"

namespace {

using msg::HWND;
using msg::LPARAM;
using msg::LRESULT;
using msg::UINT;
using msg::WPARAM;

constexpr int kItems = 1000;

// A database of kItems PING items in a fresh folder, removed afterwards.
class Fixture {
 public:
  Fixture() {
    char name[] = "/tmp/vantorel-bench-XXXXXX";
    folder_ = ::mkdtemp(name);
    std::filesystem::create_directories(folder_ / "database");
    host = std::make_unique<monitoring_testing::TestHost>(folder_.string());
    for (int i = 0; i < kItems; ++i) host->addItem("S" + std::to_string(i));
    host->refreshMonitoring = true;
  }
  ~Fixture() {
    host.reset();
    std::filesystem::remove_all(folder_);
  }
  std::unique_ptr<monitoring_testing::TestHost> host;

 private:
  std::filesystem::path folder_;
};

// Another thread with a window, running its message loop: the GUI thread's
// part in a check.
class LoopThread {
 public:
  LoopThread() {
    std::promise<HWND> ready;
    auto future = ready.get_future();
    thread_ = std::thread([&ready] {
      msg::Window w([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
      ready.set_value(w.handle());
      msg::runMessageLoop();
    });
    hwnd_ = future.get();
  }
  ~LoopThread() {
    msg::postToThreadOf(hwnd_, [] { msg::PostQuitMessage(0); });
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  HWND hwnd_;
};

void runPasses(benchmark::State& state, monitoring_testing::TestHost& host) {
  for (auto _ : state) {
    host.refreshMonitoring = true;
    engine::RunMonitoringPass(host);
  }
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kItems,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PassCheckCompletesAtOnce(benchmark::State& state) {
  Fixture f;
  f.host->checks.Register("PING", [](engine::CheckContext&) {});
  runPasses(state, *f.host);
}
BENCHMARK(BM_PassCheckCompletesAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PassCheckCompletesThroughAMessage(benchmark::State& state) {
  Fixture f;
  LoopThread gui;
  f.host->checks.Register("PING", [&gui](engine::CheckContext& c) {
    engine::TimeOutTicker& ticker = c.Ticker();
    ticker.Start(50);
    msg::postToThreadOf(gui.hwnd(), [&ticker] { ticker.Complete(); });
    benchmark::DoNotOptimize(ticker.Wait(25));
  });
  runPasses(state, *f.host);
}
BENCHMARK(BM_PassCheckCompletesThroughAMessage)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- 100,000 items on 20,000 systems

constexpr int kLargeItems = 100000;
constexpr int kLargeSystems = 20000;

// The engine's pass ends by rebuilding the overview.
class RebuildingHost : public monitoring_testing::TestHost {
 public:
  using TestHost::TestHost;
  void UpdateWeb() override { engine::rebuildOverView(*module); }
};

class LargeFixture {
 public:
  LargeFixture() {
    char name[] = "/tmp/vantorel-bench-XXXXXX";
    folder_ = ::mkdtemp(name);
    std::filesystem::create_directories(folder_ / "database");
    host = std::make_unique<RebuildingHost>(folder_.string());
    engine::TForm20& m = *host->module;
    auto add = monitoring_testing::TestHost::addRow;
    m.Database1->StartTransaction();
    for (int i = 0; i < kLargeItems; ++i) {
      const std::string system = "S" + std::to_string(i % kLargeSystems);
      add(*m.CurrentMonitoringItems,
          {"DOM\\\\" + system, "\\\\" + system, "DOM", "PING", "host", "1000", "-", "-", "-"});
      if (i % 10 == 0)
        add(*m.DoubleKnock,
            {"DOM\\\\" + system, "\\\\" + system, "DOM", std::to_string(i + 1), "0"});
    }
    for (int s = 0; s < kLargeSystems; ++s) {
      const std::string system = "S" + std::to_string(s);
      if (s % 100 == 1) {
        add(*m.AlertingServers, {"DOM\\\\" + system, "\\\\" + system, "DOM", "10:00:00",
                                 "12/12/2026", "PING", "No reply", "False", std::to_string(s + 1)});
        add(*m.AlertingMonitors, {std::to_string(s + 1)});
      }
      if (s % 200 == 7) add(*m.MaintenanceMode, {"DOM\\\\" + system, "\\\\" + system, "DOM"});
    }
    m.Database1->Commit();
    engine::rebuildOverView(m);
    host->refreshMonitoring = true;
  }
  ~LargeFixture() {
    host.reset();
    std::filesystem::remove_all(folder_);
  }
  std::unique_ptr<RebuildingHost> host;

 private:
  std::filesystem::path folder_;
};

LargeFixture& largeFixture() {
  static LargeFixture fixture;
  return fixture;
}

void BM_PassOver100kItemsOn20kSystems(benchmark::State& state) {
  LargeFixture& f = largeFixture();
  f.host->checks.Register("PING", [](engine::CheckContext&) {});
  for (auto _ : state) {
    f.host->refreshMonitoring = true;
    engine::RunMonitoringPass(*f.host);
  }
  state.counters["items"] = kLargeItems;
}
BENCHMARK(BM_PassOver100kItemsOn20kSystems)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// After one system's alert was dismissed: the rebuild reads everything and
// writes one row.
void BM_OverviewRebuildAt100kItems(benchmark::State& state) {
  LargeFixture& f = largeFixture();
  db::TTable& alerts = *f.host->module->AlertingServers;
  int flip = 0;
  for (auto _ : state) {
    state.PauseTiming();
    alerts.First();
    alerts.Edit();
    alerts.FieldByName("Accepted").SetAsString(++flip % 2 ? "True" : "False");
    alerts.Post();
    state.ResumeTiming();
    engine::rebuildOverView(*f.host->module);
  }
  state.counters["items"] = kLargeItems;
}
BENCHMARK(BM_OverviewRebuildAt100kItems)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first rebuild of an empty overview: 20,000 rows written.
void BM_OverviewFirstBuildAt100kItems(benchmark::State& state) {
  LargeFixture& f = largeFixture();
  for (auto _ : state) {
    state.PauseTiming();
    f.host->module->OverView->EmptyTable();
    state.ResumeTiming();
    engine::rebuildOverView(*f.host->module);
  }
}
BENCHMARK(BM_OverviewFirstBuildAt100kItems)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// ---- start-up with 2,000 open alerts

constexpr int kOpenAlerts = 2000;

class AlertsFixture {
 public:
  AlertsFixture() {
    char name[] = "/tmp/vantorel-bench-XXXXXX";
    folder_ = ::mkdtemp(name);
    std::filesystem::create_directories(folder_ / "database");
    host = std::make_unique<monitoring_testing::TestHost>(folder_.string());
    engine::TForm20& m = *host->module;
    auto add = monitoring_testing::TestHost::addRow;
    m.Database1->StartTransaction();
    for (int i = 0; i < kOpenAlerts; ++i) {
      const std::string system = "S" + std::to_string(i);
      add(*m.CurrentMonitoringItems,
          {"DOM\\\\" + system, "\\\\" + system, "DOM", "PING", "host", "1000", "-", "-", "-"});
      add(*m.AlertingServers, {"DOM\\\\" + system, "\\\\" + system, "DOM", "10:00:00", "12/12/2026",
                               "PING", "No reply", "False", std::to_string(i + 1)});
      add(*m.AlertingMonitors, {std::to_string(i + 1)});
    }
    m.Database1->Commit();
  }
  ~AlertsFixture() {
    host.reset();
    std::filesystem::remove_all(folder_);
  }
  std::unique_ptr<monitoring_testing::TestHost> host;

 private:
  std::filesystem::path folder_;
};

void BM_LoadingOpenAlertsAtStartUp(benchmark::State& state) {
  AlertsFixture f;
  engine::TForm20& m = *f.host->module;
  for (auto _ : state) {
    state.PauseTiming();
    m.OverView->EmptyTable();
    state.ResumeTiming();
    for (int refresh = 0; refresh < 2; ++refresh) {
      bool alerting = false;
      for (const auto& row : m.AlertingServers->Rows({8})) alerting = alerting || row[0] != "True";
      benchmark::DoNotOptimize(alerting);
      engine::rebuildOverView(m);
    }
    m.AlertingServersFiltered->Refresh();
  }
  state.counters["open_alerts"] = kOpenAlerts;
}
BENCHMARK(BM_LoadingOpenAlertsAtStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

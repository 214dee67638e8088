// The engine's counter host, driven as the scheduler drives it (make the
// host, rebuild it when the items changed, run a pass) over a real database
// and a model network, with test Performance and Process check routines
// that read the counters the host keeps.

#include "engine/counter_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/platform/winapi/winapi_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using monitoring_testing::TestHost;

// The pass's samples go to the counter host; status texts note their thread.
class CounterPassHost : public TestHost {
 public:
  using TestHost::TestHost;
  void CollectCounterSample() override {
    ++counterSamples;
    engine::CollectPerfMonSample();
  }
  void SetStatusText(const std::string& text) override {
    TestHost::SetStatusText(text);
    statusThreads.push_back(std::this_thread::get_id());
  }
  std::vector<std::thread::id> statusThreads;
};

using Reads = std::map<std::string, std::optional<double>>;

class CounterHost : public ::testing::Test {
 protected:
  CounterHost() {
    model_ = winapi_test::corpNetwork();
    winapi::Json& srv = model_.host("SRV");
    srv["trust_current_user"] = "user";
    srv["performance"] = {
        {"processes", {{"w3wp", 2}}},
        {"objects",
         {{{"name", "Queue"},
           {"help", "Mail queues"},
           {"counters", {{{"name", "Length"}, {"values", {10, 11, 12, 13, 14, 15, 16}}}}}},
          {{"name", "Disk"},
           {"help", "Disks"},
           {"counters", {{{"name", "Free"}}}},
           {"instances", {{{"name", "C:"}, {"values", {{"Free", 40}}}}}}}}}};
    model_.write();
    std::filesystem::create_directories(dir_.path() / "database");
    host_ = std::make_unique<CounterPassHost>(dir_.str());
    // Each check reads the counter of its item's path, as the real ones do.
    host_->checks.Register("Performance", [this](engine::CheckContext& c) {
      const auto& d = c.Item().def;
      read(engine::performanceCounterPath(c.Item().serverName, d[0], d[1], d[2]));
    });
    host_->checks.Register("Process", [this](engine::CheckContext& c) {
      for (const std::string& path :
           engine::processCounterPaths(c.Item().serverName, c.Item().def[0], c.Item().def[2]))
        read(path);
    });
  }
  ~CounterHost() override {
    vcl::FreeAndNil(engine::Form39);
    host_.reset();
  }

  void read(const std::string& path) { reads_[path] = engine::counterValue(path); }
  void item(const std::string& type, const std::string& def1, const std::string& def2,
            const std::string& def3, const std::string& system = "SRV") {
    TestHost::addRow(*host_->module->CurrentMonitoringItems,
                     {"CORP\\\\" + system, "\\\\" + system, "CORP", type, def1, def2, def3, "-", "-"});
  }
  // What runsweep does, then the pass.
  Reads sweep() {
    reads_.clear();
    engine::CreatePerfMon(*host_);
    if (host_->perfMonAvailable && engine::bMonItemsChanged) engine::CleanPerfMon(*host_);
    engine::RunMonitoringPass(*host_);
    return reads_;
  }
  int counters() const {
    return engine::Form39 ? engine::Form39->SystemMonitor1->CounterCount() : -1;
  }
  int rebuilds() const {
    return static_cast<int>(std::count(host_->statusTexts.begin(), host_->statusTexts.end(),
                                       engine::kUpdatingItemsText));
  }

  testing_support::WinHostModel model_;
  testing_support::TempDir dir_;
  std::unique_ptr<CounterPassHost> host_;
  Reads reads_;
};

const std::string kQueue = "\\\\SRV\\Queue\\Length";
const std::string kW3wp = "\\\\SRV\\Process(w3wp)\\Thread Count";
const std::string kW3wp1 = "\\\\SRV\\Process(w3wp#1)\\Thread Count";
const std::string kW3wp2 = "\\\\SRV\\Process(w3wp#2)\\Thread Count";

TEST(CounterPaths, OfPerformanceAndProcessItems) {
  EXPECT_EQ(engine::performanceCounterPath("\\\\S", "Memory", "-", "Available Bytes"),
            "\\\\S\\Memory\\Available Bytes");
  EXPECT_EQ(engine::performanceCounterPath("\\\\S", "Process", "a) b (c", "Thread Count"),
            "\\\\S\\Process(a) b (c)\\Thread Count");
  const std::string base = "\\\\S\\Process(w)\\Thread Count";
  auto nth = [](int k) { return "\\\\S\\Process(w#" + std::to_string(k) + ")\\Thread Count"; };
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"0", {base}},
      {"-2", {base}},
      {"x", {base}},
      {"", {base}},
      {"1", {base, nth(1)}},  // "More Than 1" reads #1
      {"2", {base, nth(1), nth(2)}},
      {"1000000", {base, nth(999999), nth(1000000)}},
  };
  for (const auto& [count, paths] : cases)
    EXPECT_EQ(engine::processCounterPaths("\\\\S", "w", count), paths) << count;
}

TEST_F(CounterHost, WithoutPerformanceOrProcessItemsNoHostAndNoSample) {
  host_->addItem("SRV", "PING");
  sweep();
  EXPECT_EQ(engine::Form39, nullptr);
  EXPECT_FALSE(host_->perfMonAvailable);
  EXPECT_FALSE(engine::bPerfMonCreated);
  EXPECT_EQ(host_->counterSamples, 0);
  EXPECT_EQ(rebuilds(), 0);
}

TEST_F(CounterHost, ItemsShareCountersAndReadEachPassesSamples) {
  testing_support::LogCapture log(rtl::log::Level::Warning);
  item("Performance", "Queue", "-", "Length");
  item("Performance", "Queue", "-", "Length");  // the same counter
  item("Performance", "Disk", "C:", "Free");
  item("Performance", "Nothing", "-", "Length");  // refused: the check finds nothing
  item("Process", "w3wp", "More Than", "1");
  Reads r = sweep();
  ASSERT_NE(engine::Form39, nullptr);
  EXPECT_TRUE(engine::bPerfMonCreated);
  EXPECT_TRUE(engine::Form39->SystemMonitor1->ManualUpdate());
  EXPECT_EQ(counters(), 4);  // Length, Free, w3wp, w3wp#1
  EXPECT_EQ(rebuilds(), 1);
  EXPECT_EQ(host_->counterSamples, 2);
  // Adding took the first value; the pass's two samples the next two.
  EXPECT_EQ(r[kQueue], 12.0);
  EXPECT_EQ(r["\\\\SRV\\Disk(C:)\\Free"], 40.0);
  EXPECT_EQ(r["\\\\SRV\\Nothing\\Length"], std::nullopt);
  EXPECT_EQ(r[kW3wp1], 1.0);
  EXPECT_EQ(log.lines().size(), 1u);
  // Unchanged items: no rebuild, and each pass reads its own samples.
  EXPECT_EQ(sweep()[kQueue], 14.0);
  EXPECT_EQ(sweep()[kQueue], 16.0);
  EXPECT_EQ(rebuilds(), 1);
  EXPECT_EQ(host_->counterSamples, 6);
}

TEST_F(CounterHost, RemovingTheLastItemClosesTheHostAtTheNextRebuild) {
  item("Performance", "Queue", "-", "Length");
  item("Process", "w3wp", "Less Than", "1");
  sweep();
  ASSERT_EQ(counters(), 3);  // Length, w3wp, w3wp#1
  db::TTable& items = *host_->module->CurrentMonitoringItems;
  ASSERT_TRUE(items.Locate("MonitorType", "Performance"));
  items.Delete();
  sweep();
  EXPECT_EQ(counters(), 2);
  ASSERT_TRUE(items.Locate("MonitorType", "Process"));
  items.Delete();
  const int samples = host_->counterSamples;
  sweep();
  EXPECT_EQ(engine::Form39, nullptr);
  EXPECT_FALSE(host_->perfMonAvailable);
  EXPECT_FALSE(engine::bPerfMonCreated);
  EXPECT_EQ(host_->counterSamples, samples);
  // A new item makes it again.
  item("Performance", "Queue", "-", "Length");
  EXPECT_TRUE(sweep()[kQueue].has_value());
  EXPECT_EQ(counters(), 1);
}

TEST_F(CounterHost, AllPathsRefusedLeavesNoHost) {
  item("Performance", "Nothing", "-", "Length");
  item("Performance", "Queue", "-", "Length", "DOWN");
  Reads r = sweep();
  EXPECT_EQ(engine::Form39, nullptr);
  EXPECT_FALSE(host_->perfMonAvailable);
  EXPECT_EQ(host_->counterSamples, 0);
  EXPECT_EQ(r["\\\\DOWN\\Queue\\Length"], std::nullopt);
}

// "More Than n" reads instance #n, which often does not run when the
// counters are built: it is counted from the pass in which it starts.
TEST_F(CounterHost, AProcessInstanceStartedAfterTheRebuildIsCounted) {
  item("Process", "w3wp", "More Than", "2");
  Reads r = sweep();
  EXPECT_EQ(counters(), 3);
  EXPECT_EQ(r[kW3wp], 1.0);
  EXPECT_EQ(r[kW3wp1], 1.0);
  EXPECT_EQ(r[kW3wp2], std::nullopt);
  model_.host("SRV")["performance"]["processes"]["w3wp"] = 3;
  model_.write();
  EXPECT_EQ(sweep()[kW3wp2], 1.0);
  model_.host("SRV")["performance"]["processes"]["w3wp"] = 1;
  model_.write();
  r = sweep();
  EXPECT_EQ(r[kW3wp], 1.0);
  EXPECT_EQ(r[kW3wp1], std::nullopt);
  EXPECT_EQ(rebuilds(), 1);
}

// A reader on another thread never sees the list half rebuilt nor the host
// freed under it, however the rebuilds and its reads interleave.
TEST_F(CounterHost, ReadsDuringRebuildsAlwaysFindTheirCounter) {
  item("Performance", "Queue", "-", "Length");
  item("Process", "w3wp", "More Than", "1");
  sweep();
  ASSERT_EQ(counters(), 3);
  std::atomic<bool> done{false};
  std::atomic<int> misses{0}, readsMade{0};
  std::thread reader([&] {
    while (!done) {
      if (!engine::counterValue(kW3wp1)) ++misses;
      engine::CollectPerfMonSample();
      ++readsMade;
    }
  });
  for (int i = 0; i < 40; ++i) {
    engine::bMonItemsChanged = true;
    engine::CleanPerfMon(*host_);
  }
  while (readsMade < 5) std::this_thread::yield();
  done = true;
  reader.join();
  EXPECT_EQ(misses, 0);
  EXPECT_EQ(counters(), 3);
}

// The host is made and rebuilt on the main thread, whoever asks.
TEST_F(CounterHost, CreationFromAnotherThreadRunsOnTheMainThread) {
  msg::setGuiThread();
  item("Performance", "Queue", "-", "Length");
  std::atomic<bool> finished{false};
  std::thread other([&] {
    engine::CreatePerfMon(*host_);
    finished = true;
  });
  for (int i = 0; i < 2000 && !finished; ++i) msg::waitStep(5);
  other.join();
  ASSERT_EQ(counters(), 1);
  ASSERT_FALSE(host_->statusThreads.empty());
  for (const std::thread::id& id : host_->statusThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

}  // namespace

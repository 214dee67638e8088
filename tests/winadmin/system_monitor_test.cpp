// The System Monitor control over a model host's counters.
#include <gtest/gtest.h>

#include "tests/platform/winapi/winapi_test_util.h"
#include "winadmin/system_monitor.h"

namespace {

using namespace winadmin;

// Adds counters by path, samples them and removes one, with the counter query handed in so that
// the test decides when reading happens. Positions count from 1, and a refused path raises an
// error without taking a position. Values can be had by position or by path, and both are checked
// against the model written first.
TEST(SystemMonitor, AddsReadsRemovesAndRefuses) {
  auto m = winapi_test::corpNetwork();
  winapi::Json& srv = m.host("SRV");
  srv["trust_current_user"] = "user";
  srv["performance"] = {{"processes", {{"w3wp", 2}}},
                        {"objects",
                         {{{"name", "Q"},
                           {"help", "SystemMonitor"},
                           {"counters", {{{"name", "Len"}, {"values", {4, 5, 6}}}}}}}}};
  m.write();
  // The function passed for waiting does nothing, so pauses the query asks for cost no time.
  TSystemMonitor mon(nullptr, std::make_unique<winapi::perf::CounterQuery>(
                                  winapi::perf::CounterQuery::Clock{},
                                  [](std::chrono::milliseconds) {}));
  // With manual updating the one CollectSample below is what fills seen, so its exact content can
  // be compared.
  mon.SetManualUpdate(true);
  std::vector<int> added;
  mon.OnCounterAdded = [&](TSystemMonitor*, int position) { added.push_back(position); };
  mon.AddCounter("\\\\SRV\\Q\\Len");
  mon.AddCounter("\\\\SRV\\Process(w3wp#1)\\Thread Count");
  try {
    mon.AddCounter("\\\\SRV\\Nothing\\Len");
    FAIL();
  } catch (const ESystemMonitorError& e) {
    EXPECT_EQ(e.Code, winapi::perf::kNoObject);
  }
  EXPECT_EQ(added, (std::vector<int>{1, 2}));
  ASSERT_EQ(mon.CounterCount(), 2);
  EXPECT_EQ(mon.CounterPath(2), "\\\\SRV\\Process(w3wp#1)\\Thread Count");
  // A position past the end gives an empty path, not an error.
  EXPECT_EQ(mon.CounterPath(3), "");
  // The event follows every sample, on this thread, with the values read.
  std::vector<double> seen;
  mon.OnSampleCollected = [&](TSystemMonitor* sender) {
    seen.push_back(sender->CounterValue(1).value_or(-1));
  };
  mon.CollectSample();
  // The value is 5, the second of the configured 4, 5 and 6.
  EXPECT_EQ(seen, std::vector<double>{5.0});
  EXPECT_EQ(mon.CounterValue(1), 5.0);
  EXPECT_EQ(mon.ValueOfPath("\\\\SRV\\Process(w3wp#1)\\Thread Count"), 1.0);
  mon.RemoveCounter(1);
  EXPECT_EQ(mon.CounterCount(), 1);
  // Removing position 1 moves the later counter down from 2 to 1, so positions must not be kept
  // across a removal.
  EXPECT_EQ(mon.CounterPath(1), "\\\\SRV\\Process(w3wp#1)\\Thread Count");
  EXPECT_FALSE(mon.ValueOfPath("\\\\SRV\\Q\\Len"));
}

}  // namespace

// Monitoring on the real engine window: start and stop with their
// balloons, and a pass started by runsweep on its own thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "engine/check_dispatch.h"
#include "tests/engine/engine_program_fixture.h"

namespace {

using ::testing::ElementsAre;

class EngineMonitoring : public engine_testing::EngineProgram {
 protected:
  void SetUp() override {
    EngineProgram::SetUp();
    engine::Form20->Button1->Click();
    engine::Engine->BalloonTrayIcon1->SetIconVisible(true);
  }
  void TearDown() override {
    engine::CheckRoutines() = {};
    EngineProgram::TearDown();
  }
  std::vector<std::string> balloons() {
    std::vector<std::string> texts;
    for (const auto& b : tray().Balloons()) texts.push_back(b.Title + " / " + b.Text);
    return texts;
  }
};

TEST_F(EngineMonitoring, StartOnceStopWithBothBalloons) {
  engine::TEngine& e = *engine::Engine;
  e.Button3->Click();
  e.Button3->Click();
  EXPECT_TRUE(e.Timer3->Enabled());
  e.Button2->Click();
  EXPECT_FALSE(e.Timer3->Enabled());
  EXPECT_EQ(e.Timer3->Interval(), 2000);
  EXPECT_FALSE(e.StopRequest);
  EXPECT_THAT(balloons(),
              ElementsAre("Vantorel - Start Monitoring / The monitoring engine has started.",
                          "Vantorel - Stop Monitoring / Stopping Monitoring Tasks.",
                          "Vantorel - Stop Monitoring / Vantorel Monitoring Engine Stopped."));

  // While a pass runs, the pass announces the end.
  e.CurrentlyMonitoring = true;
  e.Button2->Click();
  EXPECT_TRUE(e.StopRequest);
  EXPECT_EQ(balloons().size(), 4u);
  e.CurrentlyMonitoring = false;
  e.StopRequest = false;
}

TEST_F(EngineMonitoring, RunsweepRunsOnePassOnItsOwnThread) {
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  items.Append();
  items.FieldByName("ServerDomainName").SetAsString("DOM\\\\A");
  items.FieldByName("ServerName").SetAsString("\\\\A");
  items.FieldByName("DomainName").SetAsString("DOM");
  items.FieldByName("MonitorType").SetAsString("PING");
  items.Post();
  std::atomic<bool> onOwnThread{false};
  const auto mainThread = std::this_thread::get_id();
  engine::CheckRoutines().Register("PING", [&](engine::CheckContext& c) {
    onOwnThread = std::this_thread::get_id() != mainThread;
    c.RaiseAlert("PING", "Request timed out");
  });
  engine::TEngine& e = *engine::Engine;
  e.RefreshMonitoring = true;  // Monitor Now, with monitoring off
  e.runsweep();
  ASSERT_TRUE(PumpUntil([&] { return !e.CurrentlyMonitoring && !e.RefreshMonitoring; }));
  // The end steps (the overview) run before the pass lets go of the tables,
  // which is what exit waits for.
  ASSERT_TRUE(e.StopPassBeforeExit());
  e.ReleaseTablesAfterExit();
  EXPECT_TRUE(onOwnThread);
  EXPECT_EQ(engine::Form20->AlertingServers->RecordCount(), 1);
  EXPECT_FALSE(e.NoAlerts);
  ASSERT_TRUE(PumpUntil([&] { return balloons().size() == 1; }));
  EXPECT_THAT(balloons()[0], ::testing::StartsWith("Vantorel - Alert / At "));
  // The overview was rebuilt at the end: the system shows its alert.
  db::TTable& overview = *engine::Form20->OverView;
  ASSERT_EQ(overview.RecordCount(), 1);
  overview.First();
  EXPECT_EQ(overview.FieldByName("OverStatus").AsString(), "Alert");
}

TEST_F(EngineMonitoring, TheSchedulerTickSuspendsOrStartsAPass) {
  console::Form9 = new console::TForm9(vcl::Application);
  auto setIntervals = [](const std::string& text) {
    for (vcl::TEdit* edit :
         {console::Form9->Edit7, console::Form9->Edit8, console::Form9->Edit9,
          console::Form9->Edit10, console::Form9->Edit11, console::Form9->Edit12})
      edit->SetText(text);
  };
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  items.Append();
  items.FieldByName("ServerDomainName").SetAsString("DOM\\\\A");
  items.FieldByName("MonitorType").SetAsString("PING");
  items.Post();
  std::atomic<int> checks{0};
  engine::CheckRoutines().Register("PING", [&](engine::CheckContext&) { ++checks; });
  engine::TEngine& e = *engine::Engine;
  e.Button3->Click();

  setIntervals("00");
  e.Timer3Timer();
  EXPECT_EQ(e.Timer3->Interval(), 60000);
  EXPECT_FALSE(e.CurrentlyMonitoring);

  setIntervals("-2");  // not a whole number: tick skipped, interval kept
  e.Timer3Timer();
  EXPECT_EQ(e.Timer3->Interval(), 60000);

  setIntervals("3");
  e.Timer3Timer();
  EXPECT_EQ(e.Timer3->Interval(), 180000);
  ASSERT_TRUE(PumpUntil([&] { return checks == 1 && !e.CurrentlyMonitoring; }));
  ASSERT_TRUE(e.StopPassBeforeExit());
  e.ReleaseTablesAfterExit();
  EXPECT_EQ(checks, 1);
}

}  // namespace

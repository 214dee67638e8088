// Monitoring on the real engine window: start and stop with their
// balloons, and a pass started by runsweep on its own thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "engine/alert_raising.h"
#include "engine/check_dispatch.h"
#include "engine/monitor_thread.h"
#include "platform/messages/wait.h"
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

// An alert through the real engine adapter with the console window made:
// the alert panel turns red with the alert's texts, the tray icon cycles
// through the alert images, and the closed details panel slides open on the
// main thread.
TEST_F(EngineMonitoring, AnAlertReachesTheConsoleAndTheTray) {
  console::Form9 = new console::TForm9(vcl::Application);
  console::Form1 = new console::TForm1(vcl::Application);
  console::TForm1& c = *console::Form1;
  engine::TEngine& e = *engine::Engine;
  ASSERT_EQ(c.Panel14->Height(), 0);
  ASSERT_NE(c.Panel13->Color(), vcl::clRed);
  EXPECT_TRUE(engine::RaiseAlert("\\\\A", "DOM", "PING", "Request timed out", "7"));

  EXPECT_EQ(c.Panel13->Color(), vcl::clRed);
  EXPECT_EQ(c.Panel14->Color(), vcl::clRed);
  EXPECT_EQ(c.label19->Caption(), "DOM\\\\A");
  EXPECT_EQ(c.Label12->Caption(), "PING");
  EXPECT_EQ(c.Memo1->Text(), "Request timed out");
  EXPECT_THAT(c.label20->Caption(), ::testing::HasSubstr(" "));
  EXPECT_THAT(c.StatusBar1->Panels()->Items(0)->Text(),
              ::testing::StartsWith("System DOM\\\\A has raised an alert! Type : PING"));
  EXPECT_TRUE(e.BalloonTrayIcon1->CycleIcons());
  EXPECT_EQ(e.BalloonTrayIcon1->IconList(), e.ImageList2);
  EXPECT_EQ(e.BalloonTrayIcon1->IconIndex(), 0);
  ASSERT_TRUE(PumpUntil([&] { return c.Panel14->Height() == 160; }));
  EXPECT_TRUE(c.SpeedButton6->Visible());
  EXPECT_FALSE(c.SpeedButton16->Visible());
  ASSERT_FALSE(balloons().empty());
  EXPECT_THAT(balloons().back(), ::testing::StartsWith("Vantorel - Alert / At "));
  EXPECT_EQ(engine::Form20->AlertingServers->RecordCount(), 1);
}

// Once exit has begun, nothing new starts: not monitoring, not a pass, not
// the scheduler's tick.
TEST_F(EngineMonitoring, NothingStartsOnceExitHasBegun) {
  engine::TEngine& e = *engine::Engine;
  std::atomic<int> checks{0};
  engine::CheckRoutines().Register("PING", [&](engine::CheckContext&) { ++checks; });
  e.Timer3->SetEnabled(false);
  e.Exit();  // the closing window does the whole exit before it returns
  e.Button3->Click();
  EXPECT_FALSE(e.Timer3->Enabled());
  e.RefreshMonitoring = true;
  e.runsweep();
  e.Timer3Timer();
  for (int i = 0; i < 5; ++i) msg::waitStep(10);
  EXPECT_FALSE(e.CurrentlyMonitoring);
  EXPECT_EQ(checks, 0);
  EXPECT_TRUE(engine::MonitorThread::WaitAllEnded(1000));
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

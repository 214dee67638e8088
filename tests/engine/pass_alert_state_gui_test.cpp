// What a pass that raises alerts leaves on show, through the real engine
// window, console and all-alerts window: the tray icon, the status overview
// and the grid of open alerts. During the pass nothing is read for the tray
// and neither the overview nor the alert views are rebuilt per alert; at its
// end they must show what rebuilding them after every alert showed: open
// alerts (old and new), accepted ones, systems in maintenance with and
// without an open alert, and a system whose first item's alert makes the
// pass skip its second.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "engine/check_dispatch.h"
#include "engine/monitor_thread.h"
#include "tests/engine/engine_program_fixture.h"

namespace {

using engine::Engine;
using engine::Form20;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

class PassAlertState : public engine_testing::EngineProgram {
 protected:
  void SetUp() override {
    EngineProgram::SetUp();
    Form20->Button1->Click();
    console::Form9 = new console::TForm9(vcl::Application);
    console::Form1 = new console::TForm1(vcl::Application);
  }
  void TearDown() override {
    engine::CheckRoutines() = {};
    EngineProgram::TearDown();
  }

  // An item of system DOM\\<system> with Def1 telling the check what to do.
  void addItem(const std::string& system, const std::string& outcome) {
    db::TTable& items = *Form20->CurrentMonitoringItems;
    items.Append();
    const std::vector<std::string> values = {
        "DOM\\\\" + system, "\\\\" + system, "DOM", "PING", outcome, "1000", "-", "-", "-"};
    for (size_t i = 0; i < values.size(); ++i)
      items.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
    items.Post();
  }
  void addMaintenance(const std::string& system) {
    db::TTable& m = *Form20->MaintenanceMode;
    m.Append();
    m.Fields[1].SetAsString("DOM\\\\" + system);
    m.Fields[2].SetAsString("\\\\" + system);
    m.Fields[3].SetAsString("DOM");
    m.Post();
  }

  void runPass() {
    engine::TEngine& e = *Engine;
    e.RefreshMonitoring = true;
    e.runsweep();
    ASSERT_TRUE(PumpUntil(
        [&] { return !e.CurrentlyMonitoring && engine::MonitorThread::WaitAllEnded(0); }));
    ProcessMessages();
  }

  struct Shown {
    vcl::TCustomImageList* icons = nullptr;
    bool cycling = false;
    std::map<std::string, std::vector<std::string>> overview;  // key -> status, alert, time
    std::vector<std::string> grid;                             // system, text of each row
    bool operator==(const Shown&) const = default;
  };
  Shown shown() {
    Shown s;
    s.icons = Engine->BalloonTrayIcon1->IconList();
    s.cycling = Engine->BalloonTrayIcon1->CycleIcons();
    for (const auto& row : Form20->OverView->Rows({1, 4, 5, 6}))
      s.overview[row[0]] = {row[1], row[2], row[3]};
    vcl::TDBGrid& grid = *console::Form31->DBGrid1;
    for (int r = 0; r < grid.RowCount(); ++r)
      s.grid.push_back(grid.CellText(2, r) + " " + grid.CellText(4, r));
    return s;
  }
};

TEST_F(PassAlertState, TheTrayOverviewAndGridShowThePassAsRebuildingAfterEachAlertDid) {
  addItem("OPEN", "fail");      // a new open alert
  addItem("CALM", "pass");      // only an accepted alert from before
  addItem("MAINT", "fail");     // in maintenance: not checked
  addItem("MAINTOLD", "pass");  // in maintenance, with an open alert from before
  addItem("OLD", "fail");       // an open alert from before: not checked
  addItem("TWICE", "fail");     // its first item's alert skips the second
  addItem("TWICE", "fail");
  addAlert("CALM", "answered long ago", "True", "900", false);
  addAlert("MAINTOLD", "disk full", "False", "901");
  addAlert("OLD", "service stopped", "False", "902");
  addMaintenance("MAINT");
  addMaintenance("MAINTOLD");
  std::atomic<int> checks{0};
  std::atomic<bool> failing{true};
  engine::CheckRoutines().Register("PING", [&](engine::CheckContext& c) {
    ++checks;
    if (failing && c.Item().def[0] == "fail")
      c.RaiseAlert("PING", "Request timed out on " + c.Item().serverName);
  });
  console::Form31->Show();
  Engine->Timer3->SetEnabled(false);

  runPass();

  EXPECT_EQ(checks, 3);  // OPEN, CALM and the first of TWICE
  const Shown after = shown();
  EXPECT_EQ(after.icons, Engine->ImageList2);
  EXPECT_TRUE(after.cycling);
  // When each new alert was recorded, as the overview shows it.
  std::map<std::string, std::string> when;
  for (const auto& row : Form20->AlertingServers->Rows({1, 4, 5}))
    when[row[0]] = row[1] + " " + row[2];
  EXPECT_THAT(
      after.overview,
      UnorderedElementsAre(
          Pair("DOM\\\\OPEN",
               ElementsAre("Alert", "Request timed out on \\\\OPEN", when["DOM\\\\OPEN"])),
          Pair("DOM\\\\CALM", ElementsAre("OK", "-", "-")),
          Pair("DOM\\\\MAINT", ElementsAre("Maint", "-", "-")),
          Pair("DOM\\\\MAINTOLD", ElementsAre("Maint", "disk full", "10:00:00 12/12/2026")),
          Pair("DOM\\\\OLD", ElementsAre("Alert", "service stopped", "10:00:00 12/12/2026")),
          Pair("DOM\\\\TWICE",
               ElementsAre("Alert", "Request timed out on \\\\TWICE", when["DOM\\\\TWICE"]))));
  ASSERT_TRUE(PumpUntil([] { return console::Form31->DBGrid1->RowCount() == 4; }));
  EXPECT_THAT(shown().grid, ElementsAre("\\\\MAINTOLD disk full", "\\\\OLD service stopped",
                                        "\\\\OPEN Request timed out on \\\\OPEN",
                                        "\\\\TWICE Request timed out on \\\\TWICE"));

  // Rebuilding everything now, as each alert used to, changes nothing shown.
  const Shown settled = shown();
  Engine->RefreshTrayIcon();
  Form20->AlertingServersFiltered->Refresh();
  ProcessMessages();
  EXPECT_EQ(shown(), settled);

  // Every alert accepted and a pass without failures: the tray at rest, no
  // open alert, every system "OK" but those in maintenance.
  ExpectMessageBox("", vcl::mrYes);
  console::Form31->Button3->Click();
  failing = false;
  runPass();
  EXPECT_EQ(checks, 3 + 5);  // all but MAINT and MAINTOLD
  const Shown calm = shown();
  EXPECT_EQ(calm.icons, Engine->ImageList1);
  EXPECT_FALSE(calm.cycling);
  EXPECT_EQ(Form20->AlertingServersFiltered->RecordCount(), 0);
  for (const auto& [key, row] : calm.overview)
    EXPECT_EQ(row[0], key.find("MAINT") != std::string::npos ? "Maint" : "OK") << key;
}

}  // namespace

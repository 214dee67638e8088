// The items manager on the running program: the engine's start-up makes the
// console, the manager is opened through the console's seam, the
// administrator deletes one Log File item with the navigator and edits the
// other in the grid, and "Monitor Now" runs the real pass on what is left.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "console/disk_item_dialog.h"
#include "console/item_details_form.h"
#include "console/items_manager_form.h"
#include "console/main_window.h"
#include "console/main_window_seams.h"
#include "console/preferences_form.h"
#include "grid/smart_grid.h"
#include "kits/instrument_slider.h"
#include "platform/db/table.h"
#include "platform/vcl/data/db_edits.h"
#include "platform/vcl/data/data_controls.h"
#include "platform/winapi/wnet.h"
#include "tests/console/console_end_to_end_fixture.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace {

using console::Form1;
using console::Form2;

// Fixture for the whole program against a model network of one domain and one host, SRV1. The
// model is written before the program starts and the tests leave it alone afterwards, so what a
// test sees change comes from the manager and the pass.
class ItemsManagerProgram : public console_testing::ConsoleEndToEnd {
 protected:
  void SetUp() override {
    ConsoleEndToEnd::SetUp();
    testing_support::WinHostModel model;
    model.addDomain("DOM", "DC1");
    auto& srv = model.addHost("SRV1", "DOM");
    // With the current user trusted on the host, the test gets by without a ConnectAs row for it.
    srv["trust_current_user"] = "admin";
    model.write();
    // A failed ASSERT inside a helper returns from that helper alone. The wrapper makes SetUp stop
    // too, so no test body runs on a half-started program.
    ASSERT_NO_FATAL_FAILURE(StartAsSetUp());
  }
  void TearDown() override {
    // A test that stopped early can leave the manager open. Close is followed by a wait for Form2
    // to become null, so the window is gone before the base fixture takes the program down.
    if (Form2) Form2->Close();
    PumpUntil([] { return Form2 == nullptr; });
    ConsoleEndToEnd::TearDown();
  }
  // Appends one row to the items the pass works through. The fields are the key (domain, two
  // backslashes, system name), the system, the domain, the item type and five parameters, with "-"
  // in the places a type does not use.
  static void addItem(const std::vector<std::string>& fields) {
    addRow(*engine::Form20->CurrentMonitoringItems, fields);
  }
};

// The log holds both FATAL and PANIC, so the alerts show which items the pass really read. A FATAL
// alert would mean the deletion did not reach the table, and no alert at all that ABSENT was never
// replaced.
TEST_F(ItemsManagerProgram, EditedLogFileItemsAreWhatThePassChecks) {
  ASSERT_NO_FATAL_FAILURE(ShowConsoleWithPasses());

  const std::string log = installPath() + "app.log";
  // The stream is a temporary that ends with this statement, so the file is flushed and closed
  // before anything reads it.
  std::ofstream(log) << "starting\nFATAL disk error\nPANIC no memory\n";
  addItem({"DOM\\\\SRV1", "\\\\SRV1", "DOM", "LogFile", log, "FATAL", "-", "-", "-"});
  addItem({"DOM\\\\SRV1", "\\\\SRV1", "DOM", "LogFile", log, "ABSENT", "-", "-", "-"});

  ASSERT_NE(OpenItemsManager("\\\\SRV1", "DOM"), nullptr);
  console::TForm2& f = *Form2;

  const console::TItemTab& tab = f.Tabs[console::kLogFile];
  f.pagecontrol1->SetActivePage(tab.Sheet);
  // This grid counts items without a header row: two items give RowCount 2. CellText takes the
  // column first, so (1, 0) is column 1 of the first item.
  ASSERT_TRUE(PumpUntil([&] { return tab.Grid->RowCount() == 2; }));
  EXPECT_EQ(tab.Grid->CellText(1, 0), "FATAL");
  // Delete acts on the current record, so the cursor is first put on the FATAL item.
  tab.Navigator->BtnClick(vcl::TNavigateBtn::nbFirst);
  // The box and its answer are announced before the click that brings the box up.
  ExpectMessageBox("Delete record?", vcl::mrYes);
  tab.Navigator->BtnClick(vcl::TNavigateBtn::nbDelete);
  ASSERT_TRUE(PumpUntil([&] { return tab.Grid->RowCount() == 1; }));
  EXPECT_EQ(tab.Grid->CellText(1, 0), "ABSENT");
  tab.Grid->ViewCellEdited(1, 0, "PANIC");
  ASSERT_TRUE(PumpUntil([&] { return tab.Grid->CellText(1, 0) == "PANIC"; }));
  RenderToPng(f, "items_manager_log_file_tab");

  f.Button2->Click();  // OK
  ASSERT_TRUE(PumpUntil([] { return Form2 == nullptr; }));
  EXPECT_TRUE(Form1->Enabled());

  console::Seams.Engine.MonitorNow();
  // The first alert can arrive while the pass is still running, so this wait alone does not show
  // that the pass is over.
  ASSERT_TRUE(
      PumpUntil([] { return engine::Form20->AlertingServers->RecordCount() > 0; }, 60000));
  // Waiting for the end as well lets a late, unwanted second alert show in the comparison below.
  // Asked first, this condition could already hold before the pass had begun.
  ASSERT_TRUE(PumpUntil([] { return !engine::Engine->CurrentlyMonitoring; }, 60000));
  EXPECT_EQ(engine::Form20->AlertingServers->Rows({6, 7}),
            (std::vector<std::vector<std::string>>{{"Log File", "PANIC found in log file"}}));
}

// This computer's drive, a log file and a command, added through their tabs
// and dialogs, are what the pass checks; correcting the log file's item
// from its alert silences it on the next pass.
class ItemsOfThisComputer : public console_testing::ConsoleEndToEnd {
 protected:
  // The model gets a domain but no host: the system these tests open is TESTPC, the computer
  // itself.
  void SetUp() override {
    ConsoleEndToEnd::SetUp();
    testing_support::WinHostModel model;
    model.addDomain("DOM", "DC1");
    model.write();
    ASSERT_NO_FATAL_FAILURE(StartAsSetUp());
  }
  void TearDown() override {
    if (Form2) Form2->Close();
    PumpUntil([] { return Form2 == nullptr; });
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
      if (auto* d = dynamic_cast<console::TForm11*>(vcl::Screen->Forms(i))) d->Close();
    ConsoleEndToEnd::TearDown();
  }
  // Gives "type | message" for the alerts numbered above from. With alerts 1 to 5 and from = 3,
  // those of 4 and 5 come back. A multiset ignores the order in which the pass raised them but
  // still counts duplicates.
  static std::multiset<std::string> alertsAfter(int from) {
    std::multiset<std::string> out;
    const auto rows = engine::Form20->AlertingServers->Rows({0, 6, 7});
    for (const auto& row : rows)
      if (std::stoi(row[0]) > from) out.insert(row[1] + " | " + row[2]);
    return out;
  }
  // Takes the highest number rather than the last row, so row order does not matter. An empty
  // table gives 0.
  static int lastAlert() {
    int last = 0;
    for (const auto& row : engine::Form20->AlertingServers->Rows({0}))
      last = std::max(last, std::stoi(row[0]));
    return last;
  }
  // One pass, over once it has raised expected alerts more and ended.
  void monitorNow(size_t expected) {
    // Counting first keeps earlier alerts from satisfying the wait: with three rows present and
    // two expected, it waits for five. More than expected also passes here, and the caller's
    // comparison of the alerts has to catch that.
    const size_t before = engine::Form20->AlertingServers->Rows({0}).size();
    console::Seams.Engine.MonitorNow();
    ASSERT_TRUE(PumpUntil(
        [&] { return engine::Form20->AlertingServers->Rows({0}).size() >= before + expected; },
        60000));
    ASSERT_TRUE(PumpUntil([] { return !engine::Engine->CurrentlyMonitoring; }, 60000));
  }
};

TEST_F(ItemsOfThisComputer, DiskLogFileAndExternalItemsRaiseTheirAlerts) {
  ASSERT_NO_FATAL_FAILURE(ShowConsoleWithPasses());
  const std::string log = installPath() + "app.log";
  std::ofstream(log) << "starting\nFATAL disk error\n";

  ASSERT_NE(OpenItemsManager("\\\\TESTPC", "DOM"), nullptr);
  console::TForm2& f = *Form2;

  f.pagecontrol1->SetActivePage(f.Tabs[console::kDiskSpace].Sheet);
  // Row 0 of this grid is the header, so the first drive is in row 1.
  ASSERT_EQ(f.SmartGrid9->Cells(1, 1), "C$");
  f.SmartGrid9->SetRow(1);
  // The handler is set before the click because a modal dialog holds up the code that opened it
  // until it closes.
  ExpectModal([](vcl::TCustomForm& form) {
    auto& d = dynamic_cast<console::TForm7&>(form);
    // The End key takes the slider to 100%, as the alert text below shows. A drive with anything
    // on it has less free than that, so the alert does not depend on this machine's disk.
    PressKey(*d.IvHSlider1, vcl::VK_END);
    d.Button1->Click();
  });
  f.Button12->Click();

  f.pagecontrol1->SetActivePage(f.Tabs[console::kLogFile].Sheet);
  ExpectFileDialog(log);
  f.SpeedButton1->Click();
  f.LogSearchTxt->SetText("FATAL");
  f.Button14->Click();

  f.pagecontrol1->SetActivePage(f.Tabs[console::kExternal].Sheet);
  // The command prints ACC and the next field looks for ACC, so this item raises its alert on each
  // pass.
  f.Edit2->SetText("/bin/sh -c \"echo ACC\"");
  f.Edit5->SetText("ACC");
  f.Button18->Click();
  f.Button2->Click();
  ASSERT_TRUE(PumpUntil([] { return Form2 == nullptr; }));

  ASSERT_NO_FATAL_FAILURE(monitorNow(3));
  EXPECT_EQ(alertsAfter(0),
            (std::multiset<std::string>{
                "Disk Space | Space on drive C$ < 100%", "Log File | FATAL found in log file",
                "External Test | External Test: /bin/sh -c \"echo ACC\". Output Contained: ACC"}));

  // The log file's item, corrected from its alert.
  db::TTable& alerts = *engine::Form20->AlertingServers;
  // Locate leaves the table on the log file's alert, and the details window is then opened on that
  // same table.
  ASSERT_TRUE(alerts.Locate("AlertType", "Log File"));
  console::Seams.Dialogs.MonitoringItemDetails(&alerts);
  console::TForm11* details = nullptr;
  // The seam hands back no form, so the window is looked up among the screen's forms.
  for (int i = 0; i < vcl::Screen->FormCount() && !details; ++i)
    details = dynamic_cast<console::TForm11*>(vcl::Screen->Forms(i));
  ASSERT_NE(details, nullptr);
  // The log has no line with ABSENT, so the corrected item has nothing left to report.
  details->DBEdit5->SetText("ABSENT");
  details->Button2->Click();

  console::Form9->CheckBox21->SetChecked(true);
  // Taken before the second pass, so that the three alerts of the first are left out of the
  // comparison.
  const int last = lastAlert();
  ASSERT_NO_FATAL_FAILURE(monitorNow(2));
  EXPECT_EQ(alertsAfter(last),
            (std::multiset<std::string>{
                "Disk Space | Space on drive C$ < 100%",
                "External Test | External Test: /bin/sh -c \"echo ACC\". Output Contained: ACC"}));
}

}  // namespace

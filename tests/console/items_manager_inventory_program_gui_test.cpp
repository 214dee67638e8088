// End to end on the running program: the administrator picks a running
// service, a process, an error record and enters a success audit by hand
// in the items manager of a model host; the real pass checks what the
// dialogs wrote, and after the service stops and like records arrive it
// raises exactly their alerts.

#include <gtest/gtest.h>

#include <ctime>

#include "console/add_item_dialogs.h"
#include "console/items_manager_form.h"
#include "console/main_window.h"
#include "console/main_window_seams.h"
#include "console/preferences_form.h"
#include "grid/smart_grid.h"
#include "platform/db/table.h"
#include "tests/console/console_end_to_end_fixture.h"
#include "tests/support/winhost_model.h"

namespace {

using console::Form2;
using testing_support::WinHostModel;
using Json = WinHostModel::Json;
using Rows = std::vector<std::vector<std::string>>;

class InventoryProgram : public console_testing::ConsoleEndToEnd {
 protected:
  void SetUp() override {
    ConsoleEndToEnd::SetUp();
    model.addDomain("DOM", "DC1");
    Json& srv = model.addHost("SRV1", "DOM");
    srv["trust_current_user"] = "admin";
    srv["services"] = Json::array({{{"name", "W3SVC"},
                                    {"display", "World Wide Web Publishing"},
                                    {"state", 4},
                                    {"type", 16}}});
    srv["performance"] = {{"processes", {{"PROC", 1}}}};
    srv["eventlogs"] = {{"System", Json::array({errorRecord(secondsAgo(600))})}};
    model.write();
    ASSERT_NO_FATAL_FAILURE(StartAsSetUp());
  }
  void TearDown() override {
    if (Form2) Form2->Close();
    PumpUntil([] { return Form2 == nullptr; });
    ConsoleEndToEnd::TearDown();
  }
  // The model reads "now" afresh at every read, so a record written as "now"
  // would be new again at each pass: these records keep the time they were
  // written at, as a real log's do.
  static Json secondsAgo(unsigned ago) {
    return static_cast<unsigned>(std::time(nullptr)) - ago;
  }
  static Json errorRecord(const Json& time) {
    return Json{{"time", time},
                {"type", 1},
                {"source", "Disk"},
                {"event_id", 0xC0000021u},
                {"strings", {"Harddisk0"}}};
  }
  template <class Dialog>
  void through(vcl::TButton& add, std::function<void(Dialog&)> driver) {
    ExpectModal([driver](vcl::TCustomForm& form) {
      auto* d = dynamic_cast<Dialog*>(&form);
      ASSERT_NE(d, nullptr);
      driver(*d);
    });
    add.Click();
    ProcessMessages();
  }
  // A pass, until it has raised count alerts in all and ended.
  void pass(int count) {
    console::Seams.Engine.MonitorNow();
    ASSERT_TRUE(PumpUntil(
        [count] { return engine::Form20->AlertingServers->RecordCount() >= count; }, 60000));
    engine::TEngine& e = *engine::Engine;
    ASSERT_TRUE(PumpUntil([&] { return !e.CurrentlyMonitoring && !e.RefreshMonitoring; }, 60000));
  }
  WinHostModel model;
};

TEST_F(InventoryProgram, PickedItemsAreWhatThePassChecks) {
  ASSERT_NO_FATAL_FAILURE(ShowConsoleWithPasses());

  ASSERT_NE(OpenItemsManager("\\\\SRV1", "DOM"), nullptr);
  console::TForm2& f = *Form2;

  f.pagecontrol1->SetActivePage(f.Tabs[console::kServices].Sheet);
  ProcessMessages();
  f.serviceslist1->SetRow(1);
  through<console::TForm3>(*f.Button10, [](console::TForm3& d) {
    EXPECT_TRUE(d.RadioButton2->Checked());  // "Not Started"
    d.Button1->Click();
  });

  f.pagecontrol1->SetActivePage(f.Tabs[console::kProcesses].Sheet);
  ProcessMessages();
  f.SmartGrid3->SetRow(1);
  through<console::TForm5>(*f.Button9, [](console::TForm5& d) {
    EXPECT_EQ(d.Label3->Caption(), "PROC");
    d.ComboBox1->SetItemIndex(0);  // "Less Than"
    d.Button1->Click();
  });

  f.pagecontrol1->SetActivePage(f.Tabs[console::kEventLog].Sheet);
  ProcessMessages();
  f.EventLogCombi->SetItemIndex(2);
  f.RereadEventLog();
  const vcl::TRect cell = f.SmartGrid5->CellRect(4, 1);
  ClickAt(*f.SmartGrid5, cell.Left + 4, cell.Top + 4);
  ProcessMessages();
  ASSERT_FALSE(f.Memo2->Text().empty());
  f.SmartGrid5->SetRow(1);
  through<console::TForm6>(*f.Button7, [](console::TForm6& d) {
    EXPECT_EQ(d.Edit3->Text(), "33");
    d.Button1->Click();
  });

  f.Button16->Click();
  f.ComboBoxEx2->SetItemIndex(2);  // System
  f.ComboBoxEx1->SetItemIndex(2);  // "Success Audit"
  f.Edit1->SetText("*");
  f.Edit3->SetText("*");
  f.Memo3->SetText("*");
  f.Button11->Click();
  EXPECT_EQ(engine::Form20->CurrentMonitoringItems->RecordCount(), 4);

  f.Button2->Click();  // OK
  ASSERT_TRUE(PumpUntil([] { return Form2 == nullptr; }));

  // The process has ended by the first pass; the event items note where
  // their log stands.
  model.host("SRV1")["performance"] = {{"processes", {{"OTHER", 1}}}};
  model.write();
  pass(1);
  EXPECT_EQ(engine::Form20->AlertingServers->Rows({6, 7}),
            (Rows{{"Process Monitor", "Less than 1 instances of PROC running"}}));

  Json& srv = model.host("SRV1");
  srv["services"][0]["state"] = 1;
  srv["eventlogs"]["System"].push_back(errorRecord(secondsAgo(0)));
  srv["eventlogs"]["System"].push_back(
      {{"time", secondsAgo(0)}, {"type", 8}, {"source", "Security"}, {"event_id", 528}});
  model.write();
  pass(4);
  Rows raised = engine::Form20->AlertingServers->Rows({6, 7});
  ASSERT_EQ(raised.size(), 4u) << ::testing::PrintToString(raised);
  raised.erase(raised.begin());
  std::sort(raised.begin(), raised.end());
  EXPECT_EQ(raised, (Rows{{"Event Log", "System Log, Error, Disk, 33"},
                          {"Event Log", "System Log, Success Audit, *, *"},
                          {"Service", "World Wide Web Publishing is Not Running"}}));
}

}  // namespace

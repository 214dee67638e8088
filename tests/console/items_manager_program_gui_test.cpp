// The items manager on the running program: the engine's start-up makes the
// console, the manager is opened through the console's seam, the
// administrator deletes one Log File item with the navigator and edits the
// other in the grid, and "Monitor Now" runs the real pass on what is left.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "console/items_manager_form.h"
#include "console/main_window.h"
#include "console/main_window_seams.h"
#include "console/preferences_form.h"
#include "platform/db/table.h"
#include "platform/vcl/data/data_controls.h"
#include "platform/winapi/wnet.h"
#include "tests/console/console_end_to_end_fixture.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace {

using console::Form1;
using console::Form2;

class ItemsManagerProgram : public console_testing::ConsoleEndToEnd {
 protected:
  void SetUp() override {
    ConsoleEndToEnd::SetUp();
    testing_support::WinHostModel model;
    model.addDomain("DOM", "DC1");
    auto& srv = model.addHost("SRV1", "DOM");
    srv["trust_current_user"] = "admin";
    model.write();
    ASSERT_NO_FATAL_FAILURE(StartAsSetUp());
  }
  void TearDown() override {
    if (Form2) Form2->Close();
    PumpUntil([] { return Form2 == nullptr; });
    ConsoleEndToEnd::TearDown();
  }
  static void addItem(const std::vector<std::string>& fields) {
    db::TTable& items = *engine::Form20->CurrentMonitoringItems;
    items.Append();
    for (size_t i = 0; i < fields.size(); ++i)
      items.Fields[static_cast<int>(i) + 1].SetAsString(fields[i]);
    items.Post();
  }
};

TEST_F(ItemsManagerProgram, EditedLogFileItemsAreWhatThePassChecks) {
  engine::Engine->Timer1Timer();
  ASSERT_NE(Form1, nullptr);
  ASSERT_TRUE(PumpUntil([] { return Form1->Enabled(); }));
  console::Form9->CheckBox6->SetChecked(true);
  console::Form9->CheckBox3->SetChecked(false);

  const std::string log = installPath() + "app.log";
  std::ofstream(log) << "starting\nFATAL disk error\nPANIC no memory\n";
  addItem({"DOM\\\\SRV1", "\\\\SRV1", "DOM", "LogFile", log, "FATAL", "-", "-", "-"});
  addItem({"DOM\\\\SRV1", "\\\\SRV1", "DOM", "LogFile", log, "ABSENT", "-", "-", "-"});

  Form1->ActiveView = console::kEntireNetwork;
  vcl::TListItem* entry = Form1->serverview->Items()->Add();
  entry->SetCaption("\\\\SRV1");
  Form1->serverview->SetSelected(entry);
  Form1->Domaintxt->SetCaption("DOM");
  Form1->SetEnabled(false);
  console::Seams.Dialogs.ItemsManager(false, "\\\\SRV1", "DOM");
  ASSERT_NE(Form2, nullptr);
  console::TForm2& f = *Form2;

  const console::TItemTab& tab = f.Tabs[console::kLogFile];
  f.pagecontrol1->SetActivePage(tab.Sheet);
  ASSERT_TRUE(PumpUntil([&] { return tab.Grid->RowCount() == 2; }));
  EXPECT_EQ(tab.Grid->CellText(1, 0), "FATAL");
  tab.Navigator->BtnClick(vcl::TNavigateBtn::nbFirst);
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
  ASSERT_TRUE(
      PumpUntil([] { return engine::Form20->AlertingServers->RecordCount() > 0; }, 60000));
  ASSERT_TRUE(PumpUntil([] { return !engine::Engine->CurrentlyMonitoring; }, 60000));
  EXPECT_EQ(engine::Form20->AlertingServers->Rows({6, 7}),
            (std::vector<std::vector<std::string>>{{"Log File", "PANIC found in log file"}}));
}

}  // namespace

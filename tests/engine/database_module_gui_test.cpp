// The database module with the message-box service and the data-aware
// controls: a failed open-all tells the user and ends the program; the
// all-alerts grid follows alerts written by the pass thread.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/database_module.h"
#include "platform/vcl/data/data_controls.h"
#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/vcl.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::Form20;
using engine::TForm20;

class DatabaseModuleGui : public vcl_testing::GuiTest {
 protected:
  void TearDown() override {
    if (form_) form_->Free();
    vcl::FreeAndNil(Form20);
    GuiTest::TearDown();
  }
  void makeModule(const std::string& installPath) {
    Form20 = new TForm20(vcl::Application);
    Form20->EngineInstallPath = [installPath] { return installPath; };
  }

  vcl::TForm* form_ = nullptr;
};

// This leaves the application terminated; ctest runs every case in a
// process of its own.
TEST_F(DatabaseModuleGui, AFailedOpenAllTellsTheUserOnceAndEndsTheProgram) {
  testing_support::TempDir dir;
  dir.write("damaged/database/Vantorel.db", std::string(8192, 'x'));
  fs::create_directories(dir.path() / "partial" / "database");
  {
    // A database that lacks tables is not mended: it is damaged.
    db::TDatabase database;
    database.SetDatabaseName(dir.str() + "/partial/database\\");
    database.Open();
    database.CreateTable({"SNMPData", {{"TableRef", db::TFieldType::ftAutoInc}}, {}});
  }
  const std::string installs[] = {
      "/proc/",                     // a folder no one can write, root included
      dir.str() + "/damaged/",      // not a database
      dir.str() + "/partial/",      // fifteen tables missing
      dir.str() + "/no-such-dir/",  // no database folder
  };
  for (const auto& install : installs) {
    SCOPED_TRACE(install);
    makeModule(install);
    ExpectMessageBox(engine::kDatabaseOpenFailed, vcl::mrOk);
    Form20->Button1Click();
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_FALSE(Form20->CurrentMonitoringItems->Active());
    vcl::FreeAndNil(Form20);
  }
  auto boxes = ShownBoxes();
  ASSERT_EQ(boxes.size(), std::size(installs));
  EXPECT_EQ(boxes[0].Type, vcl::TMsgDlgType::mtError);
  EXPECT_EQ(boxes[0].Buttons, std::vector<int>{vcl::mrOk});
  EXPECT_FALSE(fs::exists(dir.path() / "no-such-dir"));
}

// The all-alerts window: a grid on the open alerts through a data source
// that open-all enables.
TEST_F(DatabaseModuleGui, TheOpenAlertsGridFollowsAlertsWrittenByAnotherThread) {
  testing_support::TempDir install;
  fs::create_directories(install.path() / "database");
  makeModule(install.str() + "/");

  form_ = new vcl::TForm(vcl::Application);
  form_->SetBounds(0, 0, 560, 200);
  auto* source = new vcl::TDataSource(form_);
  source->SetName("DataSource1");
  source->SetEnabled(false);
  source->SetDataSet(Form20->AlertingServersFiltered);
  auto* grid = new vcl::TDBGrid(form_);
  grid->SetName("DBGrid1");
  grid->SetParent(form_);
  grid->SetBounds(0, 0, 560, 170);
  grid->SetDataSource(source);
  grid->SetReadOnly(true);
  grid->SetFixedColor(vcl::clRed);
  for (auto [field, title] : {std::pair{"Time", ""},
                              {"Date", ""},
                              {"ConectServer", "System"},
                              {"AlertType", ""},
                              {"Responce", ""}}) {
    vcl::TColumn* column = grid->Columns()->Add();
    column->SetFieldName(field);
    column->Title()->SetCaption(title);
  }
  auto* text = new vcl::TDBText(form_);
  text->SetParent(form_);
  text->SetBounds(4, 176, 300, 16);
  text->SetDataSource(source);
  text->SetDataField("Responce");
  form_->Show();
  Form20->EnableAlertsDataSource = [source] { source->SetEnabled(true); };

  Form20->Button1Click();
  ASSERT_TRUE(source->Enabled());
  auto alert = [](const std::string& system, const std::string& text, const char* accepted) {
    db::TTable& alerts = *Form20->AlertingServers;
    alerts.Append();
    alerts.Fields[1].SetAsString("DOM\\\\" + system);
    alerts.Fields[2].SetAsString("\\\\" + system);
    alerts.Fields[3].SetAsString("DOM");
    alerts.Fields[4].SetAsString("10:00:00");
    alerts.Fields[5].SetAsString("12/12/2026");
    alerts.Fields[6].SetAsString("PING");
    alerts.Fields[7].SetAsString(text);
    alerts.Fields[8].SetAsString(accepted);
    alerts.Post();
  };

  // The pass thread raises two alerts; one was accepted meanwhile.
  std::thread pass([&] {
    alert("SRV1", "no reply", "False");
    alert("SRV2", "old news", "True");
    alert("SRV3", "port closed", "False");
  });
  pass.join();
  ASSERT_TRUE(PumpUntil([&] { return grid->RowCount() == 2; }));
  EXPECT_EQ(grid->ColumnTitle(2), "System");
  EXPECT_EQ(grid->ColumnTitle(4), "Responce");
  EXPECT_EQ(grid->CellText(2, 0), "\\\\SRV1");
  EXPECT_EQ(grid->CellText(4, 1), "port closed");
  EXPECT_EQ(grid->Row(), 0);
  EXPECT_EQ(text->Caption(), "no reply");

  auto* table = dynamic_cast<QTableWidget*>(grid->View());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->horizontalHeaderItem(2)->text().toStdString(), "System");
  EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
  RenderToPng(*form_, "all_alerts_grid");

  // The web console accepts the first alert on a thread of its own.
  std::thread web([] {
    db::TTable& open = *Form20->AlertingServersFiltered;
    open.First();
    open.Edit();
    open.Fields[8].SetAsString("True");
    open.Post();
  });
  web.join();
  ASSERT_TRUE(PumpUntil([&] { return grid->RowCount() == 1 && text->Caption() == "port closed"; }));
  EXPECT_EQ(grid->CellText(2, 0), "\\\\SRV3");
  EXPECT_EQ(Form20->AlertingServersFiltered->FieldByName("Responce").AsString(), "port closed");
}

}  // namespace

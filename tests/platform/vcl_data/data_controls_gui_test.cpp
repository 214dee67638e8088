// The data-aware controls with their widgets: what the user sees and does.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/vcl/data/data_controls.h"
#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/vcl.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace vcl;

class DataControlsGui : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    fs::create_directories(dir_.path() / "db");
    database_.SetDatabaseName(dir_.str() + "/db/");
    database_.Open();
    database_.CreateTable({"Items",
                           {{"ItemRef", db::TFieldType::ftAutoInc},
                            {"ServerDomainName", db::TFieldType::ftString},
                            {"MonitorType", db::TFieldType::ftString},
                            {"Def1", db::TFieldType::ftString}},
                           {}});
    items_.SetDatabase(&database_);
    items_.SetTableName("Items");
    items_.SetFilter("MonitorType = 'Disk'");
    items_.SetFiltered(true);
    items_.Open();
    add("D\\\\A", "Disk", "C$");
    add("D\\\\A", "PING", "-");
    add("D\\\\A", "Disk", "D$");
    items_.First();
  }
  void TearDown() override {
    if (form_) form_->Free();
    GuiTest::TearDown();
  }
  void add(const std::string& key, const std::string& type, const std::string& def1) {
    items_.Append();
    items_.Fields[1].SetAsString(key);
    items_.Fields[2].SetAsString(type);
    items_.Fields[3].SetAsString(def1);
    items_.Post();
  }

  // A form holding a grid of this height over the items table.
  TDBGrid* gridOnForm(int height) {
    form_ = new TForm(Application);
    form_->SetBounds(0, 0, 360, 220);
    auto* source = new TDataSource(form_);
    source->SetDataSet(&items_);
    auto* grid = new TDBGrid(form_);
    grid->SetParent(form_);
    grid->SetBounds(8, 8, 340, height);
    grid->SetDataSource(source);
    return grid;
  }

  testing_support::TempDir dir_;
  db::TDatabase database_;
  db::TTable items_;
  TForm* form_ = nullptr;
};

// The items manager's disk tab: an editable grid with a navigator under it.
TEST_F(DataControlsGui, TheUserEditsChoosesAndSeesRowsOthersWrite) {
  auto* grid = gridOnForm(120);
  TDataSource* source = grid->DataSource();
  grid->SetFixedColor(clRed);
  grid->Columns()->Add()->SetFieldName("Def1");
  grid->Columns()->Items(0)->Title()->SetCaption("Disk");
  auto* nav = new TDBNavigator(form_);
  nav->SetParent(form_);
  nav->SetBounds(8, 132, 200, 25);
  nav->SetDataSource(source);
  auto* edit = new TDBEdit(form_);
  edit->SetParent(form_);
  edit->SetBounds(8, 164, 120, 21);
  edit->SetDataSource(source);
  edit->SetDataField("Def1");
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return grid->RowCount() == 2; }));

  auto* table = dynamic_cast<QTableWidget*>(grid->View());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(1, 0)->text().toStdString(), "D$");
  EXPECT_EQ(table->horizontalHeaderItem(0)->text().toStdString(), "Disk");
  EXPECT_TRUE(table->styleSheet().contains("#ff0000"));
  auto buttons = nav->View()->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 5);
  EXPECT_FALSE(buttons[0]->isEnabled());  // First, on the first row
  EXPECT_TRUE(buttons[2]->isEnabled());   // Next

  // A click on the second row moves the cursor; the edit follows.
  table->setCurrentCell(1, 0);
  EXPECT_EQ(items_.Fields[3].AsString(), "D$");
  EXPECT_EQ(edit->Text(), "D$");

  // Editing the cell in place writes the row.
  table->item(1, 0)->setText("E$");
  EXPECT_EQ(items_.State(), db::TDataSetState::dsBrowse);
  EXPECT_EQ(items_.Fields[3].AsString(), "E$");
  EXPECT_EQ(edit->Text(), "E$");

  // Another thread adds an item of the tab's type and one of another.
  std::thread worker([&] {
    add("D\\\\A", "Disk", "F$");
    add("D\\\\A", "URL", "http://a/");
  });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return table->rowCount() == 3; }));
  EXPECT_EQ(table->item(2, 0)->text().toStdString(), "F$");
  EXPECT_EQ(grid->Row(), 1);
  RenderToPng(*form_, "db_grid_navigator");

  // The navigator's Delete asks first.
  ExpectMessageBox("Delete record?", mrOk);
  buttons[4]->click();
  ASSERT_TRUE(PumpUntil([&] { return table->rowCount() == 2; }));
  EXPECT_EQ(grid->CellText(0, 1), "F$");
}

// A thread writing row after row (a pass raising alerts) while the user looks
// at the grid: the grid is read again a few times, not once per row, and in
// the end shows every row.
TEST_F(DataControlsGui, AnotherThreadsBurstOfWritesIsReadAFewTimesAndShownWhole) {
  auto* grid = gridOnForm(200);
  TDataSource* source = grid->DataSource();
  grid->Columns()->Add()->SetFieldName("Def1");
  form_->Show();
  auto* table = dynamic_cast<QTableWidget*>(grid->View());
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return table->rowCount() == 2; }));

  int reloads = 0;
  TDataLink link;
  link.OnEvent = [&](TDataLinkEvent event) {
    if (event == TDataLinkEvent::DataSetChanged) ++reloads;
  };
  link.SetDataSource(source);

  constexpr int kWrites = 300;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < kWrites; ++i) {
      add("D\\\\B", "Disk", "W" + std::to_string(i));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
  });
  // The main thread stays free meanwhile, as the console's is during a pass.
  const bool shown = PumpUntil([&] { return done && table->rowCount() == 2 + kWrites; });
  worker.join();
  ASSERT_TRUE(shown);
  EXPECT_EQ(grid->CellText(0, 1 + kWrites), "W" + std::to_string(kWrites - 1));
  EXPECT_GE(reloads, 1);
  EXPECT_LT(reloads * 10, kWrites) << reloads << " reloads";
}

}  // namespace

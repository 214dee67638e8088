// The status overview ("OverView") rebuilt from fixture rows of a real
// database: statuses, alert texts, systems that come and go, and two
// threads rebuilding at once.

#include "engine/update_web.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/database_module.h"
#include "tests/support/temp_dir.h"
#include "tests/support/table_rows.h"

namespace {

namespace fs = std::filesystem;
using engine::Form20;
using engine::TForm20;
using ::testing::ElementsAre;
using ::testing::Pair;

using testing_support::addRow;

class UpdateWeb : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(install_.path() / "database");
    Form20 = new TForm20(nullptr);
    Form20->EngineInstallPath = [this] { return install_.str() + "/"; };
    Form20->Button1->Click();
    ASSERT_TRUE(Form20->OverView->Active());
  }
  void TearDown() override { vcl::FreeAndNil(Form20); }

  void item(const std::string& system, const std::string& type = "PING") {
    addRow(*Form20->CurrentMonitoringItems,
           {"DOM\\\\" + system, "\\\\" + system, "DOM", type, "-", "-", "-", "-", "-"});
  }
  void alert(const std::string& system, const std::string& text, const std::string& accepted,
             const std::string& time = "10:00:00") {
    addRow(*Form20->AlertingServers, {"DOM\\\\" + system, "\\\\" + system, "DOM", time,
                                      "12/12/2026", "PING", text, accepted, "1"});
  }
  void maintenance(const std::string& system) {
    addRow(*Form20->MaintenanceMode, {"DOM\\\\" + system, "\\\\" + system, "DOM"});
  }

  // System name -> status, alert, alert time; and the rows in table order.
  std::map<std::string, std::vector<std::string>> overview(
      std::vector<std::string>* order = nullptr) {
    std::map<std::string, std::vector<std::string>> rows;
    db::TTable& t = *Form20->OverView;
    for (t.First(); !t.Eof(); t.Next()) {
      const std::string server = t.Fields[2].AsString();
      EXPECT_EQ(t.Fields[1].AsString(), "DOM" + server);
      EXPECT_EQ(t.Fields[3].AsString(), "DOM");
      EXPECT_FALSE(rows.count(server)) << "two rows for " << server;
      rows[server] = {t.Fields[4].AsString(), t.Fields[5].AsString(), t.Fields[6].AsString()};
      if (order) order->push_back(server);
    }
    return rows;
  }

  testing_support::TempDir install_;
};

TEST_F(UpdateWeb, EachMonitoredSystemGetsOneRowWithItsStatus) {
  item("OKAY");
  item("OKAY", "TCP/IP");  // two items, one row
  item("DOWN");
  alert("DOWN", "no reply", "False", "09:15:00");
  alert("DOWN", "later news", "False", "09:20:00");  // the first open alert is shown
  item("OLD");
  alert("OLD", "accepted long ago", "True");
  item("SERVICE");
  maintenance("SERVICE");
  item("FIXING");
  maintenance("FIXING");
  alert("FIXING", "disk full", "False", "08:00:00");
  // Alerts and maintenance of a system without items make no row.
  alert("GONE", "ghost", "False");
  maintenance("GONE");

  engine::rebuildOverView(*Form20);
  EXPECT_THAT(
      overview(),
      ElementsAre(Pair("\\\\DOWN", ElementsAre("Alert", "no reply", "09:15:00 12/12/2026")),
                  Pair("\\\\FIXING", ElementsAre("Maint", "disk full", "08:00:00 12/12/2026")),
                  Pair("\\\\OKAY", ElementsAre("OK", "-", "-")),
                  Pair("\\\\OLD", ElementsAre("OK", "-", "-")),
                  Pair("\\\\SERVICE", ElementsAre("Maint", "-", "-"))));

  // Rebuilding again changes nothing.
  std::vector<std::string> before, after;
  overview(&before);
  engine::rebuildOverView(*Form20);
  overview(&after);
  EXPECT_EQ(before, after);
}

TEST_F(UpdateWeb, RowsFollowDismissalsAndDeletedItems) {
  item("A");
  item("B");
  item("C");
  alert("A", "no reply", "False");
  engine::rebuildOverView(*Form20);
  ASSERT_EQ(overview()["\\\\A"][0], "Alert");

  // The last open alert of A is dismissed; every item of B is deleted; a
  // stale row of a system that never had items is removed too.
  db::TTable& open = *Form20->AlertingServersFiltered;
  open.First();
  open.Edit();
  open.Fields[8].SetAsString("True");
  open.Post();
  db::TTable& items = *Form20->CurrentMonitoringItems;
  while (items.Locate("ServerName", "\\\\B")) items.Delete();
  addRow(*Form20->OverView, {"DOM\\\\STALE", "\\\\STALE", "DOM", "OK", "-", "-"});

  engine::rebuildOverView(*Form20);
  EXPECT_THAT(overview(), ElementsAre(Pair("\\\\A", ElementsAre("OK", "-", "-")),
                                      Pair("\\\\C", ElementsAre("OK", "-", "-"))));
}

// The statuses of a few systems brought up to date alone: each of them as
// a full rebuild leaves it, the others' rows untouched, no row added or
// removed.
TEST_F(UpdateWeb, AStatusRefreshOfSomeSystemsLeavesThemAsARebuildWould) {
  for (const char* system : {"CLEARED", "NEXT", "FIXING", "OTHER", "NEW"}) item(system);
  alert("CLEARED", "no reply", "False");
  alert("NEXT", "no reply", "False", "09:00:00");
  alert("NEXT", "disk full", "False", "09:30:00");
  alert("FIXING", "no reply", "False");
  maintenance("FIXING");
  alert("OTHER", "no reply", "False");
  Form20->CurrentMonitoringItems->Locate("ServerName", "\\NEW");
  Form20->CurrentMonitoringItems->Delete();
  engine::rebuildOverView(*Form20);
  item("NEW");  // has items again, but no row until a rebuild

  // The first open alert of each of three systems is accepted; OTHER's
  // too, but it is not among the systems refreshed.
  db::TTable& open = *Form20->AlertingServersFiltered;
  for (open.First(); !open.Eof();) {
    if (open.Fields[7].AsString() != "no reply") {
      open.Next();
      continue;
    }
    open.Edit();
    open.Fields[8].SetAsString("True");
    open.Post();
  }
  engine::refreshOverViewStatus(
      *Form20, {"DOM\\\\CLEARED", "DOM\\\\NEXT", "DOM\\\\FIXING", "DOM\\\\NEW", "DOM\\\\NOWHERE"});
  const auto refreshed = overview();
  EXPECT_THAT(
      refreshed,
      ElementsAre(Pair("\\\\CLEARED", ElementsAre("OK", "-", "-")),
                  Pair("\\\\FIXING", ElementsAre("Maint", "-", "-")),
                  Pair("\\\\NEXT", ElementsAre("Alert", "disk full", "09:30:00 12/12/2026")),
                  Pair("\\\\OTHER", ElementsAre("Alert", "no reply", "10:00:00 12/12/2026"))));
  engine::rebuildOverView(*Form20);
  const auto rebuilt = overview();
  for (const char* system : {"\\\\CLEARED", "\\\\FIXING", "\\\\NEXT"})
    EXPECT_EQ(refreshed.at(system), rebuilt.at(system)) << system;
}

TEST_F(UpdateWeb, TwoThreadsRebuildingAtOnceMakeNoDuplicates) {
  for (int i = 0; i < 40; ++i) item("SRV" + std::to_string(i));
  alert("SRV7", "no reply", "False");
  for (int round = 0; round < 5; ++round) {
    std::thread a([] { engine::rebuildOverView(*Form20); });
    std::thread b([] { engine::rebuildOverView(*Form20); });
    engine::rebuildOverView(*Form20);
    a.join();
    b.join();
    auto rows = overview();
    ASSERT_EQ(rows.size(), 40u) << "round " << round;
    EXPECT_EQ(rows["\\\\SRV7"][0], "Alert");
    EXPECT_EQ(rows["\\\\SRV8"][0], "OK");
    EXPECT_EQ(Form20->OverView->RecordCount(), 40);
    // The next round starts from nothing again.
    Form20->OverView->EmptyTable();
    Form20->OverView->Open();
  }
}

}  // namespace

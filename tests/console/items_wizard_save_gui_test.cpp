// The monitoring items wizard's recommendations and save: the Review list
// over fixed flag sets and scan levels, the rows the Save page writes, a
// save the database refuses half-way, and end to end: inspect a model host,
// save, and let real passes check the items.

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "tests/console/items_wizard_fixture.h"
#include "tests/platform/db/sqlite_tool.h"
#include "tests/support/program_runner.h"

namespace {

using console::CatalogueEntry;
using console::TForm36;
using console::WizardFlag;
using console_testing::perfObject;
using console_testing::records;
using console_testing::service;
using console_testing::tcpipHost;
using console_testing::WinHostModel;
using ::testing::HasSubstr;

using Row = std::vector<std::string>;

class ItemsWizardSave : public console_testing::ItemsWizardTest {
 protected:
  // The wizard for \\SRV1 of DOM on its Review page, as an inspection that
  // found flags would leave it, at the scan level's button.
  TForm36& review(const std::vector<WizardFlag>& flags,
                  vcl::TRadioButton* TForm36::*level = &TForm36::RadioButton3) {
    TForm36& w = open("\\\\SRV1");
    w.Button1->Click();
    for (WizardFlag f : flags) w.Flags.Set(f);
    w.HostAddress = "10.1.2.3";
    w.HostName = "srv1.corp";
    (w.*level)->SetChecked(true);
    w.Label20->SetVisible(true);  // the inspection has ended
    w.Button1->Click();
    EXPECT_TRUE(w.Panel5->Visible());
    return w;
  }

  static std::vector<WizardFlag> everyFlag() {
    std::vector<WizardFlag> all;
    for (const CatalogueEntry& e : console::ItemsWizardCatalogue()) all.push_back(e.flag);
    return all;
  }

  static std::vector<std::string> lines(const TForm36& w) {
    return w.CheckListBox1->Items()->ToVector();
  }

  // Review -> Save -> "Next >>": the save.
  static void save(TForm36& w) {
    w.Button1->Click();
    ASSERT_TRUE(w.Panel6->Visible());
    w.Button1->Click();
  }

  // Every monitoring item: ServerDomainName to Def5, in table order.
  // In the order they were written (the table object browses in its
  // index's order).
  static std::vector<Row> items() {
    std::vector<Row> rows =
        engine::Form20->CurrentMonitoringItems->Rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return std::stoll(a[0]) < std::stoll(b[0]); });
    for (Row& r : rows) r.erase(r.begin());
    return rows;
  }
  static std::vector<Row> itemsOf(const std::string& key) {
    std::vector<Row> rows;
    for (Row& r : items())
      if (r[0] == key) rows.push_back(std::move(r));
    return rows;
  }
  static void addItem(const Row& row) {
    db::TTable& t = *engine::Form20->CurrentMonitoringItems;
    t.Append();
    for (size_t f = 0; f < row.size(); ++f) t.Fields[static_cast<int>(f) + 1].SetAsString(row[f]);
    t.Post();
  }
};

const Row kOther = {"DOM\\\\SRV2", "\\\\SRV2", "DOM", "Service", "Spooler",
                    "Spooler",     "Started",  "-",   "-"};
const Row kOldOwn = {"DOM\\\\SRV1", "\\\\SRV1", "DOM", "PING", "10.9.9.9", "9", "", "", ""};

TEST_F(ItemsWizardSave, TheScanLevelThinsTheFlagsAndTheListHasOneTickedLineEach) {
  {
    TForm36& w = review(everyFlag(), &TForm36::RadioButton1);
    EXPECT_EQ(lines(w), (std::vector<std::string>{
                            "IP PING - Timeout 5 Seconds",
                            "Service - Computer Browser is running",
                            "Service - Server is running",
                            "Service - Net Logon is running",
                            "Performance - CPU % Total Time < 90",
                            "Performance - Memory % Bytes in use < 70",
                            "Performance - Paging File % Usage < 90",
                            "Process - WINLOGON is running",
                            "Process - Services is running",
                        }));
    for (int i = 0; i < w.CheckListBox1->Items()->Count(); ++i)
      EXPECT_TRUE(w.CheckListBox1->Checked(i)) << i;
    // The flags themselves were cleared: a detailed list now finds the
    // nine only.
    EXPECT_FALSE(w.Flags[WizardFlag::IPPort23]);
    EXPECT_EQ(w.Flags.CountSet(), 9u);
    w.RadioButton3->SetChecked(true);
    w.BuildList();
    EXPECT_EQ(lines(w).size(), 9u);
    RenderToPng(w, "items_wizard_review_basic");
    w.Close();
  }
  // Normal: the nine and the 67 entries of level Normal; Detailed: the
  // 40 more of level Detailed.
  for (auto [level, count] : {std::pair{&TForm36::RadioButton2, size_t{76}},
                              std::pair{&TForm36::RadioButton3, size_t{116}}}) {
    TForm36& w = review(everyFlag(), level);
    EXPECT_EQ(lines(w).size(), count);
    EXPECT_EQ(lines(w).front(), "IP PING - Timeout 5 Seconds");
    EXPECT_EQ(lines(w).back(),
              count == 116 ? "Event Log - Error in Application log" : "Process - DNS is running");
    // A second inspection adds to the flags, not to the list.
    w.Flags.Set(WizardFlag::ServiceBrowser);
    w.BuildList();
    EXPECT_EQ(lines(w).size(), count);
    w.Close();
  }
}

// One flag of each kind at the detailed level: exactly the rows the
// catalogue gives, keyed by the system; unticked lines, other systems'
// items and the system's earlier items are as they should be.
TEST_F(ItemsWizardSave, TheTickedLinesReplaceTheSystemsItems) {
  addItem(kOther);
  addItem(kOldOwn);
  addItem(kOldOwn);
  TForm36& w = review({WizardFlag::IPPING, WizardFlag::IPPort23, WizardFlag::ServiceBrowser,
                       WizardFlag::ServiceNetLogon, WizardFlag::PerfTotalCPU,
                       WizardFlag::ProcessWINLOGON, WizardFlag::EventLogSystem});
  ASSERT_EQ(lines(w).size(), 7u);
  EXPECT_EQ(lines(w)[3], "Service - Net Logon is running");
  w.CheckListBox1->SetChecked(3, false);  // the user keeps Net Logon out
  RenderToPng(w, "items_wizard_review_built");
  engine::bMonItemsChanged = false;

  save(w);
  const Row key = {"DOM\\\\SRV1", "\\\\SRV1", "DOM"};
  auto row = [&](std::vector<std::string> rest) {
    Row r = key;
    r.insert(r.end(), rest.begin(), rest.end());
    return r;
  };
  EXPECT_EQ(itemsOf("DOM\\\\SRV1"),
            (std::vector<Row>{
                row({"PING", "10.1.2.3", "5", "", "", ""}),
                row({"TCP/IP", "10.1.2.3", "srv1.corp", "23", "-", "-"}),
                row({"Service", "Computer Browser", "Browser", "Not Started", "-", "-"}),
                row({"Performance", "Processor", "_Total", "% Processor Time", ">", "90"}),
                row({"Process", "WINLOGON", "Less Than", "1", "-", "-"}),
                row({"EventLog", "System", "Error", "*", "*", "*"}),
            }));
  EXPECT_EQ(itemsOf("DOM\\\\SRV2"), std::vector<Row>{kOther});
  EXPECT_TRUE(engine::bMonItemsChanged);  // the engine rebuilds its counters

  // The Save page's end: every line counted, "Finish", the finish texts.
  EXPECT_EQ(w.ProgressBar3->Max(), 7);
  EXPECT_EQ(w.ProgressBar3->Position(), 7);
  EXPECT_EQ(w.Button1->Caption(), "Finish");
  EXPECT_TRUE(w.Button1->Enabled());
  EXPECT_FALSE(w.Button2->Enabled());
  EXPECT_TRUE(w.Label28->Visible());
  EXPECT_TRUE(w.Label29->Visible());
  EXPECT_TRUE(bold(w.Label5));
  EXPECT_FALSE(bold(w.Label4));
  RenderToPng(w, "items_wizard_finished");

  // Saved again (a second wizard for the system): one set, not two.
  TForm36& again = review({WizardFlag::IPPING, WizardFlag::ServiceBrowser});
  save(again);
  EXPECT_EQ(itemsOf("DOM\\\\SRV1").size(), 2u);
  EXPECT_EQ(itemsOf("DOM\\\\SRV2"), std::vector<Row>{kOther});
  again.Button1->Click();  // "Finish"
  w.Button1->Click();
  ProcessMessages();
  EXPECT_TRUE(wizards().empty());
}

// The database refuses the third row: nothing of the save stays, the old
// items do, the error is logged and shown, and the page lets the user try
// again or go back.
TEST_F(ItemsWizardSave, ASaveRefusedHalfWayKeepsTheOldItems) {
  addItem(kOther);
  addItem(kOldOwn);
  TForm36& w = review({WizardFlag::IPPING, WizardFlag::ServiceBrowser, WizardFlag::PerfTotalCPU,
                       WizardFlag::ProcessWINLOGON});
  int status = 0;
  const std::string out = db_test::sqliteTool(
      engine::Form20->Database1->FileName(),
      "CREATE TRIGGER third BEFORE INSERT ON CurrentMonitoringItems WHEN (SELECT COUNT(*) FROM "
      "CurrentMonitoringItems WHERE ServerDomainName = NEW.ServerDomainName) >= 2 BEGIN SELECT "
      "RAISE(ABORT, 'the disk is full'); END;",
      &status);
  ASSERT_EQ(status, 0) << out;
  ExpectMessageBox("Unable to add the monitoring items to the database", vcl::mrOk);
  save(w);
  ProcessMessages();
  EXPECT_EQ(items(), (std::vector<Row>{kOther, kOldOwn}));
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_THAT(ShownBoxes()[0].Text, HasSubstr("the disk is full"));
  EXPECT_THAT(LogLines(), ::testing::Contains(HasSubstr(
                              "Monitoring Items Wizard: the items of DOM\\\\SRV1 not saved")));
  EXPECT_TRUE(w.Panel6->Visible());
  EXPECT_EQ(w.Button1->Caption(), "Next >>");
  EXPECT_TRUE(w.Button1->Enabled());
  EXPECT_TRUE(w.Button2->Enabled());
  EXPECT_FALSE(w.Label28->Visible());
  RenderToPng(w, "items_wizard_save_refused");

  // Once the database takes the rows, the same page saves them.
  db_test::sqliteTool(engine::Form20->Database1->FileName(), "DROP TRIGGER third;");
  w.Button1->Click();
  EXPECT_EQ(itemsOf("DOM\\\\SRV1").size(), 4u);
  EXPECT_EQ(w.Button1->Caption(), "Finish");
}

// End to end on a host whose registry gives no names (no ping, no port):
// the saved items pass a real pass on the healthy host, and the next pass
// raises exactly the alert of a service an administrator stopped.
TEST_F(ItemsWizardSave, SavedItemsAreCheckedByTheNextPass) {
  console::Form9->CheckBox6->SetChecked(true);
  WinHostModel model;
  WinHostModel::Json& h = tcpipHost(model, "SRV1", "");
  h["services"] = {service("Browser", true), service("lanmanserver", true), service("DNS", true),
                   service("Netlogon", false)};
  h["performance"] = {{"objects",
                       {perfObject("Processor", {"% Processor Time"}, {"0", "_Total"}),
                        perfObject("Memory", {"% Committed Bytes In Use"})}},
                      {"processes", {{"WINLOGON", 1}, {"SERVICES", 1}}}};
  h["eventlogs"] = {{"System", records(3)}, {"Application", records(3)}};
  model.write();

  TForm36& w = open("\\\\SRV1");
  inspect(w);
  w.Button1->Click();  // Review, at the default level "Normal"
  EXPECT_EQ(lines(w), (std::vector<std::string>{
                          "Service - Computer Browser is running",
                          "Service - DNS Server is running",
                          "Service - Server is running",
                          "Performance - CPU % Total Time < 90",
                          "Performance - Memory % Bytes in use < 70",
                          "Process - WINLOGON is running",
                          "Process - Services is running",
                      }));
  save(w);
  ASSERT_EQ(itemsOf("DOM\\\\SRV1").size(), 7u);
  w.Button1->Click();  // "Finish"

  engine::TEngine& e = *engine::Engine;
  auto pass = [&] {
    console::Seams.Engine.MonitorNow();
    ASSERT_TRUE(PumpUntil([&] { return !e.CurrentlyMonitoring && !e.RefreshMonitoring; }, 60000));
  };
  auto alerts = [] { return engine::Form20->AlertingServers->Rows({1, 6, 7}); };
  pass();
  EXPECT_EQ(alerts(), std::vector<Row>{});

  const testing_support::ProgramRun stop = testing_support::runProgram(
      {WINHOST_PROGRAM, "service", "\\\\SRV1", "Browser", "stop"},
      testing_support::environmentWithout({}), std::chrono::seconds(20));
  ASSERT_EQ(stop.status, 0) << stop.output;
  pass();
  const std::vector<Row> raised = alerts();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0][0], "DOM\\\\SRV1");
  EXPECT_EQ(raised[0][1], "Service");
  EXPECT_THAT(raised[0][2], HasSubstr("Browser"));
  ASSERT_TRUE(e.StopPassBeforeExit());
  e.ReleaseTablesAfterExit();
}

}  // namespace

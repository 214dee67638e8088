// The database module: open-all and delete-all, its views and the
// items-changed flag, on a real database in a fresh installation folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/database_module.h"
#include "engine/schema/database_schema.h"
#include "tests/support/temp_dir.h"
#include "tests/support/table_rows.h"

namespace {

namespace fs = std::filesystem;
using engine::bMonItemsChanged;
using engine::Form20;
using engine::TForm20;
using ::testing::ElementsAre;

// Appends a row whose fields 1, 2, ... get the texts.
using testing_support::addRow;

// Reads one field of each record the table shows, in its current index and filter order. It moves
// the table's own cursor and leaves it at the end, so a caller that needs a position must set it
// again afterwards. With no record shown the result is empty.
std::vector<std::string> walk(db::TTable& t, const std::string& field) {
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(field).AsString());
  return out;
}

// Gives each test a module on its own temporary folder. Form20 and bMonItemsChanged are globals,
// so TearDown has to put both back or one test would leak into the next.
class DatabaseModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open-all does not make this folder; without it the open fails.
    fs::create_directories(install_.path() / "database");
    Form20 = new TForm20(nullptr);
    Form20->EngineInstallPath = [this] { return install_.str() + "/"; };
    // Stands in for the window's data source. It writes to the same journal as the tables, so the
    // journal shows when the source is enabled relative to the table openings.
    Form20->EnableAlertsDataSource = [this] { journal_.push_back("DataSource1"); };
  }
  void TearDown() override {
    // The module has no owner, so it is freed here. This must come before the members go: its
    // hooks capture this fixture, and its database lies in install_.
    vcl::FreeAndNil(Form20);
    bMonItemsChanged.store(false);
  }

  // Every table object of the module, noting in the journal each one that
  // opens.
  void watchOpening() {
    for (int i = 0; i < Form20->ComponentCount(); ++i) {
      auto* table = dynamic_cast<db::TTable*>(Form20->Components(i));
      if (!table) continue;
      // The handler sees only events after this call. Called before open-all it records the
      // openings; called afterwards it records only tables that are opened again.
      table->AddDataEventHandler([this](db::TTable* t, db::TDataEvent event) {
        if (event == db::TDataEvent::deDataSetChange) journal_.push_back(t->Name());
      });
    }
  }

  testing_support::TempDir install_;
  std::vector<std::string> journal_;
};

TEST_F(DatabaseModule, OpenAllCreatesANewDatabaseAndOpensEverythingInOrder) {
  watchOpening();
  // Raised beforehand so that finding it cleared below proves that open-all cleared it.
  bMonItemsChanged.store(true);
  Form20->Button1->Click();

  // ElementsAre checks order and count together: a table opened twice, or out of turn, fails. The
  // data source comes last, so no control reads a table before the whole module is open.
  EXPECT_THAT(
      journal_,
      ElementsAre(
          "MonitoringItemsRepository", "MonitoringItemsRepositoryItems", "Notifications",
          "MaintenanceMode", "NotificationItemsRepository", "NotificationItemsRepositoryItems",
          "ConnectAs", "AlertingServers", "EventLogChecked", "SNMPData", "GenericDevice",
          "SystemInfo", "DoubleKnock", "CurrentMonitoringItems", "AlertingServersFiltered",
          "AlertingServersFiltered1", "OverView", "AlertingMonitors", "TcpipFiltered",
          "servicesfiltered", "snmpfiltered", "performancefiltered", "processesfiltered",
          "eventlogfiltered", "urlfiltered", "diskfiltered", "logfilefiltered", "ExternalFiltered",
          "CurrentMonitoringItems1", "AlertingServers1", "MaintenanceMode1", "DataSource1"));
  EXPECT_FALSE(bMonItemsChanged.load());
  EXPECT_TRUE(fs::exists(install_.path() / "database" / "Vantorel.db"));
  // The journal holds more names than the database has tables, because views such as TcpipFiltered
  // read the rows of CurrentMonitoringItems. The count is therefore compared with the schema.
  EXPECT_EQ(Form20->Database1->GetTableNames().size(), engine::schema::tableDefinitions().size());
  EXPECT_EQ(Form20->CurrentMonitoringItems->IndexName(), "ByServerType");
  // Of these three views only the open-alerts one is filtered from the start. The other two show
  // every row until a caller switches their filter on.
  EXPECT_TRUE(Form20->AlertingServersFiltered->Filtered());
  EXPECT_FALSE(Form20->TcpipFiltered->Filtered());
  EXPECT_FALSE(Form20->AlertingServersFiltered1->Filtered());
}

TEST_F(DatabaseModule, OpenAllAgainChangesNothingButTheFlag) {
  Form20->Button1Click();
  // A row to lose: if the second open-all made the tables anew, the count at the end would be 0.
  addRow(*Form20->CurrentMonitoringItems, {"D\\\\A", "\\\\A", "D", "PING"});
  // Reopening never chooses the index again.
  Form20->CurrentMonitoringItems->SetIndexName("");
  Form20->CurrentMonitoringItems->Last();
  watchOpening();
  // The first open-all has already noted DataSource1 through the hook; left in, it would appear
  // twice.
  journal_.clear();
  bMonItemsChanged.store(true);

  Form20->Button1Click();
  // No table reports a change, so open tables are left as they are, while the data source hook
  // runs on each open-all.
  EXPECT_THAT(journal_, ElementsAre("DataSource1"));
  EXPECT_FALSE(bMonItemsChanged.load());
  EXPECT_EQ(Form20->CurrentMonitoringItems->IndexName(), "");
  EXPECT_EQ(Form20->CurrentMonitoringItems->RecordCount(), 1);
}

TEST_F(DatabaseModule, LocateOnTwoFieldsWithAndWithoutLetterCase) {
  Form20->Button1Click();
  db::TTable& items = *Form20->CurrentMonitoringItems;
  addRow(items, {"DOM\\\\SRV1", "\\\\SRV1", "DOM", "PING", "1"});
  // Shares its system with the PING row above, so a search that matched only the first key would
  // stop there and read "1" in field 5, not "Spooler".
  addRow(items, {"DOM\\\\SRV1", "\\\\SRV1", "DOM", "Service", "Spooler"});
  addRow(items, {"DOM\\\\SRV2", "\\\\SRV2", "DOM", "Service", "W32Time"});
  db::TTable& snmp = *Form20->SNMPData;
  addRow(snmp, {"Dell", "1.3.6.1.4.1.674*", "1204", "Current FAILURE", ""});
  addRow(snmp, {"HP", "1.3.6.1.4.1.11*", "1", "Fan failure", "True"});

  struct Case {
    db::TTable* table;
    const char* keys;
    std::vector<std::string> values;
    bool noCase;
    const char* found;  // field 5 of the row found; nullptr: none
  };
  // The fourth case fails even without letter case: SRV2 exists and so does a PING item, but not
  // in one row. The last expects an empty text, which means a row was found whose field 5 is
  // empty, unlike nullptr.
  const Case cases[] = {
      {&items, "serverdomainname;MonitorType", {"DOM\\\\SRV1", "Service"}, false, "Spooler"},
      {&items, "serverdomainname;MonitorType", {"dom\\\\srv1", "SERVICE"}, false, nullptr},
      {&items, "serverdomainname;MonitorType", {"dom\\\\srv1", "SERVICE"}, true, "Spooler"},
      {&items, "ServerDomainName;MonitorType", {"DOM\\\\SRV2", "PING"}, true, nullptr},
      {&snmp, "Manu;Descrp", {"HP", "Fan failure"}, false, "True"},
      {&snmp, "Manu;Descrp", {"dell", "current failure"}, false, nullptr},
      {&snmp, "Manu;Descrp", {"dell", "current failure"}, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " = " + c.values[0] + ";" + c.values[1]);
    // Gives each case the same starting record, wherever the previous search left the cursor.
    c.table->First();
    db::TLocateOptions options;
    if (c.noCase) options.Include(db::TLocateOption::loCaseInsensitive);
    ASSERT_EQ(c.table->Locate(c.keys, c.values, options), c.found != nullptr);
    if (c.found) {
      EXPECT_EQ(c.table->Fields[5].AsString(), c.found);
    }
  }
}

TEST_F(DatabaseModule, ViewsReadTheirSystemKeyAtEveryRecord) {
  // The literal holds two backslashes, DOM\\SRV1, as the rows do. The hooks below capture both
  // keys by reference, so a later assignment reaches the filters.
  std::string managerKey = "DOM\\\\SRV1";
  std::string dialogKey = "DOM\\\\SRV2";
  Form20->ItemsManagerSystemKey = [&] { return managerKey; };
  Form20->AlertingSystemName = [&] { return dialogKey; };
  Form20->Button1Click();
  db::TTable& items = *Form20->CurrentMonitoringItems;
  addRow(items, {"DOM\\\\SRV1", "\\\\SRV1", "DOM", "TCP/IP", "10.0.0.1", "srv1", "80"});
  addRow(items, {"DOM\\\\SRV1", "\\\\SRV1", "DOM", "PING", "10.0.0.1"});
  addRow(items, {"DOM\\\\SRV2", "\\\\SRV2", "DOM", "TCP/IP", "10.0.0.2", "srv2", "25"});
  addRow(items, {"DOM\\\\SRV1", "\\\\SRV1", "DOM", "Disk", "C$", "10"});
  db::TTable& alerts = *Form20->AlertingServers;
  addRow(alerts, {"DOM\\\\SRV1", "\\\\SRV1", "DOM", "", "", "PING", "no reply", "False"});
  addRow(alerts, {"DOM\\\\SRV2", "\\\\SRV2", "DOM", "", "", "TCP/IP", "port 25", "False"});
  addRow(alerts, {"DOM\\\\SRV2", "\\\\SRV2", "DOM", "", "", "Disk", "full", "True"});

  db::TTable& tcpip = *Form20->TcpipFiltered;
  db::TTable& disks = *Form20->diskfiltered;
  db::TTable& systemAlerts = *Form20->AlertingServersFiltered1;
  tcpip.SetFiltered(true);
  disks.SetFiltered(true);
  systemAlerts.SetFiltered(true);
  // Only the first item has both the manager's key and the type TCP/IP: the PING item fails on
  // type, the SRV2 item on key.
  EXPECT_THAT(walk(tcpip, "Def3"), ElementsAre("80"));
  EXPECT_THAT(walk(disks, "Def1"), ElementsAre("C$"));
  // This view follows the dialog's key, not the manager's, and leaves out accepted alerts: of
  // SRV2's two, "full" is marked True.
  EXPECT_THAT(walk(systemAlerts, "Responce"), ElementsAre("port 25"));

  // The labels change; nothing is refreshed.
  managerKey = "DOM\\\\SRV2";
  dialogKey = "DOM\\\\SRV1";
  EXPECT_THAT(walk(tcpip, "Def3"), ElementsAre("25"));
  // The only disk item belongs to SRV1, so the count drops to 0 with the new key.
  EXPECT_EQ(disks.RecordCount(), 0);
  EXPECT_THAT(walk(systemAlerts, "Responce"), ElementsAre("no reply"));

  // Two backslashes are part of the key.
  managerKey = "DOM\\SRV2";
  EXPECT_TRUE(walk(tcpip, "Def3").empty());
  // Unfiltered, a view holds every item.
  tcpip.SetFiltered(false);
  EXPECT_EQ(tcpip.RecordCount(), 4);
}

TEST_F(DatabaseModule, AcceptingAnAlertInTheOpenAlertsViewMovesToTheNextOpenOne) {
  Form20->Button1Click();
  db::TTable& alerts = *Form20->AlertingServers;
  addRow(alerts, {"D\\\\A", "\\\\A", "D", "10:00:00", "01/02/2026", "PING", "first", "False"});
  addRow(alerts, {"D\\\\B", "\\\\B", "D", "10:01:00", "01/02/2026", "PING", "done", "True"});
  addRow(alerts, {"D\\\\A", "\\\\A", "D", "10:02:00", "01/02/2026", "Disk", "second", "False"});
  addRow(alerts, {"D\\\\C", "\\\\C", "D", "10:03:00", "01/02/2026", "URL", "third", "False"});

  db::TTable& open = *Form20->AlertingServersFiltered;
  EXPECT_EQ(open.RecordCount(), 3);
  open.First();
  open.Edit();
  open.Fields[8].SetAsString("True");
  // Once posted, the row no longer passes the view's filter, so the cursor moves on to the next
  // row that does: from "first" past the accepted "done" to "second".
  open.Post();
  EXPECT_EQ(open.FieldByName("Responce").AsString(), "second");
  EXPECT_FALSE(open.Eof());
  EXPECT_EQ(open.RecordCount(), 2);
  // Accepting hides the alert from the view only; the table keeps all four in their order.
  EXPECT_THAT(walk(alerts, "Responce"), ElementsAre("first", "done", "second", "third"));

  // Accepting every open alert from the first row on, without stepping: the
  // walk ends by itself.
  int accepted = 0;
  // A Next() here would skip alerts: posting "second" already puts the cursor on "third". The
  // limit of 10 ends the loop if the cursor should ever stay put.
  for (open.First(); !open.Eof() && accepted < 10; ++accepted) {
    open.Edit();
    open.Fields[8].SetAsString("True");
    open.Post();
  }
  EXPECT_EQ(accepted, 2);
  EXPECT_EQ(open.RecordCount(), 0);
  EXPECT_EQ(alerts.RecordCount(), 4);
}

TEST_F(DatabaseModule, EveryWriteOfTheItemsTableSetsTheItemsChangedFlag) {
  Form20->Button1Click();
  db::TTable& items = *Form20->CurrentMonitoringItems;
  addRow(items, {"D\\\\A", "\\\\A", "D", "Performance", "Processor", "_Total", "% Processor Time"});
  addRow(items, {"D\\\\A", "\\\\A", "D", "Process", "notepad.exe", "Running", "1"});
  // The processes view filters by this key; without a match, the case that edits through the view
  // would have no row to edit.
  Form20->ItemsManagerSystemKey = [] { return std::string("D\\\\A"); };

  struct Case {
    const char* what;
    std::function<void()> write;
  };
  // The cases run in order on the same rows, each leaving its changes to the next. Emptying the
  // table must stay last, since the others edit or delete existing rows.
  const Case cases[] = {
      {"insert and post through the main object",
       [&] {
         addRow(items, {"D\\\\A", "\\\\A", "D", "Process", "calc.exe", "Running", "1"});
       }},
      {"only entering edit mode on the main object",
       [&] {
         // The edit is cancelled and no data changes, yet the flag is expected: it is raised on
         // entering edit mode, so a set flag does not prove a changed row.
         items.First();
         items.Edit();
         items.Cancel();
       }},
      {"editing through a view",
       [&] {
         db::TTable& view = *Form20->processesfiltered;
         view.SetFiltered(true);
         view.First();
         view.Edit();
         view.Fields[7].SetAsString("2");
         view.Post();
       }},
      {"deleting through the main object",
       [&] {
         items.Last();
         items.Delete();
       }},
      {"a table object of its own on the same table",
       [&] {
         // This object opens the table by path and does not belong to the module, so the flag
         // cannot depend on handlers attached to the module's own table objects.
         db::TTable own;
         own.SetDatabaseName(install_.str() + "/database\\");
         own.SetTableName("CurrentMonitoringItems.DB");
         own.Open();
         own.First();
         own.Edit();
         own.Fields[5].SetAsString("Memory");
         own.Post();
       }},
      {"another thread writing through the main object",
       [&] {
         std::thread pass([&] {
           addRow(items, {"D\\\\B", "\\\\B", "D", "Performance", "Memory", "-", "Pages/sec"});
         });
         // The thread must end before the flag is read, and before the next case uses the same
         // table object.
         pass.join();
       }},
      {"emptying the table", [&] { items.EmptyTable(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, as the rows added above and the case before have already raised it.
    bMonItemsChanged.store(false);
    c.write();
    EXPECT_TRUE(bMonItemsChanged.load());
  }
}

TEST_F(DatabaseModule, DeleteAllLeavesEmptyTablesOpen) {
  Form20->Button1Click();
  addRow(*Form20->CurrentMonitoringItems, {"D\\\\A", "\\\\A", "D", "PING"});
  addRow(*Form20->SNMPData, {"Dell", "1.3.6.1.4.1.674*", "1204", "x", ""});
  // The preferences close the connection before they click.
  Form20->Database1->SetConnected(false);
  // Closing the connection closes its tables too, so delete-all starts with nothing open and has
  // to reconnect by itself.
  EXPECT_FALSE(Form20->SNMPData->Active());

  Form20->Button2Click();
  EXPECT_TRUE(Form20->CurrentMonitoringItems->Active());
  // The last table in the opening order, so the opening ran to its end.
  EXPECT_TRUE(Form20->MaintenanceMode1->Active());
  EXPECT_EQ(Form20->CurrentMonitoringItems->RecordCount(), 0);
  EXPECT_EQ(Form20->SNMPData->RecordCount(), 0);
  EXPECT_EQ(Form20->Database1->GetTableNames().size(), engine::schema::tableDefinitions().size());
  // Adding the two rows raised the flag, so delete-all must have cleared it.
  EXPECT_FALSE(bMonItemsChanged.load());
}

}  // namespace

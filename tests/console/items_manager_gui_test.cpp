// The items manager's frame on the model network: the Details tab's facts,
// the tabs and their grids, a generic device, the clock, the shutdown, the
// item rows as another program reads them, and the closing sequence.

#include <gmock/gmock.h>

#include "console/items_manager_rows.h"
#include "console/resolving_window.h"
#include "grid/smart_grid.h"
#include "kits/instrument_led.h"
#include "platform/db/table.h"
#include "platform/vcl/data/data_controls.h"
#include "tests/console/items_manager_fixture.h"
#include "tests/platform/db/sqlite_tool.h"

namespace console_testing {
namespace {

using console::Form2;
using console::TForm2;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Adds nothing to the base but a suite name of its own. The base's TearDown closes the manager, so
// a test may end with its window still open.
class ItemsManager : public ItemsManagerProgram {};

// Gives the lamps in a fixed order, so that comparing the whole vector catches a lamp lit in
// addition as well as one that stays dark.
std::vector<bool> leds(const TForm2& f) {
  return {f.IvLED1->Checked(), f.IvLED2->Checked(), f.IvLED3->Checked(), f.IvLED4->Checked(),
          f.IvLED5->Checked()};
}

TEST_F(ItemsManager, TheDetailsOfAWindowsSystem) {
  // The type is a bit mask, and the rows fix which bit wins: 0x10 with 0x8000 reads as a backup
  // controller, not a server, while 0x1 alone is a workstation. Versions 4 and 5 have a name; 6
  // leaves the label empty.
  const struct {
    int major;
    int type;
    const char* os;
    const char* role;
    std::vector<bool> lit;
  } cases[] = {
      {4, 0x9003, "Windows NT", "Server", {false, false, false, false, false}},
      {5, 0x8 | 0x1, "Windows 2000", "Primary Domain Controller", {true, false, false, false, false}},
      {6, 0x10 | 0x8000, "", "Backup Domain Controller", {false, true, false, false, false}},
      {5, 0x1, "Windows 2000", "Workstation", {false, false, false, false, false}},
      // Master and backup browser: only the first that matches is lit.
      {5, 0x8000 | 0x20000 | 0x40000, "Windows 2000", "Server", {false, false, true, false, false}},
      {5, 0x8000 | 0x40000, "Windows 2000", "Server", {false, false, false, true, false}},
      {5, 0x8000 | 0x80000, "Windows 2000", "Server", {false, false, false, false, true}},
  };
  for (const auto& c : cases) {
    // The whole entry is replaced and written before the window opens, because the opening fills
    // the labels checked below.
    model.host("SRV1")["server_info"] = {
        {"major", c.major}, {"minor", 0}, {"type", c.type}, {"comment", "File server"}};
    model.write();
    TForm2& f = openSystem();
    // Unescaped, the text is DOM\\SRV1: the domain, then the caption with its own two backslashes
    // and no separator. The same string is the system key checked further down.
    EXPECT_EQ(f.Caption(), "DOM\\\\SRV1");
    EXPECT_EQ(f.Label23->Caption(), "DOM");
    EXPECT_EQ(f.Label24->Caption(), "\\\\SRV1");
    EXPECT_EQ(f.Label25->Caption(), "\\\\DC1");
    EXPECT_EQ(f.Label26->Caption(), c.os) << c.major;
    EXPECT_EQ(f.Label27->Caption(), c.role) << c.type;
    EXPECT_EQ(f.Label29->Caption(), "File server");
    EXPECT_EQ(leds(f), c.lit) << c.type;
    // The flag, the key and the disabled console belong together while the window lives. open()
    // disabled the console itself, so what is checked here is that the manager leaves it so until
    // it closes.
    EXPECT_TRUE(engine::Engine->Form2Visible);
    EXPECT_EQ(engine::Form20->ItemsManagerSystemKey(), "DOM\\\\SRV1");
    EXPECT_FALSE(console::Form1->Enabled());
    // The reference f is dead after this call, so the checks that follow read only the engine and
    // the console's main window.
    closeManager();
    EXPECT_FALSE(engine::Engine->Form2Visible);
    EXPECT_TRUE(console::Form1->Enabled());
    EXPECT_EQ(engine::Form20->ItemsManagerSystemKey(), "");
  }
}

TEST_F(ItemsManager, ThePrimaryControllersNameUpToTwentyCharacters) {
  // The limit counts the two leading backslashes: 18 letters make 20 characters and are shown, 19
  // make 21 and turn into "Unknown" with a warning. An empty name leaves the label blank without a
  // warning.
  const struct {
    std::string pdc;  // as the model names it; the answer has two backslashes more
    std::string shown;
    bool warned;
  } cases[] = {{std::string(19, 'P'), "Unknown", true},
               {std::string(18, 'P'), "\\\\" + std::string(18, 'P'), false},
               {"", "", false}};
  for (const auto& c : cases) {
    model.doc()["network"]["domains"][0]["pdc"] = c.pdc;
    model.write();
    // The box comes up during the opening, so its answer has to be waiting before openSystem is
    // called.
    if (c.warned) ExpectMessageBox(console::kNoPDCWarning, vcl::mrOk);
    TForm2& f = openSystem();
    EXPECT_EQ(f.Label25->Caption(), c.shown);
    closeManager();
  }
  // One box over three openings: the names that fit and the empty one brought up none.
  EXPECT_EQ(ShownBoxes().size(), 1u);
}

TEST_F(ItemsManager, TabsAndTheirGridsOfItems) {
  TForm2& f = openSystem();
  std::vector<std::string> captions;
  for (int i = 0; i < f.pagecontrol1->PageCount(); ++i)
    captions.push_back(f.pagecontrol1->Pages(i)->Caption());
  EXPECT_THAT(captions, ElementsAre("Details", "TCP/IP", "SNMP", "Services", "Performance",
                                    "Processes", "Event Log", "URL", "Disk Space", "Log File",
                                    "External Tests"));
  // Indexed by tab number, like the two tables after it. Entry 0 stands for the Details tab, which
  // has no grid of items; a new tab needs its entry at the same place in all three.
  const std::vector<std::vector<std::string>> titles = {
      {},
      {"IP Address", "Host Name", "Port"},
      {"ODI", "Trap", "Description"},
      {"Service Name", "Internal Name", "Alert if Service"},
      {"Object", "Instance", "Counter", "Def4", "Value"},
      {"Process", "Alert if", "Process Count"},
      {"Event Log", "Type", "Source", "Event ID", "Description"},
      {"URL", "Search Text"},
      {"Disk", "% Free Space"},
      {"File Name", "Search Text"},
      {"External Test Path", "Terminate", "Alert If Responce"}};
  const char* sources[] = {"",
                           "TcpipDatasource",
                           "snmpdatasource",
                           "ServicesDatsource",
                           "performancedatasource",
                           "ProcessDatasource",
                           "EventlogDatasource",
                           "urldatasource",
                           "diskdatasource",
                           "logfiledatasource",
                           "ExternalTestDatasource"};
  engine::TForm20& d = *engine::Form20;
  // Compared by address: each source must look at its own filtered view, not at the table of all
  // items.
  const std::vector<db::TTable*> views = {
      nullptr,           d.TcpipFiltered,        d.snmpfiltered,    d.servicesfiltered,
      d.performancefiltered, d.processesfiltered, d.eventlogfiltered, d.urlfiltered,
      d.diskfiltered,    d.logfilefiltered,      d.ExternalFiltered};
  // Starts at kTcpip to pass over the placeholders in entry 0.
  for (int t = console::kTcpip; t < console::kTabCount; ++t) {
    const console::TItemTab& tab = f.Tabs[static_cast<size_t>(t)];
    std::vector<std::string> shown;
    for (int c = 0; c < tab.Grid->ColumnCount(); ++c) shown.push_back(tab.Grid->ColumnTitle(c));
    EXPECT_EQ(shown, titles[static_cast<size_t>(t)]) << t;
    EXPECT_EQ(tab.Source->Name(), sources[t]);
    EXPECT_EQ(tab.Source->DataSet(), views[static_cast<size_t>(t)]) << t;
    // Only the URL and External Tests tabs start with their source on.
    EXPECT_EQ(tab.Source->Enabled(), t == console::kUrl || t == console::kExternal) << t;
    EXPECT_EQ(tab.Navigator->DataSource(), tab.Source);
    // With this set the navigator asks before it deletes a row.
    EXPECT_TRUE(tab.Navigator->ConfirmDelete());
  }
  // The Details tab's captions.
  EXPECT_EQ(f.CheckBox4->Caption(), "Remote System Data && Time");
  EXPECT_EQ(f.CheckBox5->Caption(), " Display Performance Data");
  EXPECT_EQ(f.Button4->Caption(), "Shutdown");
  // This text is the delay that goes out as the timeout of a shutdown request.
  EXPECT_EQ(f.MaskEdit1->Text(), "30");
  EXPECT_EQ(f.IvLED1->Caption(), "Primary Domain Controller");
  EXPECT_EQ(f.IvLED5->Caption(), "Domain Master Browser");
  for (vcl::TLabel* l : {f.Label14, f.Label44, f.Label48, f.Label53, f.Label54, f.Label60,
                         f.Label61, f.Label52})
    EXPECT_EQ(l->Caption(), "-") << l->Name();
  // One row while the gauges are off; switching them on makes it two.
  EXPECT_EQ(f.SmartGrid12->RowCount(), 1);
  EXPECT_EQ(f.SmartGrid12->ColCount(), 3);
  EXPECT_EQ(f.Button1->Caption(), "Save to Repository");
  EXPECT_EQ(f.Button2->Caption(), "OK");
  // A tab shown the first time filters its view and turns its source on.
  f.pagecontrol1->SetActivePage(f.Tabs[console::kLogFile].Sheet);
  EXPECT_TRUE(engine::Form20->logfilefiltered->Filtered());
  EXPECT_TRUE(f.Tabs[console::kLogFile].Source->Enabled());
  RenderToPng(f, "items_manager_tabs");
  // The first window has to be gone before the flag changes, so that the next one is built with
  // trap monitoring off.
  closeManager();

  // With trap monitoring off there is no SNMP tab.
  engine::Engine->SNMPDisabled = true;
  TForm2& g = openSystem();
  // The sheet is hidden, not removed, so its entry in Tabs can still be used and the later tabs
  // keep their numbers.
  EXPECT_FALSE(g.Tabs[console::kSnmp].Sheet->TabVisible());
  EXPECT_TRUE(g.Tabs[console::kTcpip].Sheet->TabVisible());
}

TEST_F(ItemsManager, AGenericDevice) {
  // This is the table of devices, not the engine's flag of the same name that open() sets. Fields
  // 1 to 3 come back below as the name, the domain and the address.
  db::TTable& devices = *engine::Form20->GenericDevice;
  devices.Append();
  devices.Fields[1].SetAsString("router.lan");
  devices.Fields[2].SetAsString("NET");
  devices.Fields[3].SetAsString("10.0.0.1");
  devices.Fields[4].SetAsString("Router");
  devices.Post();
  select(console::kMonitoredOnly, "router.lan");
  // The domain passed here is DOM, but the row says NET, and the row wins in the label and in the
  // key.
  TForm2& f = open(true, "router.lan", "DOM");
  std::vector<std::string> tabs;
  // Hidden pages still count in PageCount, so each one is asked whether its tab shows.
  for (int i = 0; i < f.pagecontrol1->PageCount(); ++i)
    if (f.pagecontrol1->Pages(i)->TabVisible()) tabs.push_back(f.pagecontrol1->Pages(i)->Caption());
  EXPECT_THAT(tabs, ElementsAre("TCP/IP", "SNMP", "URL", "Log File", "External Tests"));
  EXPECT_EQ(f.Caption(), "router.lan");
  EXPECT_EQ(f.Label23->Caption(), "NET");
  EXPECT_EQ(f.Label24->Caption(), "router.lan");
  // The name is split at its dot: router.lan gives the host "router" and the domain "lan".
  EXPECT_EQ(f.Hosttxt->Text(), "router");
  EXPECT_EQ(f.Domaintxt->Text(), "lan");
  EXPECT_EQ(f.IPaddtxt->Text(), "10.0.0.1");
  EXPECT_FALSE(f.GroupBox8->Visible());
  // Domain and name are joined without a separator; the backslashes in a Windows system's key come
  // from its caption.
  EXPECT_EQ(engine::Form20->ItemsManagerSystemKey(), "NETrouter.lan");
  RenderToPng(f, "items_manager_device");
  closeManager();
  EXPECT_FALSE(engine::Engine->GenericDevice);

  // Without a row: the entry's caption and the console's domain; the
  // address is looked up (a name the hosts file knows).
  select(console::kMonitoredOnly, "localhost");
  TForm2& g = open(true, "localhost", "DOM");
  EXPECT_EQ(g.Label23->Caption(), "DOM");
  EXPECT_EQ(g.Label24->Caption(), "localhost");
  EXPECT_EQ(g.Hosttxt->Text(), "localhost");
  // The address arrives while messages are pumped, not before open() returns, so the check has to
  // wait for it.
  EXPECT_TRUE(PumpUntil([&] { return g.IPaddtxt->Text() == "127.0.0.1"; })) << g.IPaddtxt->Text();
  EXPECT_EQ(g.IPHostAddress, "127.0.0.1");
  EXPECT_TRUE(PumpUntil([] { return console::Form34 == nullptr; }));
}

TEST_F(ItemsManager, TheRemoteClockRunsOnlyOnTheDetailsTab) {
  TForm2& f = openSystem();
  EXPECT_FALSE(f.Timer1->Enabled());
  f.CheckBox4->SetChecked(true);
  EXPECT_TRUE(f.Timer1->Enabled());
  // Called directly, so that the test needn't wait for the timer. The zone is in minutes and is
  // subtracted: 1700000000 - (-60 * 60) = 1700003600.
  f.Timer1Timer();
  // 1700000000 is 22:13:20 UTC; the model's zone is an hour east.
  EXPECT_EQ(f.Label30->Caption(), "Tuesday 14 November 2023, 23:13:20");
  // The box stays ticked while another tab is shown. Only the timer stops, and coming back to the
  // front page starts it again.
  f.pagecontrol1->SetActivePage(f.Tabs[console::kUrl].Sheet);
  EXPECT_FALSE(f.Timer1->Enabled());
  f.pagecontrol1->SetActivePage(f.Frontpage);
  EXPECT_TRUE(f.Timer1->Enabled());
  f.CheckBox4->SetChecked(false);
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_EQ(f.Label30->Caption(), "");
}

TEST_F(ItemsManager, ShutdownCarriesTheBoxesThenAbort) {
  TForm2& f = openSystem();
  f.ShutMessage->SetText("Patch night");
  f.MaskEdit1->SetText("45");
  const struct {
    bool force, reboot;
    const char* details;
  } cases[] = {{false, false, "halt timeout 45 message"},
               {true, false, "halt timeout 45 force message"},
               {false, true, "reboot timeout 45 message"},
               {true, true, "reboot timeout 45 force message"}};
  size_t boxes = 0;
  for (const auto& c : cases) {
    f.CheckBox2->SetChecked(c.force);
    f.CheckBox3->SetChecked(c.reboot);
    // Both answers are queued before the click, in the order the boxes appear: the question, then
    // the confirmation.
    ExpectMessageBox("Are you sure you want to shutdown \\\\SRV1", vcl::mrYes);
    ExpectMessageBox("A shutdown request has been sent to server \\\\SRV1", vcl::mrOk);
    f.Button4->Click();
    EXPECT_EQ(f.Button4->Caption(), "Abort");
    ExpectMessageBox("An abort shutdown request has been sent to server \\\\SRV1", vcl::mrOk);
    // The same button now aborts, and it does so without a question first: two boxes for the
    // shutdown and one for the abort make three a round.
    f.Button4->Click();
    EXPECT_EQ(f.Button4->Caption(), "Shutdown");
    boxes += 3;
    ASSERT_EQ(ShownBoxes().size(), boxes);
    std::vector<std::string> requests = journal("shutdown");
    // Guards back() below, which is undefined on an empty vector.
    ASSERT_FALSE(requests.empty());
    // The journal keeps the requests of all rounds, so the last one belongs to this case.
    EXPECT_THAT(requests.back(), HasSubstr(std::string(c.details) + " \"Patch night\""));
  }
  EXPECT_EQ(journal("shutdown").size(), 4u);
  EXPECT_EQ(journal("shutdown-abort").size(), 4u);
  // No: nothing is sent.
  ExpectMessageBox("Are you sure you want to shutdown", vcl::mrNo);
  // The refused question adds no request: the count stays at the four of the loop, and the button
  // doesn't turn to "Abort".
  f.Button4->Click();
  EXPECT_EQ(f.Button4->Caption(), "Shutdown");
  EXPECT_EQ(journal("shutdown").size(), 4u);
}

TEST_F(ItemsManager, TheDelayTakesDigitsOnly) {
  TForm2& f = openSystem();
  // Emptied first, as the field opens with "30". The text is then typed, so that it passes through
  // the field's key handling: "a" and "." are dropped and 1, 2, 3 remain.
  f.MaskEdit1->SetText("");
  TypeText(*f.MaskEdit1, "1a2.3");
  EXPECT_EQ(f.MaskEdit1->Text(), "123");
}

// ---- item rows -------------------------------------------------------------------------

TEST_F(ItemsManager, RowsAsAnotherProgramReadsThem) {
  TForm2& f = openSystem();
  // The caller gives only the type and its parameters; the system's key, name and domain are put
  // in front from the open window, as the rows read back show.
  f.AddItemRow("Service", {"Spooler service", "Spooler", "Started"});
  f.AddItemRow("Service", {"Spooler service", "Spooler", "Started"});  // no duplicate check
  f.AddItemRow("PING", {"10.0.0.5", "5"});
  f.AddItemRow("Disk", {"C$", "10"});
  f.AddItemRow("TCP/IP", {"10.0.0.5", "srv1.dom", "80"}, TForm2::RowPlacement::Append);
  // The file is read by a separate sqlite tool, so a row counts only once it has really been
  // written, not while it sits in the table object.
  const std::string file = engine::Form20->Database1->FileName();
  const char* query =
      "SELECT ServerDomainName, ServerName, DomainName, MonitorType, Def1, Def2, Def3, Def4, "
      "Def5 FROM CurrentMonitoringItems ORDER BY MonitorRef;";
  EXPECT_EQ(db_test::sqliteTool(file, query),
            "DOM\\\\SRV1|\\\\SRV1|DOM|Service|Spooler service|Spooler|Started|-|-\n"
            "DOM\\\\SRV1|\\\\SRV1|DOM|Service|Spooler service|Spooler|Started|-|-\n"
            "DOM\\\\SRV1|\\\\SRV1|DOM|PING|10.0.0.5|5|||\n"
            "DOM\\\\SRV1|\\\\SRV1|DOM|Disk|C$|10|-|-|-\n"
            "DOM\\\\SRV1|\\\\SRV1|DOM|TCP/IP|10.0.0.5|srv1.dom|80|-|-\n");
  // Both services show in their tab's grid.
  f.pagecontrol1->SetActivePage(f.Tabs[console::kServices].Sheet);
  // Five rows belong to this system, but the tab's view lets through only the two of type Service.
  EXPECT_TRUE(PumpUntil([&] { return f.Tabs[console::kServices].Grid->RowCount() == 2; }))
      << f.Tabs[console::kServices].Grid->RowCount();

  // A database that refuses writes: nothing written, the table object not
  // left half-way, and the next add works once it takes writes again.
  int status = 0;
  // The trigger refuses inserts into this one table and leaves reading alone, which imitates a
  // read-only database without touching the file's permissions.
  std::string out = db_test::sqliteTool(
      file,
      "CREATE TRIGGER readonly BEFORE INSERT ON CurrentMonitoringItems BEGIN SELECT "
      "RAISE(ABORT, 'attempt to write a readonly database'); END;",
      &status);
  // Without the trigger in place the add below would succeed, and the failure would point at the
  // wrong spot.
  ASSERT_EQ(status, 0) << out;
  EXPECT_ANY_THROW(f.AddItemRow("LogFile", {"/var/log/a.log", "FATAL"}));
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  // Back in browse state, the refused row is no longer pending. The final query confirms it: b.log
  // is there and a.log is not.
  EXPECT_EQ(items.State(), db::TDataSetState::dsBrowse);
  db_test::sqliteTool(file, "DROP TRIGGER readonly;");
  f.AddItemRow("LogFile", {"/var/log/b.log", "PANIC"});
  EXPECT_EQ(db_test::sqliteTool(file,
                                "SELECT MonitorType, Def1, Def2 FROM CurrentMonitoringItems WHERE "
                                "MonitorType = 'LogFile';"),
            "LogFile|/var/log/b.log|PANIC\n");
}

// The URL and External Tests grids have their sources on from the start:
// they hold this system's items only, even before their tab is shown, and
// a window opened again after those tabs were shown (their views filtered)
// comes up with them.
TEST_F(ItemsManager, TheGridsOnFromTheStartHoldThisSystemsItemsOnly) {
  // Two systems of one domain get a URL and an external test each, so an unfiltered grid would
  // show two rows where one is right.
  for (const char* system : {"\\\\SRV1", "\\\\SRV2"}) {
    addItem({std::string("DOM") + system, system, "DOM", "URL", "example.test", "Welcome"});
    addItem({std::string("DOM") + system, system, "DOM", "External", "/bin/true", "No", "0"});
  }
  // The second pass meets the views as the first left them, already filtered by the tabs shown at
  // its end.
  for (int opening = 0; opening < 2; ++opening) {
    TForm2& f = openSystem();
    for (int t : {console::kUrl, console::kExternal}) {
      const vcl::TDBGrid& grid = *f.Tabs[static_cast<size_t>(t)].Grid;
      EXPECT_TRUE(PumpUntil([&] { return grid.RowCount() == 1; }))
          << "opening " << opening << ", tab " << t << ": " << grid.RowCount() << " rows";
    }
    // Only after the row counts are taken, since showing a tab filters its view and would hide a
    // grid that started out unfiltered.
    for (int t : {console::kUrl, console::kExternal})
      f.pagecontrol1->SetActivePage(f.Tabs[static_cast<size_t>(t)].Sheet);
    EXPECT_TRUE(
        PumpUntil([&] { return f.Tabs[console::kExternal].Grid->CellText(0, 0) == "/bin/true"; }));
    closeManager();
  }
}

// No fixture is needed, as the padding works on its arguments alone. The result has five places:
// two values get three fillers, and a sixth value is dropped.
TEST(ItemRows, UnusedParametersAreDashesButForThePing) {
  EXPECT_EQ(console::paddedDefs("URL", {"example.test", "Welcome"}),
            (std::array<std::string, 5>{"example.test", "Welcome", "-", "-", "-"}));
  EXPECT_EQ(console::paddedDefs("PING", {"10.0.0.1", "5"}),
            (std::array<std::string, 5>{"10.0.0.1", "5", "", "", ""}));
  EXPECT_EQ(console::paddedDefs("EventLog", {"System", "*", "*", "*", "*", "extra"}),
            (std::array<std::string, 5>{"System", "*", "*", "*", "*"}));
}

// ---- closing -------------------------------------------------------------------------

// OK, or the close box, while a wait runs: the window stays until the wait
// ends, and only then goes, with the console enabled and the key empty.
TEST_F(ItemsManager, ClosingWaitsForTheWaitsToEnd) {
  for (bool closeBox : {false, true}) {
    TForm2& f = openSystem();
    {
      // The hold lasts until the inner block ends, and its destructor releases it. Everything
      // checked inside the block therefore happens with a wait still running.
      TForm2::WaitHold wait = f.HoldWait();
      EXPECT_FALSE(f.OKToClose());
      if (closeBox)
        f.Close();
      else
        f.Button2->Click();
      // The request to close is remembered although the window can't go yet.
      EXPECT_TRUE(f.Closing());
      // The close timer ticks meanwhile (a wait loop's steps run it).
      EXPECT_FALSE(PumpUntil([] { return Form2 == nullptr; }, 400));
      EXPECT_EQ(Form2, &f);
      EXPECT_TRUE(engine::Engine->Form2Visible);
      EXPECT_FALSE(console::Form1->Enabled());
    }
    // Nothing is clicked again: once the hold is gone, the close timer finishes the close already
    // asked for. From here on f must not be used.
    EXPECT_TRUE(PumpUntil([] { return Form2 == nullptr; }));
    EXPECT_FALSE(engine::Engine->Form2Visible);
    EXPECT_TRUE(console::Form1->Enabled());
    EXPECT_EQ(engine::Form20->ItemsManagerSystemKey(), "");
  }
}

TEST_F(ItemsManager, OkAsksAboutTheRepositoryWhenTheSettingIsOn) {
  // The fixture's SetUp turns this setting off so that other tests get no question when they
  // close.
  console::Form9->CheckBox3->SetChecked(true);
  openSystem();
  // Queued after the opening and before closeManager clicks OK, which brings up the question.
  // Answering No still lets the window close.
  ExpectMessageBox(console::kRepositoryQuestion, vcl::mrNo);
  closeManager();
  EXPECT_EQ(Form2, nullptr);
  // The question comes once for the whole close, however often the close timer ticks.
  EXPECT_EQ(ShownBoxes().size(), 1u);
}

}  // namespace
}  // namespace console_testing

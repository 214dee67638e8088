// The monitoring items wizard on model hosts: opened for the console's
// selection, its steps and pages, and the inspection's findings, failures,
// second runs and closing during a run; end to end beside a real pass.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/database_module.h"
#include "tests/console/items_wizard_fixture.h"

namespace {

using console::TForm36;
using console::WizardFlag;
using console_testing::perfObject;
using console_testing::records;
using console_testing::service;
using console_testing::tcpipHost;
using console_testing::WinHostModel;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

// Whether a plain blocking connect to 127.0.0.1:port succeeds.
bool loopbackListens(int port) {
  // If no socket can be had, fd is -1, the connect fails and the answer is false.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Port and address go into the structure in network byte order.
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Loopback refuses a port without a listener at once, so the blocking call does not hold up the
  // test.
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Adds a scan long enough to act on while it runs, and reads the number of counter probes back
// from the log.
class ItemsWizard : public console_testing::ItemsWizardTest {
 protected:
  // The scan of a host of 3000 services, started.
  TForm36& startLongScan() {
    WinHostModel model;
    // The empty host name leaves the registry without Tcpip names, so there is nothing to look up
    // and the services make up the work.
    WinHostModel::Json& h = tcpipHost(model, "SRV1", "");
    h["services"] = WinHostModel::Json::array();
    for (int i = 0; i < 3000; ++i)
      h["services"].push_back(service("svc" + std::to_string(i), true));
    model.write();
    TForm36& w = open("\\\\SRV1");
    // The first click goes from Start to Inspect, the second starts the scan. The function returns
    // without waiting, so a caller has to check that the scan is still running.
    w.Button1->Click();
    w.Button1->Click();
    return w;
  }

  // The number the last end-of-scan log line gives for the counter probes.
  int counterProbes() const {
    const std::vector<std::string> lines = LogLines();
    // Searched from the newest line back, so that after several inspections the latest one counts.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      const std::string& line = *it;
      const size_t at = line.find(" counter paths probed");
      if (line.find("Monitoring Items Wizard: inspected") == std::string::npos ||
          at == std::string::npos)
        continue;
      // In "... 41 counter paths probed", at is the space after 41. The search back from the
      // character before it finds the space in front of 41, and one further is the number's first
      // digit.
      const size_t start = line.rfind(' ', at - 1) + 1;
      return std::stoi(line.substr(start, at - start));
    }
    // No such line gives -1, which no expected count equals.
    return -1;
  }
};

// The system name comes from the selected entry in both views, while the domain comes from the
// console's caption in the one and from the entry in the other. The wizards have to keep these
// apart from each other.
TEST_F(ItemsWizard, OpensForTheSelectedSystemOfEitherView) {
  TForm36& first = open("\\\\SRV1");
  EXPECT_EQ(first.Caption(), "Monitoring Items Wizard");
  EXPECT_EQ(first.Label13->Caption(), "\\\\SRV1");
  EXPECT_EQ(first.Label14->Caption(), "DOM");
  EXPECT_TRUE(first.Visible());
  EXPECT_EQ(first.FormStyle(), vcl::TFormStyle::fsStayOnTop);
  EXPECT_TRUE(console::Form1->Enabled());  // not modal, the console stays usable

  // The Monitored Systems view gives the domain in the entry's first detail.
  select(console::kMonitoredOnly, "\\\\SRV2", "CORP");
  console::Form1->MonitoringItemsWizard1->Click();
  ASSERT_EQ(wizards().size(), 2u);
  // wizards() lists the oldest first, so the last is the one just opened.
  TForm36& second = *wizards().back();
  EXPECT_EQ(second.Label13->Caption(), "\\\\SRV2");
  EXPECT_EQ(second.Label14->Caption(), "CORP");
  EXPECT_EQ(first.Label13->Caption(), "\\\\SRV1");  // one wizard per system

  second.Close();
  // The closed wizard is freed while messages are processed, so second must not be used from here
  // on.
  ProcessMessages();
  EXPECT_EQ(wizards().size(), 1u);  // freed when closed
}

// Walks Start, Inspect, Review, Save and Finish, going back where the page allows it. The bold
// label marks the current step, and Back is off on Start, on Review and once the items are saved.
TEST_F(ItemsWizard, TheButtonsWalkThePagesAndEveryPageRenders) {
  WinHostModel model;
  WinHostModel::Json& h = tcpipHost(model, "SRV1", "");
  h["services"] = {service("Browser", true)};
  model.write();
  TForm36& w = open("\\\\SRV1");
  EXPECT_TRUE(w.Panel3->Visible());
  EXPECT_TRUE(bold(w.Label1));
  EXPECT_FALSE(w.Button2->Enabled());
  EXPECT_EQ(w.Button1->Caption(), "Next >>");
  RenderToPng(w, "items_wizard_start");

  w.Button1->Click();
  EXPECT_TRUE(w.Panel4->Visible());
  EXPECT_FALSE(w.Panel3->Visible());
  EXPECT_TRUE(bold(w.Label2));
  EXPECT_FALSE(bold(w.Label1));
  EXPECT_TRUE(w.Button2->Enabled());
  EXPECT_TRUE(w.RadioButton2->Checked());
  EXPECT_FALSE(w.ProgressBar1->Visible());
  EXPECT_FALSE(w.Label20->Visible());
  RenderToPng(w, "items_wizard_inspect");
  w.Button2->Click();  // back to the start
  EXPECT_TRUE(w.Panel3->Visible());
  EXPECT_TRUE(bold(w.Label1));
  EXPECT_FALSE(w.Button2->Enabled());

  // The walk is back on Start, and inspect() does the click to the Inspect page itself before it
  // starts the scan.
  inspect(w);
  EXPECT_TRUE(w.Label20->Visible());
  EXPECT_TRUE(w.ProgressBar2->Visible());
  // One position for each of the six steps, from the ping to the event log, whose name stays in
  // Label19 as the last one run.
  EXPECT_EQ(w.ProgressBar2->Position(), 6);
  EXPECT_EQ(w.Label19->Caption(), "Event Log");
  EXPECT_TRUE(w.Button2->Enabled());
  RenderToPng(w, "items_wizard_inspected");

  w.Button1->Click();
  EXPECT_TRUE(w.Panel5->Visible());
  EXPECT_TRUE(bold(w.Label3));
  EXPECT_FALSE(w.Button2->Enabled());
  // What the inspection found, ticked.
  EXPECT_EQ(w.CheckListBox1->Items()->ToVector(),
            std::vector<std::string>{"Service - Computer Browser is running"});
  EXPECT_TRUE(w.CheckListBox1->Checked(0));
  RenderToPng(w, "items_wizard_review");

  w.Button1->Click();
  EXPECT_TRUE(w.Panel6->Visible());
  EXPECT_TRUE(bold(w.Label4));
  EXPECT_TRUE(w.Button2->Enabled());
  EXPECT_FALSE(w.ProgressBar3->Visible());
  RenderToPng(w, "items_wizard_save");
  w.Button2->Click();
  EXPECT_TRUE(w.Panel5->Visible());
  EXPECT_TRUE(bold(w.Label3));
  w.Button1->Click();

  // "Next >>" on Save saves: the bar and the finish texts shown, "Finish".
  w.Button1->Click();
  EXPECT_TRUE(w.Button1->Enabled());
  EXPECT_EQ(w.Button1->Caption(), "Finish");
  EXPECT_FALSE(w.Button2->Enabled());
  EXPECT_TRUE(w.ProgressBar3->Visible());
  EXPECT_TRUE(w.Label27->Visible());
  EXPECT_TRUE(w.Label28->Visible());
  EXPECT_TRUE(bold(w.Label5));
  RenderToPng(w, "items_wizard_saving");

  // "Finish" closes the wizard, with the console's views brought up to
  // date while the console is shown.
  engine::Engine->Form1Visible = true;
  db::TTable& info = *engine::Form20->SystemInfo;
  info.Append();
  const std::vector<std::string> known = {"DOM\\\\SRV1", "\\\\SRV1", "DOM", "Server",
                                          "Windows 2000"};
  // The values start at field 1: known[0], the key, goes there, and field 0 is left alone.
  for (size_t f = 0; f < known.size(); ++f)
    info.Fields[static_cast<int>(f) + 1].SetAsString(known[f]);
  info.Post();
  vcl::TListView& monitored = *console::Form1->MonitoredServerView;
  // The row is in the table but not yet in the view. Checked before the click, this shows that it
  // is Finish that brings the view up to date.
  EXPECT_EQ(monitored.FindCaption(0, "\\\\SRV1", false, true, false), nullptr);
  // This click ends the wizard, so w is not touched again below.
  w.Button1->Click();
  ProcessMessages();
  EXPECT_TRUE(wizards().empty());
  EXPECT_TRUE(PumpUntil(
      [&] { return monitored.FindCaption(0, "\\\\SRV1", false, true, false) != nullptr; }));
}

// One host with near misses beside the real matches: a stopped service, names that differ only in
// case, and an event log at the limit. The exact list at the end shows both what is found and what
// is not.
TEST_F(ItemsWizard, FindingsOfOneHost) {
  WinHostModel model;
  // No "Domain": the bare host name is looked up.
  WinHostModel::Json& h = tcpipHost(model, "SRV1", "localhost");
  // "w3svc" runs here, but names are compared with their case, so it must not count as the web
  // service.
  h["services"] = {service("Browser", true), service("Netlogon", false),
                   service("lananworkstation", true), service("w3svc", true),
                   service("MSExchangeMTA", true)};
  h["performance"] = {
      {"objects",
       {perfObject("Processor", {"% Processor Time", "% Interrupt Time"}, {"0", "_Total"}),
        perfObject("System", {"Processor Queue Length"}),
        perfObject("MSExchangeMTA", {"Work Queue Length"}),
        perfObject("Active Server Pages", {"Requests Queued"}),
        perfObject("LogicalDisk", {"% Disk Time", "Free Megabytes"}, {"C:", "_Total"})}},
      {"processes", {{"WINLOGON", 1}, {"lsass", 1}, {"svchost", 2}}}};
  // The two logs lie on either side of the limit: 1499 records are a finding, 1500 are not.
  h["eventlogs"] = {{"System", records(1500)}, {"Application", records(1499)}};
  model.write();

  TForm36& w = open("\\\\SRV1");
  inspect(w);
  EXPECT_EQ(w.HostName, "localhost");
  EXPECT_EQ(w.HostAddress, "127.0.0.1");

  // Ports answer as a plain connect finds them.
  for (const console::CatalogueEntry& e : console::ItemsWizardCatalogue()) {
    if (e.kind != console::ProbeKind::Port) continue;
    // The host resolves to this machine, whose open ports the test cannot know beforehand. The
    // wizard's answer is therefore compared with a connect made now, not with a fixed list.
    EXPECT_EQ(w.Flags[e.flag], loopbackListens(std::stoi(e.probe))) << e.probe;
  }

  std::vector<WizardFlag> found = setFlags(w);
  // Ports and ping depend on the machine, so they are taken out before the comparison with a fixed
  // list. The rest stays in catalogue order, which the expected list has to follow.
  std::erase_if(found, [](WizardFlag f) {
    return console::CatalogueEntryOf(f).kind == console::ProbeKind::Port || f == WizardFlag::IPPING;
  });
  // Not: Netlogon (stopped), W3SVC ("w3svc" is another name), so no web
  // counter; LSASS ("lsass"); the System log (1500 records).
  EXPECT_EQ(found, (std::vector<WizardFlag>{
                       WizardFlag::ServiceBrowser, WizardFlag::ServiceLanManWork,
                       WizardFlag::ServiceMSExchangeMTA, WizardFlag::PerfTotalCPU,
                       WizardFlag::PerfTotalCPUInterrupt, WizardFlag::PerfProcessQueue,
                       WizardFlag::PerfMTAWorkQ, WizardFlag::PerfDiskMegFree,
                       WizardFlag::PerfLoigcalDiskTime, WizardFlag::ProcessWINLOGON,
                       WizardFlag::Processsvchost, WizardFlag::EventLogApplication}));
  EXPECT_EQ(counterProbes(), 41);  // 35 and the Exchange six
}

// The 35 general paths are always probed; a running MSExchangeMTA adds 6 and W3SVC adds 15, so
// both together give 35 + 6 + 15 = 56. The last case has both names in lower case and stays at 35.
TEST_F(ItemsWizard, CounterProbesFollowTheExchangeAndWebServices) {
  const struct {
    std::vector<std::string> running;
    int probes;
    bool exchange, web;
  } cases[] = {
      {{}, 35, false, false},
      {{"MSExchangeMTA"}, 41, true, false},
      {{"W3SVC"}, 50, false, true},
      {{"W3SVC", "MSExchangeMTA"}, 56, true, true},
      {{"w3svc", "msexchangemta"}, 35, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A system of its own for each case, SRV1 to SRV5, so no case meets the host of an earlier
    // one.
    const std::string system = "SRV" + std::to_string(++n);
    WinHostModel model;
    WinHostModel::Json& h = tcpipHost(model, system, "");
    h["services"] = WinHostModel::Json::array();
    for (const std::string& name : c.running) h["services"].push_back(service(name, true));
    // Every host offers the Exchange and web objects, whatever runs on it. A flag that stays off
    // therefore means the path was not probed, not that the counter was missing.
    h["performance"] = {{"objects",
                         {perfObject("MSExchangeMTA", {"Work Queue Length"}),
                          perfObject("Active Server Pages", {"Requests/Sec"}),
                          perfObject("Internet Information Services", {"Cache Flushes"})}}};
    model.write();
    TForm36& w = open("\\\\" + system);
    inspect(w);
    // inspect() has waited for the end of the scan, so the newest log line belongs to this case.
    EXPECT_EQ(counterProbes(), c.probes) << system;
    EXPECT_EQ(w.Flags[WizardFlag::PerfMTAWorkQ], c.exchange) << system;
    EXPECT_EQ(w.Flags[WizardFlag::PerfASPReq], c.web) << system;
    EXPECT_EQ(w.Flags[WizardFlag::PerfIISCachFlush], c.web) << system;
    w.Close();
    ProcessMessages();
    // The wizard must be gone before the next case opens its own; ASSERT ends the test rather than
    // letting cases mix.
    ASSERT_TRUE(wizards().empty());
  }
}

TEST_F(ItemsWizard, AnUnreachableRegistryScansNoPortNoPingAndRunsTheRest) {
  WinHostModel model;
  // The model does hold a host name that would resolve, so the missing address comes from the
  // closed registry alone.
  WinHostModel::Json& h = tcpipHost(model, "SRV1", "localhost");
  h["remote_registry"] = false;
  h["services"] = {service("Netlogon", true)};
  h["eventlogs"] = {{"System", records(2)}, {"Application", records(2)}};
  model.write();
  TForm36& w = open("\\\\SRV1");
  inspect(w);
  EXPECT_EQ(w.HostAddress, "0.0.0.0");
  // The performance data come through the same registry: those two steps
  // fail (logged) and the others find what they find.
  EXPECT_EQ(setFlags(w),
            (std::vector<WizardFlag>{WizardFlag::ServiceNetLogon, WizardFlag::EventLogSystem,
                                     WizardFlag::EventLogApplication}));
  EXPECT_TRUE(w.Label20->Visible());
  EXPECT_TRUE(w.Button1->Enabled());
  EXPECT_TRUE(w.Button2->Enabled());
  EXPECT_EQ(w.ProgressBar2->Position(), 6);
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("the registry of \\\\SRV1 cannot be read")));
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("the performance counters of \\\\SRV1")));
  // A ping that was tried and failed would leave this text in the log. Its absence shows that none
  // was sent.
  EXPECT_THAT(LogTexts(), Not(Contains(HasSubstr("no answer to a ping"))));
}

// A log that cannot be opened holds no records, but that is no finding.
TEST_F(ItemsWizard, EventLogsThatDoNotOpenAreNoFinding) {
  WinHostModel model;
  WinHostModel::Json& h = tcpipHost(model, "SRV1", "");
  // This makes the logs impossible to open, unlike a host that merely has none, which counts as
  // two empty logs and sets both flags.
  h["eventlog"] = false;
  h["services"] = {service("Netlogon", true)};
  model.write();
  TForm36& w = open("\\\\SRV1");
  inspect(w);
  EXPECT_EQ(setFlags(w), (std::vector<WizardFlag>{WizardFlag::ServiceNetLogon}));
}

// A run sets flags and clears none, so a service found once stays found even if it has stopped by
// the next run.
TEST_F(ItemsWizard, ASecondRunAddsToTheFirst) {
  WinHostModel model;
  tcpipHost(model, "SRV1", "")["services"] = {service("Browser", true)};
  model.write();
  TForm36& w = open("\\\\SRV1");
  inspect(w);
  // Without this finding from the first run, the final list would prove nothing about keeping it.
  ASSERT_TRUE(w.Flags[WizardFlag::ServiceBrowser]);

  // Browser stopped, Net Logon started; back to the start and forward again.
  model.host("SRV1")["services"] = {service("Browser", false), service("Netlogon", true)};
  model.write();
  // Going back to Start clears the progress display, as the checks below show, but not the flags.
  w.Button2->Click();
  EXPECT_TRUE(w.Panel3->Visible());
  EXPECT_FALSE(w.Label20->Visible());
  EXPECT_FALSE(w.ProgressBar1->Visible());
  EXPECT_EQ(w.ProgressBar1->Position(), 0);
  EXPECT_EQ(w.Label19->Caption(), "  ");
  // From Start again, so inspect() goes through both clicks as in the first run.
  inspect(w);
  // (A host without event logs has two empty ones.)
  EXPECT_EQ(setFlags(w),
            (std::vector<WizardFlag>{WizardFlag::ServiceBrowser, WizardFlag::ServiceNetLogon,
                                     WizardFlag::EventLogSystem, WizardFlag::EventLogApplication}));
}

TEST_F(ItemsWizard, BothButtonsStayDisabledWhileTheScanRuns) {
  TForm36& w = startLongScan();
  // A scan that was already over would leave the checks below with nothing to show, so the test
  // stops here in that case.
  ASSERT_TRUE(w.Scanning());
  bool buttonWhileScanning = false;
  // A user's clicks meanwhile change nothing.
  ClickAt(*w.Button1, 10, 10);
  // ClickAt sends the click to a point on the control as a user's mouse would, so the disabled
  // state is what has to stop it.
  ClickAt(*w.Button2, 10, 10);
  EXPECT_TRUE(w.Panel4->Visible());
  EXPECT_TRUE(w.ProgressBar1->Visible());
  ASSERT_TRUE(PumpUntil([&] {
    // The worker clears Scanning before it enables the buttons.
    const bool scanning = w.Scanning();
    // Looked at on every poll and remembered, so that a button enabled for just part of the scan
    // is still noticed if a poll falls in that time.
    if (scanning && (w.Button1->Enabled() || w.Button2->Enabled())) buttonWhileScanning = true;
    // Back is the last button to be enabled, so waiting for it means the run is completely over.
    return !scanning && w.Button2->Enabled();
  }));
  EXPECT_FALSE(buttonWhileScanning);
  // One "inspected" line shows that the clicks were dropped and not kept for a second run after
  // the first.
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.find("inspected") != std::string::npos; }),
      1);  // one run
}

// The worker still uses the form when the user closes it, so closing only hides the wizard and
// asks the worker to stop. The form is freed once the worker has ended.
TEST_F(ItemsWizard, ClosingDuringTheScanFreesTheWizardOnlyAfterTheWorkerEnded) {
  TForm36& w = startLongScan();
  ASSERT_TRUE(w.Scanning());
  w.Close();
  // Hidden at once, and still there for the worker.
  ASSERT_EQ(wizards().size(), 1u);
  EXPECT_FALSE(w.Visible());
  EXPECT_TRUE(w.Terminated());
  // The condition asks the list of wizards and not w, which may be freed during any of these
  // polls.
  ASSERT_TRUE(PumpUntil([&] { return wizards().empty(); }));
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("Monitoring Items Wizard: stopped DOM\\\\SRV1")));
}

// The wizard inspects one system while "Monitor Now" runs a real pass over
// another: each uses the account of its own system's "ConnectAs" row.
TEST_F(ItemsWizard, ItsAccountIsItsSystemsWhileAPassUsesAnother) {
  // Neither host has an account for this user. If the preferences were used in place of the
  // ConnectAs rows, the list of connections below would come out different.
  console::Form9->CheckBox6->SetChecked(true);
  console::Form9->Edit1->SetText("DOM\\nobody");
  console::Form9->Edit2->SetText("none");
  WinHostModel model;
  for (const auto& [name, user] : {std::pair{"WIZ", "alice"}, std::pair{"PASS", "bob"}}) {
    WinHostModel::Json& h = model.addHost(name, "DOM");
    WinHostModel::addAccount(h, user, std::string(user) + "-pw", true);
    // Both hosts run the same services, so a wrong account shows as a refused connection and not
    // as a different finding.
    h["services"] = {service("Browser", true), service("Spooler", true)};
  }
  model.write();
  // Adds the row that ties a system to its account, from field 1 on: key, system, domain, account,
  // password. For WIZ the account is "WIZ\alice", which is the identity the journal should show.
  auto connectAs = [](const std::string& system, const std::string& user) {
    db::TTable& t = *engine::Form20->ConnectAs;
    t.Append();
    t.Fields[1].SetAsString("DOM\\\\" + system);
    t.Fields[2].SetAsString("\\\\" + system);
    t.Fields[3].SetAsString("DOM");
    t.Fields[4].SetAsString(system + "\\" + user);
    t.Fields[5].SetAsString(user + "-pw");
    t.Post();
  };
  connectAs("WIZ", "alice");
  connectAs("PASS", "bob");
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  // Twenty equal items keep the pass at work beside the wizard's scan, and each should raise its
  // own alert.
  for (int i = 0; i < 20; ++i) {
    items.Append();
    const std::vector<std::string> row = {"DOM\\\\PASS", "\\\\PASS", "DOM", "Service", "Spooler",
                                          "Spooler",     "Started",  "-",   "-"};
    for (size_t f = 0; f < row.size(); ++f)
      items.Fields[static_cast<int>(f) + 1].SetAsString(row[f]);
    items.Post();
  }

  TForm36& w = open("\\\\WIZ");
  w.Button1->Click();
  w.Button1->Click();
  // Started right after the wizard's scan, with no wait between them, so that the two can overlap.
  console::Seams.Engine.MonitorNow();
  engine::TEngine& e = *engine::Engine;
  // Waits for both: the scan with its Next button enabled again, and the pass with no refresh left
  // to do.
  ASSERT_TRUE(PumpUntil(
      [&] {
        return !w.Scanning() && w.Button1->Enabled() && !e.CurrentlyMonitoring &&
               !e.RefreshMonitoring;
      },
      60000));
  // The pass must have stopped before its tables are released on the next line, so a failed stop
  // ends the test here.
  ASSERT_TRUE(e.StopPassBeforeExit());
  e.ReleaseTablesAfterExit();

  EXPECT_TRUE(w.Flags[WizardFlag::ServiceBrowser]);  // its account was let in
  std::vector<std::string> connections;
  // The journal has entries of other kinds as well; value() with a default lets one without these
  // keys pass instead of throwing.
  for (const WinHostModel::Json& j : WinHostModel::journal())
    if (j.value("kind", "") == "connect")
      connections.push_back(j.value("host", "") + " " + j.value("identity", ""));
  // unique removes only equal neighbours, hence the sort first. How often each side connected does
  // not matter, only which identity went to which host.
  std::sort(connections.begin(), connections.end());
  connections.erase(std::unique(connections.begin(), connections.end()), connections.end());
  // An account that leaked from one side to the other would add a further pair, such as "WIZ
  // PASS\bob", and break the equality.
  EXPECT_EQ(connections, (std::vector<std::string>{"PASS PASS\\bob", "WIZ WIZ\\alice"}));
  // The pass was let in too: its items ("Started") found the service running.
  std::vector<std::string> alerts;
  // Column 7 of the alert table is the message.
  for (const auto& row : engine::Form20->AlertingServers->Rows({7})) alerts.push_back(row[0]);
  EXPECT_EQ(alerts, std::vector<std::string>(20, "Spooler is Running"));
}

}  // namespace

// The trap receiver check and the trap listener against real programs on a
// free port: another receiver (a UDP holder, snmptrapd, a TCP listener, a
// running "SNMPTRAP" service) turns trap monitoring off with the box; traps
// from snmptrap are listed oldest first; what is no v1 trap is logged and
// dropped; a burst of traps is listed whole, and what the system drops is
// logged as a count; the pass reads and removes exactly the traps listed at
// its start; the built-in HP row matches its trap; a community full of
// markup shows literally in the trap monitor.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>

#include "engine/check_dispatch.h"
#include "engine/monitor_thread.h"
#include "grid/html_literal.h"
#include "grid/open_anchor.h"
#include "mibfill/trap_refill.h"
#include "tests/engine/trap_listener_fixture.h"
#include "tests/peers/v1_trap.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::PeerProcess;

class TrapListener : public engine_testing::TrapListenerProgram {
 protected:
  void SetUp() override {
    TrapListenerProgram::SetUp();
    checks_ = engine::CheckRoutines();
  }
  void TearDown() override {
    engine::CheckRoutines() = checks_;
    TrapListenerProgram::TearDown();
  }

  // A socat peer; ready once it holds the port.
  std::unique_ptr<PeerProcess> socat(const std::string& address) {
    auto p = std::make_unique<PeerProcess>(
        std::vector<std::string>{"/usr/bin/socat", "-u", address, "/dev/null"},
        (folder_.path() / "socat.log").string());
    return p;
  }
  bool udpPortHeld() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool held = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
    ::close(s);
    return held;
  }
  bool tcpPortListening() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return up;
  }

  // One SNMP item of system DOM\\<name>, in walk order after those added
  // before it.
  void addItem(const std::string& name, const std::string& type,
               const std::vector<std::string>& defs) {
    db::TTable& t = *engine::Form20->CurrentMonitoringItems;
    t.Append();
    const std::vector<std::string> values{"DOM\\\\" + name, "\\\\" + name, "DOM", type};
    for (std::size_t i = 0; i < values.size(); ++i)
      t.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
    for (std::size_t i = 0; i < 5; ++i)
      t.Fields[static_cast<int>(i) + 5].SetAsString(i < defs.size() ? defs[i] : "-");
    t.Post();
  }
  // Runs one pass on its own thread as "Monitor Now" does; the alert texts
  // it raised.
  std::vector<std::string> pass() {
    db::TTable& alerts = *engine::Form20->AlertingServers;
    const int before = alerts.RecordCount();
    engine::TEngine& e = *engine::Engine;
    e.RefreshMonitoring = true;
    e.runsweep();
    // Until the thread has ended: its end steps (the overview, the alert
    // views) run after it has said it is no longer monitoring.
    EXPECT_TRUE(PumpUntil(
        [&] {
          return !e.CurrentlyMonitoring && !e.RefreshMonitoring &&
                 engine::MonitorThread::WaitAllEnded(0);
        },
        30000));
    std::vector<std::string> texts;
    // The rows the pass thread wrote.
    alerts.Refresh();
    alerts.First();
    for (int i = 0; !alerts.Eof(); ++i, alerts.Next())
      if (i >= before) texts.push_back(alerts.FieldByName("Responce").AsString());
    return texts;
  }
  engine::CheckTable checks_;

  // Forgets the open alerts, so the next pass checks every item again.
  void forgetAlerts() {
    for (db::TTable* t : {engine::Form20->AlertingServers, engine::Form20->AlertingMonitors})
      while (t->RecordCount() > 0) {
        t->First();
        t->Delete();
      }
  }
};

TEST_F(TrapListener, NothingOnThePortNoBoxAndTheListenerBound) {
  startTrapMonitoring();
  EXPECT_FALSE(engine::Engine->SNMPDisabled);
  ASSERT_NE(engine::Form30, nullptr);
  EXPECT_TRUE(engine::Form30->inetSNMP1->Active());
  EXPECT_EQ(engine::Form30->inetSNMP1->LocalPort(), port);
  EXPECT_EQ(engine::Form30->inetSNMP1->Community(), "mallow");
  EXPECT_TRUE(engine::PassSeams.TrapListenerExists());
  EXPECT_EQ(trapCount(), 0u);
  EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(TrapListener, AnotherReceiverGivesTheBoxAndNoListener) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<PeerProcess>()> start;
    std::function<bool()> ready;
  };
  const std::string p = std::to_string(port);
  const Case cases[] = {
      {"a program holding the UDP port", [&] { return socat("UDP4-RECV:" + p); },
       [&] { return udpPortHeld(); }},
      {"snmptrapd", [&] { return testing_support::startSnmptrapd(folder_.path(), port); },
       [&] { return udpPortHeld(); }},
      {"a TCP listener", [&] { return socat("TCP4-LISTEN:" + p + ",fork,reuseaddr"); },
       [&] { return tcpPortListening(); }},
      {"the service seam",
       [] {
         engine::Seams.SNMPTrapServiceRunning = [] { return true; };
         return nullptr;
       },
       [] { return true; }},
      {"the model's running SNMPTRAP",
       [&] {
         model.local()["services"] = nlohmann::json::array(
             {{{"name", "SNMPTRAP"}, {"display", "SNMP Trap"}, {"state", 4}, {"type", 16}}});
         model.write();
         return nullptr;
       },
       [] { return true; }},
  };
  const auto serviceLook = engine::Seams.SNMPTrapServiceRunning;
  // The probe of the port ends at the ticker's third tick: slowed down
  // here, a loaded machine cannot make a listener that answers miss it.
  engine::Engine->kitThreadTimer1->SetInterval(5000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine->SNMPDisabled = false;
    engine::Seams.SNMPTrapServiceRunning = serviceLook;
    model.local()["services"] = nlohmann::json::array();
    model.write();
    auto peer = c.start();
    ASSERT_TRUE(PumpUntil(c.ready, 30000));
    ExpectMessageBox("there is an SMNP monitoring service already running on this system",
                     vcl::mrOk);
    startTrapMonitoring();
    EXPECT_TRUE(engine::Engine->SNMPDisabled);
    EXPECT_EQ(engine::Form30, nullptr);
    EXPECT_FALSE(engine::PassSeams.TrapListenerExists());
    // A listener made after all is not left to the next case.
    vcl::FreeAndNil(engine::Form30);
  }
  EXPECT_EQ(ShownBoxes().size(), std::size(cases));
  EXPECT_EQ(ShownBoxes().front().Text, engine::kOtherTrapReceiverText);
}

TEST_F(TrapListener, V1TrapsAreListedOldestFirst) {
  startTrapMonitoring();
  sendTrap("first", "1.3.6.1.4.1.311.1", "7");
  sendTrap("second", "1.3.6.1.4.1.9.9.41", "116385");
  sendTrap("third", "1.3.6.1.4.1.11.2.23", "2147483647");
  ASSERT_TRUE(waitForTraps(3));
  const std::vector<engine::TrapRow> rows = traps();
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::array<std::string, 3>> expected{
      {"first", "1.3.6.1.4.1.311.1", "7"},
      {"second", "1.3.6.1.4.1.9.9.41", "116385"},
      {"third", "1.3.6.1.4.1.11.2.23", "2147483647"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_TRUE(std::regex_match(rows[i].time, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")))
        << rows[i].time;
    EXPECT_EQ(rows[i].source, "127.0.0.1");
    EXPECT_EQ(rows[i].community, expected[i][0]);
    EXPECT_EQ(rows[i].enterprise, expected[i][1]);
    EXPECT_EQ(rows[i].specific, expected[i][2]);
  }
}

// A burst arriving while the main thread does not read waits in the
// socket's buffer: every trap of it is listed.
TEST_F(TrapListener, ABurstOfTrapsIsListedWhole) {
  startTrapMonitoring();
  for (int i = 0; i < 100; ++i) sendDatagram(peers::v1TrapDatagram(i));
  EXPECT_TRUE(PumpUntil([&] { return trapCount() >= 100; }, 5000)) << trapCount();
  EXPECT_EQ(trapCount(), 100u);
  EXPECT_THAT(LogTexts(), ::testing::Not(::testing::Contains(HasSubstr("dropped by the system"))));
}

// With a buffer too small for the burst, what the system drops is logged
// as a count: the drops logged and the traps listed make up the burst.
TEST_F(TrapListener, TrapsTheSystemDropsAreLoggedAsACount) {
  startTrapMonitoring();
  engine::Form30->inetSNMP1->SetInBufferSize(2048);
  for (int i = 0; i < 100; ++i) sendDatagram(peers::v1TrapDatagram(i));
  ASSERT_TRUE(PumpUntil([&] { return trapCount() > 0; }));
  // The datagrams that made it are all read by then. The system tells its
  // count with the next datagram it takes (those queued before the drops
  // carry none): one more trap.
  PumpUntil([] { return false; }, 500);
  const std::size_t before = trapCount();
  ASSERT_LT(before, 100u);
  sendDatagram(peers::v1TrapDatagram(100));
  ASSERT_TRUE(PumpUntil([&] { return trapCount() > before; }));
  const std::size_t listed = trapCount();
  // The pass's end says what is left to say.
  engine::Form30->RemoveOldestTraps(listed);
  std::size_t dropped = 0;
  const std::regex line(R"(SNMP trap listener: (\d+) datagram\(s\) dropped by the system)");
  for (const std::string& text : LogTexts()) {
    std::smatch m;
    if (std::regex_search(text, m, line)) dropped += std::stoul(m[1]);
  }
  EXPECT_EQ(listed + dropped, 101u) << listed << " listed";
}

TEST_F(TrapListener, WhatIsNoV1TrapIsLoggedWithItsSourceAndDropped) {
  startTrapMonitoring();
  sendTrap("public", "1.3.6.1.6.3.1.1.5.1", "", "2c");
  sendDatagram("");
  sendDatagram("no SNMP at all", "127.0.0.2");
  sendTrap("after", "1.3.6.1.4.1.311.1", "9");
  ASSERT_TRUE(waitForTraps(1));
  const std::vector<engine::TrapRow> rows = traps();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].community, "after");
  EXPECT_TRUE(engine::Form30->inetSNMP1->Active());
  const std::vector<std::string> log = LogTexts();
  EXPECT_THAT(log, ::testing::Contains(HasSubstr(
                       "a datagram from 127.0.0.1 was not received (306: SNMP: Error receiving "
                       "packet.); only SNMPv1 traps are received")));
  EXPECT_THAT(log, ::testing::Contains(HasSubstr("a datagram from 127.0.0.2 was not received")));
}

TEST_F(TrapListener, ASenderOfBadDatagramsIsLoggedOnceAMinute) {
  startTrapMonitoring();
  std::int64_t now = 1000000;
  engine::Form30->Clock = [&] { return now; };
  const auto linesFrom = [this](const std::string& source) {
    int n = 0;
    for (const std::string& line : LogTexts())
      if (line.find("a datagram from " + source + " ") != std::string::npos) ++n;
    return n;
  };
  for (int i = 0; i < 3; ++i) sendDatagram("bad", "127.0.0.2");
  sendDatagram("bad", "127.0.0.3");
  // Datagrams are read in order: the last sender's line means all were.
  ASSERT_TRUE(PumpUntil([&] { return linesFrom("127.0.0.3") == 1; }));
  EXPECT_EQ(linesFrom("127.0.0.2"), 1);
  now += 60000;
  sendDatagram("bad", "127.0.0.2");
  ASSERT_TRUE(PumpUntil([&] { return linesFrom("127.0.0.2") == 2; }));
  EXPECT_THAT(LogTexts().back(), HasSubstr("(2 more since the last note)"));
}

TEST_F(TrapListener, ThePassRemovesTheTrapsOfItsStartOnly) {
  startTrapMonitoring();
  // Walked first: a check that receives a trap while the pass runs.
  bool sent = false;
  engine::CheckRoutines().Register("External", [&](engine::CheckContext&) {
    if (sent) return;
    sent = true;
    auto tool = testing_support::startSnmpTool(
        folder_.path(), "snmptrap",
        {"-v", "1", "-c", "during", "udp:127.0.0.1:" + std::to_string(port), "1.3.6.1.4.1.311.1",
         "127.0.0.1", "6", "2", ""});
    tool->waitExit(std::chrono::seconds(10));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (engine::PassSeams.TrapCount() < 2 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  addItem("WALK", "External", {});
  addItem("AGENT", "SNMP", {"127.0.0.1", "1.3.6.1.4.1.311*", "*", "trap seen"});
  sendTrap("before", "1.3.6.1.4.1.311.1", "1");
  ASSERT_TRUE(waitForTraps(1));

  EXPECT_THAT(pass(), ElementsAre("trap seen"));
  std::vector<engine::TrapRow> left = traps();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].community, "during");

  forgetAlerts();
  EXPECT_THAT(pass(), ElementsAre("trap seen"));
  EXPECT_EQ(trapCount(), 0u);
  EXPECT_EQ(engine::Form30->SmartGrid1->GetRowCountEx(), 1);
  for (int col = 0; col < 5; ++col) EXPECT_EQ(engine::Form30->SmartGrid1->GetCellEx(col, 0), "");
}

TEST_F(TrapListener, TheBuiltInHPRowMatchesItsTrap) {
  db::TTable& definitions = *engine::Form20->SNMPData;
  mibfill::refillTrapTable(definitions);
  // One item per reference row, as a user would make it from that row.
  std::vector<std::vector<std::string>> items;
  for (definitions.First(); !definitions.Eof(); definitions.Next())
    items.push_back({"127.0.0.1", definitions.FieldByName("Enterprise").AsString(),
                     definitions.FieldByName("Trap").AsString(),
                     definitions.FieldByName("Manu").AsString() + " | " +
                         definitions.FieldByName("Descrp").AsString()});
  ASSERT_GT(items.size(), 300u);
  for (std::size_t i = 0; i < items.size(); ++i)
    addItem("DEVICE" + std::to_string(i), "SNMP", items[i]);

  startTrapMonitoring();
  sendTrap("public", "1.3.6.1.4.1.11.2.23", "116385");
  ASSERT_TRUE(waitForTraps(1));
  EXPECT_THAT(pass(),
              ElementsAre("HP | The total number of packets with receive errors has exceeded the "
                          "threshold"));
}

TEST_F(TrapListener, MarkupInACommunityShowsLiterallyInTheMonitor) {
  const std::string community =
      R"(<B><A HREF="file:///bin/sh">x</A><IMG SRC="FILE:///dev/zero"></B>&lt;)";
  startTrapMonitoring();
  std::vector<std::string> opened;
  const auto previous = grid::SetUrlHandler([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  ExpectModal([&](vcl::TCustomForm&) {
    engine::TForm28& monitor = *engine::Form28;
    monitor.Button1->Click();
    sendTrap(community, "1.3.6.1.4.1.311.1", "5");
    ASSERT_TRUE(PumpUntil([&] { return !monitor.SmartGrid1->GetCellEx(0, 1).empty(); }));
    EXPECT_EQ(monitor.SmartGrid1->GetCellEx(2, 1), grid::HTMLLiteral(community));
    // A click where the link would be opens nothing.
    const int x = monitor.SmartGrid1->ColWidths(0) + monitor.SmartGrid1->ColWidths(1) + 20;
    const int y = monitor.SmartGrid1->RowHeights(0) + monitor.SmartGrid1->RowHeights(1) / 2;
    ClickAt(*monitor.SmartGrid1, x, y);
    ProcessMessages();
    monitor.Button2->Click();
  });
  engine::ShowTrapMonitor();
  grid::SetUrlHandler(previous);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(traps().at(0).community, grid::HTMLLiteral(community));
}

TEST_F(TrapListener, ATestRequestsAnswerReachesTheItemsManager) {
  const int agentPort = testing_support::freeUdpPort();
  auto agent = testing_support::startSnmpd(folder_.path(), agentPort);
  startTrapMonitoring();
  std::vector<std::string> shown;
  engine::Seams.ShowSNMPResponse = [&](const std::string& host, const std::string& oid,
                                       const std::string& status) {
    shown.push_back(host + " " + oid + " " + status);
  };
  net::TinetSNMP& snmp = *engine::Form30->inetSNMP1;
  const auto get = [&](const std::string& oid) {
    snmp.SetRemoteHost("127.0.0.1");
    snmp.SetRemotePort(static_cast<uint16_t>(agentPort));
    snmp.SetObjCount(1);
    snmp.SetObjId(1, oid);
    snmp.SendGetRequest();
  };
  int answers = 0;
  snmp.OnPDUTrace = [&, trace = snmp.OnPDUTrace](vcl::TObject* sender, const std::string& pdu,
                                                 const std::string& from) {
    trace(sender, pdu, from);
    if (!from.empty()) ++answers;
  };
  // Only while the items manager is open.
  get("1.3.6.1.2.1.1.5.0");
  ASSERT_TRUE(PumpUntil([&] { return answers == 1; }));
  EXPECT_TRUE(shown.empty());
  engine::Engine->Form2Visible = true;
  get("1.3.6.1.2.1.1.5.0");
  ASSERT_TRUE(PumpUntil([&] { return shown.size() == 1; }));
  get("1.3.6.1.2.1.1.99.0");
  ASSERT_TRUE(PumpUntil([&] { return shown.size() == 2; }));
  EXPECT_THAT(shown, ElementsAre("127.0.0.1 1.3.6.1.2.1.1.5.0 OK",
                                 "127.0.0.1 1.3.6.1.2.1.1.99.0 ERROR: noSuchName (2)"));
}

}  // namespace
